// A point source of photons and the air-kerma rate it gives at a distance, bare or behind layers:
// the point kernel. Each line of energy E emitting S photons per second gives, at the distance R,
//   S E (mu_en/rho)_air / (4 pi R^2)                          without a shield,
//   the same times exp(-sum mu x)                           behind it by the narrow beam,
//   the same times B exp(-sum mu x), mu without coherent    by the broad beam,
// with B the exposure buildup factor of the layers at their depth in mean free paths, by the rule
// of the layers (Broder's, or the last layer's; buildup.h). A line outside the buildup data (below
// their energies, or deeper than 40 mean free paths without extrapolation) is counted with B at the
// nearest point of the data, and said where such lines carry more than 1% of the broad-beam
// rate. The air between is not counted.
#ifndef ATT_SOURCE_H
#define ATT_SOURCE_H

#include <optional>
#include <string>
#include <vector>

#include <att/buildup.h>
#include <att/coefficients.h>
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

struct AirKermaRates {
    std::vector<LineRate> lines;
    double unshielded = 0;         // the sums over the lines, uGy/h
    double narrow = 0;
    double broad = 0;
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

    // Lines of energy and yield (photons per decay) of a source of the activity (Bq).
    static PointSource FromYields(const std::vector<SpectrumLine> &yields, double activity);

    const std::vector<SpectrumLine> &lines() const { return lines_; }

    // The rates at the distance (cm) behind the layers in beam order (none: bare). Throws Error
    // for a distance that is not a positive number or shorter than the layers, for what the
    // layers' transmission throws, for an energy whose mu_en/rho of air no table gives (above
    // 20 MeV), and for a broad beam asked of a model without the interactions. With
    // lookup.extrapolate the buildup factors go beyond 40 mean free paths.
    AirKermaRates AirKerma(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {},
                           LayerRule rule = LayerRule::kBroder) const;

private:
    std::vector<SpectrumLine> lines_;
};

}  // namespace att

#endif
