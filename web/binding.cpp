// The web page's entry into the core, compiled to WebAssembly: a table request in, the table out
// as JSON (its numbers for the plot, its text and CSV as attcalc prints them), a failure as the
// field it concerns and the core's message. The page only parses and draws.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <att/buildup.h>
#include <att/coefficients.h>
#include <att/element.h>
#include <att/error.h>
#include <att/layer.h>
#include <att/library.h>
#include <att/material.h>
#include <att/number.h>
#include <att/quantity.h>
#include <att/options.h>
#include <att/request.h>
#include <att/dose.h>
#include <att/nuclide.h>
#include <att/source.h>
#include <att/source_report.h>
#include <att/table.h>
#include <att/units.h>

namespace {

// What the page asks: each field as typed, empty when not given.
struct Request {
    std::string material;
    std::string density;
    std::string thickness;
    std::string layers;        // one layer a line, replacing the material when given
    std::string energies;      // numbers with optional units, separated by blanks or commas
    std::string grid;          // FROM:TO:N instead of the energies
    bool edges = false;        // with a grid, each absorption edge as two rows
    std::string columns;       // comma-separated names, or empty for the default columns
    std::string interp;        // partials, loglog or linear
    bool extrapolate = false;
    std::string buildup;       // empty, exposure or absorption
    std::string layersRule;    // broder (or empty) or last
    std::string transmission;  // T of the column thickness
    std::string unit;          // of energies without one, and of the energy column
    int precision = 6;
};

// What the page asks of a point source: each field as typed, empty when not given.
struct SourceRequest {
    std::string nuclides;    // one a line: "Co-60 1GBq", or a name with the activity of all
    std::string activity;    // of the nuclides without their own
    std::string decay;       // the time since the activities held
    std::string cutoff;      // lines below it left out
    std::string distance;
    std::string layers;      // one a line, in beam order; the last may lack its thickness
    std::string dose;        // air_kerma (or empty), hstar10, effective-AP, ..., exposure
    std::string target;      // a rate: the thickness of the last layer that meets it
    bool air = false;        // count the air between the source and the point
    std::string layersRule;  // broder (or empty) or last
    std::string chain;       // equilibrium (or empty), parent or ingrowth
    std::string buildupMedium;  // one medium's B at the whole depth, or empty for the layers' own
    bool extrapolate = false;
    std::string unit;        // of the energies
    int precision = 6;
};

// The numbers of the last table, row by row: each column's value (NaN where none) and 1 for a row
// below an edge, else 0. The page takes them as they are (rows()), without a text between: writing
// and reading the numbers as text cost more than computing them.
std::vector<double> table_numbers;

// The most rows a page draws: a larger grid is for attcalc.
constexpr long kMostRows = 100000;
// The most work a request may ask of the page, in rows times (columns + layers): each cell is
// computed and printed twice (text and CSV), each layer evaluated at each energy. A tab stays
// responsive below it; more is for attcalc.
constexpr long kMostCells = 2000000;

// A failure of one field of the form.
struct Failure {
    std::string field;
    std::string message;
};

std::string Json(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t run = 0;  // where the characters that need no escape begin
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        }
        }
    }
    out.append(text, run, text.size() - run);
    return out + '"';
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[att::kNumberTextSize];
    return std::string(text, att::WriteGeneral(text, value, 17));
}

std::string JsonList(const std::vector<std::string> &items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + Json(items[i]);
    return out + "]";
}

// The core's message with how to mend it on the page.
std::string Message(const att::Error &error)
{
    // The option that mends it, as the page's field: a box to tick, or one to fill.
    const std::string message = error.what();
    const att::OptionInfo *mend = att::MendingOption(error.kind());
    if (mend == nullptr)
        return message;
    std::string field = mend->field;
    if (!mend->takes_value())
        return message + "; " + char(std::toupper(static_cast<unsigned char>(field[0]))) + field.substr(1) +
               " goes beyond";
    return message + "; give it as the " + field;
}

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The words of a text, split at blanks and commas.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The lines of a text, each trimmed, blank ones left out.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = Trimmed(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Runs a step of the request; a failure of the core becomes the field's.
template <typename Step>
auto In(const char *field, Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const att::Error &error) {
        throw Failure{field, Message(error)};
    }
}

// Reads a field's text, when there is one, into the request by the option that carries it, as
// attcalc reads its command line (the core's table of options): the same words for the same
// mistake, said beside the field.
void Set(att::Request &request, const char *option, const std::string &text)
{
    const std::string value = Trimmed(text);
    if (value.empty())
        return;
    const att::OptionInfo *o = att::FindOption(option);
    In(att::FieldOfOption(option), [&] {
        o->set(request, value);
        return 0;
    });
}

