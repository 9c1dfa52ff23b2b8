#include "compiled.h"

#include <algorithm>
#include <cmath>

#include <att/materials/material.h>

#include "atomic_table.h"
#include "xcom_table.h"

namespace att {

namespace {

std::uint64_t Bits(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double FromBits(std::uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

}  // namespace

CompiledCurve::CompiledCurve(const std::vector<double> &knots, const Exact &exact, double tolerance)
{
    first_ = knots.front();
    last_ = knots.back();
    for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
        const double a = knots[k], b = knots[k + 1];
        if (!(b > a))
            continue;  // the two points of an edge
        const bool edge_a = k > 0 && knots[k - 1] == a, edge_b = k + 2 < knots.size() && knots[k + 2] == b;
        Fit(a, b, EdgeSide::kAbove, edge_b ? EdgeSide::kBelow : EdgeSide::kAbove, edge_a, exact, tolerance, 0);
    }
    base_ = Bits(first_) >> kShift;
    const std::uint64_t buckets = (Bits(last_) >> kShift) - base_ + 1;
    start_.resize(buckets);
    std::uint32_t k = 0;
    for (std::uint64_t b = 0; b < buckets; ++b) {
        const double lowest = FromBits((base_ + b) << kShift);
        while (k + 1 < lo_.size() && lo_[k + 1] <= lowest)
            ++k;
        start_[b] = k;
    }
}

void CompiledCurve::Fit(double a, double b, EdgeSide side_a, EdgeSide side_b, bool edge, const Exact &exact,
                        double tolerance, int depth)
{
    constexpr int D = kDegree;
    Piece p;
    p.mid = 0.5 * (a + b);
    const double half = 0.5 * (b - a);
    p.inv_half = 1 / half;
    p.hi = b;
    // The values at the Chebyshev points x_j = cos(pi j / D), b first and a last.
    double f[D + 1];
    for (int j = 0; j <= D; ++j) {
        const double x = std::cos(M_PI * j / D);
        f[j] = j == 0 ? exact(b, side_b) : j == D ? exact(a, side_a) : exact(p.mid + half * x, EdgeSide::kAbove);
    }
    p.at_hi = f[0];
    p.at_lo = f[D];
    // The Chebyshev coefficients of the interpolating polynomial, then its coefficients in t.
    double cheb[D + 1];
    for (int k = 0; k <= D; ++k) {
        double sum = 0;
        for (int j = 0; j <= D; ++j)
            sum += (j == 0 || j == D ? 0.5 : 1.0) * f[j] * std::cos(M_PI * j * k / D);
        cheb[k] = sum * 2 / D * (k == 0 || k == D ? 0.5 : 1.0);
    }
    double t_prev[D + 1] = {1}, t_cur[D + 1] = {0, 1};  // T_0 and T_1 in powers of t
    for (double &c : p.c)
        c = 0;
    p.c[0] = cheb[0];
    p.c[1] = cheb[1];
    for (int k = 2; k <= D; ++k) {
        double t_next[D + 1] = {};
        for (int i = 0; i <= D; ++i)
            t_next[i] = (i > 0 ? 2 * t_cur[i - 1] : 0) - t_prev[i];
        for (int i = 0; i <= D; ++i) {
            t_prev[i] = t_cur[i];
            t_cur[i] = t_next[i];
            p.c[i] += cheb[k] * t_cur[i];
        }
    }
    // Checked between the points, where such a fit is farthest off.
    double worst = 0;
    for (int j = 0; j < D; ++j)
        for (double part : {0.25, 0.5, 0.75}) {
            const double x = std::cos(M_PI * (j + part) / D);
            const double e = p.mid + half * x;
            const double want = exact(e, EdgeSide::kAbove);
            double y = p.c[D];
            for (int i = D - 1; i >= 0; --i)
                y = y * x + p.c[i];
            worst = std::max(worst, std::fabs(y - want) / std::max(std::fabs(want), 1e-300));
        }
    if (worst > tolerance && depth < 40 && b - a > 1e-9 * b) {
        const double m = p.mid;
        Fit(a, m, side_a, EdgeSide::kAbove, edge, exact, tolerance, depth + 1);
        Fit(m, b, EdgeSide::kAbove, side_b, false, exact, tolerance, depth + 1);
        return;
    }
    fitted_error_ = std::max(fitted_error_, worst);
    lo_.push_back(a);
    edge_.push_back(edge ? 1 : 0);
    pieces_.push_back(p);
}

std::size_t CompiledCurve::Bytes() const
{
    return sizeof *this + lo_.capacity() * sizeof(double) + edge_.capacity() + pieces_.capacity() * sizeof(Piece) +
           start_.capacity() * sizeof(std::uint32_t);
}

std::vector<double> CurveKnots(const Material &material, CurveKind kind)
{
    // Each energy of each element's grid, with whether it is an edge there.
    std::vector<std::pair<double, bool>> points;
    const bool xcom = kind == CurveKind::kTotal || kind == CurveKind::kNoCoherent;
    for (const Constituent &c : material.constituents()) {
        const XcomElement &x = kXcomTable[c.z - 1];
        const AtomicEntry &t = AtomicTable[c.z - 1];
        const int n = xcom ? x.n : t.npoint;
        const auto energy = [&](int i) { return xcom ? x.energy[i] : t.point[i][0]; };
        for (int i = 0; i < n; ++i)
            points.emplace_back(energy(i), (i > 0 && energy(i - 1) == energy(i)) ||
                                               (i + 1 < n && energy(i + 1) == energy(i)));
    }
    std::sort(points.begin(), points.end());
    std::vector<double> knots;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0 && points[i].first == points[i - 1].first)
            continue;
        // An edge of any element is two knots.
        std::size_t j = i;
        bool edge = false;
        for (; j < points.size() && points[j].first == points[i].first; ++j)
            edge = edge || points[j].second;
        knots.push_back(points[i].first);
        if (edge)
            knots.push_back(points[i].first);
    }
    return knots;
}

const CompiledCurve &CompiledCurves::Build(const Material &material, CurveKind kind)
{
    const int i = static_cast<int>(kind);
    std::call_once(once_[i], [&] {
        Lookup lookup;
        lookup.interpolation = kind == CurveKind::kLogLog ? Interpolation::kLogLog : Interpolation::kPartials;
        const CompiledCurve::Exact exact = [&](double energy, EdgeSide side) {
            Lookup l = lookup;
            l.side = side;
            switch (kind) {
            case CurveKind::kTotal: return material.InteractionsAt(energy, l).Total();
            case CurveKind::kNoCoherent: return material.InteractionsAt(energy, l).WithoutCoherent();
            case CurveKind::kMuEn: return material.MuEnRho(energy, l);
            case CurveKind::kLogLog: break;
            }
            return material.MuRho(energy, l);
        };
        curves_[i] = std::make_unique<CompiledCurve>(CurveKnots(material, kind), exact, kCompiledTolerance);
        ready_[i].store(curves_[i].get(), std::memory_order_release);
    });
    return *curves_[i];
}

std::size_t CompiledCurves::Bytes() const
{
    std::size_t bytes = sizeof *this;
    for (const std::unique_ptr<CompiledCurve> &c : curves_)
        if (c)
            bytes += c->Bytes();
    return bytes;
}

}  // namespace att
