#include <att/shape.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include <att/error.h>
#include <att/number.h>
#include <att/units.h>

#include "text.h"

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
    return std::sqrt(Dot(a, a));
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

// The shape's coordinates: each one's range, and the point and volume element (Jacobian) of a
// set of them. Where the point lies in the plane y = 0 the integrand is the same at y and -y, and
// the angle (or y) runs over half its range, counted twice.
struct Coordinates {
    std::vector<std::pair<double, double>> ranges;
    double mirror = 1;  // 2 where half the range stands for the whole
    Point3 (*point)(const Shape &, const double *c) = nullptr;
    double (*jacobian)(const double *c) = nullptr;
};

Coordinates CoordinatesOf(const Shape &s, bool mirrored)
{
    const double angle = mirrored ? M_PI : 2 * M_PI;
    Coordinates c;
    c.mirror = mirrored ? 2 : 1;
    const auto one = [](const double *) { return 1.0; };
    switch (s.kind) {
    case ShapeKind::kLine:
        c.ranges = {{0, s.length}};
        c.mirror = 1;
        c.point = [](const Shape &, const double *v) { return Point3{0, 0, v[0]}; };
        c.jacobian = one;
        break;
    case ShapeKind::kDisk:
        c.ranges = {{0, s.radius}, {0, angle}};
        c.point = [](const Shape &, const double *v) { return Point3{v[0] * std::cos(v[1]), v[0] * std::sin(v[1]), 0}; };
        c.jacobian = [](const double *v) { return v[0]; };
        break;
    case ShapeKind::kRectangle:
        c.ranges = {{-s.x / 2, s.x / 2}, {mirrored ? 0 : -s.y / 2, s.y / 2}};
        c.point = [](const Shape &, const double *v) { return Point3{v[0], v[1], 0}; };
        c.jacobian = one;
        break;
    case ShapeKind::kSphere:
        c.ranges = {{0, s.radius}, {-1, 1}, {0, angle}};
        c.point = [](const Shape &, const double *v) {
            const double sine = std::sqrt(std::max(0.0, 1 - v[1] * v[1]));
            return Point3{v[0] * sine * std::cos(v[2]), v[0] * sine * std::sin(v[2]), v[0] * v[1]};
        };
        c.jacobian = [](const double *v) { return v[0] * v[0]; };
        break;
    case ShapeKind::kCylinder:
        c.ranges = {{0, s.radius}, {0, angle}, {0, s.height}};
        c.point = [](const Shape &, const double *v) {
            return Point3{v[0] * std::cos(v[1]), v[0] * std::sin(v[1]), v[2]};
        };
        c.jacobian = [](const double *v) { return v[0]; };
        break;
    case ShapeKind::kBox:
        c.ranges = {{-s.x / 2, s.x / 2}, {mirrored ? 0 : -s.y / 2, s.y / 2}, {-s.z / 2, s.z / 2}};
        c.point = [](const Shape &, const double *v) { return Point3{v[0], v[1], v[2]}; };
        c.jacobian = one;
        break;
    }
    return c;
}

