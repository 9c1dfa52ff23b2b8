#include <att/source_report.h>

#include <algorithm>
#include <cmath>

#include <att/dose.h>
#include <att/error.h>
#include <att/nuclide.h>
#include <att/number.h>

#include "text.h"

namespace att {

std::string SummaryText(const std::vector<SummaryItem> &items, int precision, bool csv)
{
    std::string out = csv ? "\nquantity,value,unit\n" : "";
    for (const SummaryItem &item : items) {
        const std::string number = item.value ? NumberText(*item.value, precision) : "";
        if (csv)
            out += item.name + "," + number + "," + item.unit + "\n";
        else if (!item.value)
            out += "# " + item.name + ": none\n";
        else
            out += "# " + item.name + " " + number + (item.unit.empty() ? "" : " " + item.unit) + "\n";
    }
    return out;
}

std::vector<NuclideAmount> NuclideAmounts(const std::vector<std::string> &nuclides)
{
    std::vector<NuclideAmount> amounts;
    for (const std::string &given : nuclides) {
        const std::size_t blank = given.find_first_of(" \t");
        NuclideAmount amount{given.substr(0, blank), std::nullopt};
        if (blank != std::string::npos) {
            const std::size_t start = given.find_first_not_of(" \t", blank);
            amount.activity = ParseActivity(start == std::string::npos ? "" : given.substr(start));
        }
        amounts.push_back(std::move(amount));
    }
    return amounts;
}

PointSource NuclidesSource(const std::vector<NuclideAmount> &nuclides, std::optional<double> activity,
                           std::optional<double> decay, std::optional<double> cutoff, std::vector<SummaryItem> *said)
{
    if (activity)
        if (const char *fault = ActivityFault(*activity))
            throw Error("bad activity " + NumberText(*activity) + " Bq: " + fault);
    if (decay)
        if (const char *fault = DurationFault(*decay))
            throw Error("bad decay time " + NumberText(*decay) + " s: " + fault);
    if (cutoff)
        if (const char *fault = CutoffFault(*cutoff))
            throw Error("bad cutoff " + NumberText(*cutoff) + " keV: " + fault);
    if (nuclides.empty())
        throw Error("no nuclide given");
    std::vector<SpectrumLine> lines;
    std::vector<std::string> without;  // the nuclides of no photon line in the data
    for (const NuclideAmount &given : nuclides) {
        const Nuclide n = FindNuclide(given.name);
        const std::string key(n.key());
        if (!given.activity && !activity)
            throw Error("no activity of " + key + ": give it after the name (\"" + key +
                        " 1GBq\") or as the activity of all");
        const double a = given.activity.value_or(activity.value_or(0));
        if (const char *fault = ActivityFault(a))
            throw Error("bad activity " + NumberText(a) + " Bq of " + key + ": " + fault);
        const double now = a * n.Remaining(decay.value_or(0));
        if (const char *fault = ActivityFault(now))
            throw Error("the activity of " + key + " after the decay (" + NumberText(now) + " Bq) is " +
                        (now == 0 ? std::string("nothing: too small to compute with") : fault));
        said->push_back({"activity_" + key, now, "Bq"});
        const std::vector<SpectrumLine> emitted = n.Emitted(a, decay.value_or(0), cutoff.value_or(0));
        lines.insert(lines.end(), emitted.begin(), emitted.end());
        if (n.lines().empty())
            without.push_back(key);
        if (n.below_data() > 0)
            said->push_back({"photons_below_1keV_" + key, n.below_data() * now, "1/s"});
    }
    if (decay)
        said->push_back({"decay", *decay + 0.0, "s"});  // -0 is 0
    if (lines.empty()) {
        if (without.size() == nuclides.size())
            throw Error(Listed(without, "and") + (without.size() == 1 ? " emits" : " emit") +
                        " no photon line of 1 keV or more in the data (a pure beta or alpha emitter)");
        throw Error("no photon line of the nuclides lies at or above the cutoff (" + NumberText(cutoff.value_or(0)) +
                    " keV)");
    }
    return PointSource(lines);
}

PointSource NuclidesSource(const std::vector<std::string> &nuclides, std::optional<double> activity,
                           std::optional<double> decay, std::optional<double> cutoff, std::vector<SummaryItem> *said)
{
    return NuclidesSource(NuclideAmounts(nuclides), activity, decay, cutoff, said);
}

PointSource LinesSource(std::vector<SpectrumLine> lines, const SpectrumReader &read, const std::string &name,
                        std::optional<double> activity, std::optional<double> cutoff, std::vector<std::string> *warnings)
{
    if (cutoff) {
        if (const char *fault = CutoffFault(*cutoff))
            throw Error("bad cutoff " + NumberText(*cutoff) + " keV: " + fault);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const SpectrumLine &l) { return l.energy < *cutoff; }),
                    lines.end());
        if (lines.empty())
            throw Error("no line of " + name + " lies at or above the cutoff (" + NumberText(*cutoff) + " keV)");
    }
    const std::optional<IntensityUnit> unit = read.intensity_unit();
    const std::string said = " by its header (\"" + read.intensity_word() + "\")";
    if (unit == IntensityUnit::kPerSecond && activity)
        throw Error("the intensities of " + name + " are photons per second" + said +
                    ": an activity, which turns yields per decay into photons per second, does not apply to them");
    if (unit && unit != IntensityUnit::kPerSecond && !activity)
        throw Error(std::string("the intensities of ") + name + " are " +
                    (unit == IntensityUnit::kPercent ? "photons per 100 decays" : "photons per decay") + said +
                    ": give the activity of the source");
    if (unit == IntensityUnit::kPercent)
        for (SpectrumLine &line : lines)
            line.weight /= 100;
    double most = 0;
    for (const SpectrumLine &line : lines)
        most = std::max(most, line.weight);
    if (!activity && !unit && most <= 1)
        warnings->push_back("the intensities of " + name + " are all 1 or less, as photons per decay are; they are read "
                            "as photons per second: --activity A gives the activity");
    if (activity && most > 1)
        warnings->push_back("the intensities of " + name + " reach " + NumberText(most, 6) +
                            " photons per decay, more than one a decay: if they are percentages, a header line "
                            "says so (\"energy_keV intensity_%\")");
    return activity ? PointSource::FromYields(lines, *activity) : PointSource(std::move(lines));
}

