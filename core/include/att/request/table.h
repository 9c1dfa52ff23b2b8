// Tables of quantities over energies as the programs write them: the columns a table has when none
// are named, grids of energies with the absorption edges inside them, and the header and rows as
// text or CSV. attcalc, the Python module and the web page share them, so that the same request
// gives the same table everywhere.
#ifndef ATT_TABLE_H
#define ATT_TABLE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/physics/element.h>
#include <att/beams/layer.h>
#include <att/beams/quantity.h>
#include <att/text/units.h>

namespace att {

// The columns of a table when none are named: of one material, energy, mu_rho and muen_rho, then
// mu and muen when its density is known and transmission with a thickness; of layers given as a
// stack (`stack`, even a stack of one) that all have a thickness, energy, transmission, mu_x and
// each layer's transmission; then buildup and transmission_broad when `broad` is asked for and
// every thickness is known (and buildup_transport with its relative error when the conditions ask
// for transport), and thickness with a transmission T in the conditions.
std::vector<Column> DefaultColumns(const std::vector<Layer> &layers, bool stack, const Conditions &conditions,
                                   bool broad);

// N energies evenly spaced in log E from FROM to TO, both ends exactly as given: "FROM:TO:N", the
// energies with optional units, N from 1 to 100000000. The energies are made one at a time.
class Grid {
public:
    // Throws Error naming the text.
    Grid(std::string_view text, EnergyUnit unit);

    long size() const { return count_; }
    double front() const { return from_; }
    double back() const { return to_; }
    double operator[](long i) const;

    // Each energy of the grid in order, as row(energy, side); with edges, each absorption edge
    // inside the grid as two rows (below, then above), once, and a grid energy on an edge left to
    // them.
    template <typename Row>
    void ForEachRow(const std::vector<Edge> &edges, bool with_edges, Row row) const;

private:
    // The edge energies inside the grid, in the grid's order, each once.
    std::vector<double> EdgesInside(const std::vector<Edge> &edges) const;

    double from_ = 0, to_ = 0, low_ = 0, step_ = 0;
    long count_ = 0;
};

// The absorption edges of the layers' materials, by increasing energy.
std::vector<Edge> LayerEdges(const std::vector<Layer> &layers);

// The header line of a table: "# energy_keV<TAB>mu_rho_cm2/g...", or "energy_keV,mu_rho_cm2/g,..."
// in CSV; with a newline.
std::string HeaderLine(const std::vector<Column> &columns, EnergyUnit unit, bool csv);

// Appends the row of the values to *line, with a newline: each with `precision` significant
// digits, the energy in the unit, an absent value an empty field.
void AppendRow(std::string *line, const std::optional<double> *values, const std::vector<Column> &columns,
               EnergyUnit unit, int precision, bool csv);

// A field of a CSV line: as it is, or in double quotes (doubled inside) if it holds a comma or a
// quote.
std::string CsvField(std::string_view text);

template <typename Row>
void Grid::ForEachRow(const std::vector<Edge> &edges, bool with_edges, Row row) const
{
    if (!with_edges) {
        for (long i = 0; i < count_; ++i)
            row((*this)[i], EdgeSide::kAbove);
        return;
    }
    const std::vector<double> inside = EdgesInside(edges);
    const bool rising = from_ <= to_;
    std::size_t next = 0;
    for (long i = 0; i < count_; ++i) {
        const double e = (*this)[i];
        bool on_edge = false;
        while (next < inside.size() && (rising ? inside[next] <= e : inside[next] >= e)) {
            row(inside[next], EdgeSide::kBelow);
            row(inside[next], EdgeSide::kAbove);
            on_edge = on_edge || inside[next] == e;
            ++next;
        }
        if (!on_edge)
            row(e, EdgeSide::kAbove);
    }
}

}  // namespace att

#endif
