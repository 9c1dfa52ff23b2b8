#include <att/sources/source.h>

#include <algorithm>
#include <cmath>

#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>
#include <att/text/units.h>
#include <att/beams/dose.h>

#include "text.h"
#include "thickness_search.h"

namespace att {

PointSource::PointSource(std::vector<SpectrumLine> lines) : lines_(CheckLines(std::move(lines), kSourceLines)) {}

PointSource::PointSource(std::vector<SpectrumLine> lines, std::vector<std::string> labels)
    : lines_(CheckLines(std::move(lines), kSourceLines)), labels_(std::move(labels))
{
    if (labels_.size() != lines_.size())
        throw Error("a label for each line of the source, or none");
}

std::unique_ptr<Source> PointSource::WithLines(std::vector<SpectrumLine> lines, bool) const
{
    return std::make_unique<PointSource>(std::move(lines));
}

PointSource PointSource::FromYields(const std::vector<SpectrumLine> &yields, double activity)
{
    if (const char *fault = ActivityFault(activity))
        throw Error("bad activity " + NumberText(activity) + " Bq: " + fault);
    std::vector<SpectrumLine> lines = CheckLines(yields, kSourceLines);
    for (SpectrumLine &line : lines) {
        line.weight *= activity;
        if (!std::isfinite(line.weight))
            throw Error("the photons per second of the line at " + NumberText(line.energy) + " keV (activity " +
                        NumberText(activity) + " Bq) are beyond the range of numbers");
    }
    return PointSource(std::move(lines));
}

namespace {

// The layers' thickness (cm), checked against the distance.
double CheckDistance(double distance, const std::vector<Layer> &layers)
{
    std::vector<double> paths;
    for (const Layer &layer : layers)
        paths.push_back(layer.thickness.value_or(0));
    return att::CheckDistance(distance, paths);
}

}  // namespace

DoseRates PointSource::AirKerma(double distance, const std::vector<Layer> &layers, const Lookup &lookup,
                                    LayerRule rule) const
{
    RateOptions options;
    options.rule = rule;
    return Rates(distance, layers, lookup, options);
}

DoseRates PointSource::Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup,
                             RateOptions options) const
{
    CheckDistance(distance, layers);
    std::vector<Material> media;
    std::vector<double> paths;
    for (const Layer &layer : layers) {
        if (!layer.thickness) {
            // An open layer has no transmission: refused in the words of the quantities.
            Conditions conditions;
            conditions.lookup = lookup;
            Evaluator(layers, {Quantity::kTransmission}, conditions);
        }
        media.push_back(layer.material);
        paths.push_back(layer.thickness.value_or(0));
    }
    return PointKernel(lines(), std::move(media), lookup, options).Along(distance, paths);
}

namespace {

// The rate of a source against the thickness of its last layer, each line's coefficients taken
// once: what the search for a thickness asks a hundred times and more. Lines of one energy are
// one. The rates are those of PointSource::Rates to rounding.
class LastLayerCurve {
public:
    LastLayerCurve(const std::vector<SpectrumLine> &lines, double distance, const std::vector<Layer> &layers,
                   const Lookup &lookup, RateOptions options)
        : layers_(layers), lookup_(lookup), rule_(options.buildup_medium ? LayerRule::kLast : options.rule)
    {
        const std::vector<SpectrumLine> merged = Merged(lines);

        const std::size_t n = layers.size();
        room_ = distance;
        for (std::size_t i = 0; i + 1 < n; ++i)
            room_ -= layers[i].thickness.value_or(0);
        Conditions conditions;
        conditions.lookup = lookup;
        const Evaluator air(DryAir(), {Quantity::kKermaPerFluence}, conditions);
        std::optional<Evaluator> air_mu;
        if (options.air)
            air_mu.emplace(DryAir(), std::vector<Column>{Quantity::kMu}, conditions);
        std::vector<Evaluator> mu;
        for (const Layer &layer : layers) {
            mu.emplace_back(layer.material, std::vector<Column>{Quantity::kMu, Quantity::kMuRhoNoCoherent}, conditions);
            // One medium's B at the whole depth is the last rule over layers all of that medium.
            factors_.emplace_back(options.buildup_medium ? *options.buildup_medium : layer.material,
                                  conditions.response);
        }
        for (const BuildupFactors &f : factors_)
            pointers_.push_back(&f);
        const double per_fluence = RatePerFluenceRate(options.dose) / (4 * M_PI * distance * distance);
        limit_ = lookup.extrapolate ? kDeepestBuildupDepth : kMaxBuildupDepth;
        for (const SpectrumLine &l : merged)
            lines_.push_back(Tabulate(l, air, air_mu, mu, options, per_fluence));
    }

