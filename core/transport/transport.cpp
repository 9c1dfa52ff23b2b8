#include <att/transport/transport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <att/materials/library.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "atom.h"
#include "game.h"
#include "geometry.h"
#include "medium.h"

namespace att {

namespace {

using mc::Atom;
using mc::KleinNishina;
using mc::Medium;
using mc::Response;

std::string LayerName(const TransportLayer &layer) { return Quoted(layer.material.name()); }

// Throws Error for what cannot be run; the top energy and the sum of the lines' shares.
std::pair<double, double> CheckProblem(const TransportProblem &problem)
{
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
    return {top, shares};
}

// The media of the geometry's materials, on their atoms (one each of every element in them).
struct Media {
    std::vector<std::unique_ptr<Atom>> atoms;
    std::vector<std::unique_ptr<Medium>> media;
};
Media MakeMedia(const TransportProblem &problem, const std::vector<Material> &materials, double top)
{
    std::vector<int> zs;
    for (const Material &m : materials)
        for (const auto &[z, f] : m.MassFractions())
            if (std::find(zs.begin(), zs.end(), z) == zs.end())
                zs.push_back(z);
    Media out;
    for (const int z : zs)
        out.atoms.push_back(std::make_unique<Atom>(z, top));
    for (const Material &m : materials)
        out.media.push_back(
            std::make_unique<Medium>(m, problem.cutoff, top, out.atoms, problem.coherent, problem.binding));
    return out;
}

std::vector<Response> MakeResponses(const TransportProblem &problem, double top)
{
    std::vector<Response> responses;
    for (const DoseQuantity q : problem.responses) {
        if (q != DoseQuantity::kAirKerma && q != DoseQuantity::kExposure && !DosePerFluence(q, top, 1))
            throw NoDosePerFluence(q, top);
        responses.emplace_back(q, problem.cutoff, top);
    }
    return responses;
}

// The energy the weight window is made for: the line drawn most (the dose's, when biased).
double MainEnergy(const TransportProblem &problem)
{
    std::size_t main_line = 0;
    for (std::size_t i = 1; i < problem.lines.size(); ++i) {
        const auto draw = [&](std::size_t k) { return problem.bias.empty() ? problem.lines[k].second : problem.bias[k]; };
        if (draw(i) > draw(main_line))
            main_line = i;
    }
    return problem.lines[main_line].first;
}

// The lines' draw: by the bias where given, else by their shares.
mc::LineDraw DrawOf(const TransportProblem &problem, double shares)
{
    mc::LineDraw d;
    double bias_sum = 0;
    for (std::size_t i = 0; i < problem.lines.size(); ++i) {
        const double b = problem.bias.empty() ? problem.lines[i].second : problem.bias[i];
        if (!(b >= 0) || !std::isfinite(b) || (b == 0 && problem.lines[i].second > 0))
            throw Error("bad bias " + NumberText(b) + " of the line at " + NumberText(problem.lines[i].first) + " keV");
        bias_sum += b;
        d.cumulative.push_back(bias_sum);
    }
    for (std::size_t i = 0; i < problem.lines.size(); ++i) {
        d.cumulative[i] /= bias_sum;
        const double b = problem.bias.empty() ? problem.lines[i].second : problem.bias[i];
        d.weights.push_back(b > 0 ? (problem.lines[i].second / shares) / (b / bias_sum) : 0);
    }
    d.cumulative.back() = 1;
    return d;
}

// Batches of histories, summed in their order whatever thread made them; the threads used.
int RunBatches(const mc::Game &game, const TransportProblem &problem, std::vector<mc::Sums> *sums)
{
    const long batches = std::min<long>(problem.histories, 256);
    sums->resize(batches);
    int threads = problem.threads > 0 ? problem.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, std::min<int>(threads, static_cast<int>(batches)));
    std::atomic<long> next{0};
    const auto work = [&] {
        for (long b; (b = next.fetch_add(1)) < batches;)
            game.Run(problem.histories * b / batches, problem.histories * (b + 1) / batches, (*sums)[b]);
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
    return threads;
}

// A tally's value, error and uncollided part per response, and its spectrum, from the batches'
// sums: the mean per history over the tally's surface. `line_mu` holds each line's mc::MuOf,
// `main_mu` that of the energy the depth is given at.
TransportTally TallyOf(const TransportProblem &problem, const mc::Geometry &geometry,
                       const std::vector<std::vector<double>> &line_mu, const std::vector<double> &main_mu,
                       const std::vector<Response> &responses, const std::vector<mc::Sums> &sums, std::size_t t,
                       double shares)
{
    const int tally = static_cast<int>(t);
    TransportTally out;
    out.distance = geometry.Tallies()[t];
    out.depth = geometry.DepthTo(tally, main_mu);
    // What reaches the tally of each line without interacting.
    std::vector<double> reaching;
    for (const std::vector<double> &mu : line_mu)
        reaching.push_back(std::exp(-geometry.DepthTo(tally, mu)));
    const double area = geometry.TallyArea(tally);
    const std::size_t nr = responses.size();
    const double n = static_cast<double>(problem.histories);
    for (std::size_t r = 0; r < nr; ++r) {
        double sum = 0, sum2 = 0;
        long scoring = 0;
        for (const mc::Sums &s : sums) {
            sum += s.sum[t * nr + r];
            sum2 += s.sum2[t * nr + r];
            scoring += s.scoring[t * nr + r];
        }
        out.scoring.push_back(scoring);
        const double mean = sum / n;
        const double variance = std::max(0.0, sum2 / n - mean * mean) / n;
        out.value.push_back(mean / area);
        out.rel_err.push_back(mean > 0 ? std::sqrt(variance) / mean : 0);
        double uncollided = 0;
        for (std::size_t i = 0; i < problem.lines.size(); ++i)
            uncollided += problem.lines[i].second / shares * responses[r](problem.lines[i].first) * reaching[i];
        out.uncollided.push_back(uncollided / area);
    }
    for (int b = 0; b < problem.spectrum_bins; ++b) {
        double sum = 0;
        for (const mc::Sums &s : sums)
            sum += s.spectrum[t * problem.spectrum_bins + b];
        out.spectrum.push_back(sum / n / area);
    }
    return out;
}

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
    const auto [top, shares] = CheckProblem(problem);
    const mc::GeometryMedia media = mc::MediaOf(problem);
    const Media made = MakeMedia(problem, media.materials, top);
    const std::vector<Response> responses = MakeResponses(problem, top);
    const double e0 = MainEnergy(problem);
    const std::unique_ptr<mc::Geometry> geometry = mc::MakeGeometry(problem, media, e0);
    const mc::LineDraw draw = DrawOf(problem, shares);
    const mc::Game game(problem, top, *geometry, made.media, responses, draw);
    std::vector<mc::Sums> sums;
    TransportResult result;
    result.threads = RunBatches(game, problem, &sums);
    result.histories = problem.histories;
    result.top_energy = top;
    std::vector<std::vector<double>> line_mu;
    for (const auto &line : problem.lines)
        line_mu.push_back(mc::MuOf(media.materials, line.first, problem.binding));
    const std::vector<double> main_mu = mc::MuOf(media.materials, e0, problem.binding);
    for (std::size_t t = 0; t < geometry->Tallies().size(); ++t)
        result.tallies.push_back(TallyOf(problem, *geometry, line_mu, main_mu, responses, sums, t, shares));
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
                                      std::int64_t histories, std::uint64_t seed, int threads)
{
    TransportProblem problem = PointBuildupProblem(medium, energy, depths);
    problem.histories = histories;
    problem.seed = seed;
    problem.threads = threads;
    return Transport(problem);
}

}  // namespace att
