#include <att/sources/source_report.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include <att/beams/dose.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/sources/nuclide.h>
#include <att/text/number.h>

#include "text.h"

namespace att {
namespace {

// The decades of the rate an open last layer's TVLs go down: to a millionth.
constexpr int kDecades = 6;

// The source's rates behind the layers where the question asks: at its point of the source's frame,
// or at its distance.
DoseRates RatesAsked(const Source &source, const SourceQuestion &q, const std::vector<Layer> &layers)
{
    return q.point ? source.RatesAt(*q.point, layers, q.lookup, q.options)
                   : source.Rates(q.distance, layers, q.lookup, q.options);
}

// The thicknesses of an open last layer, into `found`: for the target, or the HVL and each
// decade's TVL, by the broad and the narrow beam; the rates before it into report->rates, and at
// the target's thickness into *at_target.
void OpenLayer(const Source &source, const SourceQuestion &q, SourceReport *report, std::vector<SummaryItem> *found,
               std::optional<DoseRates> *at_target)
{
    const std::vector<Layer> &layers = q.layers;
    const std::string &name = report->name, &unit = report->unit;
    DoseRates &rates = report->rates;
    // The thickness of the last layer: for the target, or halving and tenthing the rate.
    const std::string within = q.point ? "between the source and the point" : "within the distance (" +
                                                                                 NumberText(q.distance) + " cm)";
    std::vector<Layer> before = layers;
    before.back().thickness = 0;
    rates = RatesAsked(source, q, before);
    std::vector<std::string> beyond;     // what no thickness within the distance reaches
    std::vector<std::string> unsettled;  // the beams without an equilibrium TVL
    for (const bool broad : {true, false}) {
        const std::string beam = broad ? "broad" : "narrow";
        const double start = broad ? rates.broad : rates.narrow;
        // Without a target: the HVL and each decade's TVL down to a millionth of the rate.
        std::vector<double> asked = {q.target.value_or(start / 2)};
        for (int decade = 1; !q.target && decade <= kDecades; ++decade)
            asked.push_back(start * std::pow(10.0, -decade));
        const std::vector<std::optional<double>> t =
            q.point ? source.ThicknessesAt(asked, *q.point, layers, q.lookup, q.options, broad)
                    : source.ThicknessesFor(asked, q.distance, layers, q.lookup, q.options, broad);
        if (q.target) {
            if (!t[0])
                throw Error("no thickness of " + Quoted(layers.back().material.name()) + " " + within +
                            " brings the rate down to " + NumberText(*q.target) + " " + unit);
            std::vector<Layer> found_layers = layers;
            found_layers.back().thickness = *t[0];
            const DoseRates at = RatesAsked(source, q, found_layers);
            found->push_back({"thickness_" + beam, *t[0], "cm"});
            found->push_back({name + "_" + beam + "_at_thickness", broad ? at.broad : at.narrow, unit});
            (broad ? report->thickness_broad : report->thickness_narrow) = *t[0];
            if (broad) {
                *at_target = at;  // the lines at the thickness found, by the broad beam
                found->push_back({"lines_at_thickness_broad", *t[0], "cm"});
                rates.warnings = at.warnings;
            }
            continue;
        }
        found->push_back({"hvl_" + beam, t[0], "cm"});
        if (!t[0])
            beyond.push_back("hvl_" + beam);
        // Each decade's thickness, as far as the distance allows; the equilibrium TVL where two
        // successive ones agree within 2% (the curve may harden through every decade).
        std::vector<double> tvl;
        for (int decade = 1; decade <= kDecades; ++decade) {
            const std::string key = "tvl" + std::to_string(decade) + "_" + beam;
            if (!t[decade]) {
                found->push_back({key, std::nullopt, "cm"});
                beyond.push_back(key);
                break;
            }
            tvl.push_back(*t[decade] - (decade > 1 ? *t[decade - 1] : 0.0));
            found->push_back({key, tvl.back(), "cm"});
        }
        std::optional<double> equilibrium;
        for (std::size_t k = 1; k + 1 < tvl.size() && !equilibrium; ++k)
            if (std::fabs(tvl[k + 1] / tvl[k] - 1) <= 0.02)
                equilibrium = tvl[k];
        found->push_back({"tvle_" + beam, equilibrium, "cm"});
        if (!equilibrium && tvl.size() >= 3)
            unsettled.push_back(beam);
        if (broad && !tvl.empty())
            report->tenth_broad = tvl[0];
    }
    if (!unsettled.empty())
        rates.warnings.push_back("no two successive tenth-value layers of the " + Listed(unsettled, "and") +
                                 " beam agree within 2%: the curve hardens through every decade, there is no "
                                 "equilibrium TVL, and n TVLs do not give a reduction of 10^n; --target gives "
                                 "the thickness for a rate");
    if (!beyond.empty())
        rates.warnings.push_back("no thickness of " + Quoted(layers.back().material.name()) + " " + within +
                                 " reaches " +
                                 Listed(beyond, "and") + ": " + (beyond.size() == 1 ? "it is" : "they are") +
                                 " given as none");
}

// The rate by photon transport through the question's layers: the lines drawn by their share of the
// point kernel's broad-beam rate (nine tenths) and of the photons (a tenth), so that the histories
// go where the dose is and no line is left out. In spheres (the layers as shells about the source)
// the tally is at the back of the layers with their last medium beyond, as the buildup factors
// take it, or with --air at the distance with air beyond; the rate at the distance is then the
// inverse square of that. On slabs, a broad beam's response per unit fluence is what a point
// source gives at the distance per 1/(4 pi d^2).
void AddTransport(const SourceQuestion &q, const DoseRates &rates, const std::string &name, const std::string &unit,
                  std::vector<SummaryItem> *summary, std::vector<std::string> *warnings)
{
    const TransportSettings &settings = *q.transport;
    TransportProblem p;
    p.geometry = settings.geometry;
    p.histories = settings.histories;
    p.seed = settings.seed;
    p.threads = settings.threads;
    p.responses = {q.options.dose};
    double shield = 0;
    for (const Layer &l : q.layers) {
        if (*l.thickness > 0)
            p.layers.push_back({l.material, *l.thickness});
        shield += *l.thickness;
    }
    // A source in air with none: the air to the point is the medium (--air), as in the standard
    // problem of a point source in an infinite medium of air.
    if (p.layers.empty() && q.options.air && !q.point) {
        p.layers.push_back({DryAir(), q.distance});
        shield = q.distance;
    }
    if (p.layers.empty())
        throw Error("--transport follows the photons through a shield: give its layers (-L, or MATERIAL -x), or "
                    "with --air the air to the distance");
    const bool spheres = settings.geometry == TransportGeometry::kSpheres;
    double tally = shield;
    if (spheres && q.options.air && q.distance > shield) {
        p.beyond = TransportBeyond::kAir;
        tally = q.distance;
    }
    p.tallies = {tally};
    double emitted = 0, broad = 0;
    for (const LineRate &line : rates.lines)
        if (line.energy > p.cutoff) {
            emitted += line.emitted;
            broad += line.broad;
        }
    if (!(emitted > 0))
        throw Error("--transport follows photons above " + NumberText(p.cutoff) + " keV: the source has none");
    for (const LineRate &line : rates.lines)
        if (line.energy > p.cutoff) {
            p.lines.push_back({line.energy, line.emitted});
            p.bias.push_back(0.9 * (broad > 0 ? line.broad / broad : 0) + 0.1 * line.emitted / emitted);
        }
    const TransportResult r = Transport(p);
    const TransportTally &t = r.tallies.front();
    const double fluence_scale = spheres ? (tally / q.distance) * (tally / q.distance) : 1 / (4 * M_PI * q.distance * q.distance);
    const double rate = emitted * t.value.front() * fluence_scale * RatePerFluenceRate(q.options.dose);
    const double rel_err = t.rel_err.front();
    const bool estimated = t.Estimated();
    summary->push_back({name + "_transport", estimated ? std::optional<double>(rate) : std::nullopt, unit});
    summary->push_back({name + "_transport_rel_err", estimated ? std::optional<double>(rel_err) : std::nullopt, ""});
    summary->push_back({"buildup_transport", estimated ? std::optional<double>(t.Buildup()) : std::nullopt, ""});
    summary->push_back({"transport_histories", static_cast<double>(settings.histories), ""});
    summary->push_back({"transport_geometry", std::nullopt, "", TransportGeometryName(settings.geometry)});
    if (!estimated)
        warnings->push_back(TooFewScored(t, settings.histories));
    else if (TransportDisagrees(rate, rel_err, rates.broad))
        warnings->push_back("the transported " + name + " " + NumberText(rate, 4) + " +- " +
                            NumberText(rate * rel_err, 2) + " " + unit + " differs from the point kernel's " +
                            NumberText(rates.broad, 4) + " by more than 3 standard errors plus 10 %: the transport "
                            "follows this shield's photons, the kernel takes infinite media's buildup factors and a "
                            "rule for their layers");
}

}  // namespace

SourceReport ReportSource(const Source &source, const SourceQuestion &q, std::vector<SummaryItem> said)
{
    SourceReport report;
    report.unit = DoseRateUnit(q.options.dose);
    report.name = q.options.dose == DoseQuantity::kAirKerma ? "air_kerma_rate"
                                                            : std::string(DoseQuantityName(q.options.dose)) + "_rate";
    const std::vector<Layer> &layers = q.layers;
    report.open = !layers.empty() && !layers.back().thickness;
    const std::string &name = report.name, &unit = report.unit;
    std::vector<SummaryItem> found;
    DoseRates &rates = report.rates;
    std::optional<DoseRates> at_target;
    if (report.open)
        OpenLayer(source, q, &report, &found, &at_target);
    else
        rates = RatesAsked(source, q, layers);
    for (const std::string &warning : rates.warnings)  // each said once
        if (std::find(report.warnings.begin(), report.warnings.end(), warning) == report.warnings.end())
            report.warnings.push_back(warning);
    report.lines = at_target ? at_target->lines : rates.lines;
    report.labels = source.labels();

    std::vector<SummaryItem> &s = report.summary;
    s = std::move(said);
    if (q.cutoff)
        s.push_back({"cutoff", EnergyFromKeV(*q.cutoff, q.unit), EnergyUnitName(q.unit)});
    if (!q.below_cutoff.empty()) {
        // What the lines below the cutoff would add to the unshielded rate, as a share of the whole.
        const std::unique_ptr<Source> lines_below = source.WithLines(q.below_cutoff, true);
        const double below = RatesAsked(*lines_below, q, {}).unshielded;
        // (None where both underflow: a point too far for any rate.)
        const double whole = below + rates.unshielded;
        s.push_back({"rate_share_below_cutoff", whole > 0 ? std::optional<double>(below / whole) : std::nullopt, ""});
    }
    if (q.point)
        s.push_back({"point", std::nullopt, "cm",
                     "x=" + NumberText(q.point->x) + " y=" + NumberText(q.point->y) + " z=" + NumberText(q.point->z)});
    else
        s.push_back({"distance", q.distance, "cm"});
    if (q.options.buildup_medium)
        s.push_back({"buildup_medium", std::nullopt, "", q.options.buildup_medium->name()});
    if (q.options.air && !q.point) {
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
                             LayerRuleName(OtherRule(rates.rule)),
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
    if (q.transport) {
        if (report.open || q.point)
            throw Error("--transport follows the photons through a shield of given thicknesses to a distance: not "
                        "with a layer to be found or a point of a shape's frame");
        AddTransport(q, rates, name, unit, &s, &report.warnings);
    }
    if (q.target)
        s.push_back({"target", *q.target, unit});
    s.insert(s.end(), found.begin(), found.end());
    // An estimate of an error, to two digits: more would tell nothing (and differ between libms).
    if (const std::optional<double> estimate = source.Estimate())
        s.push_back({"integration_estimate", std::stod(NumberText(*estimate, 2)), ""});
    return report;
}

std::vector<std::vector<std::string>> SourceTable(const SourceReport &report, EnergyUnit unit, int precision, bool csv)
{
    const std::string &u = report.unit;
    // A column of the emitting nuclide where there are several, the lines of each together.
    bool several = false;
    for (const std::string &label : report.labels)
        several = several || label != report.labels.front();
    std::vector<std::string> header = {std::string(csv ? "" : "# ") + "energy_" + EnergyUnitName(unit),
                                       "photons_per_s", "depth_mfp", "buildup", "unshielded_" + u,
                                       "narrow_" + u, "broad_" + u};
    if (several) {
        header.insert(header.begin(), std::string(csv ? "" : "# ") + "nuclide");
        header[1].erase(0, csv ? 0 : 2);
    }
    std::vector<std::vector<std::string>> rows = {header};
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        const LineRate &line = report.lines[i];
        std::vector<std::string> row = {NumberText(EnergyFromKeV(line.energy, unit), precision),
                                        NumberText(line.emitted, precision), NumberText(line.depth_mfp, precision),
                                        NumberText(line.buildup, precision), NumberText(line.unshielded, precision),
                                        NumberText(line.narrow, precision), NumberText(line.broad, precision)};
        if (several)
            row.insert(row.begin(), report.labels[i]);
        rows.push_back(row);
    }
    return rows;
}

RateCurve RatesAgainstThickness(const Source &source, const SourceQuestion &q, double most, int points)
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
    std::tie(curve.narrow, curve.broad) = source.BothRatesOfLast(curve.thickness, q.distance, q.layers, q.lookup,
                                                                 q.options);
    return curve;
}

}  // namespace att
