// A photon transport calculation of our own, to check the point kernel's buildup factors and to
// give the buildup of shields no table holds (layers of several media, slabs).
//
// Photons from a point isotropic source at the centre of concentric spherical shells (the
// geometry of the buildup factors: a medium beyond the last shell continues it, or air, or
// nothing), or from a broad parallel beam falling normally on a stack of infinite slabs, are
// followed one by one by Monte Carlo on the core's own cross sections (XCOM partials):
// - incoherent scattering: Klein-Nishina (Kahn's sampling) times the incoherent scattering
//   function S(x, Z)/Z of the struck atom (no Doppler broadening);
// - coherent scattering: Thomson times the form factor F(x, Z)^2;
// - photoelectric absorption in the K, L1, L2 or L3 shell by the edges' jump ratios, then a K or
//   L X-ray by the shell's radiative probabilities (no cascade of the vacancy it leaves, no
//   Coster-Kronig transfer);
// - pair production: two 511 keV photons at the site, isotropic and back to back.
// The electrons (Compton recoils, photoelectrons, the pair's electron and positron) stop where they
// are made, radiating their thick-target bremsstrahlung there: a yield Y(T) = a Z T / (1 + a Z T),
// a = 6e-4 per MeV (Koch and Motz's approximation, Z the medium's mean by electrons), spread over
// Kramers' spectrum (energy per unit k falling linearly from 0 to T), emitted isotropically.
// Photons below the cutoff (5 keV unless asked otherwise) deposit where they are.
//
// The tallies: the fluence crossing each tally surface (a sphere about the source, or a plane
// across the slabs), each crossing counting its weight over |cos| of the angle to the normal,
// times each response (air kerma, H*(10) or an effective dose per fluence). The uncollided part is
// known analytically (exp of minus the mean free paths without coherent scattering, as the
// buildup factors count them), so B = total / uncollided; each result has its relative standard
// error from the spread of the histories.
//
// Variance reduction, on by default, so that 20-40 mean free paths are reached: implicit capture
// (a collision always scatters, the photon keeping the surviving share of its weight; the
// absorption's secondaries are made with the whole weight at the absorption's own probability),
// and a weight window on cells of one mean free path at the source's energy whose importance
// grows by exp(kImportanceGrowth) per mean free path outward to the deepest tally and falls
// beyond it: a photon entering a cell, or leaving a collision, above twice the cell's weight is
// split, below half of it plays Russian roulette. Each is fair (the expected weight is kept), so
// the answers are those of the analog game within statistics (a test holds it at 5 mfp).
//
// Histories are made in batches, each history with its own random stream drawn from (seed,
// history number), and the batches summed in order: the same seed gives the same result to the
// last bit for any number of threads.
#ifndef ATT_TRANSPORT_H
#define ATT_TRANSPORT_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <att/beams/dose.h>
#include <att/beams/quantity.h>
#include <att/materials/material.h>

namespace att {

enum class TransportGeometry {
    kSpheres,  // point isotropic source at the centre of concentric shells
    kSlabs,    // broad parallel beam normally incident on infinite slabs
};

// "spheres" (or "sphere", "point") or "slab" ("slabs"); throws Error naming the text otherwise.
TransportGeometry ParseTransportGeometry(std::string_view name);
const char *TransportGeometryName(TransportGeometry geometry);

// What a front end asks of the transport: how many photons, from which seed, on how many
// threads, in which geometry.
struct TransportSettings {
    std::int64_t histories = 0;
    std::uint64_t seed = 1;
    int threads = 0;  // 0: as many as the machine has
    TransportGeometry geometry = TransportGeometry::kSpheres;
};

// The most histories, threads and bins of a transported spectrum a run takes: beyond them a run
// would take days or exhaust the memory.
constexpr std::int64_t kMostHistories = 10000000000LL;
constexpr int kMostThreads = 1024;
constexpr int kMostSpectrumBins = 100000;

// The number of histories of --transport ("20000", "1e6": a whole number from 1 to 1e10), a seed
// (a whole number from 0 to 2^64 - 1), a number of threads (1 to 1024). Throw Error.
std::int64_t ParseHistories(std::string_view text);
std::uint64_t ParseSeed(std::string_view text);
int ParseThreads(std::string_view text);

// The buildup of layers by transport with these settings, as the evaluator's columns ask it: one
// line of the energy, the back of the last layer tallied.
std::shared_ptr<const LayerTransport> TransportOfLayers(const TransportSettings &settings);

struct TransportLayer {
    Material material;  // with a density
    double thickness;   // cm
};

// What lies beyond the last layer: for spheres by default the last layer's medium continues (the
// infinite medium of the buildup factors); for slabs by default nothing.
enum class TransportBeyond { kDefault, kLastMedium, kAir, kNothing };

struct TransportProblem {
    TransportGeometry geometry = TransportGeometry::kSpheres;
    std::vector<TransportLayer> layers;  // from the source outward
    TransportBeyond beyond = TransportBeyond::kDefault;
    // The source: (energy keV, share of the photons) pairs; the shares need not sum to 1 (they are
    // normalised), and a line is drawn by `bias` when given (the same size, > 0 where its share
    // is), each photon then weighted by share/bias, to spend the histories where the dose is.
    std::vector<std::pair<double, double>> lines;
    std::vector<double> bias;
    // Distances from the source (spheres) or the front face (slabs), cm, above 0; the back of the
    // last layer when none are given.
    std::vector<double> tallies;
    std::vector<DoseQuantity> responses = {DoseQuantity::kAirKerma};
    std::int64_t histories = 10000;
    std::uint64_t seed = 1;
    int threads = 0;  // 0: as many as the machine has
    double cutoff = 5;  // keV
    bool variance_reduction = true;
    // The physics, all of it by default.
    bool coherent = true;          // coherent scattering
    bool binding = true;           // S(x, Z) and XCOM's incoherent cross section, else Klein-Nishina
                                   // on free electrons (its cross section too)
    bool fluorescence = true;      // K X-rays
    bool l_fluorescence = true;    // L X-rays
    bool bremsstrahlung = true;    // of the electrons, thick-target

