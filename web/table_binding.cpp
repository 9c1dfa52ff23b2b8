// The page's table: the core's plan of a table request, computed row by row, as text, CSV and
// numbers for the plot.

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
#include <att/sources/source_report.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "binding.h"

namespace attweb {

namespace {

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

// The core's plan of the table the fields ask, the form read through the table of options.
att::TablePlan PlanFields(const Request &r, att::Request *request, att::Resolution *resolution)
{
    Set(*request, "-u", r.unit);
    Set(*request, "-i", r.interp);
    Set(*request, "--extrapolate", r.extrapolate);
    Set(*request, "-b", r.buildup);
    Set(*request, "--layers-rule", r.layersRule);
    Set(*request, "-t", r.transmission);
    Set(*request, "-p", std::to_string(r.precision));

    // The material, or the layers.
    request->layers = Lines(r.layers);
    std::vector<att::Layer> layers = Planned([&] { return att::PlanLayers(*request); });
    Set(*request, "-d", r.density);
    Set(*request, "-x", r.thickness);
    if (layers.empty() && !Trimmed(r.material).empty()) {
        att::Material material = In("material", [&] { return att::Resolve(r.material, resolution); });
        if (request->density)
            material.SetDensity(*request->density);
        request->material = material;
    }

    // The columns, the grid or the energies.
    Set(*request, "-o", r.columns);
    Set(*request, "-e", r.edges);
    Set(*request, "-g", r.grid);
    request->energies = Words(r.energies);
    return Planned([&] { return att::PlanTable(*request, std::move(layers)); });
}

// The rows of the plan: each energy and its side of an edge, and the energy as typed (none on a
// grid), within what a page computes.
struct Rows {
    std::vector<std::pair<double, att::EdgeSide>> energies;
    std::vector<std::string> typed;
};

Rows RowsOf(const att::TablePlan &plan, const att::Request &request)
{
    Rows rows;
    if (plan.grid) {
        if (plan.grid->size() > kMostRows)
            throw Failure{"grid", "a grid of at most " + std::to_string(kMostRows) + " energies here; attcalc takes more"};
        plan.grid->ForEachRow(request.edges ? att::LayerEdges(plan.layers) : std::vector<att::Edge>(), request.edges,
                              [&](double e, att::EdgeSide side) {
                                  rows.energies.push_back({e, side});
                                  rows.typed.push_back("");
                              });
    } else {
        // The page has no standard input to read energies from.
        if (plan.energies.empty())
            throw Failure{"energies", "no energies given: type some, such as 662, 1.25MeV, or a grid"};
        if (static_cast<long>(plan.energies.size()) > kMostRows)
            throw Failure{"energies", "at most " + std::to_string(kMostRows) + " energies here; attcalc takes more"};
        for (std::size_t i = 0; i < plan.energies.size(); ++i) {
            rows.energies.push_back({plan.energies[i], att::EdgeSide::kAbove});
            rows.typed.push_back(request.energies[i]);
        }
    }
    const std::size_t n = rows.energies.size(), columns = plan.columns.size(), layers = plan.layers.size();
    const long cells = static_cast<long>(n) * static_cast<long>(columns + layers);
    if (cells > kMostCells)
        throw Failure{layers > 1 ? "layers" : plan.grid ? "grid" : "energies",
                      "a table of at most " + std::to_string(kMostCells) + " cells here (energies times columns "
                      "and layers): this asks " + std::to_string(n) + " energies times " + std::to_string(columns) +
                      " columns and " + std::to_string(layers) + (layers == 1 ? " layer" : " layers") +
                      "; attcalc takes more"};
    return rows;
}

// The table's rows as text and CSV (as attcalc writes them), and in numbers (table_numbers).
void WriteRows(const att::TablePlan &plan, const Rows &rows, att::EnergyUnit unit, int precision, std::string *text,
               std::string *csv)
{
    const std::vector<att::Column> &columns = plan.columns;
    table_numbers.clear();
    table_numbers.reserve(rows.energies.size() * (columns.size() + 1));
    std::vector<std::optional<double>> v(columns.size());
    for (std::size_t i = 0; i < rows.energies.size(); ++i) {
        const double energy = rows.energies[i].first;
        const att::EdgeSide side = rows.energies[i].second;
        In(rows.typed[i].empty() ? "grid" : "energies", [&] {
            try {
                plan.evaluator->At(energy, side, v.data());
            } catch (const att::Error &error) {
                const std::string where =
                    rows.typed[i].empty() ? att::NumberText(energy) + " keV" : att::Quoted(rows.typed[i]);
                throw att::Error(where + ": " + error.what(), error.kind());
            }
            return 0;
        });
        // The CSV row is the text row with commas for tabs: its numbers are written once.
        const std::size_t row = text->size();
        att::AppendRow(text, v.data(), columns, unit, precision, false);
        for (std::size_t c = row; c < text->size(); ++c)
            *csv += (*text)[c] == '\t' ? ',' : (*text)[c];
        for (const std::optional<double> &value : v)
            table_numbers.push_back(value ? *value : std::nan(""));
        table_numbers.push_back(side == att::EdgeSide::kBelow ? 1 : 0);
    }
}

std::string ColumnsJson(const std::vector<att::Column> &columns, att::EnergyUnit unit)
{
    std::string json = "[";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const att::QuantityInfo &q = att::Describe(columns[k].quantity);
        json += std::string(k ? "," : "") + "{\"name\":" + Json(att::ColumnName(columns[k])) +
                ",\"header\":" + Json(columns[k].quantity == att::Quantity::kEnergy
                                          ? std::string("energy_") + att::EnergyUnitName(unit)
                                          : att::ColumnHeader(columns[k])) +
                ",\"unit\":" + Json(q.unit) + ",\"meaning\":" + Json(q.meaning) + "}";
    }
    return json + "]";
}

std::string EdgesJson(const std::vector<att::Layer> &layers)
{
    std::string edges = "[";
    for (const att::Edge &edge : att::LayerEdges(layers))
        edges += std::string(edges.size() > 1 ? "," : "") + "{\"symbol\":" + Json(edge.symbol) +
                 ",\"shell\":" + Json(edge.shell) + ",\"energy\":" + JsonNumber(edge.energy) + "}";
    return edges + "]";
}

}  // namespace

