#include <att/kernel.h>

#include <cmath>
#include <utility>

#include <att/error.h>
#include <att/library.h>
#include <att/number.h>
#include <att/units.h>

#include "text.h"

namespace att {

namespace {

Conditions KernelConditions(const Lookup &lookup, LayerRule rule)
{
    Conditions conditions;
    conditions.lookup = lookup;
    conditions.layer_rule = rule;
    return conditions;
}

// Layers of the media, each of no thickness until a ray gives it one.
std::vector<Layer> Unrolled(const std::vector<Material> &media)
{
    std::vector<Layer> layers;
    for (const Material &m : media)
        layers.push_back(Layer{m, 0.0});
    return layers;
}

// The lines a warning names: those that carry at least a thousandth of the whole (energy and their
// part of it), and how many more carry less; whether that is one line.
std::pair<std::string, bool> LinesNamed(const std::vector<std::pair<double, double>> &lines, double whole)
{
    std::vector<std::string> named;
    std::size_t small = 0;
    for (const auto &[energy, part] : lines)
        if (part >= 1e-3 * whole)
            named.push_back(NumberText(energy) + " keV");
        else
            ++small;
    if (small > 0)
        named.push_back(small == 1 ? "1 more line that carries less than 0.1%"
                                   : std::to_string(small) + " more lines that carry less than 0.1% each");
    const bool one = lines.size() == 1;
    return {std::string(one ? "the line at " : "the lines at ") + Listed(named, "and"), one};
}

}  // namespace

double CheckDistance(double distance, const std::vector<double> &paths)
{
    if (!(distance > 0) || !std::isfinite(distance))
        throw Error("bad distance " + NumberText(distance) + " cm: a distance is a positive number");
    double thickness = 0;
    for (double path : paths)
        thickness += path;
    if (thickness > distance)
        throw Error("the layers (" + NumberText(thickness) + " cm) are thicker than the distance (" +
                    NumberText(distance) + " cm) from the source");
    return thickness;
}

PointKernel::PointKernel(std::vector<SpectrumLine> lines, std::vector<Material> media, const Lookup &lookup,
                         RateOptions options)
    : lines_(CheckLines(std::move(lines), kSourceLines)),
      media_(std::move(media)),
      lookup_(lookup),
      options_(options),
      air_(DryAir(), {Quantity::kKermaPerFluence}, KernelConditions(lookup, options.rule))
{
    // The air kerma per fluence of each energy, then what the media let through of it, by each
    // rule of their buildup.
    const Conditions conditions = KernelConditions(lookup, options.rule);
    if (options.air)
        air_mu_.emplace(DryAir(), std::vector<Column>{Quantity::kMu}, conditions);
    // With one buildup medium, the air's mean free paths count in its depth too: a source seen
    // across hundreds of metres of air.
    if (options.air && options.buildup_medium)
        air_depth_.emplace(DryAir(), std::vector<Column>{Quantity::kMuRhoNoCoherent}, conditions);
    if (options.buildup_medium)
        medium_.emplace(*options.buildup_medium, BuildupResponse::kExposure);
    if (!media_.empty()) {
        std::vector<Column> columns = {Quantity::kTransmission, Quantity::kDepthMfp};
        if (!medium_)
            columns.push_back(Quantity::kBuildup);
        shield_.emplace(Unrolled(media_), columns, conditions, Absent::kNearest);
        if (media_.size() > 1 && !medium_) {
            Conditions o = conditions;
            o.layer_rule = options.rule == LayerRule::kBroder ? LayerRule::kLast : LayerRule::kBroder;
            other_.emplace(Unrolled(media_), std::vector<Column>{Quantity::kBuildup}, o, Absent::kNearest);
        }
    }
}

// What the lines of a ray add up to besides their rates: the air kerma of lines a dose quantity
// does not count, the broad rates of lines at the nearest buildup data, the rate by the other
// rule of layers.
struct PointKernel::Tally {
    double kerma_total = 0, kerma_uncounted = 0;  // unshielded air kerma, of all lines and of those not counted
    std::vector<std::pair<double, double>> uncounted_lines;  // energy and unshielded air kerma
    double nearest = 0, broad_other = 0;  // the broad rates of lines at the nearest data; by the other rule
    std::vector<std::pair<double, double>> nearest_lines;  // energy and broad rate
    bool rules_apart = false;
};

DoseRates PointKernel::Along(double distance, const std::vector<double> &paths) const
{
    if (paths.size() != media_.size())
        throw Error("a path for each of the " + std::to_string(media_.size()) + " media of the ray");
    const double thickness = CheckDistance(distance, paths);
    if (shield_)
        shield_->SetThicknesses(paths);
    if (other_)
        other_->SetThicknesses(paths);
    // The quantity per photon to its rate per photon per second and cm2.
    const double per_fluence = RatePerFluenceRate(options_.dose) / (4 * M_PI * distance * distance);

    DoseRates rates;
    rates.rule = options_.rule;
    rates.dose = options_.dose;
    deeper_.clear();
    Tally tally;
    for (const SpectrumLine &line : lines_) {
        const LineRate rate = LineAt(line, distance - thickness, per_fluence, &tally);
        rates.unshielded += rate.unshielded;
        rates.narrow += rate.narrow;
        rates.broad += rate.broad;
        tally.broad_other += rate.unshielded * rate.buildup_other * std::exp(-rate.depth_mfp);
        rates.lines.push_back(rate);
    }
    Summarize(tally, distance, &rates);
    return rates;
}

LineRate PointKernel::LineAt(const SpectrumLine &line, double air_path, double per_fluence, Tally *tally) const
{
    LineRate rate;
    rate.energy = line.energy;
    rate.emitted = line.weight;
    const double kerma_per_fluence = air_.Value(line.energy);
    const double kerma = line.weight * kerma_per_fluence;
    const std::optional<double> coefficient = DosePerFluence(options_.dose, line.energy, kerma_per_fluence);
    tally->kerma_total += kerma;
    if (!coefficient) {
        tally->kerma_uncounted += kerma;
        tally->uncounted_lines.emplace_back(line.energy, kerma);
    }
    rate.unshielded = line.weight * (coefficient.value_or(0) * per_fluence);
    if (air_mu_)
        rate.unshielded *= std::exp(-air_mu_->Value(line.energy) * air_path);
    rate.narrow = rate.broad = rate.unshielded;
    const double air_depth =
        air_depth_ ? DryAir().density().value_or(0) * air_depth_->Value(line.energy) * air_path : 0.0;
    if (!shield_) {
        if (air_depth > 0) {
            rate.buildup = rate.buildup_other = MediumBuildup(line.energy, air_depth, &rate.nearest);
            rate.broad = rate.unshielded * rate.buildup;
        }
        return rate;
    }
    std::optional<double> values[3];
    shield_->At(line.energy, EdgeSide::kAbove, values);
    rate.narrow *= *values[0];
    rate.depth_mfp = *values[1];
    if (medium_) {
        rate.buildup = rate.buildup_other = MediumBuildup(line.energy, rate.depth_mfp + air_depth, &rate.nearest);
    } else {
        rate.buildup = rate.buildup_other = *values[2];
        rate.nearest = shield_->TookNearest();
    }
    rate.broad = rate.unshielded * rate.buildup * std::exp(-rate.depth_mfp);
    if (other_) {
        rate.buildup_other = other_->Value(line.energy);
        tally->rules_apart = tally->rules_apart || rate.buildup > 2 * rate.buildup_other ||
                             rate.buildup_other > 2 * rate.buildup;
    }
    if (rate.nearest) {
        tally->nearest += rate.broad;
        tally->nearest_lines.emplace_back(line.energy, rate.broad);
    }
    return rate;
}

void PointKernel::Summarize(const Tally &tally, double distance, DoseRates *rates) const
{
    const RateOptions &options = options_;
    if (shield_)
        for (std::string &warning : shield_->TakeWarnings())
            rates->warnings.push_back(std::move(warning));
    if (!deeper_.empty())
        rates->warnings.push_back(deeper_);
    if (tally.kerma_total > 0 && tally.kerma_uncounted > 0)
        rates->uncounted = tally.kerma_uncounted / tally.kerma_total;
    if (rates->uncounted > 0.01) {
        const auto [named, one] = LinesNamed(tally.uncounted_lines, tally.kerma_total);
        rates->warnings.push_back(named + (one ? " lies" : " lie") + " below the energies of " +
                                  DoseQuantityName(options.dose) + " and " + (one ? "counts" : "count") +
                                  " nothing in it; " + (one ? "it carries " : "they carry ") +
                                  NumberText(100 * rates->uncounted, 3) + "% of the unshielded air kerma");
    }
    if (tally.rules_apart) {
        rates->broad_other = tally.broad_other;
        const LayerRule rule = options.rule;
        const LayerRule o = rule == LayerRule::kBroder ? LayerRule::kLast : LayerRule::kBroder;
        const std::string unit = DoseRateUnit(options.dose);
        rates->warnings.push_back("the broad-beam rate is " + NumberText(rates->broad, 6) + " " + unit + " by " +
                                  LayerRuleName(rule) + "'s rule of layers and " + NumberText(tally.broad_other, 6) +
                                  " " + unit + " by " + LayerRuleName(o) + "'s: the layered buildup is uncertain here");
    }
    if (tally.nearest > 0.01 * rates->broad) {
        const auto [named, one] = LinesNamed(tally.nearest_lines, rates->broad);
        rates->warnings.push_back(named + (one ? " lies" : " lie") + " outside the buildup data (" +
                                  NumberText(kMinBuildupEnergy) + " keV to " + NumberText(kMaxBuildupEnergy / 1000) +
                                  " MeV, up to " + MeanFreePaths(kMaxBuildupDepth) + ") and " +
                                  (one ? "is" : "are") + " counted with the buildup factor at the nearest point of "
                                  "the data, an estimate; " + (one ? "it carries " : "they carry ") +
                                  NumberText(100 * tally.nearest / rates->broad, 3) + "% of the broad-beam rate");
    }
    // A rate beyond the doubles (photons or a distance beyond reason) is said, never printed.
    const double totals[] = {rates->unshielded, rates->narrow, rates->broad, tally.broad_other};
    for (double total : totals)
        if (!std::isfinite(total))
            throw Error(std::string(options.dose == DoseQuantity::kAirKerma ? "the air-kerma" : "the dose") + " rate at " +
                        NumberText(distance) + " cm is beyond the range of numbers: the source is too intense or too near");
}

double PointKernel::MediumBuildup(double energy, double depth, bool *nearest) const
{
    const std::vector<const BuildupFactors *> factors = {&*medium_};
    const std::vector<double> depths = {depth};
    *nearest = false;
    try {
        const double b = LayeredBuildup(factors, depths, energy, EdgeSide::kAbove, lookup_.extrapolate,
                                        LayerRule::kLast);
        if (depth > kMaxBuildupDepth && !said_deeper_) {
            said_deeper_ = true;
            deeper_ = "buildup factors beyond " + MeanFreePaths(kMaxBuildupDepth) +
                      " are the fit carried on beyond its data (" + MeanFreePaths(depth) + " at " +
                      NumberText(energy) + " keV)";
        }
        return b;
    } catch (const Error &error) {
        if (error.kind() != ErrorKind::kBeyondData && error.kind() != ErrorKind::kDepthOutOfRange)
            throw;
        *nearest = true;
        return LayeredBuildup(factors, depths, energy, EdgeSide::kAbove, lookup_.extrapolate, LayerRule::kLast, true);
    }
}

}  // namespace att
