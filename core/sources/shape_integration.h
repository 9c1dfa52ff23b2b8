// The integration of the point kernel over a shaped source for one point behind slabs, shared by
// the rates and the search for a thickness. Internal to the sources.
#ifndef ATT_SHAPE_INTEGRATION_H
#define ATT_SHAPE_INTEGRATION_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <att/beams/layer.h>
#include <att/sources/kernel.h>
#include <att/sources/shape.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "quadrature.h"
#include "shape_kinds.h"

namespace att {

// A warning with its numbers left out: what kind of warning it is.
inline std::string WarningKind(const std::string &warning)
{
    std::string kind;
    for (char c : warning)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.')
            kind += c;
    return kind;
}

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
        : shape_(shape), form_(FormOf(shape.kind)), lines_(lines), point_(point), options_(options), fill_(fill.has_value()),
          clad_(clad.has_value())
    {
        const double grow = clad ? *clad->thickness : 0;
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            throw Error("bad point: its coordinates are numbers");
        const bool within = form_.Inside(shape, grow, point);
        if (within && !shape.solid())
            throw Error(std::string("the point lies on the ") + form_.name() +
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
            normal_ = form_.SlabNormal(shape, point);
            room_ = Dot(normal_, point) - form_.Reach(shape, grow, normal_);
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
        const bool mirrored = point.y == 0 && form_.Mirrors();
        const bool about = form_.Solid() && form_.Apart(shape, grow, point) < 0.1 * form_.Smallest(shape);
        coordinates_ = about ? CoordinatesAbout(form_, shape, point, mirrored) : form_.Own(shape, mirrored);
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
            if (form_.Solid()) {
                const double own = std::min(form_.Exit(shape_, 0, p, u), r);
                if (fill_)
                    paths[k++] = own;
                if (clad_) {
                    paths[k++] = std::min(form_.Exit(shape_, clad_thickness_, p, u), r) - own;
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
                                    std::string(form_.name()) + " settled to " +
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
    const ShapeForm &form_;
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

}  // namespace att

#endif