SourceReport ReportSource(const PointSource &source, const SourceQuestion &q, std::vector<SummaryItem> said)
{
    SourceReport report;
    report.unit = DoseRateUnit(q.options.dose);
    report.name = q.options.dose == DoseQuantity::kAirKerma ? "air_kerma_rate"
                                                            : std::string(DoseQuantityName(q.options.dose)) + "_rate";
    const std::vector<Layer> &layers = q.layers;
    report.open = !layers.empty() && !layers.back().thickness;
    const std::string &name = report.name, &unit = report.unit;
    std::vector<SummaryItem> found;
    AirKermaRates &rates = report.rates;
    if (report.open) {
        // The thickness of the last layer: for the target, or halving and tenthing the rate.
        std::vector<Layer> before = layers;
        before.back().thickness = 0;
        rates = source.Rates(q.distance, before, q.lookup, q.options);
        std::vector<std::string> beyond;  // what no thickness within the distance reaches
        for (const bool broad : {true, false}) {
            const std::string beam = broad ? "broad" : "narrow";
            const double start = broad ? rates.broad : rates.narrow;
            const std::vector<double> asked =
                q.target ? std::vector<double>{*q.target} : std::vector<double>{start / 2, start / 10, start / 100};
            const std::vector<std::optional<double>> t =
                source.ThicknessesFor(asked, q.distance, layers, q.lookup, q.options, broad);
            if (q.target) {
                if (!t[0])
                    throw Error("no thickness of " + Quoted(layers.back().material.name()) + " within the distance (" +
                                NumberText(q.distance) + " cm) brings the rate down to " + NumberText(*q.target) +
                                " " + unit);
                std::vector<Layer> found_layers = layers;
                found_layers.back().thickness = *t[0];
                const AirKermaRates at = source.Rates(q.distance, found_layers, q.lookup, q.options);
                found.push_back({"thickness_" + beam, *t[0], "cm"});
                found.push_back({name + "_" + beam + "_at_thickness", broad ? at.broad : at.narrow, unit});
                (broad ? report.thickness_broad : report.thickness_narrow) = *t[0];
                if (broad)
                    rates.warnings = at.warnings;
                continue;
            }
            const auto named = [&](const char *what, std::optional<double> value) {
                found.push_back({std::string(what) + "_" + beam, value, "cm"});
                if (!value)
                    beyond.push_back(std::string(what) + "_" + beam);
            };
            named("hvl", t[0]);
            named("tvl1", t[1]);
            named("tvle", t[1] && t[2] ? std::optional<double>(*t[2] - *t[1]) : std::nullopt);
            if (broad)
                report.tenth_broad = t[1];
        }
        if (!beyond.empty())
            rates.warnings.push_back("no thickness of " + Quoted(layers.back().material.name()) +
                                     " within the distance (" + NumberText(q.distance) + " cm) reaches " +
                                     Listed(beyond, "and") + ": " + (beyond.size() == 1 ? "it is" : "they are") +
                                     " given as none");
    } else {
        rates = source.Rates(q.distance, layers, q.lookup, q.options);
    }
    report.warnings = rates.warnings;

    std::vector<SummaryItem> &s = report.summary;
    s = std::move(said);
    if (q.cutoff)
        s.push_back({"cutoff", EnergyFromKeV(*q.cutoff, q.unit), EnergyUnitName(q.unit)});
    s.push_back({"distance", q.distance, "cm"});
    if (q.options.air) {
        double shield = 0;
        for (const Layer &l : layers)
            shield += l.thickness.value_or(0);
        s.push_back({"air_path", q.distance - shield, "cm"});
    }
    if (rates.uncounted > 0)
        s.push_back({"air_kerma_share_not_counted", rates.uncounted, ""});
    s.push_back({name + "_unshielded", rates.unshielded, unit});
    if (!report.open) {
        s.push_back({name + "_narrow", rates.narrow, unit});
        s.push_back({name + "_broad", rates.broad, unit});
        if (rates.broad_other)
            s.push_back({name + "_broad_" +
                             LayerRuleName(rates.rule == LayerRule::kBroder ? LayerRule::kLast : LayerRule::kBroder),
                         rates.broad_other, unit});
    } else if (layers.size() > 1) {
        // A key is one word, whatever the material's text ("H:2 O:1" is "H:2_O:1").
        std::string material = layers.back().material.name();
        for (char &c : material)
            if (c == ' ' || c == '\t')
                c = '_';
        s.push_back({name + "_narrow_before_" + material, rates.narrow, unit});
        s.push_back({name + "_broad_before_" + material, rates.broad, unit});
    }
    if (q.target)
        s.push_back({"target", *q.target, unit});
    s.insert(s.end(), found.begin(), found.end());
    return report;
}

