// A coefficient of a material compiled into one curve: the exact value (the mixture rule over the
// elements' own interpolations) fitted, between each two points of the union of its elements'
// grids and edges, by a polynomial in the energy that meets it within a relative tolerance. An
// energy then costs one interval search and one polynomial, whatever the number of elements.
// Internal to the core.
#ifndef ATT_COMPILED_H
#define ATT_COMPILED_H

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <att/physics/coefficients.h>

namespace att {

class CompiledCurve {
public:
    // Degree of each piece's polynomial; a piece is halved until it meets the tolerance.
    static constexpr int kDegree = 7;
    using Exact = std::function<double(double energy, EdgeSide side)>;

    // The curve of `exact` between the first and the last knot (keV, ascending; an absorption
    // edge is a knot given twice: the pieces below end at it, those above begin at it). Each piece
    // interpolates exact at the Chebyshev points of its interval, ends included, and is halved
    // until it is within `tolerance` of exact, relative, at points between them.
    CompiledCurve(const std::vector<double> &knots, const Exact &exact, double tolerance);

    bool Covers(double energy) const { return energy >= first_ && energy <= last_; }

    // The value at an energy it covers; at an edge energy, side says which piece. At the ends of a
    // piece, the exact value.
    double operator()(double energy, EdgeSide side) const
    {
        std::uint64_t bits;
        std::memcpy(&bits, &energy, sizeof bits);
        std::uint32_t k = start_[(bits >> kShift) - base_];
        const std::uint32_t last = static_cast<std::uint32_t>(lo_.size()) - 1;
        while (k < last && energy >= lo_[k + 1])
            ++k;
        if (side == EdgeSide::kBelow && k > 0 && energy == lo_[k] && edge_[k])
            --k;
        const Piece &p = pieces_[k];
        // At a knot, the exact value (a table's own number at its energies).
        if (energy == lo_[k])
            return p.at_lo;
        if (energy == p.hi)
            return p.at_hi;
        const double t = (energy - p.mid) * p.inv_half;
        double y = p.c[kDegree];
        for (int i = kDegree - 1; i >= 0; --i)
            y = y * t + p.c[i];
        return y;
    }

    std::size_t pieces() const { return pieces_.size(); }
    std::size_t Bytes() const;
    // The largest relative difference from exact at the points checked while fitting.
    double fitted_error() const { return fitted_error_; }

private:
    // 64 buckets an octave: the exponent and six bits of the mantissa.
    static constexpr int kShift = 46;
    struct Piece {
        double mid, inv_half;     // t = (energy - mid) / half-width, -1 to 1
        double hi;                // the highest energy
        double at_lo, at_hi;      // the exact values at the ends
        double c[kDegree + 1];    // the polynomial in t
    };
    void Fit(double a, double b, EdgeSide side_a, EdgeSide side_b, bool edge, const Exact &exact, double tolerance,
             int depth);
    double first_ = 0, last_ = 0;
    std::vector<double> lo_;           // each piece's lowest energy
    std::vector<unsigned char> edge_;  // 1 where a piece begins at an absorption edge
    std::vector<Piece> pieces_;
    std::vector<std::uint32_t> start_; // by bucket, the last piece beginning at or below it
    std::uint64_t base_ = 0;
    double fitted_error_ = 0;
};

// What a material's curves are of: its mu/rho, its mu/rho without coherent scattering (by the
// interactions), its mu_en/rho (by the interactions' smooth interpolation of Table 3, to 20 MeV),
// and its mu/rho by Table 3's log-log.
enum class CurveKind { kTotal, kNoCoherent, kMuEn, kLogLog };
constexpr int kCurveKinds = 4;

// The relative tolerance of the fit.
constexpr double kCompiledTolerance = 2e-11;

class Material;

// A material's curves, each built the first time it is asked for, once, whichever thread asks;
// shared by the copies of the material. Built on first use rather than after a count of uses: a
// value must not depend on how many were asked before it, and a curve costs under a millisecond
// an element to build.
class CompiledCurves {
public:
    // The curve of the kind, built now if it is not yet. After the first, one atomic load.
    const CompiledCurve &Of(const Material &material, CurveKind kind)
    {
        if (const CompiledCurve *curve = ready_[static_cast<int>(kind)].load(std::memory_order_acquire))
            return *curve;
        return Build(material, kind);
    }
    std::size_t Bytes() const;

private:
    const CompiledCurve &Build(const Material &material, CurveKind kind);
    std::atomic<const CompiledCurve *> ready_[kCurveKinds] = {};
    std::unique_ptr<CompiledCurve> curves_[kCurveKinds];
    std::once_flag once_[kCurveKinds];
};

// The knots of a material's curve of the kind: the union of its elements' grid energies, each
// edge twice.
std::vector<double> CurveKnots(const Material &material, CurveKind kind);

}  // namespace att

#endif
