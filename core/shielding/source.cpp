#include <att/source.h>

#include <algorithm>
#include <cmath>

#include <att/error.h>
#include <att/library.h>
#include <att/number.h>
#include <att/quantity.h>
#include <att/units.h>
#include <att/dose.h>

#include "roots.h"
#include "text.h"

namespace att {

PointSource::PointSource(std::vector<SpectrumLine> lines) : lines_(CheckLines(std::move(lines), kSourceLines)) {}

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

AirKermaRates PointSource::AirKerma(double distance, const std::vector<Layer> &layers, const Lookup &lookup,
                                    LayerRule rule) const
{
    RateOptions options;
    options.rule = rule;
    return Rates(distance, layers, lookup, options);
}

AirKermaRates PointSource::Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup,
                                 RateOptions options) const
{
    const LayerRule rule = options.rule;
    if (!(distance > 0) || !std::isfinite(distance))
        throw Error("bad distance " + NumberText(distance) + " cm: a distance is a positive number");
    double thickness = 0;
    for (const Layer &layer : layers)
        thickness += layer.thickness.value_or(0);
    if (thickness > distance)
        throw Error("the layers (" + NumberText(thickness) + " cm) are thicker than the distance (" +
                    NumberText(distance) + " cm) from the source");

    // The air kerma per fluence of each energy, then what the layers let through of it, by each
    // rule of their buildup.
    Conditions conditions;
    conditions.lookup = lookup;
    conditions.layer_rule = rule;
    const Evaluator air(DryAir(), {Quantity::kKermaPerFluence}, conditions);
    std::optional<Evaluator> air_between;  // the air's mu between the source and the point
    if (options.air)
        air_between.emplace(DryAir(), std::vector<Column>{Quantity::kMu}, conditions);
    const std::vector<Column> columns = {Quantity::kTransmission, Quantity::kDepthMfp, Quantity::kBuildup};
    std::optional<Evaluator> shield, other;
    if (!layers.empty()) {
        shield.emplace(layers, columns, conditions, Absent::kNearest);
        if (layers.size() > 1) {
            Conditions o = conditions;
            o.layer_rule = rule == LayerRule::kBroder ? LayerRule::kLast : LayerRule::kBroder;
            other.emplace(layers, std::vector<Column>{Quantity::kBuildup}, o, Absent::kNearest);
        }
    }
    // The quantity per photon to its rate per photon per second and cm2.
    const double per_fluence = RatePerFluenceRate(options.dose) / (4 * M_PI * distance * distance);

    AirKermaRates rates;
    rates.rule = rule;
    rates.dose = options.dose;
    double kerma_total = 0, kerma_uncounted = 0;  // unshielded air kerma, of all lines and of those not counted
    std::vector<std::string> uncounted_lines;
    double nearest = 0, broad_other = 0;  // the broad rates of lines at the nearest data; by the other rule
    std::vector<std::string> nearest_lines;
    bool rules_apart = false;
    for (const SpectrumLine &line : lines()) {
        LineRate rate;
        rate.energy = line.energy;
        rate.emitted = line.weight;
        const double kerma_per_fluence = air.Value(line.energy);
        const double kerma = line.weight * kerma_per_fluence;
        const std::optional<double> coefficient = DosePerFluence(options.dose, line.energy, kerma_per_fluence);
        kerma_total += kerma;
        if (!coefficient) {
            kerma_uncounted += kerma;
            uncounted_lines.push_back(NumberText(line.energy) + " keV");
        }
        rate.unshielded = line.weight * (coefficient.value_or(0) * per_fluence);
        if (air_between)
            rate.unshielded *= std::exp(-air_between->Value(line.energy) * (distance - thickness));
        rate.narrow = rate.broad = rate.unshielded;
        if (shield) {
            std::optional<double> values[3];
            shield->At(line.energy, EdgeSide::kAbove, values);
            rate.narrow *= *values[0];
            rate.depth_mfp = *values[1];
            rate.buildup = rate.buildup_other = *values[2];
            rate.nearest = shield->TookNearest();
            rate.broad = rate.unshielded * rate.buildup * std::exp(-rate.depth_mfp);
            if (other) {
                rate.buildup_other = other->Value(line.energy);
                rules_apart = rules_apart || rate.buildup > 2 * rate.buildup_other ||
                              rate.buildup_other > 2 * rate.buildup;
            }
            if (rate.nearest) {
                nearest += rate.broad;
                nearest_lines.push_back(NumberText(line.energy) + " keV");
            }
        }
        rates.unshielded += rate.unshielded;
        rates.narrow += rate.narrow;
        rates.broad += rate.broad;
        broad_other += rate.unshielded * rate.buildup_other * std::exp(-rate.depth_mfp);
        rates.lines.push_back(rate);
    }
    if (shield)
        rates.warnings = shield->TakeWarnings();
    if (kerma_total > 0 && kerma_uncounted > 0)
        rates.uncounted = kerma_uncounted / kerma_total;
    if (rates.uncounted > 0.01) {
        rates.warnings.push_back(std::string(uncounted_lines.size() == 1 ? "the line at " : "the lines at ") +
                                 Listed(uncounted_lines, "and") +
                                 " lie below the energies of " + DoseQuantityName(options.dose) +
                                 " and count nothing in it; they carry " + NumberText(100 * rates.uncounted, 3) +
                                 "% of the unshielded air kerma");
    }
    if (rules_apart) {
        rates.broad_other = broad_other;
        const LayerRule o = rule == LayerRule::kBroder ? LayerRule::kLast : LayerRule::kBroder;
        const std::string unit = DoseRateUnit(options.dose);
        rates.warnings.push_back("the broad-beam rate is " + NumberText(rates.broad, 6) + " " + unit + " by " +
                                 LayerRuleName(rule) + "'s rule of layers and " + NumberText(broad_other, 6) + " " +
                                 unit + " by " + LayerRuleName(o) + "'s: the layered buildup is uncertain here");
    }
    if (nearest > 0.01 * rates.broad) {
        const bool one = nearest_lines.size() == 1;
        rates.warnings.push_back(std::string(one ? "the line at " : "the lines at ") + Listed(nearest_lines, "and") +
                                 (one ? " lies" : " lie") + " outside the buildup data (" +
                                 NumberText(kMinBuildupEnergy) + " keV to " + NumberText(kMaxBuildupEnergy / 1000) +
                                 " MeV, up to " + MeanFreePaths(kMaxBuildupDepth) + ") and " +
                                 (one ? "is" : "are") + " counted with the buildup factor at the nearest point of "
                                 "the data, an estimate; " + (one ? "it carries " : "they carry ") +
                                 NumberText(100 * nearest / rates.broad, 3) + "% of the broad-beam rate");
    }
    // A rate beyond the doubles (photons or a distance beyond reason) is said, never printed.
    const double totals[] = {rates.unshielded, rates.narrow, rates.broad, broad_other};
    for (double total : totals)
        if (!std::isfinite(total))
            throw Error(std::string(options.dose == DoseQuantity::kAirKerma ? "the air-kerma" : "the dose") + " rate at " +
                        NumberText(distance) + " cm is beyond the range of numbers: the source is too intense or too near");
    return rates;
}