std::vector<std::vector<std::string>> SourceTable(const SourceReport &report, EnergyUnit unit, int precision, bool csv)
{
    const std::string &u = report.unit;
    std::vector<std::vector<std::string>> rows = {{std::string(csv ? "" : "# ") + "energy_" + EnergyUnitName(unit),
                                                   "photons_per_s", "depth_mfp", "buildup", "unshielded_" + u,
                                                   "narrow_" + u, "broad_" + u}};
    for (const LineRate &line : report.rates.lines)
        rows.push_back({NumberText(EnergyFromKeV(line.energy, unit), precision), NumberText(line.emitted, precision),
                        NumberText(line.depth_mfp, precision), NumberText(line.buildup, precision),
                        NumberText(line.unshielded, precision), NumberText(line.narrow, precision),
                        NumberText(line.broad, precision)});
    return rows;
}

RateCurve RatesAgainstThickness(const PointSource &source, const SourceQuestion &q, double most, int points)
{
    if (q.layers.empty() || q.layers.back().thickness)
        throw Error("no last layer without its thickness to vary");
    if (!(most > 0) || points < 2)
        throw Error("a curve needs a positive thickness and two points or more");
    double room = q.distance;
    for (std::size_t i = 0; i + 1 < q.layers.size(); ++i)
        room -= q.layers[i].thickness.value_or(0);
    most = std::min(most, room);
    RateCurve curve;
    for (int i = 0; i < points; ++i)
        curve.thickness.push_back(std::min(most, most * i / (points - 1)));
    curve.narrow = source.RatesOfLast(curve.thickness, q.distance, q.layers, q.lookup, q.options, false);
    curve.broad = source.RatesOfLast(curve.thickness, q.distance, q.layers, q.lookup, q.options, true);
    return curve;
}

}  // namespace att
