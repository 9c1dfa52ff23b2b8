#include <att/sources/shape.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/number.h>
#include <att/text/units.h>

#include "text.h"
#include "thickness_search.h"

namespace att {

namespace {

struct ShapeName {
    ShapeKind kind;
    const char *name;
    std::vector<const char *> sizes;  // what it needs, in the order of its help
};

const std::vector<ShapeName> &ShapeNames()
{
    static const std::vector<ShapeName> names = {
        {ShapeKind::kLine, "line", {"length"}},
        {ShapeKind::kDisk, "disk", {"radius"}},
        {ShapeKind::kRectangle, "rectangle", {"x", "y"}},
        {ShapeKind::kSphere, "sphere", {"radius"}},
        {ShapeKind::kCylinder, "cylinder", {"radius", "height"}},
        {ShapeKind::kBox, "box", {"x", "y", "z"}},
    };
    return names;
}

Point3 Minus(const Point3 &a, const Point3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const Point3 &a, const Point3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Norm(const Point3 &a)
{
    // Without overflow where a coordinate's square exceeds the doubles (a point at 1e300 cm).
    return std::hypot(std::hypot(a.x, a.y), a.z);
}

// The distance from p, inside the shape grown by `grow` (cm) all round, to where the ray in the
// direction u (a unit vector) leaves it. The shape has a volume.
double Exit(const Shape &s, double grow, const Point3 &p, const Point3 &u)
{
    double exit = HUGE_VAL;
    const auto wall = [&](double position, double speed, double low, double high) {
        // Leaving the slab low <= position <= high along one axis.
        if (speed > 0)
            exit = std::min(exit, (high - position) / speed);
        else if (speed < 0)
            exit = std::min(exit, (low - position) / speed);
    };
    switch (s.kind) {
    case ShapeKind::kSphere: {
        const double r = s.radius + grow, b = Dot(p, u), c = Dot(p, p) - r * r;
        exit = -b + std::sqrt(std::max(0.0, b * b - c));
        break;
    }
    case ShapeKind::kCylinder: {
        const double r = s.radius + grow;
        const double a = u.x * u.x + u.y * u.y, b = p.x * u.x + p.y * u.y, c = p.x * p.x + p.y * p.y - r * r;
        if (a > 0)
            exit = (-b + std::sqrt(std::max(0.0, b * b - a * c))) / a;
        wall(p.z, u.z, -grow, s.height + grow);
        break;
    }
    case ShapeKind::kBox:
        wall(p.x, u.x, -s.x / 2 - grow, s.x / 2 + grow);
        wall(p.y, u.y, -s.y / 2 - grow, s.y / 2 + grow);
        wall(p.z, u.z, -s.z / 2 - grow, s.z / 2 + grow);
        break;
    default: exit = 0; break;
    }
    return std::max(0.0, exit);
}

// Whether the point lies in the shape grown by `grow` all round, or on its surface.
bool Inside(const Shape &s, double grow, const Point3 &p)
{
    switch (s.kind) {
    case ShapeKind::kLine: return p.x == 0 && p.y == 0 && p.z >= 0 && p.z <= s.length;
    case ShapeKind::kDisk: return p.z == 0 && std::hypot(p.x, p.y) <= s.radius;
    case ShapeKind::kRectangle: return p.z == 0 && std::fabs(p.x) <= s.x / 2 && std::fabs(p.y) <= s.y / 2;
    case ShapeKind::kSphere: return Norm(p) <= s.radius + grow;
    case ShapeKind::kCylinder:
        return std::hypot(p.x, p.y) <= s.radius + grow && p.z >= -grow && p.z <= s.height + grow;
    case ShapeKind::kBox:
        return std::fabs(p.x) <= s.x / 2 + grow && std::fabs(p.y) <= s.y / 2 + grow && std::fabs(p.z) <= s.z / 2 + grow;
    }
    return false;
}

// The normal of the slabs seen from the point: from the shape's reference (the z axis of a line
// or cylinder, the plane of a disk or rectangle, the centre of a sphere or box) to the point.
Point3 SlabNormal(const Shape &s, const Point3 &p)
{
    const double radial = std::hypot(p.x, p.y);
    switch (s.kind) {
    case ShapeKind::kLine:
    case ShapeKind::kCylinder: {
        if (radial > 0)
            return {p.x / radial, p.y / radial, 0};
        const double middle = s.kind == ShapeKind::kLine ? s.length / 2 : s.height / 2;
        return {0, 0, p.z >= middle ? 1.0 : -1.0};
    }
    case ShapeKind::kDisk:
    case ShapeKind::kRectangle:
        if (p.z != 0)
            return {0, 0, p.z > 0 ? 1.0 : -1.0};
        return {p.x / radial, p.y / radial, 0};
    case ShapeKind::kSphere:
    case ShapeKind::kBox: {
        const double r = Norm(p);
        return {p.x / r, p.y / r, p.z / r};
    }
    }
    return {1, 0, 0};
}

// How far the shape, grown by `grow`, reaches along the unit vector n: the most of n.x over it.
double Reach(const Shape &s, double grow, const Point3 &n)
{
    const double radial = std::hypot(n.x, n.y);
    switch (s.kind) {
    case ShapeKind::kLine: return std::max(0.0, n.z * s.length);
    case ShapeKind::kDisk: return s.radius * radial;
    case ShapeKind::kRectangle: return s.x / 2 * std::fabs(n.x) + s.y / 2 * std::fabs(n.y);
    case ShapeKind::kSphere: return s.radius + grow;
    case ShapeKind::kCylinder: return (s.radius + grow) * radial + std::max(n.z * (s.height + grow), -n.z * grow);
    case ShapeKind::kBox:
        return (s.x / 2 + grow) * std::fabs(n.x) + (s.y / 2 + grow) * std::fabs(n.y) + (s.z / 2 + grow) * std::fabs(n.z);
    }
    return 0;
}

// The 8-point Gauss-Legendre rule on [-1, 1].
constexpr double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                              0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
constexpr double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                                0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

// The nodes and weights of `panels` panels of the rule over [low, high].
std::vector<std::pair<double, double>> Rule(double low, double high, int panels)
{
    std::vector<std::pair<double, double>> rule;
    const double width = (high - low) / panels;
    for (int k = 0; k < panels; ++k) {
        const double middle = low + (k + 0.5) * width;
        for (int i = 0; i < 8; ++i)
            rule.push_back({middle + 0.5 * width * kNodes[i], 0.5 * width * kWeights[i]});
    }
    return rule;
}

// The coordinates of an integration: each one's range, and at a set of them the source's point
// and the volume element (Jacobian). Where the integrand is the same at y and -y, the angle (or y)
// runs over half its range, counted twice.
struct Coordinates {
    std::vector<std::pair<double, double>> ranges;
    double mirror = 1;  // 2 where half the range stands for the whole
    std::function<double(const double *c, Point3 *p)> at;  // sets the point, returns the Jacobian
};

// The shape's own coordinates: smooth integrands for a point well away from it.
Coordinates CoordinatesOf(const Shape &s, bool mirrored)
{
    const double angle = mirrored ? M_PI : 2 * M_PI;
    Coordinates c;
    c.mirror = mirrored ? 2 : 1;
    switch (s.kind) {
    case ShapeKind::kLine:
        c.ranges = {{0, s.length}};
        c.mirror = 1;
        c.at = [](const double *v, Point3 *p) { *p = {0, 0, v[0]}; return 1.0; };
        break;
    case ShapeKind::kDisk:
        c.ranges = {{0, s.radius}, {0, angle}};
        c.at = [](const double *v, Point3 *p) {
            *p = {v[0] * std::cos(v[1]), v[0] * std::sin(v[1]), 0};
            return v[0];
        };
        break;
    case ShapeKind::kRectangle:
        c.ranges = {{-s.x / 2, s.x / 2}, {mirrored ? 0 : -s.y / 2, s.y / 2}};
        c.at = [](const double *v, Point3 *p) { *p = {v[0], v[1], 0}; return 1.0; };
        break;
    case ShapeKind::kSphere:
        c.ranges = {{0, s.radius}, {-1, 1}, {0, angle}};
        c.at = [](const double *v, Point3 *p) {
            const double sine = std::sqrt(std::max(0.0, 1 - v[1] * v[1]));
            *p = {v[0] * sine * std::cos(v[2]), v[0] * sine * std::sin(v[2]), v[0] * v[1]};
            return v[0] * v[0];
        };
        break;
    case ShapeKind::kCylinder:
        c.ranges = {{0, s.radius}, {0, angle}, {0, s.height}};
        c.at = [](const double *v, Point3 *p) {
            *p = {v[0] * std::cos(v[1]), v[0] * std::sin(v[1]), v[2]};
            return v[0];
        };
        break;
    case ShapeKind::kBox:
        c.ranges = {{-s.x / 2, s.x / 2}, {mirrored ? 0 : -s.y / 2, s.y / 2}, {-s.z / 2, s.z / 2}};
        c.at = [](const double *v, Point3 *p) { *p = {v[0], v[1], v[2]}; return 1.0; };
        break;
    }
    return c;
}

// Where the ray from p in the direction u (a unit vector) runs through the solid shape: from
// *near to *far (cm from p, *near >= 0); false where it misses it.
bool Chord(const Shape &s, const Point3 &p, const Point3 &u, double *near, double *far)
{
    double low = 0, high = HUGE_VAL;
    const auto slab = [&](double position, double speed, double a, double b) {
        if (speed == 0) {
            if (position < a || position > b)
                high = -1;
            return;
        }
        const double t1 = (a - position) / speed, t2 = (b - position) / speed;
        low = std::max(low, std::min(t1, t2));
        high = std::min(high, std::max(t1, t2));
    };
    switch (s.kind) {
    case ShapeKind::kSphere: {
        const double b = Dot(p, u), c = Dot(p, p) - s.radius * s.radius, d = b * b - c;
        if (d <= 0)
            return false;
        low = std::max(low, -b - std::sqrt(d));
        high = -b + std::sqrt(d);
        break;
    }
    case ShapeKind::kCylinder: {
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
        slab(p.z, u.z, 0, s.height);
        break;
    }
    case ShapeKind::kBox:
        slab(p.x, u.x, -s.x / 2, s.x / 2);
        slab(p.y, u.y, -s.y / 2, s.y / 2);
        slab(p.z, u.z, -s.z / 2, s.z / 2);
        break;
    default: return false;
    }
    *near = low;
    *far = high;
    return high > low;
}

// Coordinates about the point q for a solid shape: the direction from q (the cosine of its angle
// to an axis, and an angle about it) and the way along the ray's chord through the shape (0 to
// 1). The volume element r^2 dr dOmega cancels the kernel's 1/r^2, so that a point inside the
// source, on its surface or very near it is integrated as well as one far away. The directions
// are those of a cone about the axis to the shape's centre that holds its bounding sphere (every
// direction where q lies within it).
Coordinates CoordinatesAbout(const Shape &s, const Point3 &q, bool mirrored)
{
    Point3 centre = {0, 0, 0};
    double bound = 0;
    switch (s.kind) {
    case ShapeKind::kSphere: bound = s.radius; break;
    case ShapeKind::kCylinder:
        centre.z = s.height / 2;
        bound = std::hypot(s.radius, s.height / 2);
        break;
    case ShapeKind::kBox: bound = 0.5 * std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z); break;
    default: break;
    }
    Point3 axis = Minus(centre, q);
    const double apart = Norm(axis);
    axis = apart > 0 ? Point3{axis.x / apart, axis.y / apart, axis.z / apart} : Point3{0, 0, 1};
    const bool cone = apart > bound * (1 + 1e-9);
    const double lowest = cone ? std::sqrt(std::max(0.0, 1 - (bound / apart) * (bound / apart))) : -1.0;
    // Two directions across the axis: the first in the plane y = 0 where the axis is (as it is
    // for a point with y = 0), the second along y where it can be, so that the mirror image of a
    // direction in y is its angle's negative.
    Point3 across = std::fabs(axis.y) < 1 - 1e-12 ? Point3{axis.z, 0, -axis.x} : Point3{1, 0, 0};
    const double a = Norm(across);
    across = {across.x / a, across.y / a, across.z / a};
    const Point3 other = {axis.y * across.z - axis.z * across.y, axis.z * across.x - axis.x * across.z,
                          axis.x * across.y - axis.y * across.x};
    Coordinates c;
    // Within a cone the cosine runs as the square of the first coordinate from the cone's edge: a
    // sphere's chord grows as the root of the distance from its edge, which the square makes
    // smooth. Over every direction it runs from -1 to 1, so that the plane across the axis (where
    // a point on a sphere's surface sees it begin) is a boundary of every panel's halving.
    c.ranges = {{cone ? 0.0 : -1.0, 1}, {0, mirrored ? M_PI : 2 * M_PI}, {0, 1}};
    c.mirror = mirrored ? 2 : 1;
    c.at = [s, q, axis, across, other, lowest, cone](const double *v, Point3 *p) {
        const double cosine = cone ? lowest + (1 - lowest) * v[0] * v[0] : v[0];
        const double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
        const double ca = sine * std::cos(v[1]), cb = sine * std::sin(v[1]);
        const Point3 u = {cosine * axis.x + ca * across.x + cb * other.x, cosine * axis.y + ca * across.y + cb * other.y,
                          cosine * axis.z + ca * across.z + cb * other.z};
        double near = 0, far = 0;
        if (!Chord(s, q, u, &near, &far)) {
            *p = {q.x + u.x, q.y + u.y, q.z + u.z};
            return 0.0;
        }
        const double r = near + v[2] * (far - near);
        *p = {q.x + r * u.x, q.y + r * u.y, q.z + r * u.z};
        return (cone ? 2 * (1 - lowest) * v[0] : 1.0) * r * r * (far - near);
    };
    return c;
}

// How far the point lies from the solid shape grown by `grow`, roughly (0 inside).
double Apart(const Shape &s, double grow, const Point3 &p)
{
    switch (s.kind) {
    case ShapeKind::kSphere: return std::max(0.0, Norm(p) - s.radius - grow);
    case ShapeKind::kCylinder:
        return std::max({0.0, std::hypot(p.x, p.y) - s.radius - grow, p.z - s.height - grow, -p.z - grow});
    case ShapeKind::kBox:
        return std::max({0.0, std::fabs(p.x) - s.x / 2 - grow, std::fabs(p.y) - s.y / 2 - grow,
                         std::fabs(p.z) - s.z / 2 - grow});
    default: return HUGE_VAL;
    }
}

// The shape's smallest size (cm).
double Smallest(const Shape &s)
{
    switch (s.kind) {
    case ShapeKind::kSphere: return 2 * s.radius;
    case ShapeKind::kCylinder: return std::min(2 * s.radius, s.height);
    case ShapeKind::kBox: return std::min({s.x, s.y, s.z});
    default: return 0;
    }
}

// Calls f(point, weight) at each node of the coordinates' quadrature, panels[i] panels of the
// rule in coordinate i; the weights sum to the integral of the Jacobian.
template <typename F>
void ForEachNode(const Coordinates &c, const std::vector<int> &panels, F f)
{
    std::vector<std::vector<std::pair<double, double>>> rules;
    for (std::size_t i = 0; i < c.ranges.size(); ++i)
        rules.push_back(Rule(c.ranges[i].first, c.ranges[i].second, panels[i]));
    const std::size_t n = rules.size();
    std::vector<std::size_t> at(n, 0);
    double v[3] = {0, 0, 0};
    Point3 p;
    for (;;) {
        double weight = c.mirror;
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = rules[i][at[i]].first;
            weight *= rules[i][at[i]].second;
        }
        const double jacobian = c.at(v, &p);
        if (jacobian > 0)
            f(p, weight * jacobian);
        std::size_t i = 0;
        while (i < n && ++at[i] == rules[i].size())
            at[i++] = 0;
        if (i == n)
            return;
    }
}

// A warning with its numbers left out: what kind of warning it is.
std::string WarningKind(const std::string &warning)
{
    std::string kind;
    for (char c : warning)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.')
            kind += c;
    return kind;
}

}  // namespace

