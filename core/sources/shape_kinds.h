// The kinds of shape a source may have, each behind one interface: its name and sizes, its measure,
// where a point lies against it, how far it reaches, the coordinates that sample it for the
// integration, and for a solid the ray's exits and chords and its bounding sphere. A new shape is
// one class in shapes.cpp with its row in the list there (and its kind in shape.h). Internal to
// the sources.
#ifndef ATT_SHAPE_KINDS_H
#define ATT_SHAPE_KINDS_H

#include <cmath>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <att/sources/kernel.h>
#include <att/sources/shape.h>

namespace att {

inline Point3 Minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double Dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Norm(const Point3 &a)
{
    // Without overflow where a coordinate's square exceeds the doubles (a point at 1e300 cm).
    return std::hypot(std::hypot(a.x, a.y), a.z);
}

// The coordinates of an integration: each one's range, and at a set of them the source's point
// and the volume element (Jacobian). Where the integrand is the same at y and -y, the angle (or y)
// runs over half its range, counted twice.
struct Coordinates {
    std::vector<std::pair<double, double>> ranges;
    double mirror = 1;  // 2 where half the range stands for the whole
    std::function<double(const double *c, Point3 *p)> at;  // sets the point, returns the Jacobian
};

class ShapeForm {
public:
    virtual ~ShapeForm() = default;
    ShapeForm(ShapeKind kind, const char *name, std::vector<const char *> sizes)
        : kind_(kind), name_(name), sizes_(std::move(sizes))
    {
    }
    ShapeKind kind() const { return kind_; }
    const char *name() const { return name_; }
    // The sizes it needs, in the order of its help.
    const std::vector<const char *> &sizes() const { return sizes_; }

    // What its measure is: 1 a length, 2 an area, 3 a volume. A solid has a volume, through which
    // its photons pass (and so a fill and a clad).
    virtual int Dimensions() const = 0;
    bool Solid() const { return Dimensions() == 3; }
    // Its length (cm), area (cm2) or volume (cm3): what the strength is spread over.
    virtual double Measure(const Shape &s) const = 0;
    // Whether the point lies in the shape grown by `grow` all round, or on its surface.
    virtual bool Inside(const Shape &s, double grow, const Point3 &p) const = 0;
    // The normal of the slabs seen from the point: from the shape's reference (the z axis of a
    // line or cylinder, the plane of a disk or rectangle, the centre of a sphere or box) to it.
    virtual Point3 SlabNormal(const Shape &s, const Point3 &p) const = 0;
    // How far the shape, grown by `grow`, reaches along the unit vector n.
    virtual double Reach(const Shape &s, double grow, const Point3 &n) const = 0;
    // The shape's own coordinates: smooth integrands for a point well away from it; `mirrored`
    // where the point lies in the plane y = 0 and the shape is symmetric in y.
    virtual Coordinates Own(const Shape &s, bool mirrored) const = 0;
    // Whether the integrand may be mirrored in y for a point in the plane y = 0.
    virtual bool Mirrors() const { return true; }
    // The frame's point at a distance (cm) from the surface (its clad's, `clad` cm thick) on the x
    // axis (a cylinder's side at mid-height, a line's middle); *surface the x the distance is from
    // (NaN for a line, whose distance is from its axis).
    virtual Point3 Facing(const Shape &s, double clad, double distance, double *surface) const = 0;

    // Of a solid: the distance from p, inside the shape grown by `grow`, to where the ray along u
    // leaves it; where the ray from p along u runs through the shape (*near >= 0 to *far), false
    // where it misses; a sphere holding it (centre and radius); how far a point lies from it grown
    // by `grow`, roughly (0 inside); its smallest size.
    virtual double Exit(const Shape &, double, const Point3 &, const Point3 &) const { return 0; }
    virtual bool Chord(const Shape &, const Point3 &, const Point3 &, double *, double *) const { return false; }
    virtual std::pair<Point3, double> Bound(const Shape &) const { return {{0, 0, 0}, 0}; }
    virtual double Apart(const Shape &, double, const Point3 &) const { return HUGE_VAL; }
    virtual double Smallest(const Shape &) const { return 0; }

private:
    ShapeKind kind_;
    const char *name_;
    std::vector<const char *> sizes_;
};

// Every kind, in the order of the help; the one of a kind; the one of a name (nullptr for none).
const std::vector<const ShapeForm *> &ShapeForms();
const ShapeForm &FormOf(ShapeKind kind);
const ShapeForm *FormNamed(std::string_view name);

}  // namespace att

#endif
