// Dose quantities of photons per fluence, for the rates of point sources: air kerma (E mu_en/rho of
// dry air), the ambient dose equivalent H*(10) (ICRP 74), the effective dose in six irradiation
// geometries (ICRP 116) and exposure (air kerma over W/e = 33.97 J/C). The tabulated coefficients
// are interpolated by a monotone cubic (Steffen's) in log-log between their energies.
#ifndef ATT_DOSE_H
#define ATT_DOSE_H

#include <optional>
#include <utility>
#include <string_view>

#include <att/text/error.h>

namespace att {

enum class DoseQuantity {
    kAirKerma,  // uGy/h
    kHstar10,   // uSv/h
    kEffectiveAP,
    kEffectivePA,
    kEffectiveLLAT,
    kEffectiveRLAT,
    kEffectiveROT,
    kEffectiveISO,  // uSv/h
    kExposure,      // mR/h
};

// "air_kerma", "hstar10", "effective-AP" (and -PA, -LLAT, -RLAT, -ROT, -ISO), "exposure"; throws
// Error naming the text otherwise.
DoseQuantity ParseDoseQuantity(std::string_view name);
const char *DoseQuantityName(DoseQuantity quantity);

// The unit of a rate of the quantity: "uGy/h", "uSv/h" or "mR/h".
const char *DoseRateUnit(DoseQuantity quantity);

// The quantity per photon fluence at an energy (keV): pGy cm2, pSv cm2, or pR cm2 for exposure,
// the air kerma per fluence at the energy (pGy cm2, E (mu_en/rho)_air, from the quantities of
// air) being given; only air kerma and exposure use it. None below the first energy of its table
// (the quantity counts nothing there); throws Error of kind kBeyondData above its last energy
// (10 MeV for H*(10)).
std::optional<double> DosePerFluence(DoseQuantity quantity, double energy, double air_kerma_per_fluence);

// The Error (of kind kBeyondData) that says the quantity's table does not reach the energy, for
// a caller that must have a value where DosePerFluence has none. Not for air kerma or exposure.
Error NoDosePerFluence(DoseQuantity quantity, double energy);

// The rate in the quantity's unit of a fluence rate of 1 photon per cm2 and second, for its
// per-fluence coefficient: 1e-6 x 3600 (pGy to uGy, per second to per hour), 1e-9 x 3600 for pR to
// mR.
double RatePerFluenceRate(DoseQuantity quantity);

// A dose rate as people write it, "2.5uSv/h", "20uGy/h", "0.5mR/h", "1mSv/h" (n, u or µ, m or no
// prefix; per h): its quantity by the unit (Gy air kerma, R exposure, Sv H*(10), or the effective
// dose `dose` names) and its value in that quantity's rate unit (uGy/h, uSv/h, mR/h). Throws Error
// naming the text, and for a unit that is not of `dose` where one is named.
std::pair<DoseQuantity, double> ParseDoseRate(std::string_view text, std::optional<DoseQuantity> dose);

// Exposure per air kerma, R/Gy: 1 / (33.97 J/C x 2.58e-4 C/(kg R)).
constexpr double kRoentgenPerGray = 1 / (33.97 * 2.58e-4);

}  // namespace att

#endif