    // Lines of one energy as one, in order of energy.
    static std::vector<SpectrumLine> Merged(std::vector<SpectrumLine> merged)
    {
        std::sort(merged.begin(), merged.end(),
                  [](const SpectrumLine &a, const SpectrumLine &b) { return a.energy < b.energy; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < merged.size(); ++i) {
            if (kept > 0 && merged[kept - 1].energy == merged[i].energy)
                merged[kept - 1].weight += merged[i].weight;
            else
                merged[kept++] = merged[i];
        }
        merged.resize(kept);
        return merged;
    }

    // The rate (the sum over the lines) with the last layer t cm thick, by the broad or the narrow
    // beam.
    double operator()(double t, bool broad) const
    {
        double sum = 0;
        if (!broad) {
            for (const Line &line : lines_) {
                const double air = line.air_mu > 0 ? std::exp(line.air_mu * t) : 1.0;
                sum += line.unshielded * air * std::exp(-line.mu_x_before - line.mu * t);
            }
            return sum;
        }
        // Each line without buildup first: B >= 1, so their sum is at most the rate. A line whose
        // largest possible share (at its largest buildup factor) is below 1e-16 of that sum over
        // the number of lines changes the rate by less than 1e-16 of it, all such lines together:
        // its buildup factor, the costly part, is not looked up. (A bound on the rate taken from
        // the largest buildup factors instead fails where a fit carried beyond its data grows
        // without limit.)
        std::vector<double> &most = scratch_most_;
        most.resize(lines_.size());
        double least = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line &line = lines_[i];
            const double air = line.air_mu > 0 ? std::exp(line.air_mu * t) : 1.0;
            most[i] = line.unshielded * air * std::exp(-(line.depth_before + line.depth_per_cm * t));
            least += most[i];
        }
        const double negligible = 1e-16 * least / static_cast<double>(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line &line = lines_[i];
            if (most[i] * line.most_buildup < negligible)
                continue;
            sum += most[i] * Buildup(line, t, line.depth_before + line.depth_per_cm * t);
        }
        return sum;
    }

    double room() const { return room_; }
    double least_mu() const { return least_mu_; }

    // The most that any last layer of t cm or more can let through: each line at its largest
    // buildup factor (the buildup factors grow with depth) and without the air of the thickness.
    double Most(double t, bool broad) const
    {
        double sum = 0;
        for (const Line &line : lines_) {
            const double air = line.air_mu > 0 ? std::exp(line.air_mu * room_) : 1.0;
            if (broad)
                sum += line.unshielded * air * line.most_buildup * std::exp(-line.depth_before - line.depth_per_cm * t);
            else
                sum += line.unshielded * air * std::exp(-line.mu_x_before - line.mu * t);
        }
        return sum;
    }

private:
    struct Line {
        double energy = 0;
        double unshielded = 0;      // with the air of the distance less the layers before the last
        double air_mu = 0;          // the air's mu, where the air is counted
        double mu_x_before = 0;     // of the layers before the last
        double depth_before = 0;    // mean free paths
        double mu = 0;              // of the last layer, 1/cm
        double depth_per_cm = 0;    // of the last layer, mean free paths per cm
        bool inside = false;        // the energy within every layer's buildup data
        double before = 1;          // B of the layers before the last (the last of no thickness)
        double broder_before = 1;   // the same by Broder's rule
        double last_before = 1;     // the last layer's own B at the depth before it
        std::vector<double> depths; // of each layer before the last, mean free paths (the last's 0)
        double most_buildup = 1;    // the largest B of any thickness of the last layer
        double beyond = 1;          // B deeper than the data
    };

