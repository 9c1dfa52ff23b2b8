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
#include "shape_integration.h"
#include "shape_kinds.h"

namespace att {


Shape ParseShape(std::string_view text)
{
    std::vector<std::string> words;
    for (const Word &w : Words(text, IsBlank))
        words.emplace_back(w.text);
    std::vector<std::string> kinds;
    for (const ShapeForm *f : ShapeForms())
        kinds.push_back(f->name());
    const std::string shapes = Listed(kinds, "or");
    if (words.empty())
        throw Error("no shape given: " + shapes);
    const ShapeForm *found = FormNamed(words[0]);
    if (found == nullptr)
        throw Error("unknown shape " + Quoted(words[0]) + ": " + shapes);
    Shape shape;
    shape.kind = found->kind();
    std::map<std::string, double> sizes;
    std::vector<std::string> needed(found->sizes().begin(), found->sizes().end());
    const std::string wanted = std::string("a ") + found->name() + " has " + Listed(needed, "and") +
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
    const ShapeForm &form = FormOf(shape.kind);
    std::string text = form.name();
    for (const char *size : form.sizes()) {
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

Point3 ShapedSource::PointAt(double distance) const
{
    const ShapeForm &form = FormOf(shape_.kind);
    double surface = 0;  // the x of the surface the distance is from
    const Point3 at = form.Facing(shape_, clad_ ? *clad_->thickness : 0, distance, &surface);
    if (std::isnan(surface))
        return at;
    // A distance lost beside a size some 16 digits larger (1 m from a sphere of 1e30 cm) is no
    // distance: said, rather than the point taken on the surface.
    if (!(std::fabs((at.x - surface) - distance) <= 1e-6 * distance))
        throw Error("the distance " + NumberText(distance) + " cm is lost beside the " + form.name() + "'s size (" +
                    NumberText(surface) + " cm) in the numbers' 16 digits: give sizes and distances nearer each other");
    return at;
}

DoseRates ShapedSource::RatesAt(const Point3 &point, const std::vector<Layer> &slabs, const Lookup &lookup,
                                RateOptions options) const
{
    return Integrate(point, slabs, lookup, options, tolerance_, &last_estimate_);
}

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

}  // namespace att
