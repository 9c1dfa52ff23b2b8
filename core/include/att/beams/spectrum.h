// A photon spectrum, such as an X-ray tube's: energies with their weights (the photon fluence in
// each bin). What layers let through of it, by photon fluence, energy fluence and air kerma, and
// its half-value layers: the thickness of a material that halves its air kerma. Narrow beam: the
// photons that never interacted.
#ifndef ATT_SPECTRUM_H
#define ATT_SPECTRUM_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>
#include <att/text/units.h>

namespace att {

struct SpectrumLine {
    double energy;  // keV
    double weight;  // photon fluence in the bin, any unit
};

// How messages name a file of energies, each with a positive number: a spectrum's weights, a
// source's photon intensities.
struct LineFormat {
    const char *what;     // "spectrum"
    const char *weight;   // "weight"
    const char *example;  // "30keV 1.5e6"
};
constexpr LineFormat kSpectrumLines{"spectrum", "weight", "30keV 1.5e6"};
constexpr LineFormat kSourceLines{"source", "intensity", "661.657keV 0.851"};

// The lines of a spectrum or a source, checked: at least one, energies positive, weights finite
// and zero or more, not all zero; throws Error in the words of the format ("bad weight -1 at 30 keV
// in the spectrum: a weight is a number of zero or more").
std::vector<SpectrumLine> CheckLines(std::vector<SpectrumLine> lines, LineFormat format);

class Spectrum {
public:
    // Throws Error for no line, an energy that is not a positive finite number, a weight that is
    // not a finite number of zero or more, or weights that are all zero. Sums over the lines are
    // taken in shares of the largest weight, so that no scale of the weights overflows them.
    explicit Spectrum(std::vector<SpectrumLine> lines);

    const std::vector<SpectrumLine> &lines() const { return lines_; }

    // The fluence-weighted mean energy, keV.
    double MeanEnergy() const;

    // The weights that cross the layers; throws Error as the layers' transmission does (an energy
    // outside the tables, a layer without density or thickness).
    std::vector<double> Transmitted(const std::vector<Layer> &layers, const Lookup &lookup = {}) const;

    // What crosses the layers, as a fraction of what enters: counted in photons, in energy, or in
    // air kerma (energy times mu_en/rho of dry air; the energies at most 20 MeV, where that is
    // tabulated).
    enum class By { kFluence, kEnergy, kAirKerma };
    // "fluence", "energy" or "air_kerma"; throws Error naming the text otherwise.
    static By ParseBy(std::string_view name);
    double Transmission(const std::vector<Layer> &layers, By by, const Lookup &lookup = {}) const;

    // The first (which = 1) or second (which = 2) half-value layer in the material, cm: the
    // thickness that halves the air kerma, and the one that halves it again. Solved to 1e-9
    // relative. Throws Error if the material has no density, or as Transmission does.
    double HalfValueLayer(const Material &material, int which, const Lookup &lookup = {}) const;

    // Both half-value layers at once, and their ratio.
    struct HalfValueLayers {
        double first, second;  // cm
        double homogeneity() const { return first / second; }
    };
    HalfValueLayers HalfValueLayersIn(const Material &material, const Lookup &lookup = {}) const;

    // The first half-value layer over the second (HalfValueLayers::homogeneity): 1 for a single
    // line, less the more the beam hardens in the material.
    double HomogeneityCoefficient(const Material &material, const Lookup &lookup = {}) const;

    // A spectrum with the same energies and other weights (after layers, say).
    Spectrum WithWeights(const std::vector<double> &weights) const;

private:
    // Air kerma of each line, up to a common factor: share x energy x mu_en/rho of air.
    std::vector<double> AirKerma(const Lookup &lookup) const;
    // The weight of line i as a share of the largest.
    double Share(std::size_t i) const;

    std::vector<SpectrumLine> lines_;
    double largest_ = 0;
};

// Said where layers stop the whole of a spectrum: what is left of it has no mean energy and no
// half-value layers.
constexpr const char *kNothingThrough =
    "the layers let nothing of the spectrum through (less than the smallest number), so it has no mean energy "
    "and no half-value layers behind them";


// A spectrum or source file line by line, as users have them: "ENERGY WEIGHT" with blanks or a
// comma between ("30keV 1.5e6", "30,1.5e6"), the energy with an optional unit (keV, or -u's, by
// default); blank lines and lines that begin with "#" skipped; a header line whose first word is
// the energy's ("energy_keV weight", "# energy eV", "E(MeV),counts", "Energy [eV]; counts") gives
// the unit of the energies after it, when it names one; lines of weight 0 skipped (generators
// print them at the ends of a spectrum). Each energy is the centre of its bin: its weight is all
// at that energy.
// What a source file's intensities count, as its header says: photons per decay (a yield), per
// 100 decays (a percentage), or photons per second (an emission rate, or becquerels of the line).
enum class IntensityUnit { kPerDecay, kPercent, kPerSecond };

class SpectrumReader {
public:
    explicit SpectrumReader(std::string source, EnergyUnit unit = EnergyUnit::kKeV,
                            LineFormat format = kSpectrumLines);

    // Takes the next line; throws Error naming the source, the line number and the fault.
    void AddLine(std::string_view line);

    // The lines taken; throws Error if there are none.
    std::vector<SpectrumLine> Lines() const;

    // The spectrum of the lines taken; throws Error for an empty one.
    Spectrum Finish() const { return Spectrum(Lines()); }

    // The unit of the intensities a header named after the energy's ("Energy(keV) Intensity(%)",
    // "energy_keV photons_per_decay", "E(MeV) photons/s", "keV Bq"), if one did; with the header
    // word that named it.
    std::optional<IntensityUnit> intensity_unit() const { return intensity_unit_; }
    const std::string &intensity_word() const { return intensity_word_; }

private:
    std::string source_;
    EnergyUnit unit_;
    LineFormat format_;
    std::int64_t lines_ = 0;
    std::int64_t zeros_ = 0;     // lines of weight 0, skipped
    bool header_ = false;        // a header line of words was read
    std::optional<IntensityUnit> intensity_unit_;
    std::string intensity_word_;
    std::vector<SpectrumLine> spectrum_;
};

// The lines of a whole file; throws Error if it cannot be opened or read, or as SpectrumReader
// does.
std::vector<SpectrumLine> ReadLinesFile(const std::string &path, EnergyUnit unit, LineFormat format,
                                        SpectrumReader *read = nullptr);
inline Spectrum ReadSpectrumFile(const std::string &path, EnergyUnit unit = EnergyUnit::kKeV)
{
    return Spectrum(ReadLinesFile(path, unit, kSpectrumLines));
}

}  // namespace att

#endif