double Shape::Measure() const
{
    switch (kind) {
    case ShapeKind::kLine: return length;
    case ShapeKind::kDisk: return M_PI * radius * radius;
    case ShapeKind::kRectangle: return x * y;
    case ShapeKind::kSphere: return 4.0 / 3.0 * M_PI * radius * radius * radius;
    case ShapeKind::kCylinder: return M_PI * radius * radius * height;
    case ShapeKind::kBox: return x * y * z;
    }
    return 0;
}

Shape ParseShape(std::string_view text)
{
    std::vector<std::string> words;
    for (const Word &w : Words(text, IsBlank))
        words.emplace_back(w.text);
    std::vector<std::string> kinds;
    for (const ShapeName &n : ShapeNames())
        kinds.push_back(n.name);
    const std::string shapes = Listed(kinds, "or");
    if (words.empty())
        throw Error("no shape given: " + shapes);
    const ShapeName *found = nullptr;
    for (const ShapeName &n : ShapeNames())
        if (words[0] == n.name)
            found = &n;
    if (found == nullptr)
        throw Error("unknown shape " + Quoted(words[0]) + ": " + shapes);
    Shape shape;
    shape.kind = found->kind;
    std::map<std::string, double> sizes;
    std::vector<std::string> needed(found->sizes.begin(), found->sizes.end());
    const std::string wanted = std::string("a ") + found->name + " has " + Listed(needed, "and") +
                               ", each as size=LENGTH (such as " + needed[0] + "=30cm)";
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::size_t equals = words[i].find('=');
        const std::string key = words[i].substr(0, equals);
        if (equals == std::string::npos || std::find(needed.begin(), needed.end(), key) == needed.end())
            throw Error("bad shape " + Quoted(text) + ": " + Quoted(words[i]) + " is none of its sizes: " + wanted);
        if (sizes.count(key))
            throw Error("bad shape " + Quoted(text) + ": " + key + " given twice");
        const double cm = ParseLength(words[i].substr(equals + 1), key.c_str());
        if (!(cm > 0) || !std::isfinite(cm))
            throw Error("bad shape " + Quoted(text) + ": " + key + " is a length above zero");
        sizes[key] = cm;
    }
    for (const std::string &key : needed)
        if (!sizes.count(key))
            throw Error("bad shape " + Quoted(text) + ": " + wanted);
    const auto size = [&](const char *key) { return sizes.count(key) ? sizes[key] : 0.0; };
    shape.radius = size("radius");
    shape.height = size("height");
    shape.length = size("length");
    shape.x = size("x");
    shape.y = size("y");
    shape.z = size("z");
    return shape;
}

