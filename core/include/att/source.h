// A point source of photons and the air-kerma rate it gives at a distance, bare or behind layers:
// the point kernel. Each line of energy E emitting S photons per second gives, at the distance R,
//   S E (mu_en/rho)_air / (4 pi R^2)                          without a shield,
//   the same times exp(-sum mu x)                           behind it by the narrow beam,
//   the same times B exp(-sum mu x), mu without coherent    by the broad beam,
// with B the exposure buildup factor of the layers at their depth in mean free paths, by the rule
// of the layers (Broder's, or the last layer's; buildup.h). A line outside the buildup data (below
// their energies, or deeper than 40 mean free paths without extrapolation) is counted with B at the
// nearest point of the data, and said where such lines carry more than 1% of the broad-beam
// rate. The air between the source and the point is counted only where RateOptions::air asks
// (dry air, narrow beam): in vacuo by default, as published constants are.
#ifndef ATT_SOURCE_H
#define ATT_SOURCE_H

#include <optional>
#include <string>
#include <vector>

#include <att/buildup.h>
#include <att/coefficients.h>
#include <att/dose.h>
#include <att/layer.h>
#include <att/spectrum.h>

namespace att {

// The air-kerma rates of one line, uGy/h.
struct LineRate {
    double energy = 0;              // keV
    double emitted = 0;             // photons per second
    double depth_mfp = 0;           // the layers' depth, sum of mu x without coherent scattering
    double buildup = 1;             // by the rule of the layers
    bool nearest = false;           // B taken at the nearest point of the data
    double unshielded = 0;
    double narrow = 0;
    double broad = 0;
    double buildup_other = 1;       // by the other rule (the same for fewer than two layers)
};

// How the rates are had: the rule of the layers' buildup, the dose quantity, and whether the air
// between the source and the point is counted (dry air, narrow beam).
struct RateOptions {
    LayerRule rule = LayerRule::kBroder;
    DoseQuantity dose = DoseQuantity::kAirKerma;
    bool air = false;
};

struct AirKermaRates {
    std::vector<LineRate> lines;
    double unshielded = 0;         // the sums over the lines, in the dose quantity's rate unit
    double narrow = 0;
    double broad = 0;
    DoseQuantity dose = DoseQuantity::kAirKerma;
    // The share of the unshielded air kerma carried by lines below the dose quantity's table,
    // which count nothing in it (0 for air kerma and exposure); a warning says it above 1%.
    double uncounted = 0;
    LayerRule rule = LayerRule::kBroder;
    // Where the two rules of the layers' buildup differ by more than a factor of 2 for a line:
    // the broad-beam rate by the other rule.
    std::optional<double> broad_other;
    std::vector<std::string> warnings;  // what is uncertain or taken at the nearest data
};

class PointSource {
public:
    // Lines of energy (keV) and photons per second; throws Error as CheckLines does.
    explicit PointSource(std::vector<SpectrumLine> lines);

    // The same, each line labelled with what emits it (a nuclide's key), in the lines' order.
    PointSource(std::vector<SpectrumLine> lines, std::vector<std::string> labels);

    // Lines of energy and yield (photons per decay) of a source of the activity (Bq).
    static PointSource FromYields(const std::vector<SpectrumLine> &yields, double activity);

    const std::vector<SpectrumLine> &lines() const { return lines_; }
    const std::vector<std::string> &labels() const { return labels_; }  // none, or one a line

    // The rates at the distance (cm) behind the layers in beam order (none: bare). Throws Error
    // for a distance that is not a positive number or shorter than the layers, for what the
    // layers' transmission throws, for an energy whose mu_en/rho of air no table gives (above
    // 20 MeV), and for a broad beam asked of a model without the interactions. With
    // lookup.extrapolate the buildup factors go beyond 40 mean free paths.
    AirKermaRates AirKerma(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {},
                           LayerRule rule = LayerRule::kBroder) const;

    // The rates of the dose quantity of the options (the air-kerma rate by default), uGy/h, uSv/h
    // or mR/h, as AirKerma gives them; throws as it does, and for a line above the quantity's
    // table.
    AirKermaRates Rates(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {},
                        RateOptions options = {}) const;

    // The thickness (cm) of the last layer (its own thickness set aside) at which the rate of the
    // options' quantity, summed over the lines, falls to `rate`, past which every thicker shield
    // stays at or below it: by the broad beam, or the narrow. 0 where the other layers (or none)
    // already meet it. Throws Error for a rate that is not positive, or as Rates does.
    double ThicknessFor(double rate, double distance, std::vector<Layer> layers, const Lookup &lookup = {},
                        RateOptions options = {}, bool broad = true) const;

    // The same for several rates at once, from one look at the rate against the thickness: for
    // each, the thickness, or none where no thickness within the distance brings the rate down to
    // it. Each line's coefficients are taken once, not at each thickness tried.
    std::vector<std::optional<double>> ThicknessesFor(const std::vector<double> &rates, double distance,
                                                      std::vector<Layer> layers, const Lookup &lookup = {},
                                                      RateOptions options = {}, bool broad = true) const;

    // The rates (the sum over the lines) with the last layer at each thickness (cm), by the broad
    // beam or the narrow, fast: each line's coefficients taken once. Throws Error as Rates does,
    // and for a thickness beyond what the distance leaves.
    std::vector<double> RatesOfLast(const std::vector<double> &thicknesses, double distance, std::vector<Layer> layers,
                                    const Lookup &lookup = {}, RateOptions options = {}, bool broad = true) const;

private:
    std::vector<SpectrumLine> lines_;
    std::vector<std::string> labels_;
};

}  // namespace att

#endif
