// A monotone cubic through tabulated points: Steffen's interpolation (M. Steffen, Astron.
// Astrophys. 239, 443 (1990)). Between two points the curve stays between their two values, so it
// draws no bump that is not in the data, and where the points rise or fall it rises or falls with
// them. The slopes are found once per table; each value then costs a cubic. Internal to the core.
#ifndef ATT_MONOTONE_CUBIC_H
#define ATT_MONOTONE_CUBIC_H

#include <cmath>

namespace att {

// The slopes at the points (x[i], y[i]), i < n, x strictly increasing, n >= 2. Two points give
// the straight line.
inline void SteffenSlopes(const double *x, const double *y, int n, double *slope)
{
    if (n == 2) {
        slope[0] = slope[1] = (y[1] - y[0]) / (x[1] - x[0]);
        return;
    }
    const auto sign = [](double v) { return static_cast<double>((v > 0) - (v < 0)); };
    for (int i = 1; i + 1 < n; ++i) {
        const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
        const double s0 = (y[i] - y[i - 1]) / h0, s1 = (y[i + 1] - y[i]) / h1;
        const double p = (s0 * h1 + s1 * h0) / (h0 + h1);  // the parabola through the three points
        slope[i] = (sign(s0) + sign(s1)) *
                   std::fmin(std::fmin(std::fabs(s0), std::fabs(s1)), 0.5 * std::fabs(p));
    }
    // At an end, the parabola through the first (last) three points, held to the same bounds.
    const auto end = [](double h0, double h1, double s0, double s1) {
        const double p = s0 * (1 + h0 / (h0 + h1)) - s1 * h0 / (h0 + h1);
        if (p * s0 <= 0)
            return 0.0;
        return std::fabs(p) > 2 * std::fabs(s0) ? 2 * s0 : p;
    };
    slope[0] = end(x[1] - x[0], x[2] - x[1], (y[1] - y[0]) / (x[1] - x[0]),
                   (y[2] - y[1]) / (x[2] - x[1]));
    slope[n - 1] = end(x[n - 1] - x[n - 2], x[n - 2] - x[n - 3],
                       (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]),
                       (y[n - 2] - y[n - 3]) / (x[n - 2] - x[n - 3]));
}

// The cubic of an interval of width h with values y0, y1 and slopes d0, d1, at the fraction t of
// the way along it (0 at its start, 1 at its end).
inline double HermiteAt(double h, double t, double y0, double y1, double d0, double d1)
{
    const double a = h * d0, b = h * d1, rise = y1 - y0;
    return y0 + t * (a + t * ((3 * rise - 2 * a - b) + t * (a + b - 2 * rise)));
}

// The same for the interval [x0, x1], at x.
inline double Hermite(double x0, double x1, double y0, double y1, double d0, double d1, double x)
{
    const double h = x1 - x0;
    return HermiteAt(h, (x - x0) / h, y0, y1, d0, d1);
}

}  // namespace att

#endif
