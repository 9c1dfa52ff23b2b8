// The page's point source: nuclides through the core's request, their rates, summary and table as
// attcalc prints them, and the plot of the rate against the thickness of an open last layer.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>
#include <att/request/options.h>
#include <att/request/request.h>
#include <att/beams/dose.h>
#include <att/sources/nuclide.h>
#include <att/sources/source.h>
#include <att/sources/shape.h>
#include <att/sources/source_report.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "binding.h"

namespace attweb {

namespace {

std::string JsonNumbers(const std::vector<double> &values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + JsonNumber(values[i]);
    return out + "]";
}

// The points of the plot of the rate against the last layer's thickness.
constexpr int kCurvePoints = 61;

// The most nuclides and photon lines of a point source the page computes: more is for attcalc.
constexpr long kMostNuclides = 1000;
constexpr long kMostLines = 20000;
// Of a source with a shape, each line integrated over it: fewer.
constexpr long kMostShapedLines = 200;

// How thick the plot of the rate against the last layer's thickness goes: a quarter beyond the
// thickness found for the target, or beyond the one for a thousandth of the rate, or the room the
// distance leaves.
double PlotDepth(const att::Source &source, const att::SourceQuestion &q, const att::SourceReport &report)
{
    const double found = std::max(report.thickness_broad.value_or(0), report.thickness_narrow.value_or(0));
    if (found > 0)
        return 1.25 * found;
    const double start = std::max(report.rates.broad, report.rates.narrow);
    if (start > 0) {
        const std::optional<double> t =
            source.ThicknessesFor({start / 1000}, q.distance, q.layers, q.lookup, q.options)[0];
        if (t && *t > 0)
            return 1.25 * *t;
    }
    double room = q.distance;
    for (std::size_t i = 0; i + 1 < q.layers.size(); ++i)
        room -= q.layers[i].thickness.value_or(0);
    return room;
}

// The question the fields ask, read through the table of options into *request (its nuclides
// checked for what a page computes) and planned by the core.
att::SourceQuestion AskFields(const SourceRequest &r, att::Request *request, std::vector<std::string> *warnings)
{
    const std::vector<std::string> nuclides = Lines(r.nuclides);
    if (nuclides.empty())
        throw Failure{"nuclides", "no nuclide given: type one a line, such as Co-60 1GBq"};
    if (static_cast<long>(nuclides.size()) > kMostNuclides)
        throw Failure{"nuclides", "at most " + std::to_string(kMostNuclides) + " nuclides here; attcalc takes more"};
    for (const std::string &n : nuclides)
        Set(*request, "--nuclide", n);
    Set(*request, "-p", std::to_string(r.precision));
    Set(*request, "--activity", r.activity);
    Set(*request, "--decay", r.decay);
    Set(*request, "-u", r.unit);
    Set(*request, "--cutoff", r.cutoff);
    Set(*request, "--dose", r.dose);
    Set(*request, "--layers-rule", r.layersRule);
    Set(*request, "--extrapolate", r.extrapolate);
    Set(*request, "--air", r.air);
    Set(*request, "--chain", r.chain);
    Set(*request, "--buildup-medium", r.buildupMedium);
    Set(*request, "--shape", r.shape);
    Set(*request, "--fill", r.fill);
    Set(*request, "--clad", r.clad);
    Set(*request, "--target", r.target);
    request->layers = Lines(r.layers);
    const std::string distance = Trimmed(r.distance);
    if (!distance.empty())
        request->distances = {Planned([&] { return att::ParseDistance(distance); })};
    att::SourceQuestion q;
    q.unit = request->unit;
    q.lookup = request->conditions.lookup;
    q.options.rule = request->conditions.layer_rule;
    q.options.air = request->air;
    q.options.buildup_medium = Planned([&] { return att::PlanBuildupMedium(*request); });
    q.cutoff = Planned([&] { return att::PlanCutoff(*request); });
    if (!request->distances.empty())
        q.distance = request->distances[0];
    Planned([&] {
        att::CheckOptions(*request);
        return 0;
    });
    q.layers = Planned([&] { return att::PlanSourceLayers(*request, att::PlanLayers(*request, warnings)); });
    q.options.dose = request->dose.value_or(att::DoseQuantity::kAirKerma);
    if (request->target) {
        const auto [of, rate] = In("target", [&] { return att::ParseDoseRate(*request->target, request->dose); });
        q.options.dose = of;
        q.target = rate;
    }
    return q;
}

// The table of lines as text and as CSV, each with the summary after it.
void WriteReport(const att::SourceReport &report, const att::SourceQuestion &q, int precision, std::string *text,
                 std::string *summary, std::string *csv)
{
    for (bool comma : {false, true}) {
        std::string &out = comma ? *csv : *text;
        for (const std::vector<std::string> &row : att::SourceTable(report, q.unit, precision, comma)) {
            for (std::size_t i = 0; i < row.size(); ++i)
                out += (i ? (comma ? "," : "\t") : "") + row[i];
            out += '\n';
        }
    }
    *summary = att::SummaryText(report.summary, precision, false);
    *csv += att::SummaryText(report.summary, precision, true);
}

// The rates against the open last layer's thickness, for the plot; "null" where there is none.
// The plot never decides whether an answer is given: where it cannot be drawn, there is none.
std::string CurveJson(const att::Source &source, const att::SourceQuestion &q, const att::SourceReport &report)
{
    if (!report.open)
        return "null";
    try {
        const att::RateCurve c = att::RatesAgainstThickness(source, q, PlotDepth(source, q, report), kCurvePoints);
        return "{\"thickness\":" + JsonNumbers(c.thickness) + ",\"narrow\":" + JsonNumbers(c.narrow) +
               ",\"broad\":" + JsonNumbers(c.broad) + ",\"material\":" + Json(q.layers.back().material.name()) + "}";
    } catch (const att::Error &) {
        return "null";
    }
}

std::string LinesJson(const std::vector<att::LineRate> &lines)
{
    std::vector<double> energies, narrow, broad;
    for (const att::LineRate &line : lines) {
        energies.push_back(line.energy);
        narrow.push_back(line.narrow);
        broad.push_back(line.broad);
    }
    return "{\"energy\":" + JsonNumbers(energies) + ",\"narrow\":" + JsonNumbers(narrow) +
           ",\"broad\":" + JsonNumbers(broad) + "}";
}

}  // namespace

// A point source: its rates at the distance, bare and behind the layers, line by line and in sum,
// with the summary and table as attcalc prints them; with a last layer without thickness, the
// thickness of it that meets the target (or its half- and tenth-value layers) and the rates
// against its thickness for the plot.
std::string Source(const SourceRequest &r)
{
    try {
        att::Request request;
        std::vector<std::string> layer_warnings;
        att::SourceQuestion q = AskFields(r, &request, &layer_warnings);
        att::NuclideOptions options;
        options.activity = request.activity;
        options.per = request.activity_per;
        options.decay = request.decay;
        options.cutoff = q.cutoff;
        options.chain = request.chain.value_or(att::ChainMode::kEquilibrium);
        const att::NuclideSource nuclide_source =
            In("nuclides", [&] { return att::NuclidesSource(att::NuclideAmounts(request.nuclides), options); });
        const att::PointSource &point = nuclide_source.source;
        q.cutoff = nuclide_source.cutoff;
        // With a shape, the lines spread over it.
        std::unique_ptr<att::ShapedSource> shaped;
        std::vector<att::SummaryItem> said = nuclide_source.said;
        const std::optional<att::ShapePlan> plan = Planned([&] { return att::PlanShape(request); });
        if (plan)
            shaped = In("shape", [&] { return att::SpreadSource(point, *plan, request.tolerance, &said, nuclide_source.per); });
        else
            In("nuclides", [&] { att::CheckWholeActivity(nuclide_source.per); });
        if (shaped && static_cast<long>(point.lines().size()) > kMostShapedLines)
            throw Failure{"shape", "at most " + std::to_string(kMostShapedLines) + " photon lines over a shape here " +
                                       "(these nuclides have " + std::to_string(point.lines().size()) +
                                       "); attcalc takes more"};
        const att::Source &source = shaped ? static_cast<const att::Source &>(*shaped) : point;
        q.below_cutoff = nuclide_source.below_cutoff;
        if (static_cast<long>(source.lines().size()) > kMostLines)
            throw Failure{"nuclides", "at most " + std::to_string(kMostLines) + " photon lines here (these nuclides have " +
                                          std::to_string(source.lines().size()) + "); attcalc takes more"};
        att::SourceReport report = In("layers", [&] { return att::ReportSource(source, q, said); });
        report.warnings.insert(report.warnings.begin(), nuclide_source.warnings.begin(), nuclide_source.warnings.end());
        report.warnings.insert(report.warnings.begin(), layer_warnings.begin(), layer_warnings.end());
        std::string text, summary, csv;
        WriteReport(report, q, r.precision, &text, &summary, &csv);
        const auto or_null = [](const std::optional<double> &v) { return v ? JsonNumber(*v) : std::string("null"); };
        return "{\"ok\":true,\"text\":" + Json(text) + ",\"summary\":" + Json(summary) + ",\"csv\":" + Json(csv) +
               ",\"unit\":" + Json(report.unit) + ",\"quantity\":" + Json(report.name) +
               ",\"target\":" + or_null(q.target) + ",\"thickness_broad\":" + or_null(report.thickness_broad) +
               ",\"thickness_narrow\":" + or_null(report.thickness_narrow) +
               ",\"unshielded\":" + JsonNumber(report.rates.unshielded) + ",\"narrow\":" +
               JsonNumber(report.rates.narrow) + ",\"broad\":" + JsonNumber(report.rates.broad) +
               ",\"lines\":" + LinesJson(report.rates.lines) + ",\"curve\":" + CurveJson(source, q, report) +
               ",\"warnings\":" + JsonList(report.warnings) + "}";
    } catch (...) {
        return Failed("nuclides");
    }
}

}  // namespace attweb
