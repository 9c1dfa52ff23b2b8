// The geometries of layers: concentric spherical shells about a point isotropic source (the
// geometry of the buildup factors), and infinite slabs under a broad parallel beam falling
// normally on them. Their cells lie between surfaces at distances from the source (radii) or the
// front face (depths): the layers' faces, the tallies, and for the weight window a surface every
// mean free path at the source's energy.
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <att/beams/buildup.h>
#include <att/materials/library.h>
#include <att/text/error.h>
#include <att/text/number.h>

namespace att::mc {

namespace {

// How fast the importance of the cells grows outward, per mean free path at the source's energy.
constexpr double kImportanceGrowth = 0.9;
// Cells beyond the deepest tally reach this many mean free paths past it; a photon beyond them
// does not come back to count.
constexpr double kDepthBeyond = 10;

// A cell between consecutive surfaces: its medium (or none), its importance, and whether its outer
// surface is a tally.
struct Cell {
    double outer;     // cm
    int medium;       // index into the media, -1 for nothing
    double weight;    // the weight window's centre: 1 / importance
    int tally = -1;   // the tally at the outer surface, if any
};

// The layers' faces and what lies beyond them, along the line from the source.
struct Faces {
    std::vector<std::pair<double, int>> faces;  // outer surface (cm), medium
    double back = 0;                            // the last face
    int beyond = -1;                            // the medium beyond it
    // The mean free paths from the source to x, each medium's mu given.
    double DepthAt(double x, const std::vector<double> &mu) const
    {
        double tau = 0, inner = 0;
        for (const auto &[outer, m] : faces) {
            tau += mu[m] * (std::min(x, outer) - inner);
            inner = outer;
            if (x <= outer)
                return tau;
        }
        return tau + (beyond >= 0 ? mu[beyond] : 0) * (x - back);
    }
};

// The cells of both kinds, and how a photon leaves one: through its outer surface or its inner.
class Layered : public Geometry {
public:
    Layered(std::vector<Cell> cells, std::vector<double> tallies, Faces faces)
        : cells_(std::move(cells)), tallies_(std::move(tallies)), faces_(std::move(faces))
    {
        radius_.resize(tallies_.size());
        for (const Cell &c : cells_)
            if (c.tally >= 0)
                radius_[c.tally] = c.outer;
    }

    Boundary ToBoundary(const Photon &ph) const override
    {
        const auto [d, side] = ToSurface(ph);
        const int last = static_cast<int>(cells_.size()) - 1;
        if (side > 0)
            return {d, ph.cell == last ? kGone : ph.cell + 1, cells_[ph.cell].tally};
        if (ph.cell == 0)
            return {d, kGone, -1};  // out through the front face of the slabs
        return {d, ph.cell - 1, cells_[ph.cell - 1].tally};
    }
    int MediumOf(int cell) const override { return cells_[cell].medium; }
    double WindowOf(int cell) const override { return cells_[cell].weight; }
    const std::vector<double> &Tallies() const override { return tallies_; }
    double DepthTo(int tally, const std::vector<double> &mu) const override
    {
        return faces_.DepthAt(tallies_[tally], mu);
    }

protected:
    // The distance along the photon's direction to its cell's outer (+1) or inner (-1) surface.
    virtual std::pair<double, int> ToSurface(const Photon &ph) const = 0;
    double Outer(int cell) const { return cells_[cell].outer; }
    double Inner(int cell) const { return cell > 0 ? cells_[cell - 1].outer : 0; }