    // A line's coefficients and buildup factors of the layers before the last, and the largest B
    // any thickness of the last can have.
    Line Tabulate(const SpectrumLine &l, const Evaluator &air, const std::optional<Evaluator> &air_mu,
                  const std::vector<Evaluator> &mu, const RateOptions &options, double per_fluence)
    {
        const std::size_t n = layers_.size();
        const Lookup &lookup = lookup_;
        Line line;
        line.energy = l.energy;
        const double kerma_per_fluence = air.Value(l.energy);
        line.unshielded =
            l.weight * (DosePerFluence(options.dose, l.energy, kerma_per_fluence).value_or(0) * per_fluence);
        if (air_mu) {
            line.air_mu = air_mu->Value(l.energy);
            line.unshielded *= std::exp(-line.air_mu * room_);
        }
        std::vector<double> depths(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            std::optional<double> v[2];
            mu[i].At(l.energy, EdgeSide::kAbove, v);
            const double density = layers_[i].material.density().value_or(0);
            if (i + 1 < n) {
                const double x = layers_[i].thickness.value_or(0);
                line.mu_x_before += *v[0] * x;
                depths[i] = density * *v[1] * x;
                line.depth_before += depths[i];
            } else {
                line.mu = *v[0];
                line.depth_per_cm = density * *v[1];
            }
        }
        line.depths = depths;
        line.inside = true;
        for (const BuildupFactors &f : factors_)
            line.inside = line.inside && l.energy >= f.min_energy() && l.energy <= f.max_energy();
        line.inside = line.inside && line.depth_before <= limit_;
        if (line.inside) {
            line.before = LayeredBuildup(pointers_, depths, l.energy, EdgeSide::kAbove, lookup.extrapolate, rule_);
            line.broder_before = rule_ == LayerRule::kLarger
                                     ? LayeredBuildup(pointers_, depths, l.energy, EdgeSide::kAbove,
                                                      lookup.extrapolate, LayerRule::kBroder)
                                     : line.before;
            line.last_before = line.depth_before > 0 ? factors_.back().At(l.energy, line.depth_before,
                                                                          EdgeSide::kAbove, lookup.extrapolate)
                                                     : 1.0;
            // Deeper than the data (or than the fit carried on), Rates takes every layer's B
            // at the nearest point of its data: the layers before at their depths up to 40
            // mean free paths, the last at 40, whatever its thickness.
            std::vector<double> deep = depths;
            deep.back() = limit_;
            line.beyond = LayeredBuildup(pointers_, deep, l.energy, EdgeSide::kAbove, lookup.extrapolate, rule_, true);
        }
        least_mu_ = std::min(least_mu_, line.mu);
        // B grows with the depth: its largest is at the end of the data (40 mean free paths,
        // where B at the nearest point of the data stops growing), at the end of the fit
        // carried beyond it, or at the thickest shield the distance leaves (deeper than both,
        // where B is the data's at its end). A layer of another medium than those before it
        // can raise B at once (by the last rule, a thin layer's B at the whole depth).
        line.most_buildup = Buildup(line, 0.0, line.depth_before);
        if (line.depth_per_cm > 0) {
            for (double depth : {kMaxBuildupDepth, limit_}) {
                const double t = (depth - line.depth_before) / line.depth_per_cm;
                if (t > 0 && t < room_)
                    line.most_buildup = std::max(line.most_buildup, Buildup(line, t, depth));
            }
        }
        if (room_ > 0)
            line.most_buildup = std::max(
                line.most_buildup, Buildup(line, room_, line.depth_before + line.depth_per_cm * room_));
        return line;
    }

    double Buildup(const Line &line, double t, double depth) const
    {
        if (t == 0 && line.inside)
            return line.before;
        if (line.inside) {
            // Deeper than the data, B is the last layer's at the end of its data (40 mean free
            // paths, even where the fit is carried further), as Rates takes it.
            if (depth > limit_)
                return line.beyond;
            if (rule_ == LayerRule::kLarger && depth - line.depth_before < kLastRuleDepth && layers_.size() > 1) {
                // The back's media are not the last layer's alone yet: the rule over every layer.
                std::vector<double> &depths = scratch_;
                depths = line.depths;
                depths.back() = depth - line.depth_before;
                return LayeredBuildup(pointers_, depths, line.energy, EdgeSide::kAbove, lookup_.extrapolate, rule_);
            }
            return Combined(line, factors_.back().At(line.energy, depth, EdgeSide::kAbove, lookup_.extrapolate));
        }
        // Beyond the data: every layer's B at the nearest point of its data, as Rates takes it.
        std::vector<double> &depths = scratch_;
        depths = line.depths;
        depths.back() = line.depth_per_cm * t;
        return LayeredBuildup(pointers_, depths, line.energy, EdgeSide::kAbove, lookup_.extrapolate, rule_, true);
    }

