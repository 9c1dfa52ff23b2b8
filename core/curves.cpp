#include "curves.h"

#include <cmath>
#include <mutex>

#include "atomic_table.h"
#include "monotone_cubic.h"

namespace att {

namespace {

// The slopes of the cubic through the points [first, last] of a series; one point alone is flat.
void FitSegment(const std::vector<double> &x, const std::vector<double> &y, int first, int last,
                std::vector<double> *slope)
{
    if (last <= first) {
        if (last == first)
            (*slope)[first] = 0;
        return;
    }
    SteffenSlopes(x.data() + first, y.data() + first, last - first + 1, slope->data() + first);
}

void PrepareInteractions(int z, InteractionCurves *c)
{
    const XcomElement &table = kXcomTable[z - 1];
    c->n = table.n;
    c->energy = table.energy;
    c->value = table.value;
    c->ln_energy.resize(c->n);
    c->ln_value.assign(c->n, Parts{});
    c->slope.assign(c->n, Parts{});
    for (int i = 0; i < c->n; ++i)
        c->ln_energy[i] = std::log(c->energy[i]);
    for (int pair = 0; pair < 2; ++pair) {
        const int column = kPairNuclearColumn + pair;
        int first = c->n;
        while (first > 0 && c->value[first - 1][column] > 0)
            --first;
        c->first_pair[pair] = first;
        c->threshold[pair] = first > 0 ? c->energy[first - 1] : 0;
    }
    const std::vector<std::array<int, 2>> segments = EdgeSegments(c->energy, c->n);
    std::vector<double> y(c->n), slope(c->n);
    for (int column = 0; column < kInteractions; ++column) {
        const bool pair = column >= kPairNuclearColumn;
        const int first_value = pair ? c->first_pair[column - kPairNuclearColumn] : 0;
        const double threshold = pair ? c->threshold[column - kPairNuclearColumn] : 0;
        for (int i = first_value; i < c->n; ++i) {
            const double shape = pair ? PairShape(threshold, c->energy[i]) : 1.0;
            y[i] = std::log(c->value[i][column] / shape);
        }
        for (const auto &[first, last] : segments)
            if (last >= first_value)
                FitSegment(c->ln_energy, y, first > first_value ? first : first_value, last, &slope);
        for (int i = first_value; i < c->n; ++i) {
            c->ln_value[i][column] = y[i];
            c->slope[i][column] = slope[i];
        }
    }
}

void PrepareMuEn(int z, MuEnCurve *c)
{
    const AtomicEntry &entry = AtomicTable[z - 1];
    const ElementData &data = kElementData[z - 1];
    const int n = entry.npoint;
    std::vector<double> energy(n), ln_energy(data.log_energy, data.log_energy + n);
    c->ln_value.resize(n);
    c->slope.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        energy[i] = entry.point[i][0];
        c->ln_value[i] = std::log(data.muen[i]);
    }
    for (const auto &[first, last] : EdgeSegments(energy.data(), n))
        FitSegment(ln_energy, c->ln_value, first, last, &c->slope);
}

}  // namespace

std::vector<std::array<int, 2>> EdgeSegments(const double *energy, int n)
{
    std::vector<std::array<int, 2>> segments;
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (energy[i] == energy[i - 1]) {
            segments.push_back({start, i - 1});
            start = i;
        }
    segments.push_back({start, n - 1});
    return segments;
}

const ElementCurves &Curves(int z)
{
    static std::once_flag prepared[92];
    static ElementCurves curves[92];
    std::call_once(prepared[z - 1], [z] {
        PrepareInteractions(z, &curves[z - 1].interactions);
        PrepareMuEn(z, &curves[z - 1].muen);
    });
    return curves[z - 1];
}

}  // namespace att
