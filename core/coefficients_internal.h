// The per-element step of the coefficients, for the material code. Internal to the core.
#ifndef ATT_COEFFICIENTS_INTERNAL_H
#define ATT_COEFFICIENTS_INTERNAL_H

#include <att/coefficients.h>

namespace att {

// ln of the coefficient of element z at an energy already checked; log_energy is ln(energy),
// used by log-log interpolation only.
double LogCoefficient(int z, Quantity quantity, double energy, double log_energy,
                      const Lookup &lookup);

// The value, or Error naming the energy if an extrapolation overflowed or lost it.
double FiniteCoefficient(double value, double energy);

}  // namespace att

#endif
