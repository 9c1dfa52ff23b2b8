// The thickness of a shaped source's last slab that meets a rate: found over the integration's
// nodes at fixed panels, and the rates at given thicknesses of it.
#include <att/sources/shape.h>

#include <algorithm>
#include <cmath>

#include <att/beams/buildup.h>
#include <att/materials/library.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "shape_integration.h"
#include "thickness_search.h"

namespace att {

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

// Each line's bound on what thicker shields let through, from its broad rate (B >= 1): its
// largest buildup factor, and with the air counted, the most a shield can save of the air; and the
// mean free path in the last layer of the line that goes farthest into *one_mfp (left as it is
// where no line has one).
std::vector<double> LineBounds(const Shape &shape, const std::optional<Material> &fill, const std::optional<Layer> &clad,
                               const std::vector<SpectrumLine> &lines, const Point3 &point,
                               const std::vector<Layer> &layers, const Lookup &lookup, const RateOptions &options,
                               bool broad, double *one_mfp)
{
    std::vector<Material> media;
    if (fill)
        media.push_back(*fill);
    if (clad)
        media.push_back(clad->material);
    for (const Layer &layer : layers)
        media.push_back(layer.material);
    Conditions conditions;
    conditions.lookup = lookup;
    const Evaluator last(layers.back().material, {Quantity::kMu}, conditions);
    const Evaluator air(DryAir(), {Quantity::kMu}, conditions);
    const ShapeForm &form = FormOf(shape.kind);
    const double farthest = Norm(point) + form.Reach(shape, clad ? *clad->thickness : 0, form.SlabNormal(shape, point)) +
                            Norm({shape.x, shape.y, shape.z}) + shape.radius + shape.height + shape.length;
    // The media's buildup factors, or the one medium's.
    std::vector<BuildupFactors> factors;
    if (options.buildup_medium)
        factors.emplace_back(*options.buildup_medium, BuildupResponse::kExposure);
    else
        for (const Material &m : media)
            factors.emplace_back(m, BuildupResponse::kExposure);
    std::vector<double> bound;
    double least_mu = HUGE_VAL;
    for (const SpectrumLine &line : lines) {
        double b = broad ? MostBuildup(factors, line.energy, lookup.extrapolate) : 1.0;
        if (options.air)
            b *= std::exp(air.Value(line.energy) * farthest);
        bound.push_back(b);
        least_mu = std::min(least_mu, last.Value(line.energy));
    }
    if (std::isfinite(least_mu) && least_mu > 0)
        *one_mfp = 1 / least_mu;
    return bound;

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

    double one_mfp = room;
    const std::vector<double> bound =
        LineBounds(shape_, fill_, clad_, lines_, point, layers, lookup, options, broad, &one_mfp);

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