// The same for an option without a value, given where the box is ticked.
void Set(att::Request &request, const char *option, bool ticked)
{
    if (ticked)
        att::FindOption(option)->set(request, "");
}

// Runs a step of the core's plan; its refusal becomes the field's.
template <typename Step>
auto Planned(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const att::RequestError &error) {
        throw Failure{att::FieldOfOption(error.option()), Message(error)};
    }
}

// The answer for the exception being handled: a Failure's field and message, or for anything
// else the message under `field`. Nothing but a result or a message leaves the binding.
std::string Failed(const char *field)
{
    try {
        throw;
    } catch (const Failure &failure) {
        return "{\"ok\":false,\"field\":" + Json(failure.field) + ",\"message\":" + Json(failure.message) + "}";
    } catch (const std::bad_alloc &) {
        return "{\"ok\":false,\"field\":" + Json(field) +
               ",\"message\":\"out of memory: the request is too large for the page; attcalc takes more\"}";
    } catch (const std::exception &error) {
        return "{\"ok\":false,\"field\":" + Json(field) + ",\"message\":" +
               Json(std::string("internal error: ") + error.what()) + "}";
    }
}

std::string Compute(const Request &r)
{
    try {
        att::Request request;
        Set(request, "-u", r.unit);
        Set(request, "-i", r.interp);
        Set(request, "--extrapolate", r.extrapolate);
        Set(request, "-b", r.buildup);
        Set(request, "--layers-rule", r.layersRule);
        Set(request, "-t", r.transmission);
        Set(request, "-p", std::to_string(r.precision));
        const att::EnergyUnit unit = request.unit;

        // The material, or the layers.
        att::Resolution resolution;
        request.layers = Lines(r.layers);
        std::vector<att::Layer> layers = Planned([&] { return att::PlanLayers(request); });
        Set(request, "-d", r.density);
        Set(request, "-x", r.thickness);
        if (layers.empty() && !Trimmed(r.material).empty()) {
            att::Material material = In("material", [&] { return att::Resolve(r.material, &resolution); });
            if (request.density)
                material.SetDensity(*request.density);
            request.material = material;
        }

        // The columns, the grid or the energies.
        Set(request, "-o", r.columns);
        Set(request, "-e", r.edges);
        Set(request, "-g", r.grid);
        request.energies = Words(r.energies);
        att::TablePlan plan = Planned([&] { return att::PlanTable(request, std::move(layers)); });
        layers = plan.layers;
        const std::vector<att::Column> &columns = plan.columns;
        const att::Evaluator *evaluator = &*plan.evaluator;
        std::vector<std::pair<double, att::EdgeSide>> rows;
        std::vector<std::string> typed;  // each energy as typed, for messages
        if (plan.grid) {
            if (plan.grid->size() > kMostRows)
                throw Failure{"grid", "a grid of at most " + std::to_string(kMostRows) + " energies here; attcalc takes more"};
            plan.grid->ForEachRow(r.edges ? att::LayerEdges(layers) : std::vector<att::Edge>(), r.edges,
                                  [&](double e, att::EdgeSide side) {
                                      rows.push_back({e, side});
                                      typed.push_back("");
                                  });
        } else {
            // The page has no standard input to read energies from.
            if (plan.energies.empty())
                throw Failure{"energies", "no energies given: type some, such as 662, 1.25MeV, or a grid"};
            if (static_cast<long>(plan.energies.size()) > kMostRows)
                throw Failure{"energies", "at most " + std::to_string(kMostRows) + " energies here; attcalc takes more"};
            for (std::size_t i = 0; i < plan.energies.size(); ++i) {
                rows.push_back({plan.energies[i], att::EdgeSide::kAbove});
                typed.push_back(request.energies[i]);
            }
        }
        const std::vector<std::string> &layer_lines = request.layers;
        const long cells = static_cast<long>(rows.size()) * static_cast<long>(columns.size() + layers.size());
        if (cells > kMostCells)
            throw Failure{layers.size() > 1 ? "layers" : plan.grid ? "grid" : "energies",
                          "a table of at most " + std::to_string(kMostCells) + " cells here (energies times columns "
                          "and layers): this asks " + std::to_string(rows.size()) + " energies times " +
                          std::to_string(columns.size()) + " columns and " + std::to_string(layers.size()) +
                          (layers.size() == 1 ? " layer" : " layers") + "; attcalc takes more"};

        // The table, in numbers and as text.
        std::string text = att::HeaderLine(columns, unit, false), csv = att::HeaderLine(columns, unit, true);
        table_numbers.clear();
        table_numbers.reserve(rows.size() * (columns.size() + 1));
        std::vector<std::optional<double>> v(columns.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            In(typed[i].empty() ? "grid" : "energies", [&] {
                try {
                    evaluator->At(rows[i].first, rows[i].second, v.data());
                } catch (const att::Error &error) {
                    const std::string where = typed[i].empty() ? att::NumberText(rows[i].first) + " keV" : att::Quoted(typed[i]);
                    throw att::Error(where + ": " + error.what(), error.kind());
                }
                return 0;
            });
            // The CSV row is the text row with commas for tabs: its numbers are written once.
            const std::size_t row = text.size();
            att::AppendRow(&text, v.data(), columns, unit, r.precision, false);
            for (std::size_t c = row; c < text.size(); ++c)
                csv += text[c] == '\t' ? ',' : text[c];
            for (const std::optional<double> &value : v)
                table_numbers.push_back(value ? *value : std::nan(""));
            table_numbers.push_back(rows[i].second == att::EdgeSide::kBelow ? 1 : 0);
        }

        std::string columns_json = "[";
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const att::QuantityInfo &q = att::Describe(columns[k].quantity);
            columns_json += std::string(k ? "," : "") + "{\"name\":" + Json(att::ColumnName(columns[k])) +
                            ",\"header\":" + Json(columns[k].quantity == att::Quantity::kEnergy
                                                      ? std::string("energy_") + att::EnergyUnitName(unit)
                                                      : att::ColumnHeader(columns[k])) +
                            ",\"unit\":" + Json(q.unit) + ",\"meaning\":" + Json(q.meaning) + "}";
        }
        columns_json += "]";
        std::string edges = "[";
        for (const att::Edge &edge : att::LayerEdges(layers))
            edges += std::string(edges.size() > 1 ? "," : "") + "{\"symbol\":" + Json(edge.symbol) +
                     ",\"shell\":" + Json(edge.shell) + ",\"energy\":" + JsonNumber(edge.energy) + "}";
        edges += "]";
        const att::Material &first = layers[0].material;
        return "{\"ok\":true,\"columns\":" + columns_json + ",\"rows\":" + std::to_string(rows.size()) + ",\"text\":" + Json(text) +
               ",\"csv\":" + Json(csv) + ",\"edges\":" + edges + ",\"unit\":" + Json(att::EnergyUnitName(unit)) +
               ",\"name\":" + Json(layer_lines.empty() ? first.name() : att::StackName(layers)) +
               ",\"density\":" + (first.density() ? JsonNumber(*first.density()) : std::string("null")) +
               ",\"notes\":" + JsonList(resolution.notes) + ",\"warnings\":" +
               JsonList([&] {
                   std::vector<std::string> all = resolution.warnings;
                   for (const std::string &w : evaluator->TakeWarnings())
                       all.push_back(w);
                   if (const std::optional<std::string> deeper = evaluator->TakeDeeperRows())
                       all.push_back(*deeper);
                   return all;
               }()) +
               "}";
    } catch (...) {
        return Failed("material");
    }
}