// Calls f(point, weight) at each node of the coordinates' quadrature, panels[i] panels of the
// rule in coordinate i; the weights sum to the shape's measure.
template <typename F>
void ForEachNode(const Shape &s, const Coordinates &c, const std::vector<int> &panels, F f)
{
    std::vector<std::vector<std::pair<double, double>>> rules;
    for (std::size_t i = 0; i < c.ranges.size(); ++i)
        rules.push_back(Rule(c.ranges[i].first, c.ranges[i].second, panels[i]));
    const std::size_t n = rules.size();
    std::vector<std::size_t> at(n, 0);
    double v[3] = {0, 0, 0};
    for (;;) {
        double weight = c.mirror;
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = rules[i][at[i]].first;
            weight *= rules[i][at[i]].second;
        }
        f(c.point(s, v), weight * c.jacobian(v));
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
    switch (shape_.kind) {
    case ShapeKind::kLine: return {distance, 0, shape_.length / 2};
    case ShapeKind::kDisk: return {shape_.radius + distance, 0, 0};
    case ShapeKind::kRectangle: return {shape_.x / 2 + distance, 0, 0};
    case ShapeKind::kSphere: return {shape_.radius + clad + distance, 0, 0};
    case ShapeKind::kCylinder: return {shape_.radius + clad + distance, 0, shape_.height / 2};
    case ShapeKind::kBox: return {shape_.x / 2 + clad + distance, 0, 0};
    }
    return {};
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
    const double clad = clad_ ? *clad_->thickness : 0;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        throw Error("bad point: its coordinates are numbers");
    if (Inside(shape_, clad, point))
        throw Error("the point lies in the source or on its surface: the rates there are not computed yet");
    std::vector<Material> media;
    if (fill_)
        media.push_back(*fill_);
    if (clad_)
        media.push_back(clad_->material);
    double slab_thickness = 0;
    for (const Layer &slab : slabs) {
        if (!slab.thickness)
            throw Error("a slab of " + Quoted(slab.material.name()) + " without thickness: give each its thickness");
        media.push_back(slab.material);
        slab_thickness += *slab.thickness;
    }
    const Point3 normal = SlabNormal(shape_, point);
    const double room = Dot(normal, point) - Reach(shape_, clad, normal);
    if (slab_thickness > room)
        throw Error("the slabs (" + NumberText(slab_thickness) + " cm) do not fit between the source and the point (" +
                    NumberText(room) + " cm)");
    const PointKernel kernel(lines_, media, lookup, options);
    const double per = 1 / shape_.Measure();

    // The kernel integrated over the shape, panels doubled in each coordinate until two estimates
    // agree; each line's rates summed with the weights.
    const bool mirrored = point.y == 0 && shape_.kind != ShapeKind::kLine;
    const Coordinates coordinates = CoordinatesOf(shape_, mirrored);
    // The warnings of every ray of every estimate, each kind once: the kernel says a warning of its
    // media once for all its rays, in whichever estimate first meets it.
    std::vector<std::string> warnings, kinds;
    const auto integrate = [&](const std::vector<int> &panels) {
        bool apart_rules = false;
        double broad_other = 0;
        DoseRates sum;
        sum.lines.resize(lines_.size());
        std::vector<double> paths(media.size());
        ForEachNode(shape_, coordinates, panels, [&](const Point3 &p, double weight) {
            const Point3 d = Minus(point, p);
            const double r = Norm(d);
            const Point3 u = {d.x / r, d.y / r, d.z / r};
            std::size_t k = 0;
            double inside = 0;
            if (shape_.solid()) {
                const double own = std::min(Exit(shape_, 0, p, u), r);
                if (fill_)
                    paths[k++] = own;
                if (clad_) {
                    paths[k++] = std::min(Exit(shape_, clad, p, u), r) - own;
                    inside = paths[k - 1];
                }
                inside += own;
            }
            // Through the slabs at the ray's angle to their normal; where rounding lets them
            // exceed what the ray has left, scaled to fit.
            const double cosine = Dot(u, normal);
            const double across = slab_thickness > 0 ? slab_thickness / cosine : 0;
            const double scale = across > r - inside ? (r - inside) / across : 1.0;
            for (const Layer &slab : slabs)
                paths[k++] = *slab.thickness / cosine * scale;
            // The pieces may add up to an ulp more than the ray: the ray is then that long.
            double total = 0;
            for (double path : paths)
                total += path;
            const DoseRates at = kernel.Along(std::max(r, total), paths);
            const double w = weight * per;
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
                if (kind.rfind("the broad-beam rate is", 0) == 0 ||
                    std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
                    continue;
                kinds.push_back(kind);
                warnings.push_back(warning);
            }
        });
        if (apart_rules)
            sum.broad_other = broad_other;
        return sum;
    };
    const auto apart = [](const DoseRates &a, const DoseRates &b) {
        double change = 0;
        for (const auto &[x, y] : {std::pair{a.narrow, b.narrow}, std::pair{a.broad, b.broad},
                                   std::pair{a.unshielded, b.unshielded}})
            if (x != y)
                change = std::max(change, std::fabs(x - y) / std::max(std::fabs(x), std::fabs(y)));
        return change;
    };
    // Each coordinate's panels doubled in turn: the one whose doubling changes the estimate most
    // is kept doubled, until no doubling changes it by more than the tolerance. Coordinates in
    // which the integrand is smooth (a drum's height seen from its side) stay at one panel.
    const std::size_t n = coordinates.ranges.size();
    std::vector<int> panels(n, 1);
    DoseRates base = integrate(panels);
    for (;;) {
        double most = -1;
        std::size_t worst = 0;
        DoseRates finer;
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<int> trial = panels;
            trial[i] *= 2;
            DoseRates t = integrate(trial);
            const double change = apart(base, t);
            if (change > most) {
                most = change;
                worst = i;
                finer = std::move(t);
            }
        }
        panels[worst] *= 2;
        base = std::move(finer);
        if (most <= tolerance) {
            if (estimate)
                *estimate = most;
            for (std::size_t i = 0; i < base.lines.size(); ++i) {
                LineRate &line = base.lines[i];
                line.energy = lines_[i].energy;
                line.emitted = lines_[i].weight;
                // What the volume's rays add up to, as one ray would: the depth and B it amounts to.
                line.depth_mfp = line.narrow > 0 && line.unshielded > 0 ? -std::log(line.narrow / line.unshielded) : 0;
                line.buildup = line.buildup_other = line.narrow > 0 ? line.broad / line.narrow : 1;
            }
            base.rule = options.rule;
            base.dose = options.dose;
            base.warnings = warnings;
            if (base.broad_other) {
                const LayerRule o = options.rule == LayerRule::kBroder ? LayerRule::kLast : LayerRule::kBroder;
                const std::string unit = DoseRateUnit(options.dose);
                base.warnings.push_back("the broad-beam rate is " + NumberText(base.broad, 6) + " " + unit + " by " +
                                        LayerRuleName(options.rule) + "'s rule of layers and " +
                                        NumberText(*base.broad_other, 6) + " " + unit + " by " + LayerRuleName(o) +
                                        "'s: the layered buildup is uncertain here");
            }
            return base;
        }
        // The next round's largest trial, in nodes: beyond a few million the point is too near.
        double nodes = 2;
        for (int p : panels)
            nodes *= 8.0 * p;
        if (nodes > 4e6)
            break;
    }
    throw Error("the integration over the " + std::string(ShapeNames()[static_cast<int>(shape_.kind)].name) +
                " did not settle within " + NumberText(tolerance) + ": the point may be too near it");
}

DoseRates ShapedSource::Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup,
                              RateOptions options) const
{
    if (!(distance > 0) || !std::isfinite(distance))
        throw Error("bad distance " + NumberText(distance) + " cm: a distance is a positive number");
    return RatesAt(PointAt(distance), layers, lookup, options);
}

std::vector<std::optional<double>> ShapedSource::ThicknessesFor(const std::vector<double> &, double,
                                                                std::vector<Layer>, const Lookup &, RateOptions,
                                                                bool) const
{
    throw Error("the thickness for a rate is not computed yet for a source with a shape");
}

std::vector<double> ShapedSource::RatesOfLast(const std::vector<double> &, double, std::vector<Layer>,
                                              const Lookup &, RateOptions, bool) const
{
    throw Error("the rates against a layer's thickness are not computed yet for a source with a shape");
}

}  // namespace att
