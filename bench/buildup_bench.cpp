// A broad-beam table of 1000 energies (15 keV to 15 MeV, even in log E): the transmission, buildup
// factor and broad-beam transmission of a lead-and-concrete stack, and of a material by its
// equivalent atomic number; the broad-beam thickness of water at 100 energies. The best of 20 runs,
// the evaluator made inside the timing (as a program makes it once per run).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>

namespace {

// The best of 20 runs of a table over the energies, ms; fields the data have no value for are
// counted.
double Table(const std::vector<att::Layer> &layers, const std::vector<att::Column> &columns,
             const att::Conditions &c, const std::vector<double> &energies, int *empty)
{
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const att::Evaluator e(layers, columns, c, att::Absent::kEmpty);
        std::vector<std::optional<double>> v(columns.size());
        *empty = 0;
        for (double energy : energies) {
            e.At(energy, att::EdgeSide::kAbove, v.data());
            *empty += !v.back();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() * 1e3);
    }
    return best;
}

}  // namespace

int main()
{
    std::vector<double> energies;
    for (int i = 0; i < 1000; ++i)
        energies.push_back(15 * std::pow(1000.0, i / 999.0));
    const std::vector<att::Column> broad = {att::Quantity::kEnergy, att::Quantity::kTransmission,
                                            att::Quantity::kBuildup, att::Quantity::kTransmissionBroad};
    int empty = 0;
    const double stack = Table({{att::Resolve("Pb"), 0.5}, {att::Resolve("concrete"), 20.0}}, broad, {}, energies,
                               &empty);
    std::printf("1000-energy broad-beam table, 5 mm Pb + 20 cm concrete: %.2f ms (%d beyond the data)\n", stack,
                empty);
    const double equivalent = Table({{att::Resolve("concrete-barite"), 10.0}}, broad, {}, energies, &empty);
    std::printf("1000-energy broad-beam table, 10 cm barite concrete (equivalent Z): %.2f ms (%d beyond the data)\n",
                equivalent, empty);
    std::vector<double> some;
    for (int i = 0; i < 100; ++i)
        some.push_back(energies[i * 10]);
    att::Conditions c;
    c.transmission = 1e-3;
    c.broad = true;
    const double thickness = Table({{att::Resolve("water"), std::nullopt}}, {att::Quantity::kThickness}, c, some,
                                   &empty);
    std::printf("broad-beam thickness of water for T = 1e-3 at 100 energies: %.2f ms\n", thickness);
    return 0;
}