ShapedSource::ShapedSource(std::vector<SpectrumLine> lines, Shape shape, std::optional<Material> fill,
                           std::optional<Layer> clad, std::vector<std::string> labels)
    : lines_(CheckLines(std::move(lines), kSourceLines)),
      labels_(std::move(labels)),
      shape_(shape),
      fill_(std::move(fill)),
      clad_(std::move(clad))
{
    if (!labels_.empty() && labels_.size() != lines_.size())
        throw Error("a label for each line of the source, or none");
    const double measure = shape_.Measure();
    if (!std::isfinite(measure))
        throw Error("the shape " + Quoted(ShapeText(shape_)) + " is too large to compute with");
    if (!(measure > 0))
        throw Error("the shape " + Quoted(ShapeText(shape_)) + " is too small to compute with");
    if ((fill_ || clad_) && !shape_.solid())
        throw Error("a line, disk or rectangle has no volume for a fill or a clad: give a sphere, cylinder or box");
    if (fill_ && !fill_->density())
        throw Error("no density known for the fill " + Quoted(fill_->name()) + ": the paths through it need one");
    if (clad_) {
        if (!clad_->thickness || !(*clad_->thickness > 0) || !std::isfinite(*clad_->thickness))
            throw Error("a clad has a thickness above zero");
        if (!clad_->material.density())
            throw Error("no density known for the clad " + Quoted(clad_->material.name()) +
                        ": the paths through it need one");
    }
}

