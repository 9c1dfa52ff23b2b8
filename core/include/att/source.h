// A point source of photons and the air-kerma rate it gives at a distance, bare or behind layers:
// the point kernel. Each line of energy E emitting S photons per second gives, at the distance R,
//   S E (mu_en/rho)_air / (4 pi R^2)                          without a shield,
//   the same times exp(-sum mu x)                           behind it by the narrow beam,
//   the same times B exp(-sum mu x), mu without coherent    by the broad beam,
// with B the exposure buildup factor of the last layer's material at the layers' depth in mean
// free paths (buildup.h). The air between is not counted.
#ifndef ATT_SOURCE_H
#define ATT_SOURCE_H

#include <optional>
#include <string>
#include <vector>

#include <att/coefficients.h>
#include <att/layer.h>
#include <att/spectrum.h>

namespace att {

// The air-kerma rate of a photon energy per photon per second and cm2, in uGy/h: keV cm2/g per
// cm2 per second is 1.602176634e-13 Gy/s.
constexpr double kMicrograyPerHourPerKeVPerGramPerSecond = 1.602176634e-13 * 3600 * 1e6;

// The air-kerma rates of one line, uGy/h.
struct LineRate {
    double energy = 0;              // keV
    double emitted = 0;             // photons per second
    double mfp = 0;                 // the layers' depth, sum of mu x without coherent scattering
    std::optional<double> buildup;  // none where the data have no buildup factor
    double unshielded = 0;
    double narrow = 0;
    std::optional<double> broad;
};

struct AirKermaRates {
    std::vector<LineRate> lines;
    double unshielded = 0;         // the sums over the lines, uGy/h
    double narrow = 0;
    std::optional<double> broad;   // none if a line has none
    std::vector<std::string> warnings;  // why a broad-beam rate is missing, or extrapolated
};

class PointSource {
public:
    // Lines of energy (keV) and photons per second; throws Error as a Spectrum does.
    explicit PointSource(std::vector<SpectrumLine> lines);

    // Lines of energy and yield (photons per decay) of a source of the activity (Bq).
    static PointSource FromYields(const std::vector<SpectrumLine> &yields, double activity);

    const std::vector<SpectrumLine> &lines() const { return spectrum_.lines(); }

    // The rates at the distance (cm) behind the layers in beam order (none: bare). Throws Error
    // for a distance that is not a positive number or shorter than the layers, for what the
    // layers' transmission throws, for an energy whose mu_en/rho of air no table gives (above
    // 20 MeV), and for a broad beam asked of a model without the interactions. With
    // lookup.extrapolate the buildup factors go beyond 40 mean free paths.
    AirKermaRates AirKerma(double distance, const std::vector<Layer> &layers, const Lookup &lookup = {}) const;

private:
    Spectrum spectrum_;
};

}  // namespace att

#endif