double PointSource::ThicknessFor(double rate, double distance, std::vector<Layer> layers, const Lookup &lookup,
                                 RateOptions options, bool broad) const
{
    if (!(rate > 0) || !std::isfinite(rate))
        throw Error("bad rate " + NumberText(rate) + " " + DoseRateUnit(options.dose) + ": a rate is a positive number");
    if (layers.empty())
        throw Error("no layer to find the thickness of");
    Layer &last = layers.back();
    const auto at = [&](double thickness) {
        last.thickness = thickness;
        const AirKermaRates r = Rates(distance, layers, lookup, options);
        return broad ? r.broad : r.narrow;
    };
    if (at(0) <= rate)
        return 0;
    // Out to a thickness that meets the rate and whose doubling does too; then back in steps to
    // the last thickness that does not, and between the two by bisection.
    Conditions c;
    c.lookup = lookup;
    const Evaluator mu(last.material, {Quantity::kMu}, c);
    double least_mu = HUGE_VAL;
    for (const SpectrumLine &line : lines())
        least_mu = std::min(least_mu, mu.Value(line.energy));
    double room = distance;  // what the other layers leave of the distance
    for (std::size_t i = 0; i + 1 < layers.size(); ++i)
        room -= layers[i].thickness.value_or(0);
    double high = std::min(room, std::max(1e-4, 1 / least_mu));
    while (at(high) > rate || at(std::min(2 * high, room)) > rate) {
        if (high >= room)
            throw Error("no thickness of " + Quoted(last.material.name()) + " within the distance (" +
                        NumberText(distance) + " cm) brings the rate down to " + NumberText(rate) + " " +
                        DoseRateUnit(options.dose));
        high = std::min(2 * high, room);
    }
    constexpr int kSteps = 200;
    double low = 0;
    for (int k = kSteps - 1; k >= 0; --k) {
        const double t = high * k / kSteps;
        if (at(t) > rate) {
            low = t;
            high = high * (k + 1) / kSteps;
            break;
        }
    }
    return Bisect([&](double t) { return at(t) > rate; }, low, high, 1e-10);
}

}  // namespace att