const char *ToleranceFault(double tolerance)
{
    return tolerance >= 1e-12 && tolerance <= 0.1 ? nullptr : "a fraction from 1e-12 to 0.1";
}

std::unique_ptr<Source> ShapedSource::WithLines(std::vector<SpectrumLine> lines, bool bare) const
{
    auto source = bare ? std::make_unique<ShapedSource>(std::move(lines), shape_)
                       : std::make_unique<ShapedSource>(std::move(lines), shape_, fill_, clad_);
    source->tolerance_ = tolerance_;
    return source;
}

void ShapedSource::SetTolerance(double tolerance)
{
    if (const char *fault = ToleranceFault(tolerance))
        throw Error("bad tolerance " + NumberText(tolerance) + ": " + fault);
    tolerance_ = tolerance;
}

std::string ShapeText(const Shape &shape)
{
    for (const ShapeName &n : ShapeNames())
        if (n.kind == shape.kind) {
            std::string text = n.name;
            for (const char *size : n.sizes) {
                const std::string key = size;
                const double cm = key == "radius"   ? shape.radius
                                  : key == "height" ? shape.height
                                  : key == "length" ? shape.length
                                  : key == "x"      ? shape.x
                                  : key == "y"      ? shape.y
                                                    : shape.z;
                text += " " + key + "=" + NumberText(cm);
            }
            return text;
        }
    return "";
}

