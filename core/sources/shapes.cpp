// The six kinds of shape: line, disk, rectangle (without thickness), sphere, cylinder and box
// (solids). The frame of each is shape.h's.
#include "shape_kinds.h"

#include <algorithm>
#include <cmath>

namespace att {

namespace {

class Line : public ShapeForm {
public:
    Line() : ShapeForm(ShapeKind::kLine, "line", {"length"}) {}
    int Dimensions() const override { return 1; }
    double Measure(const Shape &s) const override { return s.length; }
    bool Inside(const Shape &s, double, const Point3 &p) const override
    {
        return p.x == 0 && p.y == 0 && p.z >= 0 && p.z <= s.length;
    }
    Point3 SlabNormal(const Shape &s, const Point3 &p) const override
    {
        const double radial = std::hypot(p.x, p.y);
        if (radial > 0)
            return {p.x / radial, p.y / radial, 0};
        return {0, 0, p.z >= s.length / 2 ? 1.0 : -1.0};
    }
    double Reach(const Shape &s, double, const Point3 &n) const override { return std::max(0.0, n.z * s.length); }
    bool Mirrors() const override { return false; }
    Coordinates Own(const Shape &s, bool) const override
    {
        Coordinates c;
        c.ranges = {{0, s.length}};
        c.at = [](const double *v, Point3 *p) { *p = {0, 0, v[0]}; return 1.0; };
        return c;
    }
    Point3 Facing(const Shape &s, double, double distance, double *surface) const override
    {
        *surface = NAN;
        return {distance, 0, s.length / 2};
    }
};

// A disk and a rectangle: flat, in the plane z = 0.
class Flat : public ShapeForm {
public:
    using ShapeForm::ShapeForm;
    int Dimensions() const override { return 2; }
    Point3 SlabNormal(const Shape &, const Point3 &p) const override
    {
        if (p.z != 0)
            return {0, 0, p.z > 0 ? 1.0 : -1.0};
        const double radial = std::hypot(p.x, p.y);
        return {p.x / radial, p.y / radial, 0};
    }
    Point3 Facing(const Shape &s, double, double distance, double *surface) const override
    {
        *surface = Edge(s);
        return {*surface + distance, 0, 0};
    }

private:
    // The x of its edge on the x axis.
    virtual double Edge(const Shape &s) const = 0;
};

class Disk : public Flat {
public:
    Disk() : Flat(ShapeKind::kDisk, "disk", {"radius"}) {}
    double Measure(const Shape &s) const override { return M_PI * s.radius * s.radius; }
    bool Inside(const Shape &s, double, const Point3 &p) const override
    {
        return p.z == 0 && std::hypot(p.x, p.y) <= s.radius;
    }
    double Reach(const Shape &s, double, const Point3 &n) const override { return s.radius * std::hypot(n.x, n.y); }
    Coordinates Own(const Shape &s, bool mirrored) const override
    {
        Coordinates c;
        c.mirror = mirrored ? 2 : 1;
        c.ranges = {{0, s.radius}, {0, mirrored ? M_PI : 2 * M_PI}};
        c.at = [](const double *v, Point3 *p) {
            *p = {v[0] * std::cos(v[1]), v[0] * std::sin(v[1]), 0};
            return v[0];
        };
        return c;
    }

private:
    double Edge(const Shape &s) const override { return s.radius; }
};

class Rectangle : public Flat {
public:
    Rectangle() : Flat(ShapeKind::kRectangle, "rectangle", {"x", "y"}) {}
    double Measure(const Shape &s) const override { return s.x * s.y; }
    bool Inside(const Shape &s, double, const Point3 &p) const override
    {
        return p.z == 0 && std::fabs(p.x) <= s.x / 2 && std::fabs(p.y) <= s.y / 2;
    }
    double Reach(const Shape &s, double, const Point3 &n) const override
    {
        return s.x / 2 * std::fabs(n.x) + s.y / 2 * std::fabs(n.y);
    }
    Coordinates Own(const Shape &s, bool mirrored) const override
    {
        Coordinates c;
        c.mirror = mirrored ? 2 : 1;
        c.ranges = {{-s.x / 2, s.x / 2}, {mirrored ? 0 : -s.y / 2, s.y / 2}};
        c.at = [](const double *v, Point3 *p) { *p = {v[0], v[1], 0}; return 1.0; };
        return c;
    }

private:
    double Edge(const Shape &s) const override { return s.x / 2; }
};

// Leaving the slab low <= position <= high along one axis: the least distance so far in *exit.
void Wall(double position, double speed, double low, double high, double *exit)
{
    if (speed > 0)
        *exit = std::min(*exit, (high - position) / speed);
    else if (speed < 0)
        *exit = std::min(*exit, (low - position) / speed);
}

// Where a ray meets the slab a <= position <= b along one axis: *low and *high narrowed to it
// (*high -1 where it runs beside it).
void Between(double position, double speed, double a, double b, double *low, double *high)
{
    if (speed == 0) {
        if (position < a || position > b)
            *high = -1;
        return;
    }
    const double t1 = (a - position) / speed, t2 = (b - position) / speed;
    *low = std::max(*low, std::min(t1, t2));
    *high = std::min(*high, std::max(t1, t2));
}

class Sphere : public ShapeForm {
public:
    Sphere() : ShapeForm(ShapeKind::kSphere, "sphere", {"radius"}) {}
    int Dimensions() const override { return 3; }
    double Measure(const Shape &s) const override { return 4.0 / 3.0 * M_PI * s.radius * s.radius * s.radius; }
    bool Inside(const Shape &s, double grow, const Point3 &p) const override { return Norm(p) <= s.radius + grow; }
    Point3 SlabNormal(const Shape &, const Point3 &p) const override
    {
        const double r = Norm(p);
        return {p.x / r, p.y / r, p.z / r};
    }
    double Reach(const Shape &s, double grow, const Point3 &) const override { return s.radius + grow; }
    Coordinates Own(const Shape &s, bool mirrored) const override
    {
        Coordinates c;
        c.mirror = mirrored ? 2 : 1;
        c.ranges = {{0, s.radius}, {-1, 1}, {0, mirrored ? M_PI : 2 * M_PI}};
        c.at = [](const double *v, Point3 *p) {
            const double sine = std::sqrt(std::max(0.0, 1 - v[1] * v[1]));
            *p = {v[0] * sine * std::cos(v[2]), v[0] * sine * std::sin(v[2]), v[0] * v[1]};
            return v[0] * v[0];
        };
        return c;
    }
    Point3 Facing(const Shape &s, double clad, double distance, double *surface) const override
    {
        *surface = s.radius + clad;
        return {*surface + distance, 0, 0};
    }
    double Exit(const Shape &s, double grow, const Point3 &p, const Point3 &u) const override
    {
        const double r = s.radius + grow, b = Dot(p, u), c = Dot(p, p) - r * r;
        return std::max(0.0, -b + std::sqrt(std::max(0.0, b * b - c)));
    }
    bool Chord(const Shape &s, const Point3 &p, const Point3 &u, double *near, double *far) const override
    {
        const double b = Dot(p, u), c = Dot(p, p) - s.radius * s.radius, d = b * b - c;
        if (d <= 0)
            return false;
        *near = std::max(0.0, -b - std::sqrt(d));
        *far = -b + std::sqrt(d);
        return *far > *near;
    }
    std::pair<Point3, double> Bound(const Shape &s) const override { return {{0, 0, 0}, s.radius}; }
    double Apart(const Shape &s, double grow, const Point3 &p) const override
    {
        return std::max(0.0, Norm(p) - s.radius - grow);
    }
    double Smallest(const Shape &s) const override { return 2 * s.radius; }
};

class Cylinder : public ShapeForm {
public:
    Cylinder() : ShapeForm(ShapeKind::kCylinder, "cylinder", {"radius", "height"}) {}
    int Dimensions() const override { return 3; }
    double Measure(const Shape &s) const override { return M_PI * s.radius * s.radius * s.height; }
    bool Inside(const Shape &s, double grow, const Point3 &p) const override
    {
        return std::hypot(p.x, p.y) <= s.radius + grow && p.z >= -grow && p.z <= s.height + grow;
    }
    Point3 SlabNormal(const Shape &s, const Point3 &p) const override
    {
        const double radial = std::hypot(p.x, p.y);
        if (radial > 0)
            return {p.x / radial, p.y / radial, 0};
        return {0, 0, p.z >= s.height / 2 ? 1.0 : -1.0};
    }
    double Reach(const Shape &s, double grow, const Point3 &n) const override
    {
        return (s.radius + grow) * std::hypot(n.x, n.y) + std::max(n.z * (s.height + grow), -n.z * grow);
    }
    Coordinates Own(const Shape &s, bool mirrored) const override
    {
        Coordinates c;
        c.mirror = mirrored ? 2 : 1;
        c.ranges = {{0, s.radius}, {0, mirrored ? M_PI : 2 * M_PI}, {0, s.height}};
        c.at = [](const double *v, Point3 *p) {
            *p = {v[0] * std::cos(v[1]), v[0] * std::sin(v[1]), v[2]};
            return v[0];
        };
        return c;
    }
    Point3 Facing(const Shape &s, double clad, double distance, double *surface) const override
    {
        *surface = s.radius + clad;
        return {*surface + distance, 0, s.height / 2};
    }
    double Exit(const Shape &s, double grow, const Point3 &p, const Point3 &u) const override
    {
        double exit = HUGE_VAL;
        const double r = s.radius + grow;
        const double a = u.x * u.x + u.y * u.y, b = p.x * u.x + p.y * u.y, c = p.x * p.x + p.y * p.y - r * r;
        if (a > 0)
            exit = (-b + std::sqrt(std::max(0.0, b * b - a * c))) / a;
        Wall(p.z, u.z, -grow, s.height + grow, &exit);
        return std::max(0.0, exit);
    }
    bool Chord(const Shape &s, const Point3 &p, const Point3 &u, double *near, double *far) const override
    {
        double low = 0, high = HUGE_VAL;
        const double a = u.x * u.x + u.y * u.y, b = p.x * u.x + p.y * u.y;
        const double c = p.x * p.x + p.y * p.y - s.radius * s.radius;
        if (a > 0) {
            const double d = b * b - a * c;
            if (d <= 0)
                return false;
            low = std::max(low, (-b - std::sqrt(d)) / a);
            high = std::min(high, (-b + std::sqrt(d)) / a);
        } else if (c > 0) {
            return false;
        }
        Between(p.z, u.z, 0, s.height, &low, &high);
        *near = low;
        *far = high;
        return high > low;
    }
    std::pair<Point3, double> Bound(const Shape &s) const override
    {
        return {{0, 0, s.height / 2}, std::hypot(s.radius, s.height / 2)};
    }
    double Apart(const Shape &s, double grow, const Point3 &p) const override
    {
        return std::max({0.0, std::hypot(p.x, p.y) - s.radius - grow, p.z - s.height - grow, -p.z - grow});
    }
    double Smallest(const Shape &s) const override { return std::min(2 * s.radius, s.height); }
};

class Box : public ShapeForm {
public:
    Box() : ShapeForm(ShapeKind::kBox, "box", {"x", "y", "z"}) {}
    int Dimensions() const override { return 3; }
    double Measure(const Shape &s) const override { return s.x * s.y * s.z; }
    bool Inside(const Shape &s, double grow, const Point3 &p) const override
    {
        return std::fabs(p.x) <= s.x / 2 + grow && std::fabs(p.y) <= s.y / 2 + grow && std::fabs(p.z) <= s.z / 2 + grow;
    }
    Point3 SlabNormal(const Shape &, const Point3 &p) const override
    {
        const double r = Norm(p);
        return {p.x / r, p.y / r, p.z / r};
    }
    double Reach(const Shape &s, double grow, const Point3 &n) const override
    {
        return (s.x / 2 + grow) * std::fabs(n.x) + (s.y / 2 + grow) * std::fabs(n.y) + (s.z / 2 + grow) * std::fabs(n.z);
    }
    Coordinates Own(const Shape &s, bool mirrored) const override
    {
        Coordinates c;
        c.mirror = mirrored ? 2 : 1;
        c.ranges = {{-s.x / 2, s.x / 2}, {mirrored ? 0 : -s.y / 2, s.y / 2}, {-s.z / 2, s.z / 2}};
        c.at = [](const double *v, Point3 *p) { *p = {v[0], v[1], v[2]}; return 1.0; };
        return c;
    }
    Point3 Facing(const Shape &s, double clad, double distance, double *surface) const override
    {
        *surface = s.x / 2 + clad;
        return {*surface + distance, 0, 0};
    }
    double Exit(const Shape &s, double grow, const Point3 &p, const Point3 &u) const override
    {
        double exit = HUGE_VAL;
        Wall(p.x, u.x, -s.x / 2 - grow, s.x / 2 + grow, &exit);
        Wall(p.y, u.y, -s.y / 2 - grow, s.y / 2 + grow, &exit);
        Wall(p.z, u.z, -s.z / 2 - grow, s.z / 2 + grow, &exit);
        return std::max(0.0, exit);
    }
    bool Chord(const Shape &s, const Point3 &p, const Point3 &u, double *near, double *far) const override
    {
        double low = 0, high = HUGE_VAL;
        Between(p.x, u.x, -s.x / 2, s.x / 2, &low, &high);
        Between(p.y, u.y, -s.y / 2, s.y / 2, &low, &high);
        Between(p.z, u.z, -s.z / 2, s.z / 2, &low, &high);
        *near = low;
        *far = high;
        return high > low;
    }
    std::pair<Point3, double> Bound(const Shape &s) const override
    {
        return {{0, 0, 0}, 0.5 * std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z)};
    }
    double Apart(const Shape &s, double grow, const Point3 &p) const override
    {
        return std::max({0.0, std::fabs(p.x) - s.x / 2 - grow, std::fabs(p.y) - s.y / 2 - grow,
                         std::fabs(p.z) - s.z / 2 - grow});
    }
    double Smallest(const Shape &s) const override { return std::min({s.x, s.y, s.z}); }
};

}  // namespace

const std::vector<const ShapeForm *> &ShapeForms()
{
    static const Line line;
    static const Disk disk;
    static const Rectangle rectangle;
    static const Sphere sphere;
    static const Cylinder cylinder;
    static const Box box;
    static const std::vector<const ShapeForm *> forms = {&line, &disk, &rectangle, &sphere, &cylinder, &box};
    return forms;
}

const ShapeForm &FormOf(ShapeKind kind)
{
    for (const ShapeForm *f : ShapeForms())
        if (f->kind() == kind)
            return *f;
    return *ShapeForms().front();
}

const ShapeForm *FormNamed(std::string_view name)
{
    for (const ShapeForm *f : ShapeForms())
        if (name == f->name())
            return f;
    return nullptr;
}

bool Shape::solid() const
{
    return FormOf(kind).Solid();
}

double Shape::Measure() const
{
    return FormOf(kind).Measure(*this);
}

}  // namespace att
