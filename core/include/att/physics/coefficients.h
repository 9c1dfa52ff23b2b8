// Photon interaction coefficients of the elements at an energy: the interpolation models, the
// edge convention and the range of the tables.
#ifndef ATT_COEFFICIENTS_H
#define ATT_COEFFICIENTS_H

#include <string_view>

#include <att/text/number.h>

namespace att {

// The ranges of the tables, keV: NIST XCOM's interactions reach 100 GeV, Table 3 (mu/rho and
// mu_en/rho) 20 MeV.
constexpr double kMinEnergy = 1.0;
constexpr double kMaxInteractionEnergy = 1e8;
constexpr double kMaxTable3Energy = 20000.0;

enum class Coefficient {
    kMuRho,             // mass attenuation coefficient mu/rho, cm2/g (coherent scattering included)
    kMuEnRho,           // mass energy-absorption coefficient mu_en/rho, cm2/g (to 20 MeV)
    kCoherent,          // the interactions, cm2/g: coherent (Rayleigh) scattering,
    kIncoherent,        // incoherent (Compton) scattering,
    kPhotoelectric,     // photoelectric absorption,
    kPairNuclear,       // pair production in the field of the nucleus
    kPairElectron,      // and in the field of the electrons;
    kMuRhoNoCoherent,   // mu/rho without coherent scattering, as broad-beam shielding counts it
};

// Whether the coefficient is one of the interactions or a sum of them but the total.
constexpr bool IsInteraction(Coefficient c)
{
    return c != Coefficient::kMuRho && c != Coefficient::kMuEnRho;
}

enum class Interpolation {
    kPartials,  // the interactions (XCOM), each a monotone cubic in log-log between its table
                // points, summed; mu_en/rho the same cubic through Table 3; 1 keV to 100 GeV
    kLogLog,    // Table 3's mu/rho and mu_en/rho, ln value linear in ln E; 1 keV to 20 MeV
    kLinear,    // the same, ln value linear in E, a pair of points closer than 0.001 keV taken
                // as one: the interpolation of attform and attmix
};

// At an absorption edge the tables hold two values at one energy.
enum class EdgeSide {
    kAbove,  // the value above the edge, which the energy itself has
    kBelow,  // the value just below it, for tables and plots that draw the edge as a step
};

struct Lookup {
    Interpolation interpolation = Interpolation::kPartials;
    bool extrapolate = false;  // beyond the tables, from their end interval in log-log
    EdgeSide side = EdgeSide::kAbove;
};

// "partials", "loglog" or "linear"; throws Error naming the text otherwise.
Interpolation ParseInterpolation(std::string_view name);
const char *InterpolationName(Interpolation interpolation);

// "above" or "below"; throws Error naming the text otherwise.
EdgeSide ParseEdgeSide(std::string_view name);

// The highest energy (keV) of a model's tables.
double MaxEnergy(Interpolation interpolation);

// Throws Error unless the energy (keV) is a positive finite number inside the model's tables, or
// outside them with extrapolation asked for (ErrorKind::kEnergyOutOfRange).
void CheckEnergy(double energy, const Lookup &lookup);

// The coefficient of one element, cm2/g. Throws Error as CheckEnergy does; for an interaction
// asked of a model that has none; for mu_en/rho above 20 MeV (ErrorKind::kBeyondData: no table
// has it there, and it is never extrapolated there); and if an extrapolation runs out of the
// doubles.
double ElementCoefficient(int z, Coefficient coefficient, double energy, const Lookup &lookup = {});

// The interactions of an element or a material at an energy, cm2/g.
struct Interactions {
    double coherent = 0;
    double incoherent = 0;
    double photoelectric = 0;
    double pair_nuclear = 0;
    double pair_electron = 0;

    double WithoutCoherent() const { return incoherent + photoelectric + pair_nuclear + pair_electron; }
    double Total() const { return coherent + WithoutCoherent(); }
    double Of(Coefficient c) const;  // one of them, or a sum (kMuRho, kMuRhoNoCoherent)
};

}  // namespace att

#endif
