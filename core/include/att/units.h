// Quantities as a user types them: energies with a unit (662, 662keV, 1.25MeV, 8048eV) and
// thicknesses (2mm, 0.5, 10um).
#ifndef ATT_UNITS_H
#define ATT_UNITS_H

#include <string_view>

namespace att {

enum class EnergyUnit { kEV, kKeV, kMeV };

// "eV", "keV" or "MeV" (any case); throws Error naming the text otherwise.
EnergyUnit ParseEnergyUnit(std::string_view text);
const char *EnergyUnitName(EnergyUnit unit);
double KeVPer(EnergyUnit unit);  // 0.001, 1, 1000

// A number (decimal or with an exponent, an optional sign) with an optional energy unit right
// after it; the unit defaults to the one given. Returns keV. Throws Error naming the text if it
// is not of that form. The value itself is not checked (CheckEnergy does that).
double ParseEnergy(std::string_view text, EnergyUnit default_unit);

// A thickness: a number of zero or more with an optional unit um (or µm), mm, cm (the default)
// or m right after it. Returns cm; throws Error naming the text.
double ParseThickness(std::string_view text);

}  // namespace att

#endif
