// The page's point source: nuclides through the core's request, their rates, summary and table as
// attcalc prints them, and the plot of the rate against the thickness of an open last layer.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <att/request/request.h>
#include <att/request/source_plan.h>
#include <att/sources/shape.h>
#include <att/sources/source.h>
#include <att/sources/source_report.h>
#include <att/text/error.h>
#include <att/text/summary.h>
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

// The request the fields make, read through the table of options (its nuclides checked for what a
// page computes), and the core's plan of its source.
att::SourcePlan AskFields(const SourceRequest &r, std::vector<std::string> *warnings)
{
    const std::vector<std::string> nuclides = Lines(r.nuclides);
    if (nuclides.empty())
        throw Failure{"nuclides", "no nuclide given: type one a line, such as Co-60 1GBq"};
    if (static_cast<long>(nuclides.size()) > kMostNuclides)
        throw Failure{"nuclides", "at most " + std::to_string(kMostNuclides) + " nuclides here; attcalc takes more"};
    att::Request request;
    for (const std::string &n : nuclides)
        Set(request, "--nuclide", n);
    Set(request, "-p", std::to_string(r.precision));
    Set(request, "--activity", r.activity);
    Set(request, "--decay", r.decay);
    Set(request, "-u", r.unit);
    Set(request, "--cutoff", r.cutoff);
    Set(request, "--dose", r.dose);
    Set(request, "--layers-rule", r.layersRule);
    Set(request, "--extrapolate", r.extrapolate);
    Set(request, "--air", r.air);
    Set(request, "--chain", r.chain);
    Set(request, "--buildup-medium", r.buildupMedium);
    Set(request, "--shape", r.shape);
    Set(request, "--fill", r.fill);
    Set(request, "--clad", r.clad);
    Set(request, "--target", r.target);
    request.layers = Lines(r.layers);
    const std::string distance = Trimmed(r.distance);
    if (!distance.empty())
        request.distances = {Planned([&] { return att::ParseDistance(distance); })};
    return Planned([&] {
        att::CheckOptions(request);
        std::vector<att::Layer> layers = att::PlanLayers(request, warnings);
        try {
            return att::PlanSource(request, std::move(layers), nullptr, warnings);
        } catch (const att::RequestError &) {
            throw;
        } catch (const att::Error &error) {
            throw Failure{"nuclides", Message(error)};
        }
    });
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
        std::vector<std::string> warnings;
        const att::SourcePlan plan = AskFields(r, &warnings);
        const att::Source &source = *plan.source;
        const att::SourceQuestion &q = plan.places.front();
        if (dynamic_cast<const att::ShapedSource *>(&source) && static_cast<long>(plan.lines_given) > kMostShapedLines)
            throw Failure{"shape", "at most " + std::to_string(kMostShapedLines) + " photon lines over a shape here " +
                                       "(these nuclides have " + std::to_string(plan.lines_given) +
                                       "); attcalc takes more"};
        if (static_cast<long>(source.lines().size()) > kMostLines)
            throw Failure{"nuclides", "at most " + std::to_string(kMostLines) + " photon lines here (these nuclides have " +
                                          std::to_string(source.lines().size()) + "); attcalc takes more"};
        att::SourceReport report = In("layers", [&] { return att::ReportSource(source, q, plan.said); });
        report.warnings.insert(report.warnings.begin(), warnings.begin(), warnings.end());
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
