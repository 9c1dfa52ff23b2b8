// attcalc's table: a quantity of a material or of layers at energies given on the command line,
// as a grid, or on standard input.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/materials/composition.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>
#include <att/request/request.h>
#include <att/sources/source.h>
#include <att/beams/spectrum.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "attcalc.h"
#include "energy_io.h"

namespace attcalc {

namespace {

// A word of the energies longer than this cannot be meant: refused before more of it is held.
const std::size_t kLongestWord = 1024;

// The rows of the table: the core's evaluator, and how its values are written.
class Table {
public:
    Table(att::Evaluator evaluator, const Settings &s)
        : s_(s), evaluator_(std::move(evaluator)), values_(evaluator_.columns().size())
    {
    }

    void Header() const
    {
        Write(att::HeaderLine(evaluator_.columns(), s_.unit, s_.csv));
        EndLine();
    }

    // The row of an energy (keV); side says which value an edge energy takes. Throws Error.
    void Row(double energy, att::EdgeSide side)
    {
        evaluator_.At(energy, side, values_.data());
        line_.clear();
        att::AppendRow(&line_, values_.data(), evaluator_.columns(), s_.unit, s_.precision, s_.csv);
        Write(line_);
        EndLine();
        for (const std::string &warning : evaluator_.TakeWarnings())
            std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
    }

    // What is said once all rows are written: the rows deeper than the buildup data.
    void Finish()
    {
        if (const std::optional<std::string> deeper = evaluator_.TakeDeeperRows())
            std::fprintf(stderr, "attcalc: warning: %s\n", deeper->c_str());
    }

    // The same, a failure named by where() and ending the program.
    template <typename Where>
    void CheckedRow(double energy, Where where)
    {
        try {
            Row(energy, att::EdgeSide::kAbove);
        } catch (const att::Error &error) {
            Refuse(error, where());
        }
    }

    // The absorption edges of the materials, by increasing energy.
    std::vector<att::Edge> Edges() const { return att::LayerEdges(evaluator_.layers()); }

private:
    const Settings &s_;
    att::Evaluator evaluator_;
    std::vector<std::optional<double>> values_;
    std::string line_;
};

// Energies read from standard input, any number to a line, after the composition if that came
// from there too. Reading holds no more than a block and a word of the input.
void StandardInputRows(Input *in, std::int64_t lines_before, Table &table, const Settings &s)
{
    std::int64_t newlines = 0;
    bool line_start = true;
    char *word;
    std::size_t length;
    bool too_long;
    for (;;) {
        const std::int64_t before = newlines;
        if (!ReadWord(in, kLongestWord, &word, &length, &newlines, &too_long))
            return;
        line_start = line_start || newlines > before;
        const auto line = [&] { return "line " + std::to_string(lines_before + newlines + 1) + ": "; };
        if (line_start && word[0] == '#') {
            if (!SkipLine(in))
                return;
            ++newlines;
            continue;
        }
        line_start = false;
        const std::string_view token(word, length);
        if (too_long)
            Die(1, line() + "bad energy " + att::Quoted(token) + ": longer than " +
                       std::to_string(kLongestWord) + " characters");
        double energy;
        try {
            energy = att::ParseEnergy(token, s.unit);
        } catch (const att::Error &error) {
            Die(1, line() + error.what());
        }
        table.CheckedRow(energy, [&] { return line() + att::Quoted(token) + ": "; });
    }
}

// The rows of the command line's energies, a failure naming the energy as typed.
void ArgumentRows(Table &table, const std::vector<double> &energies, char **texts)
{
    for (std::size_t i = 0; i < energies.size(); ++i)
        table.CheckedRow(energies[i], [&] { return att::Quoted(texts[i]) + ": "; });
}

}  // namespace

// The table of a material or of layers over the energies (or --info, the material's description).
int RunTable(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    std::int64_t lines_read = 0;  // of standard input, by a composition read from there
    std::vector<std::string> said;
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r, &said); });
    Warn(said);
    if (layers.empty()) {
        if (s.info && !s.file && optind + 1 == argc && DescribeNuclide(argv[optind], s)) {
            FlushResults();
            return 0;
        }
        att::Resolution resolution;
        r.material = ReadMaterial(argc, argv, s, in, &lines_read, &resolution);
        if (s.info) {
            r.energies.assign(argv + optind, argv + argc);
            Plan([&] {
                att::CheckInfo(r);
                return 0;
            });
            DescribeMaterial(*r.material, resolution, s);
            FlushResults();
            return 0;
        }
    }
    r.energies.assign(argv + optind, argv + argc);
    att::TablePlan plan = Plan([&] { return att::PlanTable(r, std::move(layers)); });
    Table table(std::move(*plan.evaluator), s);
    if (s.header)
        table.Header();
    try {
        if (plan.grid) {
            plan.grid->ForEachRow(s.edges ? table.Edges() : std::vector<att::Edge>(), s.edges,
                                  [&table](double energy, att::EdgeSide side) { table.Row(energy, side); });
        } else if (!plan.energies.empty()) {
            ArgumentRows(table, plan.energies, argv + optind);
        } else {
            StandardInputRows(in, lines_read, table, s);
        }
    } catch (const att::Error &error) {
        Refuse(error);  // a value beyond the doubles, or none where one was asked for by name
    }
    table.Finish();
    FlushResults();
    return 0;
}

}  // namespace attcalc
