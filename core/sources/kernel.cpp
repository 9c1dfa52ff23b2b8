#include <att/sources/kernel.h>

#include <cmath>
#include <utility>

#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/number.h>
#include <att/text/units.h>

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
            o.layer_rule = OtherRule(options.rule);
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
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const SpectrumLine &line = lines_[i];
        const LineRate rate = table_ ? TabulatedLineAt(i, paths, distance - thickness, per_fluence, &tally)
                                     : LineAt(line, distance - thickness, per_fluence, &tally);
        rates.unshielded += rate.unshielded;
        rates.narrow += rate.narrow;
        rates.broad += rate.broad;
        tally.broad_other += rate.unshielded * rate.buildup_other * std::exp(-rate.depth_mfp);
        rates.lines.push_back(rate);
    }
    Summarize(tally, distance, &rates);
    return rates;
}

LineRate PointKernel::Unshielded(const SpectrumLine &line, double kerma_per_fluence, std::optional<double> coefficient,
                                 double air_mu, double air_path, double per_fluence, Tally *tally) const
{
    LineRate rate;
    rate.energy = line.energy;
    rate.emitted = line.weight;
    const double kerma = line.weight * kerma_per_fluence;
    tally->kerma_total += kerma;
    if (!coefficient) {
        tally->kerma_uncounted += kerma;
        tally->uncounted_lines.emplace_back(line.energy, kerma);
    }
    rate.unshielded = line.weight * (coefficient.value_or(0) * per_fluence);
    if (air_mu_)
        rate.unshielded *= std::exp(-air_mu * air_path);
    rate.narrow = rate.broad = rate.unshielded;
    return rate;
}

void PointKernel::CountNearest(const LineRate &rate, Tally *tally)
{
    if (rate.nearest) {
        tally->nearest += rate.broad;
        tally->nearest_lines.emplace_back(rate.energy, rate.broad);
    }
}

LineRate PointKernel::LineAt(const SpectrumLine &line, double air_path, double per_fluence, Tally *tally) const
{
    const double kerma_per_fluence = air_.Value(line.energy);
    LineRate rate = Unshielded(line, kerma_per_fluence, DosePerFluence(options_.dose, line.energy, kerma_per_fluence),
                               air_mu_ ? air_mu_->Value(line.energy) : 0.0, air_path, per_fluence, tally);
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
    CountNearest(rate, tally);
    return rate;
}

namespace {

// B of one medium at one energy against the depth, from 0 to 40 mean free paths: the fit's values
// every 1/32 mean free path, each found when first asked, and the cubic through the four around
// the depth (B is smooth, and so fine a step leaves the cubic within 1e-7 of it).
class BuildupCurve {
public:
    BuildupCurve(const BuildupFactors *factors, double energy)
        : factors_(factors), energy_(energy), values_(kSteps + 1, std::nan(""))
    {
        values_[0] = 1;
    }

    double At(double depth) const
    {
        if (depth <= 0)
            return 1;
        // Near the surface the fit goes as a power of the depth, which no cubic follows: the fit's
        // own value there.
        const double u = depth * kPerMfp;
        if (u < kExactSteps)
            return factors_->At(energy_, depth, EdgeSide::kAbove);
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(u), kSteps - 2);
        const double x = u - static_cast<double>(k);  // from node k, in steps
        const double b0 = Value(k - 1), b1 = Value(k), b2 = Value(k + 1), b3 = Value(k + 2);
        // Lagrange's cubic through the nodes at -1, 0, 1 and 2.
        return -x * (x - 1) * (x - 2) / 6 * b0 + (x + 1) * (x - 1) * (x - 2) / 2 * b1 -
               (x + 1) * x * (x - 2) / 2 * b2 + (x + 1) * x * (x - 1) / 6 * b3;
    }

private:
    static constexpr double kPerMfp = 32;
    static constexpr std::size_t kSteps = static_cast<std::size_t>(kMaxBuildupDepth * kPerMfp);
    static constexpr double kExactSteps = 8;  // a quarter of a mean free path

    double Value(std::size_t k) const
    {
        double &b = values_[k];
        if (std::isnan(b))
            b = factors_->At(energy_, static_cast<double>(k) / kPerMfp, EdgeSide::kAbove);
        return b;
    }

    const BuildupFactors *factors_;
    double energy_;
    mutable std::vector<double> values_;
};

}  // namespace

// Each line's coefficients, and its buildup curves: of each medium at the line's energy, and at
// the nearest energy of the data where the line lies beyond it.
struct PointKernel::Table {
    struct Line {
        std::optional<double> coefficient;  // the dose quantity's per fluence
        double kerma_per_fluence = 0;
        double air_mu = 0, air_depth_per_cm = 0;
        std::vector<double> mu, depth_per_cm;  // of each medium
        std::vector<bool> in_data;             // the energy within each medium's buildup data
        std::vector<BuildupCurve> curves, nearest;
        std::optional<BuildupCurve> medium, medium_nearest;
        bool medium_in_data = false;
    };
    std::vector<BuildupFactors> factors;  // of each medium
    std::vector<Line> lines;
    bool said_rules = false, said_deeper = false;
};