Point3 ShapedSource::PointAt(double distance) const
{
    const double clad = clad_ ? *clad_->thickness : 0;
    double surface = 0;  // the x of the surface the distance is from
    Point3 at;
    switch (shape_.kind) {
    case ShapeKind::kLine: return {distance, 0, shape_.length / 2};
    case ShapeKind::kDisk: surface = shape_.radius; break;
    case ShapeKind::kRectangle: surface = shape_.x / 2; break;
    case ShapeKind::kSphere: surface = shape_.radius + clad; break;
    case ShapeKind::kCylinder: surface = shape_.radius + clad; at.z = shape_.height / 2; break;
    case ShapeKind::kBox: surface = shape_.x / 2 + clad; break;
    }
    at.x = surface + distance;
    // A distance lost beside a size some 16 digits larger (1 m from a sphere of 1e30 cm) is no
    // distance: said, rather than the point taken on the surface.
    if (!(std::fabs((at.x - surface) - distance) <= 1e-6 * distance))
        throw Error("the distance " + NumberText(distance) + " cm is lost beside the " +
                    ShapeNames()[static_cast<int>(shape_.kind)].name + "'s size (" + NumberText(surface) +
                    " cm) in the numbers' 16 digits: give sizes and distances nearer each other");
    return at;
}

DoseRates ShapedSource::RatesAt(const Point3 &point, const std::vector<Layer> &slabs, const Lookup &lookup,
                                RateOptions options) const
{
    return Integrate(point, slabs, lookup, options, tolerance_, &last_estimate_);
}

namespace {

// The most rays times lines one integration follows over all its estimates: some seconds of work.
constexpr double kMostWork = 1e6;

// The integration of the point kernel over a shape for one point behind slabs: its estimates at a
// number of panels in each coordinate, and the panels doubled until two estimates agree. The last
// slab's thickness may be changed between estimates (the search for a thickness).
class Integration {
public:
    Integration(const Shape &shape, const std::vector<SpectrumLine> &lines, const std::optional<Material> &fill,
                const std::optional<Layer> &clad, const Point3 &point, const std::vector<Layer> &slabs,
                const Lookup &lookup, RateOptions options)
        : shape_(shape), lines_(lines), point_(point), options_(options), fill_(fill.has_value()),
          clad_(clad.has_value())
    {
        const double grow = clad ? *clad->thickness : 0;
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            throw Error("bad point: its coordinates are numbers");
        const bool within = Inside(shape, grow, point);
        if (within && !shape.solid())
            throw Error(std::string("the point lies on the ") + ShapeNames()[static_cast<int>(shape.kind)].name +
                        ": a source without thickness gives an endless rate there");
        std::vector<Material> media;
        if (fill)
            media.push_back(*fill);
        if (clad) {
            media.push_back(clad->material);
            clad_thickness_ = *clad->thickness;
        }
        double slab_thickness = 0;
        for (const Layer &slab : slabs) {
            if (!slab.thickness)
                throw Error("a slab of " + Quoted(slab.material.name()) + " without thickness: give each its thickness");
            media.push_back(slab.material);
            slabs_.push_back(*slab.thickness);
            slab_thickness += *slab.thickness;
        }
        if (!slabs.empty()) {
            if (within)
                throw Error("the point lies in the source or its clad: no slab stands between them");
            normal_ = SlabNormal(shape, point);
            room_ = Dot(normal_, point) - Reach(shape, grow, normal_);
            // Slabs that fill the room exactly may exceed it by the numbers' rounding: they fit.
            if (slab_thickness > room_ * (1 + 1e-12) + 1e-12)
                throw Error("the slabs (" + NumberText(slab_thickness) +
                            " cm) do not fit between the source and the point (" + NumberText(room_) + " cm)");
        }
        kernel_.emplace(lines, media, lookup, options);
        kernel_->Tabulate();
        per_ = 1 / shape.Measure();
        // A point in a solid source, in its clad or near it (within a tenth of its smallest size) is
        // integrated in coordinates about the point; one farther away in the shape's own.
        const bool mirrored = point.y == 0 && shape.kind != ShapeKind::kLine;
        const bool about = shape.solid() && Apart(shape, grow, point) < 0.1 * Smallest(shape);
        coordinates_ = about ? CoordinatesAbout(shape, point, mirrored) : CoordinatesOf(shape, mirrored);
    }