std::string JsonNumbers(const std::vector<double> &values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + JsonNumber(values[i]);
    return out + "]";
}

// The points of the plot of the rate against the last layer's thickness.
constexpr int kCurvePoints = 121;

// The most nuclides and photon lines of a point source the page computes: more is for attcalc.
constexpr long kMostNuclides = 1000;
constexpr long kMostLines = 20000;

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

// A point source: its rates at the distance, bare and behind the layers, line by line and in sum,
// with the summary and table as attcalc prints them; with a last layer without thickness, the
// thickness of it that meets the target (or its half- and tenth-value layers) and the rates
// against its thickness for the plot.
std::string Source(const SourceRequest &r)
{
    try {
        att::Request request;
        const std::vector<std::string> nuclides = Lines(r.nuclides);
        if (nuclides.empty())
            throw Failure{"nuclides", "no nuclide given: type one a line, such as Co-60 1GBq"};
        if (static_cast<long>(nuclides.size()) > kMostNuclides)
            throw Failure{"nuclides", "at most " + std::to_string(kMostNuclides) + " nuclides here; attcalc takes more"};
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
        Set(request, "--target", r.target);
        request.layers = Lines(r.layers);
        const std::string distance = Trimmed(r.distance);
        if (!distance.empty())
            request.distances = {Planned([&] { return att::ParseDistance(distance); })};
        att::SourceQuestion q;
        q.unit = request.unit;
        q.lookup = request.conditions.lookup;
        q.options.rule = request.conditions.layer_rule;
        q.options.air = request.air;
        q.options.buildup_medium = Planned([&] { return att::PlanBuildupMedium(request); });
        q.cutoff = Planned([&] { return att::PlanCutoff(request); });
        if (!request.distances.empty())
            q.distance = request.distances[0];
        Planned([&] { att::CheckOptions(request); return 0; });
        std::vector<std::string> layer_warnings;
        q.layers = Planned([&] { return att::PlanSourceLayers(request, att::PlanLayers(request, &layer_warnings)); });
        q.options.dose = request.dose.value_or(att::DoseQuantity::kAirKerma);
        if (request.target) {
            const auto [of, rate] = In("target", [&] { return att::ParseDoseRate(*request.target, request.dose); });
            q.options.dose = of;
            q.target = rate;
        }
        std::vector<att::SummaryItem> said;
        att::NuclideOptions options;
        options.activity = request.activity;
        options.decay = request.decay;
        options.cutoff = q.cutoff;
        options.chain = request.chain.value_or(att::ChainMode::kEquilibrium);
        att::NuclideSource nuclide_source =
            In("nuclides", [&] { return att::NuclidesSource(att::NuclideAmounts(nuclides), options); });
        const att::PointSource &source = nuclide_source.source;
        said = nuclide_source.said;
        q.cutoff = nuclide_source.cutoff;
        q.below_cutoff = nuclide_source.below_cutoff;
        if (static_cast<long>(source.lines().size()) > kMostLines)
            throw Failure{"nuclides", "at most " + std::to_string(kMostLines) + " photon lines here (these nuclides have " +
                                          std::to_string(source.lines().size()) + "); attcalc takes more"};
        att::SourceReport report = In("layers", [&] { return att::ReportSource(source, q, said); });
        report.warnings.insert(report.warnings.begin(), nuclide_source.warnings.begin(), nuclide_source.warnings.end());
        report.warnings.insert(report.warnings.begin(), layer_warnings.begin(), layer_warnings.end());

        std::string text, csv;
        for (bool comma : {false, true}) {
            std::string &out = comma ? csv : text;
            for (const std::vector<std::string> &row : att::SourceTable(report, q.unit, r.precision, comma)) {
                for (std::size_t i = 0; i < row.size(); ++i)
                    out += (i ? (comma ? "," : "\t") : "") + row[i];
                out += '\n';
            }
        }
        const std::string summary = att::SummaryText(report.summary, r.precision, false);
        csv += att::SummaryText(report.summary, r.precision, true);
        // The plot never decides whether an answer is given: where it cannot be drawn, there is none.
        std::string curve = "null";
        if (report.open) {
            try {
                const att::RateCurve c = att::RatesAgainstThickness(source, q, PlotDepth(source, q, report), kCurvePoints);
                curve = "{\"thickness\":" + JsonNumbers(c.thickness) + ",\"narrow\":" + JsonNumbers(c.narrow) +
                        ",\"broad\":" + JsonNumbers(c.broad) +
                        ",\"material\":" + Json(q.layers.back().material.name()) + "}";
            } catch (const att::Error &) {
                curve = "null";
            }
        }
        std::vector<double> energies, narrow, broad;
        for (const att::LineRate &line : report.rates.lines) {
            energies.push_back(line.energy);
            narrow.push_back(line.narrow);
            broad.push_back(line.broad);
        }
        return "{\"ok\":true,\"text\":" + Json(text) + ",\"summary\":" + Json(summary) + ",\"csv\":" + Json(csv) +
               ",\"unit\":" + Json(report.unit) + ",\"quantity\":" + Json(report.name) +
               ",\"target\":" + (q.target ? JsonNumber(*q.target) : std::string("null")) +
               ",\"thickness_broad\":" + (report.thickness_broad ? JsonNumber(*report.thickness_broad) : "null") +
               ",\"thickness_narrow\":" + (report.thickness_narrow ? JsonNumber(*report.thickness_narrow) : "null") +
               ",\"unshielded\":" + JsonNumber(report.rates.unshielded) + ",\"narrow\":" +
               JsonNumber(report.rates.narrow) + ",\"broad\":" + JsonNumber(report.rates.broad) +
               ",\"lines\":{\"energy\":" + JsonNumbers(energies) + ",\"narrow\":" + JsonNumbers(narrow) +
               ",\"broad\":" + JsonNumbers(broad) + "},\"curve\":" + curve +
               ",\"warnings\":" + JsonList(report.warnings) + "}";
    } catch (...) {
        return Failed("nuclides");
    }
}