void PointKernel::Tabulate()
{
    if (table_)
        return;
    auto table = std::make_shared<Table>();
    const Conditions conditions = KernelConditions(lookup_, options_.rule);
    if (!medium_)
        for (const Material &m : media_)
            table->factors.emplace_back(m, BuildupResponse::kExposure);
    std::vector<Evaluator> mu;
    for (const Material &m : media_)
        mu.emplace_back(m, std::vector<Column>{Quantity::kMu, Quantity::kMuRhoNoCoherent}, conditions);
    const auto nearest_energy = [](const BuildupFactors &f, double e) {
        return std::min(std::max(e, f.min_energy()), f.max_energy());
    };
    for (const SpectrumLine &line : lines_) {
        Table::Line t;
        t.kerma_per_fluence = air_.Value(line.energy);
        t.coefficient = DosePerFluence(options_.dose, line.energy, t.kerma_per_fluence);
        if (air_mu_)
            t.air_mu = air_mu_->Value(line.energy);
        if (air_depth_)
            t.air_depth_per_cm = DryAir().density().value_or(0) * air_depth_->Value(line.energy);
        for (std::size_t i = 0; i < media_.size(); ++i) {
            std::optional<double> v[2];
            mu[i].At(line.energy, EdgeSide::kAbove, v);
            t.mu.push_back(*v[0]);
            t.depth_per_cm.push_back(media_[i].density().value_or(0) * *v[1]);
        }
        for (const BuildupFactors &f : table->factors) {
            t.in_data.push_back(line.energy >= f.min_energy() && line.energy <= f.max_energy());
            t.curves.emplace_back(&f, t.in_data.back() ? line.energy : nearest_energy(f, line.energy));
            t.nearest.emplace_back(&f, nearest_energy(f, line.energy));
        }
        if (medium_) {
            t.medium_in_data = line.energy >= medium_->min_energy() && line.energy <= medium_->max_energy();
            t.medium.emplace(&*medium_, nearest_energy(*medium_, line.energy));
        }
        table->lines.push_back(std::move(t));
    }
    table_ = std::move(table);
}

LineRate PointKernel::TabulatedLineAt(std::size_t index, const std::vector<double> &paths, double air_path,
                                      double per_fluence, Tally *tally) const
{
    const SpectrumLine &line = lines_[index];
    const Table::Line &t = table_->lines[index];
    LineRate rate = Unshielded(line, t.kerma_per_fluence, t.coefficient, t.air_mu, air_path, per_fluence, tally);
    const double air_depth = t.air_depth_per_cm * air_path;
    double mu_x = 0, depth = 0;
    std::vector<double> depths(media_.size());
    for (std::size_t i = 0; i < media_.size(); ++i) {
        mu_x += t.mu[i] * paths[i];
        depths[i] = t.depth_per_cm[i] * paths[i];
        depth += depths[i];
    }
    if (media_.empty() && air_depth == 0)
        return rate;
    rate.narrow *= std::exp(-mu_x);
    rate.depth_mfp = depth;
    if (medium_) {
        const double d = depth + air_depth;
        // Within the data, from the table; beyond it, as the kernel takes it (and says it).
        if (t.medium_in_data && d <= kMaxBuildupDepth)
            rate.buildup = rate.buildup_other = t.medium->At(d);
        else
            rate.buildup = rate.buildup_other = MediumBuildup(line.energy, d, &rate.nearest);
    } else {
        // As the media's evaluator takes it: within the data (to 100 mean free paths where the fit
        // is carried on) each medium's B at the line's energy; beyond, every medium's at the
        // nearest point of its data.
        const double limit = lookup_.extrapolate ? kDeepestBuildupDepth : kMaxBuildupDepth;
        bool inside = depth <= limit;
        for (std::size_t i = 0; i < media_.size(); ++i)
            inside = inside && (depths[i] == 0 || t.in_data[i]);
        const bool deep = inside && depth > kMaxBuildupDepth;
        const auto b = [&](std::size_t i, double x) {
            if (x == 0)
                return 1.0;
            if (!inside)
                return t.nearest[i].At(std::min(x, kMaxBuildupDepth));
            if (x > kMaxBuildupDepth)
                return table_->factors[i].At(line.energy, x, EdgeSide::kAbove, true);
            return t.curves[i].At(x);
        };
        rate.buildup = RuleBuildup(b, depths, options_.rule);
        rate.nearest = !inside;
        rate.buildup_other = rate.buildup;
        if (media_.size() > 1) {
            rate.buildup_other =
                RuleBuildup(b, depths, OtherRule(options_.rule));
            tally->rules_apart = tally->rules_apart || rate.buildup > 2 * rate.buildup_other ||
                                 rate.buildup_other > 2 * rate.buildup;
        }
        // What the media's evaluator says of a ray (the rules far apart, B beyond the data), said
        // in its words by its own evaluation of the first such ray.
        const bool apart = rate.buildup > 2 * rate.buildup_other || rate.buildup_other > 2 * rate.buildup;
        if ((apart && !table_->said_rules) || (deep && !table_->said_deeper)) {
            table_->said_rules = table_->said_rules || apart;
            table_->said_deeper = table_->said_deeper || deep;
            shield_->SetThicknesses(paths);
            std::optional<double> values[3];
            shield_->At(line.energy, EdgeSide::kAbove, values);
        }
    }
    rate.broad = rate.unshielded * rate.buildup * std::exp(-rate.depth_mfp);
    CountNearest(rate, tally);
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
        if (RulesPartWidely(rates->broad, tally.broad_other))
            rates->warnings.push_back(RulesApart(rates->broad, tally.broad_other, options.rule, DoseRateUnit(options.dose)));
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
