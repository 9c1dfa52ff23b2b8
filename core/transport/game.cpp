// The history loop of the transport.
#include "game.h"

#include <algorithm>
#include <cmath>

namespace att::mc {

namespace {

// The most photons of a history waiting to be followed for the window to split one more, and the
// most it may make by splitting in all: past them it plays roulette only, which is as fair. (In lead
// at 100 keV the K X-rays, below the edge, go three times as far as the source's photons, and a
// window made for these would split them without end: 10 histories through 1.5 cm took minutes.)
constexpr std::size_t kMostWaiting = 100000;
constexpr long kMostSplitPerHistory = 20000;

}  // namespace

void Game::Run(long first, long last, Sums &sums) const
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
            std::upper_bound(draw_.cumulative.begin(), draw_.cumulative.end(), u) - draw_.cumulative.begin(),
            problem_.lines.size() - 1);
        stack.push_back(geometry_.Emit(problem_.lines[line].first, draw_.weights[line], random));
        while (!stack.empty()) {
            Photon ph = stack.back();
            stack.pop_back();
            Follow(ph, random, stack, {score, sums.spectrum});
        }
        for (std::size_t k = 0; k < score.size(); ++k) {
            sums.sum[k] += score[k];
            sums.scoring[k] += score[k] > 0;
            sums.sum2[k] += score[k] * score[k];
        }
    }
}

void Game::Score(const Photon &ph, int tally, Scores scores) const
{
    const double cosine = geometry_.CrossingCosine(ph, tally);
    // Grazing crossings: 1/|cos| has an infinite variance. Below |cos| = 0.1 each crossing counts
    // 1/0.05, the mean of 1/|cos| over crossings whose density is proportional to |cos| there
    // (a fluence flat in the cosine near the surface's plane).
    const double weight = ph.w / (cosine > 0.1 ? cosine : 0.05);
    const std::size_t nr = responses_.size();
    for (std::size_t r = 0; r < nr; ++r)
        scores.score[tally * nr + r] += weight * responses_[r](ph.e);
    if (const int bins = problem_.spectrum_bins) {
        const int bin = std::min(bins - 1, static_cast<int>(ph.e / top_ * bins));
        scores.spectrum[static_cast<std::size_t>(tally) * bins + bin] += weight;
    }
}

// Splits the photon or plays roulette with it to bring its weight within the cell's window.
// Returns false if it is lost.
bool Game::Window(Photon &ph, Random &random, Bank &stack) const
{
    if (!problem_.variance_reduction)
        return true;
    const double target = geometry_.WindowOf(ph.cell);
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
void Game::Bremsstrahlung(const Photon &ph, double t, const Vector &u, Random &random, Bank &stack) const
{
    if (!problem_.bremsstrahlung)
        return;
    const double n = MediumAt(ph).BremsstrahlungPhotons(t, problem_.cutoff);
    if (!(n > 0))
        return;
    Photon b{ph.p, u, 0, ph.w * n, ph.cell};
    const double window = geometry_.WindowOf(b.cell);
    if (problem_.variance_reduction && b.w < 0.5 * window) {
        if (random.Next() * window >= b.w)
            return;
        b.w = window;
    }
    do
        b.e = problem_.cutoff * std::pow(t / problem_.cutoff, random.Next());
    while (random.Next() * t > t - b.e);
    b.u = u;
    stack.push_back(b);
}

void Game::Follow(Photon ph, Random &random, Bank &stack, Scores scores) const
{
    for (;;) {
        Medium::At c{};
        if (!Fly(ph, random, stack, scores, &c) || !Collide(ph, c, random, stack))
            return;
    }
}

bool Game::Fly(Photon &ph, Random &random, Bank &stack, Scores scores, Medium::At *c) const
{
    double tau = -std::log(random.Next());
    for (;;) {
        const int m = geometry_.MediumOf(ph.cell);
        double mu = 0;
        if (m >= 0) {
            *c = (*media_[m])(ph.e);
            mu = c->total();
        }
        const Boundary b = geometry_.ToBoundary(ph);
        if (mu > 0 && mu * b.distance >= tau) {
            const double s = tau / mu;
            ph.p = {ph.p.x + s * ph.u.x, ph.p.y + s * ph.u.y, ph.p.z + s * ph.u.z};
            return true;
        }
        if (b.distance == HUGE_VAL)
            return false;
        tau -= mu * b.distance;
        ph.p = {ph.p.x + b.distance * ph.u.x, ph.p.y + b.distance * ph.u.y, ph.p.z + b.distance * ph.u.z};
        if (b.tally >= 0)
            Score(ph, b.tally, scores);
        if (b.next == kGone)
            return false;
        const double before = geometry_.WindowOf(ph.cell);
        ph.cell = b.next;
        if (geometry_.WindowOf(ph.cell) != before && !Window(ph, random, stack))
            return false;
    }
}

bool Game::Collide(Photon &ph, const Medium::At &c, Random &random, Bank &stack) const
{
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
                const Atom &atom = MediumAt(ph).Struck(Medium::kPhoto, c.index, random);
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
            return false;
    }
    if (!analog) {
        ph.w *= 1 - absorbed / total;
        if (!Window(ph, random, stack))
            return false;
    }
    return Scatter(ph, c, random, stack);
}

// It scatters: coherently or not, by their shares. False if it is left below the cutoff.
bool Game::Scatter(Photon &ph, const Medium::At &c, Random &random, Bank &stack) const
{
    const double scatter = c.coherent + c.incoherent;
    if (random.Next() * scatter < c.coherent) {
        const Atom &atom = MediumAt(ph).Struck(Medium::kCoherent, c.index, random);
        ph.u = Turn(ph.u, atom.CoherentCosine(ph.e, random), 2 * M_PI * random.Next());
        return true;
    }
    const Atom &atom = MediumAt(ph).Struck(Medium::kIncoherent, c.index, random);
    const double k = ph.e / kElectronMass;
    double ratio = 1;
    const double cosine = IncoherentCosine(atom, ph.e, problem_.binding, random, &ratio);
    // The recoil electron goes at psi to the photon's old direction, on the other side:
    // cot psi = (1 + k) tan(theta/2).
    const double phi = 2 * M_PI * random.Next();
    if (problem_.bremsstrahlung) {
        const double half = std::sqrt(std::max(0.0, (1 - cosine) / (1 + cosine)));  // tan(theta/2)
        const double cot = (1 + k) * half;
        Bremsstrahlung(ph, ph.e - ph.e / ratio, Turn(ph.u, cot / std::sqrt(1 + cot * cot), phi + M_PI), random, stack);
    }
    ph.u = Turn(ph.u, cosine, phi);
    ph.e /= ratio;
    return ph.e >= problem_.cutoff;
}

}  // namespace att::mc
