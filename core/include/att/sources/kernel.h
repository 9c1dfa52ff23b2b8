// The point kernel: what the photon lines of a source give at the end of one ray through media.
// Each line of energy E emitting S photons per second gives, at the end of a ray R cm long,
//   S E (mu_en/rho)_air / (4 pi R^2)                          without a shield (air kerma),
//   the same times exp(-sum mu x)                           behind it by the narrow beam,
//   the same times B exp(-sum mu x), mu without coherent    by the broad beam,
// with x the ray's path through each medium and B the exposure buildup factor of the media at
// their depth in mean free paths, by the rule of the layers (Broder's, or the last layer's;
// buildup.h). Other dose quantities take their own coefficient per fluence in place of air's
// kerma. A line outside the buildup data (below their energies, or deeper than 40 mean free
// paths without extrapolation) is counted with B at the nearest point of the data, and said where
// such lines carry more than 1% of the broad-beam rate. The air along the rest of the ray is
// counted only where RateOptions::air asks (dry air, narrow beam): in vacuo by default, as
// published constants are.
//
// A point source asks the kernel once, along the ray to its point; a source with a shape asks it
// along the ray from each point of its volume.
#ifndef ATT_KERNEL_H
#define ATT_KERNEL_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/beams/dose.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>
#include <att/beams/spectrum.h>

namespace att {

// The rates of one line, in the dose quantity's rate unit.
struct LineRate {
    double energy = 0;              // keV
    double emitted = 0;             // photons per second
    double depth_mfp = 0;           // the media's depth, sum of mu x without coherent scattering
    double buildup = 1;             // by the rule of the layers
    bool nearest = false;           // B taken at the nearest point of the data
    double unshielded = 0;
    double narrow = 0;
    double broad = 0;
    double buildup_other = 1;       // by the other rule (the same for fewer than two media)
};

// How the rates are had: the rule of the layers' buildup, the dose quantity, and whether the air
// along the ray is counted (dry air, narrow beam).
struct RateOptions {
    LayerRule rule = LayerRule::kLarger;
    DoseQuantity dose = DoseQuantity::kAirKerma;
    bool air = false;
    // B of this one medium at the ray's whole depth in mean free paths (with `air`, the air's
    // too), in place of the layers' own by their rule: what point-kernel codes commonly take,
    // and what their published results assume.
    std::optional<Material> buildup_medium;
};

// The rates of a source at a point: air kerma (uGy/h), H*(10) or effective dose (uSv/h), or
// exposure (mR/h), as the options ask.
struct DoseRates {
    std::vector<LineRate> lines;
    double unshielded = 0;         // the sums over the lines, in the dose quantity's rate unit
    double narrow = 0;
    double broad = 0;
    DoseQuantity dose = DoseQuantity::kAirKerma;
    // The share of the unshielded air kerma carried by lines below the dose quantity's table,
    // which count nothing in it (0 for air kerma and exposure); a warning says it above 1%.
    double uncounted = 0;
    LayerRule rule = LayerRule::kLarger;
    // Where the two rules of the layers' buildup differ by more than a factor of 2 for a line:
    // the broad-beam rate by the other rule.
    std::optional<double> broad_other;
    std::vector<std::string> warnings;  // what is uncertain or taken at the nearest data
};

class PointKernel {
public:
    // The lines (energy in keV, photons per second; checked as CheckLines does) and the media a
    // ray crosses, in the order it crosses them (each with its density). Throws Error for a
    // broad beam asked of a model without the interactions.
    PointKernel(std::vector<SpectrumLine> lines, std::vector<Material> media, const Lookup &lookup = {},
                RateOptions options = {});

    const std::vector<SpectrumLine> &lines() const { return lines_; }

    // The rates at the end of a ray `distance` cm long that crosses paths[i] cm of media[i] (as
    // many paths as media) and, for the rest of its length, air or nothing. Throws Error for a
    // distance that is not a positive number or shorter than the paths, for an energy whose
    // mu_en/rho of air no table gives (above 20 MeV), for a line above the dose quantity's
    // table, and for a rate beyond the range of numbers. Warnings of the media (buildup beyond
    // the data, rules of layers far apart) are each given once over the kernel's rays.
    DoseRates Along(double distance, const std::vector<double> &paths) const;

    // From now on each line's coefficients are taken once, and each medium's buildup factor at
    // the line's energy is interpolated (a cubic every 1/32 mean free path up to 40, within 1e-6
    // of the fit) in a table filled as the rays ask: for the thousands of rays of an integration
    // over a shape. Deeper than 40 mean free paths, and for the warnings, the kernel's own
    // evaluation.
    void Tabulate();

private:
    struct Tally;
    struct Table;
    // A line's rate without a shield (its air kerma counted in the tally, as not counted where the
    // dose quantity has no coefficient), of the air along the path where the options count it;
    // and a line taken at the nearest point of the buildup data, counted in the tally.
    LineRate Unshielded(const SpectrumLine &line, double kerma_per_fluence, std::optional<double> coefficient,
                        double air_mu, double air_path, double per_fluence, Tally *tally) const;
    static void CountNearest(const LineRate &rate, Tally *tally);
    // A line's rates as LineAt gives them, from the table.
    LineRate TabulatedLineAt(std::size_t index, const std::vector<double> &paths, double air_path,
                             double per_fluence, Tally *tally) const;
    // One line's rates at the end of the ray, its air path (cm) counted where the options ask.
    LineRate LineAt(const SpectrumLine &line, double air_path, double per_fluence, Tally *tally) const;
    // The warnings of the ray's lines, and a refusal of rates beyond the range of numbers.
    void Summarize(const Tally &tally, double distance, DoseRates *rates) const;

    std::vector<SpectrumLine> lines_;
    std::vector<Material> media_;
    Lookup lookup_;
    RateOptions options_;
    Evaluator air_;                      // air kerma per fluence
    std::optional<Evaluator> air_mu_;    // the air's mu along the ray, where it is counted
    std::optional<Evaluator> air_depth_;  // its mu/rho without coherent, for a buildup medium's depth
    // Transmission, depth and B of the media, and B by the other rule, the paths of the last ray
    // set in them: a kernel serves one thread at a time.
    mutable std::optional<Evaluator> shield_;
    mutable std::optional<Evaluator> other_;
    std::optional<BuildupFactors> medium_;  // of the options' buildup medium
    std::shared_ptr<Table> table_;          // once Tabulate is asked
    mutable bool said_deeper_ = false;      // the medium's B beyond its data, said once ...
    mutable std::string deeper_;            // ... in the rates of the ray where it was

    // B of the buildup medium at the depth (mean free paths); at the nearest point of its data
    // (*nearest set) where the energy or the depth lies beyond it.
    double MediumBuildup(double energy, double depth, bool *nearest) const;
};

// The paths' length (cm), checked against the distance: throws Error for a distance that is not
// a positive number or shorter than the paths.
double CheckDistance(double distance, const std::vector<double> &paths);

}  // namespace att

#endif