    // What the slabs may take up together: the room between the shape and the point (cm).
    double room() const { return room_; }
    std::size_t dimensions() const { return coordinates_.ranges.size(); }

    // The last slab `t` cm thick.
    void SetLast(double t) { slabs_.back() = t; }

    // The estimate at the panels.
    DoseRates Sum(const std::vector<int> &panels)
    {
        double nodes = 1;
        for (int p : panels)
            nodes *= 8.0 * p;
        rays_ += nodes;
        double slab_thickness = 0;
        for (double t : slabs_)
            slab_thickness += t;
        bool apart_rules = false;
        double broad_other = 0;
        DoseRates sum;
        sum.lines.resize(lines_.size());
        std::vector<double> paths(fill_ + clad_ + slabs_.size());
        ForEachNode(coordinates_, panels, [&](const Point3 &p, double weight) {
            const Point3 d = Minus(point_, p);
            const double r = Norm(d);
            const Point3 u = {d.x / r, d.y / r, d.z / r};
            std::size_t k = 0;
            double inside = 0;
            if (shape_.solid()) {
                const double own = std::min(Exit(shape_, 0, p, u), r);
                if (fill_)
                    paths[k++] = own;
                if (clad_) {
                    paths[k++] = std::min(Exit(shape_, clad_thickness_, p, u), r) - own;
                    inside = paths[k - 1];
                }
                inside += own;
            }
            // Through the slabs at the ray's angle to their normal; where rounding lets them
            // exceed what the ray has left, scaled to fit.
            const double cosine = Dot(u, normal_);
            const double across = slab_thickness > 0 ? slab_thickness / cosine : 0;
            const double scale = across > r - inside ? (r - inside) / across : 1.0;
            for (double t : slabs_)
                paths[k++] = t / cosine * scale;
            // The pieces may add up to an ulp more than the ray: the ray is then that long.
            double total = 0;
            for (double path : paths)
                total += path;
            const DoseRates at = kernel_->Along(std::max(r, total), paths);
            const double w = weight * per_;
            sum.unshielded += w * at.unshielded;
            sum.narrow += w * at.narrow;
            sum.broad += w * at.broad;
            for (std::size_t i = 0; i < at.lines.size(); ++i) {
                sum.lines[i].unshielded += w * at.lines[i].unshielded;
                sum.lines[i].narrow += w * at.lines[i].narrow;
                sum.lines[i].broad += w * at.lines[i].broad;
            }
            // The rules of layers apart along a ray: said once for the whole, with its rates.
            if (at.broad_other) {
                apart_rules = true;
                broad_other += w * *at.broad_other;
            } else {
                broad_other += w * at.broad;
            }
            // Each other kind of warning once, as the first ray that gave it says it.
            for (const std::string &warning : at.warnings) {
                const std::string kind = WarningKind(warning);
                if (kind.rfind("the rules of layers part", 0) == 0 ||
                    std::find(kinds_.begin(), kinds_.end(), kind) != kinds_.end())
                    continue;
                kinds_.push_back(kind);
                warnings_.push_back(warning);
            }
        });
        if (apart_rules)
            sum.broad_other = broad_other;
        return sum;
    }

    // The panels doubled, the coordinate whose doubling changes the estimate most first, until no
    // doubling changes it by more than the tolerance: the last estimate, its change (*estimate)
    // and its panels (*panels). Coordinates in which the integrand is smooth (a drum's height seen
    // from its side) stay at one panel.
    DoseRates Settle(double tolerance, double *estimate, std::vector<int> *panels)
    {
        const auto apart = [](const DoseRates &a, const DoseRates &b) {
            double change = 0;
            for (const auto &[x, y] : {std::pair{a.narrow, b.narrow}, std::pair{a.broad, b.broad},
                                       std::pair{a.unshielded, b.unshielded}})
                if (x != y)
                    change = std::max(change, std::fabs(x - y) / std::max(std::fabs(x), std::fabs(y)));
            return change;
        };
        const std::size_t n = dimensions();
        *panels = std::vector<int>(n, 1);
        DoseRates base = Sum(*panels);
        for (;;) {
            double most = -1;
            std::size_t worst = 0;
            DoseRates finer;
            for (std::size_t i = 0; i < n; ++i) {
                std::vector<int> trial = *panels;
                trial[i] *= 2;
                DoseRates t = Sum(trial);
                const double change = apart(base, t);
                if (change > most) {
                    most = change;
                    worst = i;
                    finer = std::move(t);
                }
            }
            (*panels)[worst] *= 2;
            base = std::move(finer);
            *estimate = most;
            if (most <= tolerance)
                return Finish(std::move(base));
            // The next round's trials, in rays: past the bound the last estimate is the answer, and
            // how far it has settled is said.
            double nodes = 2.0 * n;
            for (int p : *panels)
                nodes *= 8.0 * p;
            if ((rays_ + nodes) * lines_.size() > kMostWork) {
                warnings_.push_back("the integration over the " +
                                    std::string(ShapeNames()[static_cast<int>(shape_.kind)].name) + " settled to " +
                                    NumberText(most, 2) + " between its last two estimates, not to the tolerance of " +
                                    NumberText(tolerance) + ", within its bound of " +
                                    NumberText(kMostWork / lines_.size(), 2) + " rays for " +
                                    std::to_string(lines_.size()) + (lines_.size() == 1 ? " line" : " lines") +
                                    ": the rates are its last estimate (--tolerance " +
                                    NumberText(std::pow(10.0, std::ceil(std::log10(most)))) + " would settle)");
                return Finish(std::move(base));
            }
        }
    }

private:
    // The lines' own fields and the warnings of every ray of every estimate.
    DoseRates Finish(DoseRates base) const
    {
        for (std::size_t i = 0; i < base.lines.size(); ++i) {
            LineRate &line = base.lines[i];
            line.energy = lines_[i].energy;
            line.emitted = lines_[i].weight;
            // What the volume's rays add up to, as one ray would: the depth and B it amounts to.
            line.depth_mfp = line.narrow > 0 && line.unshielded > 0 ? -std::log(line.narrow / line.unshielded) : 0;
            line.buildup = line.buildup_other = line.narrow > 0 ? line.broad / line.narrow : 1;
        }
        base.rule = options_.rule;
        base.dose = options_.dose;
        base.warnings = warnings_;
        if (base.broad_other && RulesPartWidely(base.broad, *base.broad_other))
            base.warnings.push_back(RulesApart(base.broad, *base.broad_other, options_.rule, DoseRateUnit(options_.dose)));
        return base;
    }

