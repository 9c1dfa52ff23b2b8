// Interpolation between the points of an element table, shared by the legacy composition state
// and the material API. Internal to the core.
#ifndef ATT_INTERPOLATION_H
#define ATT_INTERPOLATION_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "atomic_table.h"

// Two table energies closer than this (keV) are one point for linear interpolation.
constexpr double kCloseEnergy = 0.001;

// Index lo of the interval (lo, lo + 1) of the table that serves energy e. Below the second
// point the first interval is used; otherwise the last k, not beyond n - 2, with x[k] <= e, so at
// or above the last-but-one point the last interval is used, and at an edge energy both points of
// the pair are passed and the value above the edge applies.
inline int IntervalAbove(const double (*point)[2], int n, const IntervalIndex &index, double e)
{
    if (e < point[1][0])
        return 0;
    // From 1 to 32768 keV the index says where to start; a step then passes one more point when
    // it lies at or below e. No branch depends on the energy, so that energies in random order
    // cost no mispredicted jumps.
    std::uint64_t bits;
    std::memcpy(&bits, &e, sizeof bits);
    const std::uint64_t bucket = (bits >> 47) - (std::uint64_t(1023) << 5);  // sign, exponent, 5 bits
    if (bucket < static_cast<std::uint64_t>(kIndexBuckets)) {
        int lo = index.start[bucket];
        for (int step = 0; step < index.steps; ++step)
            lo += (lo + 1 <= n - 2) & (point[lo + 1][0] <= e);
        return lo;
    }
    if (e != e)
        return 1;  // not a number: no comparison holds, the result is not a number anyway
    // Elsewhere, halve the range [base, base + length) that holds the answer.
    const double(*base)[2] = point + 1;
    int length = n - 2;
    while (length > 1) {
        const int half = length / 2;
        base = base[half][0] <= e ? base + half : base;
        length -= half;
    }
    return static_cast<int>(base - point);
}

// The same from below: the interval (hi - 1, hi) whose upper end hi is the first point, from the
// second one on, with x[hi] >= e (the last interval if there is none). At an edge energy it ends
// at the value below the edge; everywhere else it is the interval IntervalAbove finds, or one
// that gives the same value at a table energy.
inline int IntervalBelow(const double (*point)[2], int n, double e)
{
    int lo = 1, hi = n - 1;  // the answer lies in [lo, hi]
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (point[mid][0] >= e)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo - 1;
}

// ln value at e between (x0, y0) and (x1, y1), linear in the energy itself; a pair of points
// closer than kCloseEnergy gives the mean of its two logarithms.
inline double LinearInEnergy(double x0, double y0, double x1, double y1, double e)
{
    const double w = x1 - x0;
    if (w < kCloseEnergy)
        return (y0 + y1) * 0.5;
    return ((x1 - e) * y0 + (e - x0) * y1) / w;
}

// The mixture rule: sum of mass(i) x value(i) over i < n, divided by the total mass. When the
// products overflow (masses near the largest double), the same sum is taken over mass fractions.
template <typename Mass, typename Value>
double MassWeightedMean(int n, double total, Mass mass, Value value)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += mass(i) * value(i);
    if (!std::isinf(sum))
        return sum / total;
    sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += mass(i) / total * value(i);
    return sum;
}

#endif