    std::vector<Cell> cells_;
    std::vector<double> tallies_;
    std::vector<double> radius_;  // of each tally's surface, as its cell has it
    Faces faces_;
};

class Spheres : public Layered {
public:
    using Layered::Layered;
    Photon Emit(double e, double w, Random &random) const override { return {{0, 0, 0}, Isotropic(random), e, w, 0}; }
    double CrossingCosine(const Photon &ph, int tally) const override
    {
        return std::fabs(Dot(ph.p, ph.u)) / radius_[tally];
    }
    double TallyArea(int tally) const override { return 4 * M_PI * tallies_[tally] * tallies_[tally]; }

private:
    std::pair<double, int> ToSurface(const Photon &ph) const override
    {
        const double outer = Outer(ph.cell), inner = Inner(ph.cell);
        const double b = Dot(ph.p, ph.u), r2 = Dot(ph.p, ph.p);
        if (b < 0 && ph.cell > 0) {
            const double d = b * b - (r2 - inner * inner);
            if (d > 0)
                return {std::max(0.0, -b - std::sqrt(d)), -1};
        }
        return {std::max(0.0, -b + std::sqrt(std::max(0.0, b * b - (r2 - outer * outer)))), 1};
    }
};

class Slabs : public Layered {
public:
    using Layered::Layered;
    Photon Emit(double e, double w, Random &) const override { return {{0, 0, 0}, {0, 0, 1}, e, w, 0}; }
    double CrossingCosine(const Photon &ph, int) const override { return std::fabs(ph.u.z); }
    double TallyArea(int) const override { return 1; }

private:
    std::pair<double, int> ToSurface(const Photon &ph) const override
    {
        if (ph.u.z > 0)
            return {(Outer(ph.cell) - ph.p.z) / ph.u.z, 1};
        if (ph.u.z < 0)
            return {(Inner(ph.cell) - ph.p.z) / ph.u.z, -1};
        return {HUGE_VAL, 1};
    }
};

// The tallies, in order, each once; the back of the last layer where none are given.
std::vector<double> TallyDistances(const TransportProblem &problem, const Faces &f)
{
    std::vector<double> tallies = problem.tallies;
    if (tallies.empty())
        tallies.push_back(f.back);
    std::sort(tallies.begin(), tallies.end());
    tallies.erase(std::unique(tallies.begin(), tallies.end()), tallies.end());
    for (const double t : tallies)
        if (!(t > 0) || !std::isfinite(t))
            throw Error("bad tally distance " + NumberText(t) + " cm: above 0");
    if (tallies.back() > f.back * (1 + 1e-12) && f.beyond < 0)
        throw Error("a tally at " + NumberText(tallies.back()) + " cm lies beyond the layers (" + NumberText(f.back) +
                    " cm), where nothing is");
    return tallies;
}

// The surfaces: the layers' faces, the tallies, and a surface every mean free path (of e0, without
// coherent scattering) for the weight window, to kDepthBeyond past the deepest tally where a medium
// lies beyond; in order.
std::vector<double> Surfaces(const TransportProblem &problem, const Faces &f, const std::vector<double> &tallies,
                             const std::vector<double> &mu)
{
    std::vector<double> surfaces;
    for (const auto &face : f.faces)
        surfaces.push_back(face.first);
    for (const double t : tallies)
        surfaces.push_back(t);
    const double deepest = std::max(tallies.back(), f.back);
    const double tau_tally = f.DepthAt(tallies.back(), mu);
    const double mu_beyond = f.beyond >= 0 ? mu[f.beyond] : 0;
    if (problem.variance_reduction) {
        // Surfaces of whole mean free paths, found by walking the layers.
        double inner = 0, tau = 0;
        for (const auto &[outer, m] : f.faces) {
            for (double next = std::floor(tau) + 1; mu[m] > 0 && tau + mu[m] * (outer - inner) > next + 1e-9; next += 1)
                surfaces.push_back(inner + (next - tau) / mu[m]);
            tau += mu[m] * (outer - inner);
            inner = outer;
        }
        if (mu_beyond > 0)
            for (double next = std::floor(tau) + 1; next < tau_tally + kDepthBeyond; next += 1)
                surfaces.push_back(f.back + (next - tau) / mu_beyond);
    }
    double end = deepest;
    if (mu_beyond > 0)
        end = std::max(deepest, f.back + std::max(0.0, tau_tally + kDepthBeyond - f.DepthAt(f.back, mu)) / mu_beyond);
    surfaces.push_back(end);
    std::sort(surfaces.begin(), surfaces.end());
    return surfaces;
}

// The cells between the surfaces, with the weight window's centre in each: what the fluence falls
// to there, B(x) e^-x at the whole mean free paths x of its middle (by the medium's buildup factors,
// where they reach the energy; else e^(-kImportanceGrowth x)), mirrored beyond the deepest tally.
std::vector<Cell> Cells(const TransportProblem &problem, const GeometryMedia &media, const Faces &f,
                        const std::vector<double> &tallies, const std::vector<double> &mu, double e0)
{
    std::vector<std::optional<BuildupFactors>> factors(media.materials.size());
    for (std::size_t m = 0; m < media.materials.size() && problem.variance_reduction; ++m) {
        try {
            factors[m].emplace(media.materials[m], BuildupResponse::kExposure);
            factors[m]->At(e0, 1);
        } catch (const Error &) {
            factors[m].reset();
        }
    }
    const double tau_tally = f.DepthAt(tallies.back(), mu);
    const auto window = [&](int medium, double tau) {
        const double x = std::floor(tau <= tau_tally ? tau : std::max(0.0, 2 * tau_tally - tau));
        if (medium >= 0 && factors[medium])
            return std::min(1.0, factors[medium]->At(e0, std::min(x, kMaxBuildupDepth)) * std::exp(-x));
        return std::exp(-kImportanceGrowth * x);
    };
    const auto medium_at = [&](double x) {  // of the cell whose outer surface is at x
        for (const auto &[outer, m] : f.faces)
            if (x <= outer * (1 + 1e-12))
                return m;
        return f.beyond;
    };
    std::vector<Cell> cells;
    for (const double s : Surfaces(problem, f, tallies, mu)) {
        if (!cells.empty() && s <= cells.back().outer * (1 + 1e-12))
            continue;
        const double inner = cells.empty() ? 0 : cells.back().outer;
        Cell cell;
        cell.outer = s;
        cell.medium = medium_at(s);
        cell.weight = problem.variance_reduction ? window(cell.medium, f.DepthAt(0.5 * (inner + s), mu)) : 1;
        cells.push_back(cell);
    }
    for (std::size_t t = 0; t < tallies.size(); ++t)
        for (Cell &c : cells)
            if (std::fabs(c.outer - tallies[t]) <= 1e-12 * tallies[t])
                c.tally = static_cast<int>(t);
    return cells;
}

}  // namespace

GeometryMedia MediaOf(const TransportProblem &problem)
{
    const bool slabs = problem.geometry == TransportGeometry::kSlabs;
    TransportBeyond beyond = problem.beyond;
    if (beyond == TransportBeyond::kDefault)
        beyond = slabs ? TransportBeyond::kNothing : TransportBeyond::kLastMedium;
    GeometryMedia media;
    for (const TransportLayer &l : problem.layers)
        media.materials.push_back(l.material);
    if (beyond == TransportBeyond::kAir)
        media.materials.push_back(DryAir());
    media.beyond = beyond == TransportBeyond::kAir          ? static_cast<int>(media.materials.size()) - 1
                   : beyond == TransportBeyond::kLastMedium ? static_cast<int>(problem.layers.size()) - 1
                                                            : -1;
    return media;
}

std::vector<double> MuOf(const std::vector<Material> &materials, double e, bool binding)
{
    std::vector<double> mu;
    for (const Material &m : materials)
        mu.push_back(TransportMu(m, e, binding));
    return mu;
}

std::unique_ptr<Geometry> MakeGeometry(const TransportProblem &problem, const GeometryMedia &media, double e0)
{
    Faces f;
    for (std::size_t i = 0; i < problem.layers.size(); ++i) {
        f.back += problem.layers[i].thickness;
        f.faces.push_back({f.back, static_cast<int>(i)});
    }
    f.beyond = media.beyond;
    std::vector<double> tallies = TallyDistances(problem, f);
    const std::vector<double> mu = MuOf(media.materials, e0, problem.binding);
    std::vector<Cell> cells = Cells(problem, media, f, tallies, mu, e0);
    if (problem.geometry == TransportGeometry::kSlabs)
        return std::make_unique<Slabs>(std::move(cells), std::move(tallies), std::move(f));
    return std::make_unique<Spheres>(std::move(cells), std::move(tallies), std::move(f));
}

}  // namespace att::mc