    const Shape &shape_;
    const std::vector<SpectrumLine> &lines_;
    Point3 point_;
    RateOptions options_;
    bool fill_, clad_;
    double clad_thickness_ = 0;
    std::vector<double> slabs_;
    Point3 normal_ = {1, 0, 0};
    double room_ = HUGE_VAL;
    std::optional<PointKernel> kernel_;
    double per_ = 0;
    Coordinates coordinates_;
    // The warnings of every ray of every estimate, each kind once: the kernel says a warning of its
    // media once for all its rays, in whichever estimate first meets it.
    std::vector<std::string> warnings_, kinds_;
    double rays_ = 0;  // followed so far, over every estimate
};

}  // namespace

DoseRates ShapedSource::Integrate(const Point3 &point, const std::vector<Layer> &slabs, const Lookup &lookup,
                                  RateOptions options, double tolerance, double *estimate) const
{
    if (const char *fault = ToleranceFault(tolerance))
        throw Error("bad tolerance " + NumberText(tolerance) + ": " + fault);
    Integration integration(shape_, lines_, fill_, clad_, point, slabs, lookup, options);
    std::vector<int> panels;
    double change = 0;
    DoseRates rates = integration.Settle(tolerance, &change, &panels);
    if (estimate)
        *estimate = change;
    return rates;
}

DoseRates ShapedSource::Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup,
                              RateOptions options) const
{
    if (!(distance > 0) || !std::isfinite(distance))
        throw Error("bad distance " + NumberText(distance) + " cm: a distance is a positive number");
    return RatesAt(PointAt(distance), layers, lookup, options);
}

namespace {

// The largest buildup factor any ray through media of these buildup factors can have at the
// energy (a bound: each medium's largest over its depths, summed, which Broder's rule and the
// last's both stay under).
double MostBuildup(const std::vector<BuildupFactors> &factors, double energy, bool deeper)
{
    double sum = 0;
    for (const BuildupFactors &f : factors) {
        double most = 1;
        for (double x = 0.25; x <= kDeepestBuildupDepth; x += x < 1 ? 0.25 : 1) {
            if (x <= kMaxBuildupDepth)
                most = std::max(most, f.AtNearest(energy, x));
            else if (deeper && energy >= f.min_energy() && energy <= f.max_energy())
                most = std::max(most, f.At(energy, x, EdgeSide::kAbove, true));
        }
        sum += most;
    }
    return std::max(1.0, sum);
}

}  // namespace

std::vector<std::optional<double>> ShapedSource::ThicknessesFor(const std::vector<double> &rates, double distance,
                                                                std::vector<Layer> layers, const Lookup &lookup,
                                                                RateOptions options, bool broad) const
{
    if (!(distance > 0) || !std::isfinite(distance))
        throw Error("bad distance " + NumberText(distance) + " cm: a distance is a positive number");
    return ThicknessesAt(rates, PointAt(distance), std::move(layers), lookup, options, broad);
}