std::string Compute(const Request &r)
{
    try {
        att::Request request;
        att::Resolution resolution;
        const att::TablePlan plan = PlanFields(r, &request, &resolution);
        const att::EnergyUnit unit = request.unit;
        const Rows rows = RowsOf(plan, request);
        std::string text = att::HeaderLine(plan.columns, unit, false), csv = att::HeaderLine(plan.columns, unit, true);
        WriteRows(plan, rows, unit, r.precision, &text, &csv);
        std::vector<std::string> warnings = resolution.warnings;
        for (const std::string &w : plan.evaluator->TakeWarnings())
            warnings.push_back(w);
        if (const std::optional<std::string> deeper = plan.evaluator->TakeDeeperRows())
            warnings.push_back(*deeper);
        const std::vector<att::Layer> &layers = plan.layers;
        const att::Material &first = layers[0].material;
        return "{\"ok\":true,\"columns\":" + ColumnsJson(plan.columns, unit) +
               ",\"rows\":" + std::to_string(rows.energies.size()) + ",\"text\":" + Json(text) +
               ",\"csv\":" + Json(csv) + ",\"edges\":" + EdgesJson(layers) +
               ",\"unit\":" + Json(att::EnergyUnitName(unit)) +
               ",\"name\":" + Json(request.layers.empty() ? first.name() : att::StackName(layers)) +
               ",\"density\":" + (first.density() ? JsonNumber(*first.density()) : std::string("null")) +
               ",\"notes\":" + JsonList(resolution.notes) + ",\"warnings\":" + JsonList(warnings) + "}";
    } catch (...) {
        return Failed("material");
    }
}

emscripten::val TableNumbers()
{
    return emscripten::val(emscripten::typed_memory_view(table_numbers.size(), table_numbers.data()));
}

}  // namespace attweb
