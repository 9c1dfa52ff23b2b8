// Photon interaction coefficients of the elements at an energy, and the quantities derived from
// a linear attenuation coefficient.
#ifndef ATT_COEFFICIENTS_H
#define ATT_COEFFICIENTS_H

#include <cmath>
#include <string>
#include <string_view>

#include <att/number.h>

namespace att {

// The range of the tables, keV.
constexpr double kMinEnergy = 1.0;
constexpr double kMaxEnergy = 20000.0;

enum class Quantity {
    kMuRho,    // mass attenuation coefficient mu/rho, cm2/g (coherent scattering included)
    kMuEnRho,  // mass energy-absorption coefficient mu_en/rho, cm2/g
};

enum class Interpolation {
    kLogLog,  // ln value linear in ln E between table points
    kLinear,  // ln value linear in E, a pair of points closer than 0.001 keV taken as one: the
              // interpolation of attform and attmix
};

// At an absorption edge the tables hold two values at one energy.
enum class EdgeSide {
    kAbove,  // the value above the edge, which the energy itself has
    kBelow,  // the value just below it, for tables and plots that draw the edge as a step
};

struct Lookup {
    Interpolation interpolation = Interpolation::kLogLog;
    bool extrapolate = false;  // beyond the tables, from their end interval by the same rule
    EdgeSide side = EdgeSide::kAbove;
};

// "loglog" or "linear"; throws Error naming the text otherwise.
Interpolation ParseInterpolation(std::string_view name);
const char *InterpolationName(Interpolation interpolation);

// "above" or "below"; throws Error naming the text otherwise.
EdgeSide ParseEdgeSide(std::string_view name);

// Throws Error unless the energy (keV) is a positive finite number inside the tables, or outside
// them with extrapolation asked for (ErrorKind::kEnergyOutOfRange).
void CheckEnergy(double energy, bool extrapolate);

// The coefficient of one element, cm2/g; throws Error as CheckEnergy does, and if an extrapolation
// runs out of the doubles.
double ElementCoefficient(int z, Quantity quantity, double energy, const Lookup &lookup = {});

// From a linear coefficient mu (1/cm): the fraction of photons that cross a thickness (cm), the
// half-value and tenth-value layers and the mean free path (cm).
inline double Transmission(double mu, double thickness) { return std::exp(-mu * thickness); }
inline double HalfValueLayer(double mu) { return std::log(2.0) / mu; }
inline double TenthValueLayer(double mu) { return std::log(10.0) / mu; }
inline double MeanFreePath(double mu) { return 1.0 / mu; }

}  // namespace att

#endif
