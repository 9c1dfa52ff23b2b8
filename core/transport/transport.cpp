#include <att/transport/transport.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <att/beams/buildup.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>

#include "../tables/photon_atom_table.h"

namespace att {

namespace {

// How fast the importance of the cells grows outward, per mean free path at the source's energy.
constexpr double kImportanceGrowth = 0.9;
// Cells beyond the deepest tally reach this many mean free paths past it; a photon beyond them
// does not come back to count.
constexpr double kDepthBeyond = 10;
// The most photons of a history waiting to be followed for the window to split one more, and the
// most it may make by splitting in all: past them it plays roulette only, which is as fair. (In lead
// at 100 keV the K X-rays, below the edge, go three times as far as the source's photons, and a
// window made for these would split them without end: 10 histories through 1.5 cm took minutes.)
constexpr std::size_t kMostWaiting = 100000;
constexpr long kMostSplitPerHistory = 20000;
constexpr double kElectronMass = 510.99895;  // keV
constexpr double kHcKeVAngstrom = 12.3984198;  // x = E sin(theta/2) / hc
constexpr int kGridPoints = 2000;

std::uint64_t SplitMix(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// xoshiro256**, each history's stream seeded by splitmix64 from (seed, history number).
class Random {
public:
    Random(std::uint64_t seed, std::uint64_t stream)
    {
        std::uint64_t state = seed;
        state = SplitMix(state) ^ (stream * 0xd1342543de82ef95ULL);
        for (std::uint64_t &s : s_)
            s = SplitMix(state);
    }
    // Uniform in (0, 1).
    double Next()
    {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return (static_cast<double>(result >> 11) + 0.5) * 0x1.0p-53;
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

struct Vector {
    double x, y, z;
};

double Dot(const Vector &a, const Vector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A new direction at polar cosine `c` from u, at azimuth phi.
Vector Turn(const Vector &u, double c, double phi)
{
    const double s = std::sqrt(std::max(0.0, 1 - c * c)), cp = std::cos(phi), sp = std::sin(phi);
    if (std::fabs(u.z) > 0.99999) {
        const double sign = u.z > 0 ? 1 : -1;
        return {s * cp, s * sp, sign * c};
    }
    const double t = std::sqrt(1 - u.z * u.z);
    return {c * u.x + s * (u.x * u.z * cp - u.y * sp) / t, c * u.y + s * (u.y * u.z * cp + u.x * sp) / t,
            c * u.z - s * t * cp};
}

Vector Isotropic(Random &random)
{
    const double c = 2 * random.Next() - 1, phi = 2 * M_PI * random.Next();
    const double s = std::sqrt(std::max(0.0, 1 - c * c));
    return {s * std::cos(phi), s * std::sin(phi), c};
}

// Klein-Nishina by Kahn's rejection: the ratio E/E' of the photon's energy before and after.
double KleinNishinaRatio(double k, Random &random)
{
    for (;;) {
        const double r1 = random.Next(), r2 = random.Next(), r3 = random.Next();
        if (r1 <= (1 + 2 * k) / (9 + 2 * k)) {
            const double x = 1 + 2 * k * r2;
            if (r3 <= 4 * (1 / x - 1 / (x * x)))
                return x;
        } else {
            const double x = (1 + 2 * k) / (1 + 2 * k * r2);
            const double c = 1 - (x - 1) / k;
            if (r3 <= 0.5 * (c * c + 1 / x))
                return x;
        }
    }
}

// The Klein-Nishina cross section per (electron per gram), cm2/g per (mol/g): sigma_KN N_A, so that
// times Z/A it is the mass coefficient of free electrons.
double KleinNishina(double e)
{
    constexpr double kClassicalRadius = 2.8179403262e-13;  // cm
    constexpr double kAvogadro = 6.02214076e23;
    const double k = e / kElectronMass, l = std::log(1 + 2 * k);
    const double sigma = 2 * M_PI * kClassicalRadius * kClassicalRadius *
                         ((1 + k) / (k * k) * (2 * (1 + k) / (1 + 2 * k) - l / k) + l / (2 * k) -
                          (1 + 3 * k) / ((1 + 2 * k) * (1 + 2 * k)));
    return sigma * kAvogadro;
}

// F or S of an element at x (1/Angstrom): log-log between the points, linear in the first
// interval; below the first point F keeps its value (Z) and S goes as x^2.
double AtomCurveAt(const AtomCurvePoint *p, int n, double x, bool square_below)
{
    if (x <= p[0].x)
        return square_below && p[0].x > 0 ? p[0].value * (x / p[0].x) * (x / p[0].x) : p[0].value;
    if (x >= p[n - 1].x)
        return p[n - 1].value;
    const int i = static_cast<int>(std::upper_bound(p, p + n, x, [](double v, const AtomCurvePoint &q) { return v < q.x; }) - p) - 1;
    const AtomCurvePoint &a = p[i], &b = p[i + 1];
    if (i == 0 || a.value <= 0 || b.value <= 0 || a.x <= 0)
        return a.value + (b.value - a.value) * (x - a.x) / (b.x - a.x);
    return a.value * std::exp(std::log(b.value / a.value) * std::log(x / a.x) / std::log(b.x / a.x));
}

// An element as the photons see it: where its photoelectric absorption leaves the vacancy, the
// X-rays that fill it, and the coherent scattering's angles.
class Atom {
public:
    Atom(int z, double top) : z_(z)
    {
        const Material m = ElementMaterial(ElementByZ(z));
        const char *names[4] = {"K", "L1", "L2", "L3"};
        for (const Edge &e : ElementEdges(z)) {
            for (int s = 0; s < 4; ++s) {
                if (std::string(e.shell) != names[s])
                    continue;
                Lookup above, below;
                below.side = EdgeSide::kBelow;
                const double a = m.InteractionsAt(e.energy, above).photoelectric;
                const double b = m.InteractionsAt(e.energy, below).photoelectric;
                if (a > b && b > 0)
                    shells_.push_back({s, e.energy, 1 - b / a});
            }
        }
        std::sort(shells_.begin(), shells_.end(), [](const Shell &a, const Shell &b) { return a.edge > b.edge; });
        for (int i = 0; i < kFluorescenceLineCount; ++i)
            if (kFluorescenceLines[i].z == z)
                lines_.push_back(&kFluorescenceLines[i]);
        // The cumulative integral of F^2 over x^2 up to the top energy's largest x.
        const double x_top = top / kHcKeVAngstrom * 1.0001;
        x2_.push_back(0);
        area_.push_back(0);
        double previous = Form(0);
        for (int k = 0; k <= kFormPoints; ++k) {
            const double x = 1e-4 * std::pow(x_top / 1e-4, static_cast<double>(k) / kFormPoints);
            const double f = Form(x);
            x2_.push_back(x * x);
            area_.push_back(area_.back() + 0.5 * (previous * previous + f * f) * (x * x - x2_[x2_.size() - 2]));
            previous = f;
        }
    }

    int z() const { return z_; }

    double Form(double x) const
    {
        const AtomCurves &c = kAtomCurves[z_ - 1];
        return AtomCurveAt(kFormFactorPoints + c.form_first, c.form_count, x, false);
    }
    double Scattering(double x) const
    {
        const AtomCurves &c = kAtomCurves[z_ - 1];
        return std::min<double>(z_, AtomCurveAt(kScatteringPoints + c.scattering_first, c.scattering_count, x, true));
    }

    // The cosine of a coherent scattering at energy e (keV).
    double CoherentCosine(double e, Random &random) const
    {
        const double x_max = e / kHcKeVAngstrom, x2_max = x_max * x_max;
        const std::size_t top = std::upper_bound(x2_.begin(), x2_.end(), x2_max) - x2_.begin();
        const std::size_t j = std::min(top, x2_.size() - 1);
        const double a_max = j == 0 ? 0
                                    : area_[j - 1] + (area_[j] - area_[j - 1]) * std::min(1.0, (x2_max - x2_[j - 1]) /
                                                                                          (x2_[j] - x2_[j - 1]));
        for (;;) {
            const double target = random.Next() * a_max;
            const std::size_t k = std::upper_bound(area_.begin(), area_.end(), target) - area_.begin();
            const std::size_t i = std::max<std::size_t>(1, std::min(k, area_.size() - 1));
            const double span = area_[i] - area_[i - 1];
            const double x2 = x2_[i - 1] + (span > 0 ? (target - area_[i - 1]) / span : 0) * (x2_[i] - x2_[i - 1]);
            const double c = std::max(-1.0, 1 - 2 * x2 / x2_max);
            if (random.Next() <= 0.5 * (1 + c * c))
                return c;
        }
    }

    // After a photoelectric absorption at energy e: the X-ray's energy, or 0 if none.
    double Fluorescence(double e, bool l_shells, Random &random) const
    {
        int shell = -1;
        for (const Shell &s : shells_) {
            if (e < s.edge)
                continue;
            if (random.Next() < s.share) {
                shell = s.shell;
                break;
            }
        }
        if (shell < 0 || (shell > 0 && !l_shells))
            return 0;
        double u = random.Next();
        for (const FluorescenceLine *line : lines_) {
            if (line->shell != shell)
                continue;
            if (u < line->probability)
                return line->energy;
            u -= line->probability;
        }
        return 0;
    }

private:
    static constexpr int kFormPoints = 600;
    struct Shell {
        int shell;
        double edge;   // keV
        double share;  // of the absorptions at or above the edge not taken by a deeper shell: 1 - 1/jump
    };
    int z_;
    std::vector<Shell> shells_;  // deepest first
    std::vector<const FluorescenceLine *> lines_;
    std::vector<double> x2_, area_;
};

// A medium's interactions (1/cm), by element, on a logarithmic grid of energies from the cutoff to
// the top; linear in the logarithms between points.
class Medium {
public:
    Medium(const Material &material, double low, double high, const std::vector<std::unique_ptr<Atom>> &atoms,
           bool coherent, bool binding)
    {
        const double density = *material.density();
        log_low_ = std::log(low);
        step_ = (std::log(high) - log_low_) / (kGridPoints - 1);
        double electrons = 0, z_electrons = 0;
        for (const auto &[z, fraction] : material.MassFractions()) {
            const double per_gram = fraction * ElementMaterial(ElementByZ(z)).ZOverA();
            electrons += per_gram;
            z_electrons += per_gram * z;
            Part part;
            for (const auto &a : atoms)
                if (a->z() == z)
                    part.atom = a.get();
            const Material element = ElementMaterial(ElementByZ(z));
            for (int i = 0; i < kGridPoints; ++i) {
                const Interactions in = element.InteractionsAt(Energy(i));
                part.coherent.push_back(coherent ? density * fraction * in.coherent : 0);
                part.incoherent.push_back(density * fraction *
                                          (binding ? in.incoherent : per_gram / fraction * KleinNishina(Energy(i))));
                part.photo.push_back(density * fraction * in.photoelectric);
            }
            parts_.push_back(std::move(part));
        }
        z_ = electrons > 0 ? z_electrons / electrons : 1;
        for (int i = 0; i < kGridPoints; ++i) {
            const Interactions in = material.InteractionsAt(Energy(i));
            coherent_.push_back(coherent ? density * in.coherent : 0);
            incoherent_.push_back(binding ? density * in.incoherent : density * electrons * KleinNishina(Energy(i)));
            photo_.push_back(density * in.photoelectric);
            pair_.push_back(density * (in.pair_nuclear + in.pair_electron));
        }
    }

    double Energy(int i) const { return std::exp(log_low_ + i * step_); }

    // The expected number of bremsstrahlung photons above `cutoff` (keV) of an electron of kinetic
    // energy t stopping in the medium.
    double BremsstrahlungPhotons(double t, double cutoff) const
    {
        if (t <= 2 * cutoff)
            return 0;  // (next to nothing: the yield of a few keV is some 1e-6)
        const double yield = ThickTargetYield(z_, t);
        return 2 * yield / t * (t * std::log(t / cutoff) - (t - cutoff));
    }

    struct At {
        int index;  // the grid point below
        double coherent, incoherent, photo, pair;
        double total() const { return coherent + incoherent + photo + pair; }
    };

    At operator()(double e) const
    {
        const double u = (std::log(e) - log_low_) / step_;
        const int i = std::min(kGridPoints - 2, std::max(0, static_cast<int>(u)));
        const double f = std::min(1.0, std::max(0.0, u - i));
        const auto g = [&](const std::vector<double> &v) {
            if (v[i] <= 0 || v[i + 1] <= 0)
                return v[i] + f * (v[i + 1] - v[i]);
            return v[i] * std::exp(f * std::log(v[i + 1] / v[i]));
        };
        return {i, g(coherent_), g(incoherent_), g(photo_), g(pair_)};
    }

    enum Process { kCoherent, kIncoherent, kPhoto };
    // The element struck in a process, by its share of the process at the grid point.
    const Atom &Struck(Process process, int i, Random &random) const
    {
        double sum = 0;
        for (const Part &p : parts_)
            sum += p.Of(process)[i];
        double u = random.Next() * sum;
        for (const Part &p : parts_) {
            u -= p.Of(process)[i];
            if (u < 0)
                return *p.atom;
        }
        return *parts_.back().atom;
    }

private:
    struct Part {
        const Atom *atom = nullptr;
        std::vector<double> coherent, incoherent, photo;
        const std::vector<double> &Of(Process p) const
        {
            return p == kCoherent ? coherent : p == kIncoherent ? incoherent : photo;
        }
    };
    double log_low_ = 0, step_ = 0;
    double z_ = 1;  // the mean atomic number by electrons
    std::vector<Part> parts_;
    std::vector<double> coherent_, incoherent_, photo_, pair_;
};

// A response per fluence on the same kind of grid.
class Response {
public:
    Response(DoseQuantity quantity, double low, double high)
    {
        Conditions conditions;
        const Evaluator air(DryAir(), {Quantity::kKermaPerFluence}, conditions);
        log_low_ = std::log(low);
        step_ = (std::log(high) - log_low_) / (kGridPoints - 1);
        for (int i = 0; i < kGridPoints; ++i) {
            const double e = i == kGridPoints - 1 ? high : std::exp(log_low_ + i * step_);
            values_.push_back(DosePerFluence(quantity, e, air.Value(e)).value_or(0));
        }
    }
    double operator()(double e) const
    {
        const double u = (std::log(e) - log_low_) / step_;
        const int i = std::min(kGridPoints - 2, std::max(0, static_cast<int>(u)));
        const double f = std::min(1.0, std::max(0.0, u - i));
        if (values_[i] <= 0 || values_[i + 1] <= 0)
            return values_[i] + f * (values_[i + 1] - values_[i]);
        return values_[i] * std::exp(f * std::log(values_[i + 1] / values_[i]));
    }

private:
    double log_low_ = 0, step_ = 0;
    std::vector<double> values_;
};

// The cells between consecutive surfaces (radii, or depths of planes): each with its medium (or
// none), its importance, and whether its outer surface is a tally.
struct Cell {
    double outer;     // cm
    int medium;       // index into the media, -1 for nothing
    double weight;    // the weight window's centre: 1 / importance
    int tally = -1;   // the tally at the outer surface, if any
};

struct Photon {
    Vector p, u;
    double e, w;
    int cell;
};

// The photons of a history waiting to be followed, and how many its splitting has made.
struct Bank : std::vector<Photon> {
    long split = 0;
};

// What one batch of histories adds up.
struct Sums {
    std::vector<double> sum, sum2;  // per tally x response
    std::vector<long> scoring;      // per tally x response: the histories that scored
    std::vector<double> spectrum;   // per tally x bin
};

class Game {
public:
    Game(const TransportProblem &problem, double top, const std::vector<Cell> &cells,
         const std::vector<std::unique_ptr<Medium>> &media, const std::vector<Response> &responses,
         const std::vector<double> &cumulative, const std::vector<double> &weights, int tallies)
        : problem_(problem), top_(top), cells_(cells), media_(media), responses_(responses),
          cumulative_(cumulative), weights_(weights), tallies_(tallies),
          slabs_(problem.geometry == TransportGeometry::kSlabs)
    {
    }

    void Run(long first, long last, Sums &sums) const
    {
        const std::size_t nr = responses_.size();
        const int bins = problem_.spectrum_bins;
        sums.sum.assign(tallies_ * nr, 0);
        sums.scoring.assign(tallies_ * nr, 0);
        sums.sum2.assign(tallies_ * nr, 0);
        sums.spectrum.assign(static_cast<std::size_t>(tallies_) * bins, 0);
        std::vector<double> score(tallies_ * nr);
        Bank stack;
        for (long h = first; h < last; ++h) {
            Random random(problem_.seed, static_cast<std::uint64_t>(h));
            stack.split = 0;
            std::fill(score.begin(), score.end(), 0.0);
            // The line, drawn by the bias, weighted back to its share.
            const double u = random.Next();
            const std::size_t line = std::min<std::size_t>(
                std::upper_bound(cumulative_.begin(), cumulative_.end(), u) - cumulative_.begin(),
                problem_.lines.size() - 1);
            const double w = weights_[line];
            const double e = problem_.lines[line].first;
            if (slabs_)
                stack.push_back({{0, 0, 0}, {0, 0, 1}, e, w, 0});
            else
                stack.push_back({{0, 0, 0}, Isotropic(random), e, w, 0});
            while (!stack.empty()) {
                Photon ph = stack.back();
                stack.pop_back();
                Follow(ph, random, stack, score, sums.spectrum);
            }
            for (std::size_t k = 0; k < score.size(); ++k) {
                sums.sum[k] += score[k];
                sums.scoring[k] += score[k] > 0;
                sums.sum2[k] += score[k] * score[k];
            }
        }
    }

private:
    // The distance along the photon's direction to its cell's outer (+1) or inner (-1) surface.
    std::pair<double, int> ToSurface(const Photon &ph) const
    {
        const double outer = cells_[ph.cell].outer;
        const double inner = ph.cell > 0 ? cells_[ph.cell - 1].outer : 0;
        if (slabs_) {
            if (ph.u.z > 0)
                return {(outer - ph.p.z) / ph.u.z, 1};
            if (ph.u.z < 0)
                return {(inner - ph.p.z) / ph.u.z, -1};
            return {HUGE_VAL, 1};
        }
        const double b = Dot(ph.p, ph.u), r2 = Dot(ph.p, ph.p);
        if (b < 0 && ph.cell > 0) {
            const double d = b * b - (r2 - inner * inner);
            if (d > 0)
                return {std::max(0.0, -b - std::sqrt(d)), -1};
        }
        return {std::max(0.0, -b + std::sqrt(std::max(0.0, b * b - (r2 - outer * outer)))), 1};
    }

    void Score(const Photon &ph, int tally, std::vector<double> &score, std::vector<double> &spectrum) const
    {
        const double cosine = slabs_ ? std::fabs(ph.u.z) : std::fabs(Dot(ph.p, ph.u)) / cells_[ph.cell].outer;
        // Grazing crossings: 1/|cos| has an infinite variance. Below |cos| = 0.1 each crossing counts
        // 1/0.05, the mean of 1/|cos| over crossings whose density is proportional to |cos| there
        // (a fluence flat in the cosine near the surface's plane).
        const double weight = ph.w / (cosine > 0.1 ? cosine : 0.05);
        const std::size_t nr = responses_.size();
        for (std::size_t r = 0; r < nr; ++r)
            score[tally * nr + r] += weight * responses_[r](ph.e);
        if (const int bins = problem_.spectrum_bins) {
            const int bin = std::min(bins - 1, static_cast<int>(ph.e / top_ * bins));
            spectrum[static_cast<std::size_t>(tally) * bins + bin] += weight;
        }
    }

    // Splits the photon or plays roulette with it to bring its weight within the cell's window.
    // Returns false if it is lost.
    bool Window(Photon &ph, Random &random, Bank &stack) const
    {
        if (!problem_.variance_reduction)
            return true;
        const double target = cells_[ph.cell].weight;
        // (Not splitting is as fair as splitting: past a bound on the photons waiting, a history
        // whose window suits another energy's photons ill does not grow without end.)
        if (ph.w > 2 * target && stack.size() < kMostWaiting && stack.split < kMostSplitPerHistory) {
            const int n = static_cast<int>(std::min(64.0, std::ceil(ph.w / target)));
            stack.split += n - 1;
            ph.w /= n;
            for (int i = 1; i < n; ++i)
                stack.push_back(ph);
        } else if (ph.w < 0.5 * target) {
            if (random.Next() * target >= ph.w)
                return false;
            ph.w = target;
        }
        return true;
    }

    // The bremsstrahlung of an electron of kinetic energy t made at the photon's place going along
    // `u`: one photon carrying the expected number's weight, its energy k drawn from (t - k)/k above
    // the cutoff, going the electron's way (the radiation of a fast electron is forward, and most
    // of it is made before the electron has turned much).
    void Bremsstrahlung(const Photon &ph, double t, const Vector &u, Random &random, Bank &stack) const
    {
        if (!problem_.bremsstrahlung)
            return;
        const double n = media_[cells_[ph.cell].medium]->BremsstrahlungPhotons(t, problem_.cutoff);
        if (!(n > 0))
            return;
        Photon b{ph.p, u, 0, ph.w * n, ph.cell};
        if (problem_.variance_reduction && b.w < 0.5 * cells_[b.cell].weight) {
            if (random.Next() * cells_[b.cell].weight >= b.w)
                return;
            b.w = cells_[b.cell].weight;
        }
        do
            b.e = problem_.cutoff * std::pow(t / problem_.cutoff, random.Next());
        while (random.Next() * t > t - b.e);
        b.u = u;
        stack.push_back(b);
    }

    void Follow(Photon ph, Random &random, Bank &stack, std::vector<double> &score,
                std::vector<double> &spectrum) const
    {
        const int last = static_cast<int>(cells_.size()) - 1;
        for (;;) {
            // Fly to a collision, crossing the surfaces on the way.
            double tau = -std::log(random.Next());
            Medium::At c{};
            for (;;) {
                const int m = cells_[ph.cell].medium;
                double mu = 0;
                if (m >= 0) {
                    c = (*media_[m])(ph.e);
                    mu = c.total();
                }
                const auto [d, side] = ToSurface(ph);
                if (mu > 0 && mu * d >= tau) {
                    const double s = tau / mu;
                    ph.p = {ph.p.x + s * ph.u.x, ph.p.y + s * ph.u.y, ph.p.z + s * ph.u.z};
                    break;
                }
                if (d == HUGE_VAL)
                    return;
                tau -= mu * d;
                ph.p = {ph.p.x + d * ph.u.x, ph.p.y + d * ph.u.y, ph.p.z + d * ph.u.z};
                if (side < 0 && ph.cell == 0)
                    return;  // out through the front face of the slabs
                const int crossed = side > 0 ? ph.cell : ph.cell - 1;
                if (cells_[crossed].tally >= 0) {
                    Photon at = ph;
                    at.cell = crossed;
                    Score(at, cells_[crossed].tally, score, spectrum);
                }
                if (side > 0 && ph.cell == last)
                    return;  // gone beyond the last surface, not to come back
                const double before = cells_[ph.cell].weight;
                ph.cell += side;
                if (cells_[ph.cell].weight != before && !Window(ph, random, stack))
                    return;
            }
            // The collision.
            const double total = c.total();
            const double absorbed = c.photo + c.pair;
            const double pick = random.Next() * total;
            const bool analog = !problem_.variance_reduction;
            if (analog ? pick < absorbed : random.Next() * total < absorbed) {
                // The absorption's secondaries, with the photon's whole weight.
                const double which = analog ? pick : random.Next() * absorbed;
                if (which < c.photo) {
                    Bremsstrahlung(ph, ph.e, ph.u, random, stack);
                    if (problem_.fluorescence) {
                        const Atom &atom = media_[cells_[ph.cell].medium]->Struck(Medium::kPhoto, c.index, random);
                        const double x = atom.Fluorescence(ph.e, problem_.l_fluorescence, random);
                        if (x > problem_.cutoff)
                            stack.push_back({ph.p, Isotropic(random), x, ph.w, ph.cell});
                    }
                } else {
                    Bremsstrahlung(ph, 0.5 * (ph.e - 2 * kElectronMass), ph.u, random, stack);
                    Bremsstrahlung(ph, 0.5 * (ph.e - 2 * kElectronMass), ph.u, random, stack);
                    const Vector v = Isotropic(random);
                    stack.push_back({ph.p, v, kElectronMass, ph.w, ph.cell});
                    stack.push_back({ph.p, {-v.x, -v.y, -v.z}, kElectronMass, ph.w, ph.cell});
                }
                if (analog)
                    return;
            }
            if (!analog) {
                ph.w *= 1 - absorbed / total;
                if (!Window(ph, random, stack))
                    return;
            }
            // It scatters: coherently or not, by their shares.
            const double scatter = c.coherent + c.incoherent;
            if (random.Next() * scatter < c.coherent) {
                const Atom &atom = media_[cells_[ph.cell].medium]->Struck(Medium::kCoherent, c.index, random);
                ph.u = Turn(ph.u, atom.CoherentCosine(ph.e, random), 2 * M_PI * random.Next());
                continue;
            }
            const Atom &atom = media_[cells_[ph.cell].medium]->Struck(Medium::kIncoherent, c.index, random);
            const double k = ph.e / kElectronMass;
            double ratio, cosine;
            for (;;) {
                ratio = KleinNishinaRatio(k, random);
                cosine = 1 - (ratio - 1) / k;
                const double x = ph.e * std::sqrt(std::max(0.0, 0.5 * (1 - cosine))) / kHcKeVAngstrom;
                if (!problem_.binding || random.Next() * atom.z() <= atom.Scattering(x))
                    break;
            }
            // The recoil electron goes at psi to the photon's old direction, on the other side:
            // cot psi = (1 + k) tan(theta/2).
            const double phi = 2 * M_PI * random.Next();
            if (problem_.bremsstrahlung) {
                const double half = std::sqrt(std::max(0.0, (1 - cosine) / (1 + cosine)));  // tan(theta/2)
                const double cot = (1 + k) * half;
                Bremsstrahlung(ph, ph.e - ph.e / ratio, Turn(ph.u, cot / std::sqrt(1 + cot * cot), phi + M_PI), random,
                               stack);
            }
            ph.u = Turn(ph.u, cosine, phi);
            ph.e /= ratio;
            if (ph.e < problem_.cutoff)
                return;
        }
    }

    const TransportProblem &problem_;
    double top_;
    const std::vector<Cell> &cells_;
    const std::vector<std::unique_ptr<Medium>> &media_;
    const std::vector<Response> &responses_;
    const std::vector<double> &cumulative_;  // of the lines' draw
    const std::vector<double> &weights_;     // each line's photons' weight: share over draw
    int tallies_;
    bool slabs_;
};

std::string LayerName(const TransportLayer &layer) { return Quoted(layer.material.name()); }

}  // namespace

double TransportMu(const Material &m, double energy, bool binding)
{
    const Interactions in = m.InteractionsAt(energy);
    if (binding)
        return *m.density() * in.WithoutCoherent();
    double electrons = 0;
    for (const auto &[z, fraction] : m.MassFractions())
        electrons += fraction * ElementMaterial(ElementByZ(z)).ZOverA();
    return *m.density() * (electrons * KleinNishina(energy) + in.photoelectric + in.pair_nuclear + in.pair_electron);
}

double TransportDepth(const std::vector<TransportLayer> &layers, double energy, bool binding)
{
    double depth = 0;
    for (const TransportLayer &l : layers)
        depth += TransportMu(l.material, energy, binding) * l.thickness;
    return depth;
}

TransportResult Transport(const TransportProblem &problem)
{
    const auto start = std::chrono::steady_clock::now();
    if (problem.layers.empty())
        throw Error("no layers to transport the photons through");
    for (const TransportLayer &l : problem.layers) {
        if (!l.material.density())
            throw Error("no density known for " + LayerName(l) + ": the photons' paths need one");
        if (!(l.thickness > 0) || !std::isfinite(l.thickness))
            throw Error("bad thickness " + NumberText(l.thickness) + " cm of " + LayerName(l) + ": above 0");
    }
    if (problem.lines.empty())
        throw Error("no source lines to transport");
    if (problem.histories < 1)
        throw Error("no histories to follow: a number of photons above 0");
    if (problem.histories > kMostHistories)
        throw Error("bad number of photons " + std::to_string(problem.histories) + ": a whole number from 1 to 1e10");
    if (problem.threads < 0 || problem.threads > kMostThreads)
        throw Error("bad number of threads " + std::to_string(problem.threads) + ": a whole number from 1 to 1024 (0: "
                    "as many as the machine has)");
    if (problem.spectrum_bins < 0 || problem.spectrum_bins > kMostSpectrumBins)
        throw Error("bad number of spectrum bins " + std::to_string(problem.spectrum_bins) + ": a whole number from 0 "
                    "to " + std::to_string(kMostSpectrumBins));
    if (!(problem.cutoff > 0) || !std::isfinite(problem.cutoff))
        throw Error("bad cutoff " + NumberText(problem.cutoff) + " keV: above 0");
    if (!problem.bias.empty() && problem.bias.size() != problem.lines.size())
        throw Error("the lines' bias has " + std::to_string(problem.bias.size()) + " values for " +
                    std::to_string(problem.lines.size()) + " lines");
    double top = 0, shares = 0;
    for (const auto &[e, share] : problem.lines) {
        if (!(e > problem.cutoff) || !std::isfinite(e))
            throw Error("the source's energy " + NumberText(e) + " keV is not above the cutoff " +
                        NumberText(problem.cutoff) + " keV");
        if (!(share >= 0) || !std::isfinite(share))
            throw Error("bad share " + NumberText(share) + " of the line at " + NumberText(e) + " keV");
        top = std::max(top, e);
        shares += share;
    }
    if (!(shares > 0))
        throw Error("the source's lines have no photons");
    if (top > MaxEnergy(Interpolation::kPartials))
        throw Error("the source's energy " + NumberText(top) + " keV is beyond the cross sections' tables");
    const bool slabs = problem.geometry == TransportGeometry::kSlabs;
    TransportBeyond beyond = problem.beyond;
    if (beyond == TransportBeyond::kDefault)
        beyond = slabs ? TransportBeyond::kNothing : TransportBeyond::kLastMedium;

    // The media: each layer's, and air's or the last one's beyond.
    std::vector<Material> materials;
    for (const TransportLayer &l : problem.layers)
        materials.push_back(l.material);
    if (beyond == TransportBeyond::kAir)
        materials.push_back(DryAir());
    std::vector<int> zs;
    for (const Material &m : materials)
        for (const auto &[z, f] : m.MassFractions())
            if (std::find(zs.begin(), zs.end(), z) == zs.end())
                zs.push_back(z);
    std::vector<std::unique_ptr<Atom>> atoms;
    for (const int z : zs)
        atoms.push_back(std::make_unique<Atom>(z, top));
    std::vector<std::unique_ptr<Medium>> media;
    for (const Material &m : materials)
        media.push_back(std::make_unique<Medium>(m, problem.cutoff, top, atoms, problem.coherent, problem.binding));
    std::vector<Response> responses;
    for (const DoseQuantity q : problem.responses) {
        if (q != DoseQuantity::kAirKerma && q != DoseQuantity::kExposure && !DosePerFluence(q, top, 1))
            throw NoDosePerFluence(q, top);
        responses.emplace_back(q, problem.cutoff, top);
    }

    // The surfaces: the layers' faces, the tallies, and a surface every mean free path (of the
    // line drawn most, without coherent scattering) for the weight window, to kDepthBeyond past the
    // deepest tally where a medium lies beyond.
    // The line the weight window is made for: the one drawn most (the dose's, when biased).
    std::size_t main_line = 0;
    for (std::size_t i = 1; i < problem.lines.size(); ++i) {
        const auto draw = [&](std::size_t k) { return problem.bias.empty() ? problem.lines[k].second : problem.bias[k]; };
        if (draw(i) > draw(main_line))
            main_line = i;
    }
    const double e0 = problem.lines[main_line].first;
    double back = 0;
    std::vector<std::pair<double, int>> faces;  // outer surface, medium
    for (std::size_t i = 0; i < problem.layers.size(); ++i) {
        back += problem.layers[i].thickness;
        faces.push_back({back, static_cast<int>(i)});
    }
    std::vector<double> tallies = problem.tallies;
    if (tallies.empty())
        tallies.push_back(back);
    std::sort(tallies.begin(), tallies.end());
    tallies.erase(std::unique(tallies.begin(), tallies.end()), tallies.end());
    for (const double t : tallies)
        if (!(t > 0) || !std::isfinite(t))
            throw Error("bad tally distance " + NumberText(t) + " cm: above 0");
    const int beyond_medium = beyond == TransportBeyond::kAir        ? static_cast<int>(materials.size()) - 1
                              : beyond == TransportBeyond::kLastMedium ? static_cast<int>(problem.layers.size()) - 1
                                                                       : -1;
    const double mu_beyond = beyond_medium >= 0 ? TransportMu(materials[beyond_medium], e0, problem.binding) : 0;
    if (tallies.back() > back * (1 + 1e-12) && beyond_medium < 0)
        throw Error("a tally at " + NumberText(tallies.back()) + " cm lies beyond the layers (" + NumberText(back) +
                    " cm), where nothing is");
    // The optical depth (of the line drawn most) at a distance.
    const auto depth_at = [&](double x) {
        double tau = 0, inner = 0;
        for (const auto &[outer, m] : faces) {
            tau += TransportMu(materials[m], e0, problem.binding) * (std::min(x, outer) - inner);
            inner = outer;
            if (x <= outer)
                return tau;
        }
        return tau + mu_beyond * (x - back);
    };
    const auto medium_at = [&](double x) {  // of the cell whose outer surface is at x
        for (const auto &[outer, m] : faces)
            if (x <= outer * (1 + 1e-12))
                return m;
        return beyond_medium;
    };
    std::vector<double> surfaces;
    for (const auto &f : faces)
        surfaces.push_back(f.first);
    for (const double t : tallies)
        surfaces.push_back(t);
    const double deepest = std::max(tallies.back(), back);
    const double tau_tally = depth_at(tallies.back());
    if (problem.variance_reduction) {
        // Surfaces of whole mean free paths, found by walking the layers.
        double inner = 0, tau = 0;
        for (const auto &[outer, m] : faces) {
            const double mu = TransportMu(materials[m], e0, problem.binding);
            for (double next = std::floor(tau) + 1; mu > 0 && tau + mu * (outer - inner) > next + 1e-9; next += 1)
                surfaces.push_back(inner + (next - tau) / mu);
            tau += mu * (outer - inner);
            inner = outer;
        }
        if (mu_beyond > 0)
            for (double next = std::floor(tau) + 1; next < tau_tally + kDepthBeyond; next += 1)
                surfaces.push_back(back + (next - tau) / mu_beyond);
    }
    double end = deepest;
    if (mu_beyond > 0)
        end = std::max(deepest, back + std::max(0.0, tau_tally + kDepthBeyond - depth_at(back)) / mu_beyond);
    surfaces.push_back(end);
    std::sort(surfaces.begin(), surfaces.end());
    // The weight window's centre in each cell: what the fluence falls to there, B(x) e^-x at the
    // whole mean free paths x of its middle (by the medium's buildup factors, where they reach the
    // energy; else e^(-kImportanceGrowth x)), mirrored beyond the deepest tally.
    std::vector<std::optional<BuildupFactors>> factors(materials.size());
    for (std::size_t m = 0; m < materials.size() && problem.variance_reduction; ++m) {
        try {
            factors[m].emplace(materials[m], BuildupResponse::kExposure);
            factors[m]->At(e0, 1);
        } catch (const Error &) {
            factors[m].reset();
        }
    }
    const auto window = [&](int medium, double tau) {
        const double x = std::floor(tau <= tau_tally ? tau : std::max(0.0, 2 * tau_tally - tau));
        if (medium >= 0 && factors[medium])
            return std::min(1.0, factors[medium]->At(e0, std::min(x, kMaxBuildupDepth)) * std::exp(-x));
        return std::exp(-kImportanceGrowth * x);
    };
    std::vector<Cell> cells;
    for (const double s : surfaces) {
        if (!cells.empty() && s <= cells.back().outer * (1 + 1e-12))
            continue;
        const double inner = cells.empty() ? 0 : cells.back().outer;
        Cell cell;
        cell.outer = s;
        cell.medium = medium_at(s);
        cell.weight = problem.variance_reduction ? window(cell.medium, depth_at(0.5 * (inner + s))) : 1;
        cells.push_back(cell);
    }
    for (std::size_t t = 0; t < tallies.size(); ++t)
        for (Cell &c : cells)
            if (std::fabs(c.outer - tallies[t]) <= 1e-12 * tallies[t])
                c.tally = static_cast<int>(t);

    // The lines' draw.
    std::vector<double> cumulative, weights;
    double bias_sum = 0;
    for (std::size_t i = 0; i < problem.lines.size(); ++i) {
        const double b = problem.bias.empty() ? problem.lines[i].second : problem.bias[i];
        if (!(b >= 0) || !std::isfinite(b) || (b == 0 && problem.lines[i].second > 0))
            throw Error("bad bias " + NumberText(b) + " of the line at " + NumberText(problem.lines[i].first) + " keV");
        bias_sum += b;
        cumulative.push_back(bias_sum);
    }
    for (std::size_t i = 0; i < problem.lines.size(); ++i) {
        cumulative[i] /= bias_sum;
        const double b = problem.bias.empty() ? problem.lines[i].second : problem.bias[i];
        weights.push_back(b > 0 ? (problem.lines[i].second / shares) / (b / bias_sum) : 0);
    }
    cumulative.back() = 1;

    const Game game(problem, top, cells, media, responses, cumulative, weights, static_cast<int>(tallies.size()));

    // Batches of histories, summed in their order whatever thread made them.
    const long batches = std::min<long>(problem.histories, 256);
    std::vector<Sums> sums(batches);
    int threads = problem.threads > 0 ? problem.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, std::min<int>(threads, static_cast<int>(batches)));
    std::atomic<long> next{0};
    const auto work = [&] {
        for (long b; (b = next.fetch_add(1)) < batches;)
            game.Run(problem.histories * b / batches, problem.histories * (b + 1) / batches, sums[b]);
    };
    if (threads == 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (std::thread &t : pool)
            t.join();
    }

    TransportResult result;
    result.histories = problem.histories;
    result.threads = threads;
    result.top_energy = top;
    const std::size_t nr = responses.size();
    const double n = static_cast<double>(problem.histories);
    for (std::size_t t = 0; t < tallies.size(); ++t) {
        TransportTally tally;
        tally.distance = tallies[t];
        tally.depth = depth_at(tallies[t]);
        // The surface: 4 pi r^2 of a sphere; a unit area of the beam for slabs.
        const double area = slabs ? 1 : 4 * M_PI * tallies[t] * tallies[t];
        for (std::size_t r = 0; r < nr; ++r) {
            double sum = 0, sum2 = 0;
            long scoring = 0;
            for (const Sums &s : sums) {
                sum += s.sum[t * nr + r];
                sum2 += s.sum2[t * nr + r];
                scoring += s.scoring[t * nr + r];
            }
            tally.scoring.push_back(scoring);
            const double mean = sum / n;
            const double variance = std::max(0.0, sum2 / n - mean * mean) / n;
            tally.value.push_back(mean / area);
            tally.rel_err.push_back(mean > 0 ? std::sqrt(variance) / mean : 0);
            double uncollided = 0;
            for (const auto &[e, share] : problem.lines) {
                double tau = 0, inner = 0;
                for (const auto &[outer, m] : faces) {
                    tau += TransportMu(materials[m], e, problem.binding) * (std::min(tallies[t], outer) - inner);
                    inner = outer;
                    if (tallies[t] <= outer)
                        break;
                }
                if (tallies[t] > back && beyond_medium >= 0)
                    tau += TransportMu(materials[beyond_medium], e, problem.binding) * (tallies[t] - back);
                uncollided += share / shares * responses[r](e) * std::exp(-tau);
            }
            tally.uncollided.push_back(uncollided / area);
        }
        for (int b = 0; b < problem.spectrum_bins; ++b) {
            double sum = 0;
            for (const Sums &s : sums)
                sum += s.spectrum[t * problem.spectrum_bins + b];
            tally.spectrum.push_back(sum / n / area);
        }
        result.tallies.push_back(std::move(tally));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

void TransportProblem::StandardPhysics(const Material &medium)
{
    coherent = binding = l_fluorescence = false;
    fluorescence = true;
    double electrons = 0, z_electrons = 0;
    for (const auto &[z, fraction] : medium.MassFractions()) {
        electrons += fraction * ElementMaterial(ElementByZ(z)).ZOverA();
        z_electrons += fraction * ElementMaterial(ElementByZ(z)).ZOverA() * z;
    }
    bremsstrahlung = electrons > 0 && z_electrons / electrons >= 42;
}

TransportProblem PointBuildupProblem(const Material &medium, double energy, const std::vector<double> &depths)
{
    if (!medium.density())
        throw Error("no density known for " + Quoted(medium.name()) + ": the photons' paths need one");
    double deepest = 0;
    for (const double d : depths) {
        if (!(d > 0) || !std::isfinite(d))
            throw Error("bad depth " + NumberText(d) + " mean free paths: a depth above 0");
        deepest = std::max(deepest, d);
    }
    if (depths.empty())
        throw Error("no depths to tally");
    if (!(energy > 0) || !std::isfinite(energy))
        throw Error("bad energy " + NumberText(energy) + " keV");
    TransportProblem problem;
    problem.StandardPhysics(medium);
    const double mu = TransportMu(medium, energy, problem.binding);
    problem.layers.push_back({medium, deepest / mu});
    for (const double d : depths)
        problem.tallies.push_back(d / mu);
    problem.lines = {{energy, 1}};
    return problem;
}

TransportResult TransportPointBuildup(const Material &medium, double energy, const std::vector<double> &depths,
                                      long histories, std::uint64_t seed, int threads)
{
    TransportProblem problem = PointBuildupProblem(medium, energy, depths);
    problem.histories = histories;
    problem.seed = seed;
    problem.threads = threads;
    return Transport(problem);
}

}  // namespace att
