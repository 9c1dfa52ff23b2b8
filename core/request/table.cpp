#include <att/request/table.h>

#include <algorithm>
#include <cmath>

#include <att/text/error.h>
#include <att/text/number.h>

#include "text.h"

namespace att {

std::vector<Column> DefaultColumns(const std::vector<Layer> &layers, bool stack, const Conditions &conditions,
                                   bool broad)
{
    std::vector<Column> columns = {Quantity::kEnergy};
    const bool every_thickness =
        std::all_of(layers.begin(), layers.end(), [](const Layer &l) { return bool(l.thickness); });
    if (stack) {
        if (every_thickness) {
            columns.insert(columns.end(), {Quantity::kTransmission, Quantity::kMuX});
            for (std::size_t i = 1; i <= layers.size(); ++i)
                columns.push_back({Quantity::kLayerTransmission, static_cast<int>(i)});
        }
    } else {
        columns.insert(columns.end(), {Quantity::kMuRho, Quantity::kMuEnRho});
        if (layers[0].material.density())
            columns.insert(columns.end(), {Quantity::kMu, Quantity::kMuEn});
        if (layers[0].thickness)
            columns.push_back(Quantity::kTransmission);
    }
    if (broad && every_thickness) {
        columns.insert(columns.end(), {Quantity::kBuildup, Quantity::kTransmissionBroad});
        if (conditions.transport)
            columns.insert(columns.end(), {Quantity::kBuildupTransport, Quantity::kBuildupTransportRelErr});
    }
    if (conditions.transmission)
        columns.push_back(Quantity::kThickness);
    return columns;
}

Grid::Grid(std::string_view text, EnergyUnit unit)
{
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos)
        throw Error("bad grid " + Quoted(text) + ": FROM:TO:N, such as 1:20000:200");
    try {
        from_ = ParseEnergy(text.substr(0, first), unit);
        to_ = ParseEnergy(text.substr(first + 1, second - first - 1), unit);
    } catch (const Error &error) {
        throw Error(std::string(error.what()) + " in the grid " + Quoted(text));
    }
    const std::string_view count = text.substr(second + 1);
    double n = 0;
    const NumberRead read = ReadDecimal(count.data(), count.data() + count.size(), &n);
    if (read.status != NumberStatus::kOk || read.end != count.data() + count.size() || n != std::floor(n) ||
        n < 1 || n > 100000000)
        throw Error("bad count " + Quoted(count) + " in the grid " + Quoted(text) + ": 1 to 100000000 energies");
    count_ = static_cast<long>(n);
    if (!(from_ > 0) || !(to_ > 0) || !std::isfinite(from_) || !std::isfinite(to_))
        throw Error("bad grid " + Quoted(text) + ": energies are positive numbers");
    low_ = std::log(from_);
    step_ = count_ > 1 ? (std::log(to_) - low_) / (count_ - 1) : 0;
}

double Grid::operator[](long i) const
{
    return i == 0 ? from_ : i == count_ - 1 ? to_ : std::exp(low_ + i * step_);
}

std::vector<double> Grid::EdgesInside(const std::vector<Edge> &edges) const
{
    const double low = std::min(from_, to_), high = std::max(from_, to_);
    std::vector<double> inside;
    for (const Edge &edge : edges)
        if (edge.energy >= low && edge.energy <= high &&
            std::find(inside.begin(), inside.end(), edge.energy) == inside.end())
            inside.push_back(edge.energy);
    if (from_ > to_)
        std::reverse(inside.begin(), inside.end());
    return inside;
}

std::vector<Edge> LayerEdges(const std::vector<Layer> &layers)
{
    std::vector<Edge> edges;
    for (const Layer &layer : layers)
        for (const Edge &edge : layer.material.Edges())
            edges.push_back(edge);
    std::stable_sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.energy < b.energy; });
    return edges;
}

std::string HeaderLine(const std::vector<Column> &columns, EnergyUnit unit, bool csv)
{
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string name = columns[i].quantity == Quantity::kEnergy
                                     ? std::string("energy_") + EnergyUnitName(unit)
                                     : ColumnHeader(columns[i]);
        line += i == 0 ? (csv ? name : "# " + name) : (csv ? "," : "\t") + name;
    }
    return line + '\n';
}

void AppendRow(std::string *line, const std::optional<double> *values, const std::vector<Column> &columns,
               EnergyUnit unit, int precision, bool csv)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            *line += csv ? ',' : '\t';
        if (!values[i])
            continue;  // no table gives it at this energy
        double value = *values[i];
        if (columns[i].quantity == Quantity::kEnergy)
            value = EnergyFromKeV(value, unit);
        char text[kNumberTextSize];
        line->append(text, WriteGeneral(text, value, precision) - text);
    }
    *line += '\n';
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace att
