// Radionuclides by name, with their photon lines: LNHB's Nucleide-Lara library (most of it the
// DDEP recommended data), 229 nuclides. A nuclide's lines include those of the daughters it is
// given in equilibrium with (Cs-137 carries Ba-137m's 661.66 keV line; Ra-226D its chain to
// Po-210). Photons only: gamma rays, annihilation photons and X-rays; lines below 1 keV are
// outside the attenuation data and left out (their photons per decay are kept as a number).
#ifndef ATT_NUCLIDE_H
#define ATT_NUCLIDE_H

#include <string>
#include <string_view>
#include <vector>

#include <att/coefficients.h>
#include <att/spectrum.h>

namespace att {

struct NuclideLine {
    double energy;           // keV
    double yield;            // photons per decay
    std::string_view kind;   // "g" (gamma), "g511" (annihilation), "XKa1", "XL", ... (X-rays)
    std::string_view origin; // what emits it: "Ba-137", "Ba"
};

class Nuclide {
public:
    std::string_view key() const;            // "Co-60", "Tc-99m", "Ra-226D"
    std::string_view element() const;        // "Cobalt"
    int z() const;
    double half_life() const;                // s
    std::string_view half_life_text() const; // as the evaluation prints it: "5.2711 a"
    std::string_view daughters() const;      // "(B-) Ni-60 100"
    std::string_view equilibrium() const;    // the nuclides given in equilibrium with it
    std::string_view reference() const;      // the evaluation

    // The photon lines from 1 keV up, by increasing energy; and the photons per decay below.
    const std::vector<NuclideLine> &lines() const { return lines_; }
    double below_data() const { return below_; }

    // The lines at or above the cutoff (keV), as yields per decay.
    std::vector<SpectrumLine> Yields(double cutoff = 0) const;

    // The air-kerma rate constant, uGy m2 / (h MBq): the air-kerma rate in vacuo at 1 m from 1 MBq,
    // counting the lines at or above the cutoff (keV).
    double AirKermaRateConstant(double cutoff = 0, const Lookup &lookup = {}) const;

    // The fraction of an activity left after a time (s): 2^(-t/T).
    double Remaining(double seconds) const;

    // The lines at or above the cutoff (keV) of the activity (Bq) after a time (s), as photons per
    // second.
    std::vector<SpectrumLine> Emitted(double activity, double seconds = 0, double cutoff = 0) const;

private:
    friend Nuclide FindNuclide(std::string_view text);
    friend std::vector<Nuclide> SearchNuclides(std::string_view word);
    explicit Nuclide(int index);
    int index_;
    std::vector<NuclideLine> lines_;
    double below_ = 0;
};

// A nuclide as people write it: "Co-60", "co60", "Co60", "60Co", "cobalt-60", "Tc-99m", "99mTc",
// "Ra-226D" (radium with its daughters). Throws Error for an unknown name, with what it might be.
Nuclide FindNuclide(std::string_view text);

// The nuclides whose key or element holds the word (all for an empty word), by key.
std::vector<Nuclide> SearchNuclides(std::string_view word);

// A time with its unit, s, min, h, d, y or a (a year of 365.25 days): seconds. Throws Error.
double ParseDuration(std::string_view text);

// Why a time (s) of decay cannot be used, or null if it can: a finite number of zero or more.
const char *DurationFault(double seconds);

// Why a cutoff (keV) cannot be used, or null if it can: a finite energy of zero or more.
const char *CutoffFault(double kev);

// Names and words to look for longer than this are no nuclide's (nor its element's).
constexpr std::size_t kLongestNuclideName = 64;

}  // namespace att

#endif