std::vector<std::optional<double>> ShapedSource::ThicknessesAt(const std::vector<double> &rates, const Point3 &point,
                                                               std::vector<Layer> layers, const Lookup &lookup,
                                                               RateOptions options, bool broad) const
{
    CheckThicknessQuestion(rates, layers, options.dose);
    layers.back().thickness = 0;
    Integration integration(shape_, lines_, fill_, clad_, point, layers, lookup, options);
    double before = 0;
    for (const Layer &layer : layers)
        before += *layer.thickness;
    const double room = integration.room() - before;

    // Each line's bound on what thicker shields let through, from its broad rate (B >= 1): its
    // largest buildup factor, and with the air counted, the most a shield can save of the air.
    std::vector<Material> media;
    if (fill_)
        media.push_back(*fill_);
    if (clad_)
        media.push_back(clad_->material);
    for (const Layer &layer : layers)
        media.push_back(layer.material);
    Conditions conditions;
    conditions.lookup = lookup;
    const Evaluator last(layers.back().material, {Quantity::kMu}, conditions);
    const Evaluator air(DryAir(), {Quantity::kMu}, conditions);
    const double farthest = Norm(point) + Reach(shape_, clad_ ? *clad_->thickness : 0, SlabNormal(shape_, point)) +
                            Norm({shape_.x, shape_.y, shape_.z}) + shape_.radius + shape_.height + shape_.length;
    // The media's buildup factors, or the one medium's.
    std::vector<BuildupFactors> factors;
    if (options.buildup_medium)
        factors.emplace_back(*options.buildup_medium, BuildupResponse::kExposure);
    else
        for (const Material &m : media)
            factors.emplace_back(m, BuildupResponse::kExposure);
    std::vector<double> bound;
    double least_mu = HUGE_VAL;
    for (const SpectrumLine &line : lines_) {
        double b = broad ? MostBuildup(factors, line.energy, lookup.extrapolate) : 1.0;
        if (options.air)
            b *= std::exp(air.Value(line.energy) * farthest);
        bound.push_back(b);
        least_mu = std::min(least_mu, last.Value(line.energy));
    }
    const double one_mfp = std::isfinite(least_mu) && least_mu > 0 ? 1 / least_mu : room;

    // The curve and its bound at fixed panels: those that settle the integration with no shield,
    // then again with those that settle it at the thickest shield found, so that each thickness
    // is found where the integration holds to its tolerance.
    std::vector<int> panels;
    double change = 0;
    integration.Settle(tolerance_, &change, &panels);
    std::optional<std::pair<double, DoseRates>> cached;
    const auto at = [&](double t) -> const DoseRates & {
        if (!cached || cached->first != t) {
            integration.SetLast(t);
            cached = std::pair{t, integration.Sum(panels)};
        }
        return cached->second;
    };
    const auto f = [&](double t) {
        const DoseRates &r = at(t);
        return broad ? r.broad : r.narrow;
    };
    const auto most = [&](double t) {
        const DoseRates &r = at(t);
        double sum = 0;
        for (std::size_t i = 0; i < r.lines.size(); ++i)
            sum += bound[i] * (broad ? r.lines[i].broad : r.lines[i].narrow);
        return sum;
    };
    // A thickness to a millionth of itself: far finer than the integration's tolerance.
    constexpr double kPrecision = 1e-6;
    std::vector<std::optional<double>> found = SearchThicknesses(rates, f, most, room, one_mfp, kPrecision);
    double thickest = 0;
    for (const std::optional<double> &t : found)
        thickest = std::max(thickest, t.value_or(0));
    if (thickest > 0) {
        std::vector<int> deep;
        integration.SetLast(thickest);
        integration.Settle(tolerance_, &change, &deep);
        for (std::size_t i = 0; i < panels.size(); ++i)
            panels[i] = std::max(panels[i], deep[i]);
        cached.reset();
        found = SearchThicknesses(rates, f, most, room, one_mfp, kPrecision);
    }
    return found;
}

std::vector<double> ShapedSource::RatesOfLast(const std::vector<double> &thicknesses, double distance,
                                              std::vector<Layer> layers, const Lookup &lookup, RateOptions options,
                                              bool broad) const
{
    auto [narrow, wide] = BothRatesOfLast(thicknesses, distance, layers, lookup, options);
    return broad ? wide : narrow;
}

std::pair<std::vector<double>, std::vector<double>> ShapedSource::BothRatesOfLast(
    const std::vector<double> &thicknesses, double distance, const std::vector<Layer> &given, const Lookup &lookup,
    RateOptions options) const
{
    std::vector<Layer> layers = given;
    if (layers.empty())
        throw Error("no layer to vary the thickness of");
    if (!(distance > 0) || !std::isfinite(distance))
        throw Error("bad distance " + NumberText(distance) + " cm: a distance is a positive number");
    if (thicknesses.empty())
        return {};
    // One integration at fixed panels, those that settle it with no last layer and at the thickest,
    // as the thickness search takes them: a curve of many points costs a Sum each, not a Settle.
    layers.back().thickness = 0;
    Integration integration(shape_, lines_, fill_, clad_, PointAt(distance), layers, lookup, options);
    double before = 0;
    for (const Layer &layer : layers)
        before += *layer.thickness;
    const double thickest = *std::max_element(thicknesses.begin(), thicknesses.end());
    for (double t : thicknesses)
        if (!(t >= 0) || t > (integration.room() - before) * (1 + 1e-12) + 1e-12)
            throw Error("bad thickness " + NumberText(t) + " cm: from 0 to the room the distance leaves (" +
                        NumberText(integration.room() - before) + " cm)");
    std::vector<int> panels, deep;
    double change = 0;
    integration.Settle(tolerance_, &change, &panels);
    integration.SetLast(thickest);
    integration.Settle(tolerance_, &change, &deep);
    for (std::size_t i = 0; i < panels.size(); ++i)
        panels[i] = std::max(panels[i], deep[i]);
    std::pair<std::vector<double>, std::vector<double>> rates;
    for (double t : thicknesses) {
        integration.SetLast(t);
        const DoseRates r = integration.Sum(panels);
        rates.first.push_back(r.narrow);
        rates.second.push_back(r.broad);
    }
    return rates;
}

}  // namespace att
