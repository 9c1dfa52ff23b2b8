#include <att/source.h>

#include <algorithm>
#include <cmath>

#include <att/error.h>
#include <att/library.h>
#include <att/number.h>
#include <att/quantity.h>
#include <att/units.h>

namespace att {

namespace {

// The lines, checked with the words of a source.
std::vector<SpectrumLine> Checked(std::vector<SpectrumLine> lines)
{
    if (lines.empty())
        throw Error("empty source: it needs at least one photon energy and its intensity");
    for (const SpectrumLine &line : lines) {
        if (!(line.energy > 0) || !std::isfinite(line.energy))
            throw Error("bad energy " + NumberText(line.energy) + " keV in the source: a photon energy is a positive number");
        if (!(line.weight >= 0) || !std::isfinite(line.weight))
            throw Error("bad intensity " + NumberText(line.weight) + " at " + NumberText(line.energy) +
                        " keV in the source: photons per second (or per decay) is a number of zero or more");
    }
    if (std::none_of(lines.begin(), lines.end(), [](const SpectrumLine &line) { return line.weight > 0; }))
        throw Error("empty source: every intensity is zero");
    return lines;
}

}  // namespace

PointSource::PointSource(std::vector<SpectrumLine> lines) : spectrum_(Checked(std::move(lines))) {}

PointSource PointSource::FromYields(const std::vector<SpectrumLine> &yields, double activity)
{
    if (const char *fault = ActivityFault(activity))
        throw Error("bad activity " + NumberText(activity) + " Bq: " + fault);
    std::vector<SpectrumLine> lines = Checked(yields);
    for (SpectrumLine &line : lines) {
        line.weight *= activity;
        if (!std::isfinite(line.weight))
            throw Error("the photons per second of the line at " + NumberText(line.energy) + " keV (activity " +
                        NumberText(activity) + " Bq) are beyond the range of numbers");
    }
    return PointSource(std::move(lines));
}

AirKermaRates PointSource::AirKerma(double distance, const std::vector<Layer> &layers, const Lookup &lookup) const
{
    if (!(distance > 0) || !std::isfinite(distance))
        throw Error("bad distance " + NumberText(distance) + " cm: a distance is a positive number");
    double thickness = 0;
    for (const Layer &layer : layers)
        thickness += layer.thickness.value_or(0);
    if (thickness > distance)
        throw Error("the layers (" + NumberText(thickness) + " cm) are thicker than the distance (" +
                    NumberText(distance) + " cm) from the source");

    // The air kerma per fluence of each energy, then what the layers let through of it.
    Conditions conditions;
    conditions.lookup = lookup;
    const Evaluator air(LookupLibrary("air-dry").entry->MakeMaterial(), {Quantity::kKermaPerFluence}, conditions);
    std::optional<Evaluator> shield;
    if (!layers.empty())
        shield.emplace(layers,
                       std::vector<Column>{Quantity::kTransmission, Quantity::kBuildup, Quantity::kTransmissionBroad},
                       conditions, Absent::kEmpty);
    // pGy cm2 per photon to uGy/h per photon per second and cm2.
    const double per_fluence = 1e-6 * 3600 / (4 * M_PI * distance * distance);

    AirKermaRates rates;
    rates.broad = 0;
    for (const SpectrumLine &line : lines()) {
        LineRate rate;
        rate.energy = line.energy;
        rate.emitted = line.weight;
        rate.unshielded = line.weight * (air.Value(line.energy) * per_fluence);
        rate.narrow = rate.unshielded;
        rate.buildup = 1;
        rate.broad = rate.unshielded;
        if (shield) {
            std::optional<double> values[3];
            shield->At(line.energy, EdgeSide::kAbove, values);
            rate.narrow *= *values[0];
            rate.buildup = values[1];
            rate.broad = values[2] ? std::optional<double>(rate.unshielded * *values[2]) : std::nullopt;
            // The depth without coherent scattering, as the buildup factor counts it, for the record.
            for (const Layer &layer : layers) {
                const Interactions in = layer.material.InteractionsAt(line.energy, lookup);
                rate.mfp += *layer.material.density() * in.WithoutCoherent() * *layer.thickness;
            }
        }
        rates.unshielded += rate.unshielded;
        rates.narrow += rate.narrow;
        if (rates.broad && rate.broad)
            *rates.broad += *rate.broad;
        else
            rates.broad.reset();
        rates.lines.push_back(rate);
    }
    if (shield)
        rates.warnings = shield->TakeWarnings();
    // A rate beyond the doubles (photons or a distance beyond reason) is said, never printed.
    const double totals[] = {rates.unshielded, rates.narrow, rates.broad.value_or(0)};
    for (double total : totals)
        if (!std::isfinite(total))
            throw Error("the air-kerma rate at " + NumberText(distance) +
                        " cm is beyond the range of numbers: the source is too intense or too near");
    return rates;
}

}  // namespace att