    // Sets the physics to that of the standard's buildup factors of the medium: no coherent
    // scattering, free electrons, K X-rays only; the electrons' bremsstrahlung in media of mean
    // atomic number (by electrons) 42 or more only. (Those were recomputed for the standard's last
    // edition with it; the lighter media's tables agree with transport without it, and by up to
    // 45 % less than with it at 10 MeV: see the README's comparison.)
    void StandardPhysics(const Material &medium);

    int spectrum_bins = 0;  // the fluence spectrum at each tally, bins of equal width up to the top line
};

// The fewest histories that must score at a tally for its value and error to be estimates.
constexpr long kFewestScoring = 10;

struct TransportTally {
    double distance = 0;   // cm
    double depth = 0;      // mean free paths of the line drawn most (TransportMu)
    // Per response, in its per-fluence unit (pGy cm2 x 1/cm2 = pGy per source photon, etc.):
    std::vector<double> value;       // the response per source photon at the surface
    std::vector<double> rel_err;     // its relative standard error
    std::vector<double> uncollided;  // what the photons that never interacted give
    std::vector<double> spectrum;    // fluence per source photon per bin (spectrum_bins of them)
    std::vector<long> scoring;       // per response, the histories that scored at all
    double Buildup(std::size_t r = 0) const { return uncollided[r] > 0 ? value[r] / uncollided[r] : 0; }
    // Whether the value and its error are estimates: enough histories scored (a mean of nothing is
    // no answer, and the spread of two or three scores tells nothing of the error).
    bool Estimated(std::size_t r = 0) const { return scoring.empty() || scoring[r] >= kFewestScoring; }
};

// What a tally that too few histories reached says: "only 2 of 10 histories reached the tally at
// 30 cm: too few to estimate ... (more histories)".
std::string TooFewScored(const TransportTally &tally, std::int64_t histories);

struct TransportResult {
    std::vector<TransportTally> tallies;
    double top_energy = 0;  // keV: the spectrum's bins span 0 to it
    std::int64_t histories = 0;
    double seconds = 0;  // wall clock
    int threads = 1;
    // 1 / (rel_err^2 x seconds) of the deepest tally's first response.
    double FigureOfMerit() const;
};

// Runs the calculation. Throws Error for a layer without density, a thickness or distance not above
// 0 or not finite, an energy not above the cutoff or beyond the tables, no lines, no histories,
// a tally beyond the layers where nothing lies beyond them, or a response whose table does not
// reach the top energy.
TransportResult Transport(const TransportProblem &problem);

// The attenuation coefficient (1/cm) without coherent scattering that the transport's physics has:
// the core's, or with `binding` false, with free electrons' Klein-Nishina cross section for the
// incoherent one.
double TransportMu(const Material &material, double energy, bool binding = true);

// The layers' depth in mean free paths (TransportMu) at an energy.
double TransportDepth(const std::vector<TransportLayer> &layers, double energy, bool binding = true);

// The problem of the buildup factors: a point isotropic source of one energy (keV) in the
// infinite medium, the exposure (air kerma) tallied at each depth (mean free paths of the
// transport's mu), with the standard's physics (StandardPhysics). Throws Error for a medium without
// density, no depths or a depth not above 0, an energy not above 0.
TransportProblem PointBuildupProblem(const Material &medium, double energy, const std::vector<double> &depths);

// Transport of PointBuildupProblem with the histories, seed and threads.
TransportResult TransportPointBuildup(const Material &medium, double energy, const std::vector<double> &depths,
                                      std::int64_t histories, std::uint64_t seed = 1, int threads = 0);

}  // namespace att

#endif
