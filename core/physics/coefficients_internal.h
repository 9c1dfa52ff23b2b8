// The per-element steps of the coefficients, for the material code. Internal to the core.
#ifndef ATT_COEFFICIENTS_INTERNAL_H
#define ATT_COEFFICIENTS_INTERNAL_H

#include <att/physics/coefficients.h>

#include "xcom_table.h"

namespace att {

// At an energy already checked, with log_energy = ln(energy):
// ln mu/rho of element z from Table 3, log-log or linear (the arrays of the filters);
double LogMuRhoTable3(int z, double energy, double log_energy, const Lookup &lookup);
// mu_en/rho of element z from Table 3 in any model (the energy at most 20 MeV);
double MuEnTable3(int z, double energy, double log_energy, const Lookup &lookup);
// the interactions of element z, by the partials model, in the order of InteractionColumn.
void ElementInteractions(int z, double energy, double log_energy, const Lookup &lookup,
                         double out[kInteractions]);

// Error unless the model gives the coefficient.
void CheckModelHas(Coefficient coefficient, const Lookup &lookup);

// Error of kind kBeyondData above the 20 MeV of the mu_en/rho table.
void CheckMuEnEnergy(double energy);

// The value, or Error naming the energy if an extrapolation overflowed or lost it.
double FiniteCoefficient(double value, double energy);

}  // namespace att

#endif