// The nuclides, for the search list: key, half-life as evaluated, element.
std::string Nuclides()
{
    std::string out = "[";
    for (const att::Nuclide &n : att::SearchNuclides(""))
        out += std::string(out.size() > 1 ? "," : "") + "{\"key\":" + Json(n.key()) + ",\"element\":" +
               Json(n.element()) + ",\"half_life\":" + Json(n.half_life_text()) + "}";
    return out + "]";
}

// The numbers of the last table (table_numbers), a view of the core's memory: to be copied before
// the next call.
emscripten::val TableNumbers()
{
    return emscripten::val(emscripten::typed_memory_view(table_numbers.size(), table_numbers.data()));
}

// A material as the page shows it when typed: its name, density and how it was read.
std::string Describe(const std::string &text)
{
    try {
        att::Resolution resolution;
        const att::Material m = att::Resolve(text, &resolution);
        return "{\"ok\":true,\"name\":" + Json(m.name()) + ",\"description\":" + Json(m.description()) +
               ",\"density\":" + (m.density() ? JsonNumber(*m.density()) : std::string("null")) +
               ",\"notes\":" + JsonList(resolution.notes) + ",\"warnings\":" + JsonList(resolution.warnings) + "}";
    } catch (const att::Error &error) {
        return "{\"ok\":false,\"field\":\"material\",\"message\":" + Json(error.what()) + "}";
    }
}