    // B of the layers, the last layer's own B being `own`.
    double Combined(const Line &line, double own) const
    {
        if (rule_ == LayerRule::kLast || layers_.size() == 1)
            return std::max(1.0, own);
        const double broder = std::max(1.0, line.broder_before + own - line.last_before);
        return rule_ == LayerRule::kLarger ? std::max(broder, own) : broder;
    }

    std::vector<Layer> layers_;
    Lookup lookup_;
    LayerRule rule_;
    std::vector<BuildupFactors> factors_;
    std::vector<const BuildupFactors *> pointers_;
    std::vector<Line> lines_;
    mutable std::vector<double> scratch_;
    mutable std::vector<double> scratch_most_;
    double room_ = 0;
    double limit_ = kMaxBuildupDepth;
    double least_mu_ = HUGE_VAL;
};

}  // namespace

std::vector<std::optional<double>> PointSource::ThicknessesFor(const std::vector<double> &rates, double distance,
                                                               std::vector<Layer> layers, const Lookup &lookup,
                                                               RateOptions options, bool broad) const
{
    CheckThicknessQuestion(rates, layers, options.dose);
    // What Rates refuses is refused here in its words: the distance here, the energies by the
    // curve's evaluators.
    layers.back().thickness = 0;
    CheckDistance(distance, layers);
    const LastLayerCurve curve(lines(), distance, layers, lookup, options);
    const double one_mfp = std::isfinite(curve.least_mu()) && curve.least_mu() > 0 ? 1 / curve.least_mu() : curve.room();
    return SearchThicknesses(
        rates, [&](double t) { return curve(t, broad); }, [&](double t) { return curve.Most(t, broad); }, curve.room(),
        one_mfp);
}

namespace {

// A point's distance from the origin, without overflow where a coordinate's square exceeds the
// doubles.
double FromOrigin(const Point3 &point)
{
    return std::hypot(std::hypot(point.x, point.y), point.z);
}

}  // namespace

DoseRates PointSource::RatesAt(const Point3 &point, const std::vector<Layer> &layers, const Lookup &lookup,
                               RateOptions options) const
{
    return Rates(FromOrigin(point), layers, lookup, options);
}

std::vector<std::optional<double>> PointSource::ThicknessesAt(const std::vector<double> &rates, const Point3 &point,
                                                              std::vector<Layer> layers, const Lookup &lookup,
                                                              RateOptions options, bool broad) const
{
    return ThicknessesFor(rates, FromOrigin(point), std::move(layers), lookup, options, broad);
}

std::vector<double> PointSource::RatesOfLast(const std::vector<double> &thicknesses, double distance,
                                             std::vector<Layer> layers, const Lookup &lookup, RateOptions options,
                                             bool broad) const
{
    if (layers.empty())
        throw Error("no layer to vary the thickness of");
    layers.back().thickness = 0;
    CheckDistance(distance, layers);
    const LastLayerCurve curve(lines(), distance, layers, lookup, options);
    std::vector<double> rates;
    for (double t : thicknesses) {
        if (!(t >= 0) || t > curve.room())
            throw Error("bad thickness " + NumberText(t) + " cm of the last layer: from 0 to what the distance leaves (" +
                        NumberText(curve.room()) + " cm)");
        rates.push_back(curve(t, broad));
    }
    return rates;
}

double Source::ThicknessFor(double rate, double distance, std::vector<Layer> layers, const Lookup &lookup,
                            RateOptions options, bool broad) const
{
    const std::string name = layers.empty() ? "" : layers.back().material.name();
    const std::optional<double> t = ThicknessesFor({rate}, distance, std::move(layers), lookup, options, broad)[0];
    if (!t)
        throw Error("no thickness of " + Quoted(name) + " within the distance (" + NumberText(distance) +
                    " cm) brings the rate down to " + NumberText(rate) + " " + DoseRateUnit(options.dose));
    return *t;
}

}  // namespace att
