#include "curves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <mutex>

#include <att/physics/coefficients.h>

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

constexpr int kOctaves = 27;  // 1 keV to 2^27 keV, past the 10^8 keV of the table
constexpr int kBuckets = kOctaves * 32;

// The bucket of an energy: its exponent and the first five bits of its mantissa, counted from 1
// keV; kBuckets or more (as unsigned) outside 1 keV to 2^27 keV.
std::uint64_t Bucket(double e)
{
    std::uint64_t bits;
    std::memcpy(&bits, &e, sizeof bits);
    return (bits >> 47) - (std::uint64_t(1023) << 5);
}

// The interval (k, k + 1) that serves an energy from above: the last k, 1 <= k <= n - 2, with
// x[k] <= e, or 0 below x[1].
int IntervalAboveBySearch(const InteractionCurves &c, double e)
{
    return static_cast<int>(std::upper_bound(c.energy + 1, c.energy + c.n - 1, e) - c.energy) - 1;
}

void MakeIndex(InteractionCurves *c)
{
    // One sweep: for each bucket, the last point at or below its lowest energy (the interval of
    // that energy), and the last point below the next bucket's lowest energy (the interval of its
    // highest). The bucket boundaries are exact: a power of two times (32 + part) / 32.
    c->start.assign(kBuckets, 0);
    c->steps = 0;
    const double *x = c->energy;
    const int last = c->n - 2;
    int at = 1, below = 1;
    double octave = 0.5;
    for (int b = 0; b < kBuckets; ++b) {
        if (b % 32 == 0)
            octave *= 2;
        const double lowest = octave * (1.0 + (b % 32) / 32.0);
        const double next = octave * (1.0 + (b % 32 + 1) / 32.0);
        while (at + 1 <= last && x[at + 1] <= lowest)
            ++at;
        while (below + 1 <= last && x[below + 1] < next)
            ++below;
        c->start[b] = static_cast<unsigned char>(at);
        c->steps = std::max(c->steps, below - at);
    }
}

void PrepareInteractions(const double *energy, const double (*value)[kInteractions], int n,
                         InteractionCurves *c)
{
    c->n = n;
    c->energy = energy;
    c->value = value;
    c->ln_energy.resize(c->n);
    c->ln_value.assign(c->n, Parts{});
    c->cubic.assign(c->n, {});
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
    MakeIndex(c);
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
        for (int i = first_value; i < c->n; ++i)
            c->ln_value[i][column] = y[i];
        // The cubic of each interval in the form EvaluateInteractions takes, as HermiteAt has it.
        for (int i = first_value; i + 1 < c->n; ++i) {
            const double h = c->ln_energy[i + 1] - c->ln_energy[i];
            const double a = h * slope[i], b = h * slope[i + 1], rise = y[i + 1] - y[i];
            double *k = &c->cubic[i][3 * column];
            k[0] = a;
            k[1] = 3 * rise - 2 * a - b;
            k[2] = a + b - 2 * rise;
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

int IntervalOf(const InteractionCurves &c, double energy, EdgeSide side)
{
    const double *x = c.energy;
    if (side == EdgeSide::kBelow)
        return static_cast<int>(std::lower_bound(x + 1, x + c.n - 1, energy) - x) - 1;
    // From the index, with no branch that depends on the energy.
    const std::uint64_t bucket = Bucket(energy);
    if (bucket >= static_cast<std::uint64_t>(kBuckets) || !(energy >= x[1]))
        return IntervalAboveBySearch(c, energy);
    int lo = c.start[bucket];
    for (int step = 0; step < c.steps; ++step)
        lo += (lo + 1 <= c.n - 2) & (x[lo + 1] <= energy);
    return lo;
}

InteractionCurves MakeInteractionCurves(const double *energy, const double (*value)[kInteractions], int n)
{
    InteractionCurves c;
    PrepareInteractions(energy, value, n, &c);
    return c;
}

void EvaluateInteractions(const InteractionCurves &c, double energy, double log_energy, EdgeSide side,
                          double out[kInteractions])
{
    const double *x = c.energy;
    const int lo = IntervalOf(c, energy, side), hi = lo + 1;
    if (energy == x[lo] || energy == x[hi]) {
        const double *row = c.value[energy == x[lo] ? lo : hi];
        std::copy(row, row + kInteractions, out);
        return;
    }
    const bool inside = energy > x[lo] && energy < x[hi];
    const double t = (log_energy - c.ln_energy[lo]) / (c.ln_energy[hi] - c.ln_energy[lo]);
    const double *y0 = c.ln_value[lo].data(), *y1 = c.ln_value[hi].data();
    const double *k = c.cubic[lo].data();
    // ln value at t: the interval's cubic inside the table, its straight line beyond.
    const auto at = [&](int column) {
        return inside ? y0[column] + t * (k[3 * column] + t * (k[3 * column + 1] + t * k[3 * column + 2]))
                      : y0[column] + (y1[column] - y0[column]) * t;
    };
    out[kCoherentColumn] = std::exp(at(kCoherentColumn));
    out[kIncoherentColumn] = std::exp(at(kIncoherentColumn));
    out[kPhotoelectricColumn] = std::exp(at(kPhotoelectricColumn));
    if (hi < c.first_pair[0]) {
        out[kPairNuclearColumn] = out[kPairElectronColumn] = 0;  // below both thresholds
        return;
    }
    for (int column = kPairNuclearColumn; column < kInteractions; ++column) {
        const int first = c.first_pair[column - kPairNuclearColumn];
        const double threshold = c.threshold[column - kPairNuclearColumn];
        if (hi < first) {
            out[column] = 0;  // at or below the threshold of pair production
        } else if (hi == first) {
            // From the threshold to the first value, the shape of the cross section near threshold.
            out[column] = c.value[hi][column] * PairShape(threshold, energy) / PairShape(threshold, x[hi]);
        } else {
            double value = std::exp(at(column)) * PairShape(threshold, energy);
            if (inside) {
                // The quotient's cubic stays between its ends; the product with a rising shape
                // might not, by parts in a million where the cross section is flat: held to them.
                const double v0 = c.value[lo][column], v1 = c.value[hi][column];
                value = std::clamp(value, std::min(v0, v1), std::max(v0, v1));
            }
            out[column] = value;
        }
    }
}

namespace {

std::once_flag prepared[92];
std::atomic<bool> ready[92];  // once prepared, read without taking the once_flag
ElementCurves curves[92];

}  // namespace

const ElementCurves &Curves(int z)
{
    if (!ready[z - 1].load(std::memory_order_acquire)) {
        std::call_once(prepared[z - 1], [z] {
            const XcomElement &table = kXcomTable[z - 1];
            PrepareInteractions(table.energy, table.value, table.n, &curves[z - 1].interactions);
            PrepareMuEn(z, &curves[z - 1].muen);
        });
        ready[z - 1].store(true, std::memory_order_release);
    }
    return curves[z - 1];
}

}  // namespace att