// The named materials, for the search list.
std::string Materials()
{
    std::string out = "[";
    for (const att::LibraryEntry &e : att::Library()) {
        std::vector<std::string> aliases;
        for (int i = 0; i < e.aliases(); ++i)
            aliases.push_back(std::string(e.alias(i)));
        out += std::string(out.size() > 1 ? "," : "") + "{\"key\":" + Json(e.key) + ",\"name\":" + Json(e.name) +
               ",\"density\":" + JsonNumber(e.density) + ",\"source\":" + Json(e.source) +
               ",\"aliases\":" + JsonList(aliases) + "}";
    }
    return out + "]";
}

// The quantities a table may hold, for the column choices.
std::string Quantities()
{
    std::string out = "[";
    for (const att::QuantityInfo &q : att::Quantities())
        out += std::string(out.size() > 1 ? "," : "") + "{\"name\":" + Json(q.name) + ",\"unit\":" + Json(q.unit) +
               ",\"meaning\":" + Json(q.meaning) + ",\"density\":" + (q.needs_density ? "true" : "false") +
               ",\"thickness\":" + (q.needs_thickness ? "true" : "false") +
               ",\"interaction\":" + (q.interaction ? "true" : "false") +
               ",\"one\":" + (q.of_one_material ? "true" : "false") + "}";
    return out + "]";
}

std::string Version()
{
    return ATT_VERSION;
}

}  // namespace

EMSCRIPTEN_BINDINGS(attenuation)
{
    emscripten::value_object<Request>("Request")
        .field("material", &Request::material)
        .field("density", &Request::density)
        .field("thickness", &Request::thickness)
        .field("layers", &Request::layers)
        .field("energies", &Request::energies)
        .field("grid", &Request::grid)
        .field("edges", &Request::edges)
        .field("columns", &Request::columns)
        .field("interp", &Request::interp)
        .field("extrapolate", &Request::extrapolate)
        .field("buildup", &Request::buildup)
        .field("layersRule", &Request::layersRule)
        .field("transmission", &Request::transmission)
        .field("unit", &Request::unit)
        .field("precision", &Request::precision);
    emscripten::value_object<SourceRequest>("SourceRequest")
        .field("nuclides", &SourceRequest::nuclides)
        .field("activity", &SourceRequest::activity)
        .field("decay", &SourceRequest::decay)
        .field("cutoff", &SourceRequest::cutoff)
        .field("distance", &SourceRequest::distance)
        .field("layers", &SourceRequest::layers)
        .field("dose", &SourceRequest::dose)
        .field("target", &SourceRequest::target)
        .field("air", &SourceRequest::air)
        .field("layersRule", &SourceRequest::layersRule)
        .field("chain", &SourceRequest::chain)
        .field("buildupMedium", &SourceRequest::buildupMedium)
        .field("extrapolate", &SourceRequest::extrapolate)
        .field("unit", &SourceRequest::unit)
        .field("precision", &SourceRequest::precision);
    emscripten::function("compute", &Compute);
    emscripten::function("source", &Source);
    emscripten::function("tableNumbers", &TableNumbers);
    emscripten::function("nuclides", &Nuclides);
    emscripten::function("describe", &Describe);
    emscripten::function("materials", &Materials);
    emscripten::function("quantities", &Quantities);
    emscripten::function("version", &Version);
}
