// The web page's entry into the core, compiled to WebAssembly: a table request in, the table out
// as JSON (its numbers for the plot, its text and CSV as attcalc prints them), a failure as the
// field it concerns and the core's message. The page only parses and draws.

#include <emscripten/bind.h>

#include <algorithm>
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
#include <att/request.h>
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
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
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
    std::string message = error.what();
    switch (error.kind()) {
    case att::ErrorKind::kEnergyOutOfRange:
    case att::ErrorKind::kDepthOutOfRange: return message + "; Extrapolate goes beyond";
    case att::ErrorKind::kNoDensity: return message + "; give it as the density";
    case att::ErrorKind::kNoThickness: return message + "; give it as the thickness";
    default: return message;
    }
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

// The field of the form a request's option is about.
const char *FieldOf(const std::string &option)
{
    static const std::pair<const char *, const char *> kFields[] = {
        {"-L", "layers"},   {"MATERIAL", "material"}, {"-f", "material"},      {"--info", "material"},
        {"-x", "thickness"}, {"-d", "density"},       {"-o", "columns"},       {"-t", "transmission"},
        {"-b", "buildup"},  {"-g", "grid"},           {"-e", "grid"},          {"ENERGY", "energies"},
        {"-p", "precision"}, {"-u", "unit"},          {"-i", "interp"},        {"--layers-rule", "layers-rule"},
    };
    for (const auto &[o, field] : kFields)
        if (option == o)
            return field;
    return "material";
}

// Runs a step of the core's plan; its refusal becomes the field's.
template <typename Step>
auto Planned(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const att::RequestError &error) {
        throw Failure{FieldOf(error.option()), Message(error)};
    }
}

std::string Compute(const Request &r)
{
    try {
        att::Request request;
        att::Conditions &conditions = request.conditions;
        const att::EnergyUnit unit = In("unit", [&] { return att::ParseEnergyUnit(r.unit.empty() ? "keV" : r.unit); });
        request.unit = unit;
        conditions.lookup.interpolation =
            In("interp", [&] { return att::ParseInterpolation(r.interp.empty() ? "partials" : r.interp); });
        conditions.lookup.extrapolate = r.extrapolate;
        if (!r.buildup.empty()) {
            conditions.response = In("buildup", [&] { return att::ParseBuildupResponse(r.buildup); });
            conditions.broad = true;
            request.buildup = true;
        }
        if (!r.layersRule.empty())
            conditions.layer_rule = In("layers-rule", [&] { return att::ParseLayerRule(r.layersRule); });
        if (!Trimmed(r.transmission).empty())
            conditions.transmission = Planned([&] { return att::ParseTransmission(Trimmed(r.transmission)); });
        Planned([&] { return att::ParsePrecision(std::to_string(r.precision)); });

        // The material, or the layers.
        att::Resolution resolution;
        std::size_t start = 0;
        while (start <= r.layers.size()) {
            const std::size_t end = std::min(r.layers.find('\n', start), r.layers.size());
            const std::string line = Trimmed(std::string_view(r.layers).substr(start, end - start));
            if (!line.empty())
                request.layers.push_back(line);
            start = end + 1;
        }
        std::vector<att::Layer> layers = Planned([&] { return att::PlanLayers(request); });
        std::optional<double> density;
        if (!Trimmed(r.density).empty()) {
            density = In("density", [&] { return att::ParseDensity(Trimmed(r.density)); });
            request.density = true;
        }
        if (!Trimmed(r.thickness).empty())
            conditions.thickness = In("thickness", [&] { return att::ParseThickness(Trimmed(r.thickness)); });
        if (layers.empty() && !Trimmed(r.material).empty()) {
            att::Material material = In("material", [&] { return att::Resolve(r.material, &resolution); });
            if (density)
                material.SetDensity(*density);
            request.material = material;
        }

        // The columns, the grid or the energies.
        if (!Trimmed(r.columns).empty())
            request.columns = Trimmed(r.columns);
        request.edges = r.edges;
        if (!Trimmed(r.grid).empty())
            request.grid = Trimmed(r.grid);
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
        std::string values = "[", text = att::HeaderLine(columns, unit, false), csv = att::HeaderLine(columns, unit, true);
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
            att::AppendRow(&text, v.data(), columns, unit, r.precision, false);
            att::AppendRow(&csv, v.data(), columns, unit, r.precision, true);
            values += i ? ",[" : "[";
            for (std::size_t k = 0; k < v.size(); ++k)
                values += (k ? "," : "") + (v[k] ? JsonNumber(*v[k]) : std::string("null"));
            values += rows[i].second == att::EdgeSide::kBelow ? ",1]" : ",0]";
        }
        values += "]";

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
        return "{\"ok\":true,\"columns\":" + columns_json + ",\"rows\":" + values + ",\"text\":" + Json(text) +
               ",\"csv\":" + Json(csv) + ",\"edges\":" + edges + ",\"unit\":" + Json(att::EnergyUnitName(unit)) +
               ",\"name\":" + Json(layer_lines.empty() ? first.name() : att::StackName(layers)) +
               ",\"density\":" + (first.density() ? JsonNumber(*first.density()) : std::string("null")) +
               ",\"notes\":" + JsonList(resolution.notes) + ",\"warnings\":" +
               JsonList([&] {
                   std::vector<std::string> all = resolution.warnings;
                   for (const std::string &w : evaluator->TakeWarnings())
                       all.push_back(w);
                   return all;
               }()) +
               "}";
    } catch (const Failure &failure) {
        return "{\"ok\":false,\"field\":" + Json(failure.field) + ",\"message\":" + Json(failure.message) + "}";
    } catch (const std::bad_alloc &) {
        // Nothing but a result or a message leaves the binding.
        return "{\"ok\":false,\"field\":\"material\",\"message\":\"out of memory: the request is too large for "
               "the page; attcalc takes more\"}";
    } catch (const std::exception &error) {
        return "{\"ok\":false,\"field\":\"material\",\"message\":" + Json(std::string("internal error: ") + error.what()) +
               "}";
    }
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
    emscripten::function("compute", &Compute);
    emscripten::function("describe", &Describe);
    emscripten::function("materials", &Materials);
    emscripten::function("quantities", &Quantities);
    emscripten::function("version", &Version);
}
