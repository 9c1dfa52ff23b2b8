// The thickness of a last layer that brings a rate down to each of some rates: the search that
// point sources and sources with a shape share, over a curve of the rate against the thickness.
#ifndef ATT_THICKNESS_SEARCH_H
#define ATT_THICKNESS_SEARCH_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <att/beams/dose.h>
#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/text/number.h>

namespace att {

// What every source's search refuses: a rate that is not a positive number (said in the dose
// quantity's unit), and no layer to find the thickness of.
inline void CheckThicknessQuestion(const std::vector<double> &rates, const std::vector<Layer> &layers,
                                   DoseQuantity dose)
{
    for (double rate : rates)
        if (!(rate > 0) || !std::isfinite(rate))
            throw Error("bad rate " + NumberText(rate) + " " + DoseRateUnit(dose) + ": a rate is a positive number");
    if (layers.empty())
        throw Error("no layer to find the thickness of");
}

// For each rate, the thickness from 0 to `room` at which f (the rate against the thickness) falls
// to it for the last time: past it no thicker shield lets more through. most(t) bounds f over
// every thickness from t on; one_mfp is the scale of the thickness (a mean free path, cm). 0
// where f(0) already meets the rate; none where no thickness within the room does. Each thickness
// to `precision` of itself (or of the room, for a crossing at no thickness at all).
template <typename F, typename M>
std::vector<std::optional<double>> SearchThicknesses(const std::vector<double> &rates, F f, M most, double room,
                                                     double one_mfp, double precision = 1e-11)
{
    double smallest = HUGE_VAL;
    for (double rate : rates)
        smallest = std::min(smallest, rate);
    // The curve sampled from no thickness outwards, in steps that change it by less than half
    // (a shield that first raises the rate, buildup near the surface of a light medium, is followed
    // through its rise and fall), until no thicker shield can let the smallest rate through (by
    // the bound `most`) or the room is reached.
    std::vector<std::pair<double, double>> samples = {{0.0, f(0.0)}};
    double step = std::min(room, std::max(1e-9 * room, 0.05 * one_mfp));
    const double most_change = std::log(2.0);
    while (samples.back().first < room && most(samples.back().first) > smallest) {
        const auto [t0, f0] = samples.back();
        const double t1 = std::min(room, t0 + step);
        const double f1 = f(t1);
        const double change = f0 > 0 && f1 > 0 ? std::fabs(std::log(f1 / f0)) : (f0 == f1 ? 0.0 : HUGE_VAL);
        if (change > most_change && t1 - t0 > 1e-9 * room) {
            step = 0.5 * (t1 - t0);
            continue;
        }
        samples.push_back({t1, f1});
        // The next step aims at 0.8 of the change allowed, at most doubling.
        step = std::min(step * std::min(2.0, std::max(0.5, 0.8 * most_change / std::max(change, 1e-300))), one_mfp);
    }

    std::vector<std::optional<double>> found;
    for (double rate : rates) {
        std::size_t k = samples.size();
        while (k > 0 && !(samples[k - 1].second > rate))
            --k;
        if (k == 0) {
            found.push_back(0.0);  // no thickness lets more through
            continue;
        }
        if (k == samples.size()) {
            found.push_back(std::nullopt);  // beyond the distance
            continue;
        }
        // Between the last sample above the rate and the next, down to the precision, by regula falsi on the logarithm
        // of the rate (Illinois: an end kept twice has its value halved), with a bisection where it
        // stalls: the thinner end of the bracket that meets the rate.
        double low = samples[k - 1].first, high = samples[k].first;
        const auto excess = [&](double t) {
            const double v = f(t);
            return v > 0 ? std::log(v / rate) : -HUGE_VAL;
        };
        double g_low = std::log(samples[k - 1].second / rate), g_high = excess(high);
        int kept = 0;  // which end was kept last: -1 low, +1 high
        for (int i = 0; i < 200; ++i) {
            const double tolerance = precision * std::max(high, 1e-3 * room);
            if (high - low <= tolerance)
                break;
            double t = std::isfinite(g_high) ? high - g_high * (high - low) / (g_high - g_low) : 0.5 * (low + high);
            if (i % 4 == 3 || !(t > low && t < high))
                t = 0.5 * (low + high);  // every fourth step halves the bracket, whatever the ends do
            t = std::min(std::max(t, low + 0.5 * tolerance), high - 0.5 * tolerance);
            const double g = excess(t);
            if (g > 0) {
                low = t;
                g_low = g;
                if (kept == 1)
                    g_high *= 0.5;
                kept = 1;
            } else {
                high = t;
                g_high = g;
                if (kept == -1)
                    g_low *= 0.5;
                kept = -1;
            }
        }
        found.push_back(high);
    }
    return found;
}

}  // namespace att

#endif
