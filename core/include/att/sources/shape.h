// Sources with a shape: lines, disks, rectangles, spheres, cylinders and boxes of a uniform
// emitter, with their own material (the photons cross it on their way out) and a clad around it,
// seen from a point behind slabs. The rate is the point kernel (kernel.h) integrated over the
// shape, each ray's path through the source's material, the clad and the slabs found exactly.
//
// The shape's frame (cm): a line lies on the z axis from 0 to its length; a disk and a rectangle
// lie in the plane z = 0 centred at the origin (a rectangle's sides along x and y); a cylinder's
// axis is z with its base at z = 0; a sphere and a box are centred at the origin (a box's sides
// along x, y and z). Slabs are infinite, perpendicular to the line from the shape's reference
// (the z axis of a line or cylinder, the origin of a sphere or box, the plane of a disk or
// rectangle) to the point, and stand between the source and the point: a ray at angle theta to
// their normal crosses a slab of thickness t over t / cos(theta).
#ifndef ATT_SHAPE_H
#define ATT_SHAPE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/sources/kernel.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>
#include <att/sources/source.h>
#include <att/beams/spectrum.h>

namespace att {

enum class ShapeKind { kLine, kDisk, kRectangle, kSphere, kCylinder, kBox };

// A shape and its sizes (cm): a line's length; a disk's radius; a rectangle's sides x and y; a
// sphere's radius; a cylinder's radius and height; a box's sides x, y and z.
struct Shape {
    ShapeKind kind = ShapeKind::kSphere;
    double radius = 0;
    double height = 0;  // of a cylinder
    double length = 0;  // of a line
    double x = 0, y = 0, z = 0;  // sides of a rectangle (x, y) or a box

    // Whether it has a volume (a sphere, cylinder or box), through which its photons pass.
    bool solid() const;
    // Its length (cm), area (cm2) or volume (cm3): what the strength is spread over.
    double Measure() const;
};

// "line length=2m", "disk radius=30cm", "rectangle x=1m y=2m", "sphere radius=5cm",
// "cylinder radius=28.6cm height=88cm", "box x=1m y=1m z=50cm": each size a length with its unit
// (cm by default), each given once and every one the shape needs. Throws Error naming the text.
Shape ParseShape(std::string_view text);

// What is wrong with a tolerance of an integration, or nullptr: it is a fraction from 1e-12 to 0.1.
const char *ToleranceFault(double tolerance);

// A source of the lines (photons per second of the whole source) spread uniformly over the shape,
// of the fill's material (none: the photons leave without crossing anything) inside a clad of a
// thickness (cm) and material (none: no clad).
class ShapedSource : public Source {
public:
    // Throws Error for a size that is not a positive length, a fill or clad of a shape without a
    // volume, a fill or clad without a density, or as CheckLines does.
    ShapedSource(std::vector<SpectrumLine> lines, Shape shape, std::optional<Material> fill = std::nullopt,
                 std::optional<Layer> clad = std::nullopt, std::vector<std::string> labels = {});

    const std::vector<SpectrumLine> &lines() const override { return lines_; }
    const std::vector<std::string> &labels() const override { return labels_; }
    const Shape &shape() const { return shape_; }
    std::unique_ptr<Source> WithLines(std::vector<SpectrumLine> lines, bool bare = false) const override;

    // The rates at a point of the shape's frame behind the slabs (in order from the source), the
    // point kernel integrated over the shape until two successive estimates agree within the
    // relative tolerance (the second is returned; *estimate, if given, their difference relative
    // to it). Throws Error for a point inside the source or its clad, for slabs thicker than the
    // room between the source and the point, for a tolerance outside 1e-12 to 0.1, for an
    // integration that does not settle, and as the kernel does.
    DoseRates Integrate(const Point3 &point, const std::vector<Layer> &slabs, const Lookup &lookup = {},
                        RateOptions options = {}, double tolerance = 1e-3, double *estimate = nullptr) const;

    // The same to the source's tolerance (last_estimate() its estimate).
    DoseRates RatesAt(const Point3 &point, const std::vector<Layer> &slabs, const Lookup &lookup = {},
                      RateOptions options = {}) const override;

    // The tolerance of Rates (1e-3 unless set); throws Error outside 1e-12 to 0.1.
    void SetTolerance(double tolerance);
    double tolerance() const { return tolerance_; }
    // The estimate of the relative error of the last rates Rates gave.
    double last_estimate() const { return last_estimate_; }
    std::optional<double> Estimate() const override { return last_estimate_; }

    // The point on the x axis at `distance` from the surface (a cylinder's side at mid-height, a
    // line's middle), behind the layers as slabs, to the tolerance.
    DoseRates Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {},
                    RateOptions options = {}) const override;

    // As for a point source, the last layer a slab: each thickness found over the integration's
    // nodes at fixed panels (those that settle it with no shield and at the thickest shield
    // found), to the source's tolerance. RatesOfLast integrates at each thickness.
    std::vector<std::optional<double>> ThicknessesFor(const std::vector<double> &rates, double distance,
                                                      std::vector<Layer> layers, const Lookup &lookup = {},
                                                      RateOptions options = {}, bool broad = true) const override;
    std::vector<std::optional<double>> ThicknessesAt(const std::vector<double> &rates, const Point3 &point,
                                                     std::vector<Layer> layers, const Lookup &lookup = {},
                                                     RateOptions options = {}, bool broad = true) const override;
    std::vector<double> RatesOfLast(const std::vector<double> &thicknesses, double distance, std::vector<Layer> layers,
                                    const Lookup &lookup = {}, RateOptions options = {},
                                    bool broad = true) const override;
    std::pair<std::vector<double>, std::vector<double>> BothRatesOfLast(
        const std::vector<double> &thicknesses, double distance, const std::vector<Layer> &layers,
        const Lookup &lookup = {}, RateOptions options = {}) const override;

    // The point on the x axis at `distance` (cm) from the shape's surface (its clad's, if any).
    Point3 PointAt(double distance) const;

private:
    std::vector<SpectrumLine> lines_;
    std::vector<std::string> labels_;
    Shape shape_;
    std::optional<Material> fill_;
    std::optional<Layer> clad_;
    double tolerance_ = 1e-3;
    mutable double last_estimate_ = 0;
};

// A shape as text, as ParseShape reads it: "cylinder radius=28.6 height=88" (cm).
std::string ShapeText(const Shape &shape);

}  // namespace att

#endif
