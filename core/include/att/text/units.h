// Quantities as a user types them: a number with an optional unit right after it. Energies (662,
// 662keV, 1.25MeV, 8048eV, 100GeV), thicknesses (2mm, 0.5, 10um) and densities (2.7,
// 1.2mg/cm3, 1200kg/m3). A unit moves the decimal point of the number as typed, so that 1.25MeV,
// 1250keV and 1250000eV are the same double, the one nearest to the value.
#ifndef ATT_UNITS_H
#define ATT_UNITS_H

#include <string_view>

namespace att {

enum class EnergyUnit { kEV, kKeV, kMeV, kGeV };

// "eV", "keV", "MeV" or "GeV", written so; throws Error naming the text otherwise (in another
// case too: "meV" would be millielectronvolts).
EnergyUnit ParseEnergyUnit(std::string_view text);
const char *EnergyUnitName(EnergyUnit unit);

// An energy in keV in the unit, and back: the decimal point of the number moved, so that an energy
// typed in a unit is given back as typed (13.0352 keV is 13035.2 eV).
double EnergyFromKeV(double kev, EnergyUnit unit);
double EnergyToKeV(double value, EnergyUnit unit);

// A number (decimal or with an exponent, an optional sign) with an optional energy unit right
// after it; the unit defaults to the one given. Returns keV. Throws Error naming the text if it
// is not of that form or beyond the doubles. The value itself is not checked (CheckEnergy does
// that).
double ParseEnergy(std::string_view text, EnergyUnit default_unit);

// A length: a number with an optional unit um (or µm, μm), mm, cm (the default), m, in or ft
// right after it. Returns cm; throws Error naming the text as a `kind` ("bad distance ...").
double ParseLength(std::string_view text, const char *kind);

// A thickness: a length of zero or more. Returns cm; throws Error naming the text.
double ParseThickness(std::string_view text);

// Whether the text is the name of a length unit (um, mm, cm, m).
bool IsLengthUnit(std::string_view text);

// Why a density (g/cm3) cannot be used, or null if it can: it must be a positive finite number
// within the normal range of the doubles.
const char *DensityFault(double density);

// A density: a number above zero with an optional unit g/cm3 (the default; also g/cm³, g/cc),
// mg/cm3, kg/m3 or g/L right after it. Returns g/cm3; throws Error naming the text.
double ParseDensity(std::string_view text);

// An activity: a number above zero with an optional unit Bq (the default), kBq, MBq, GBq, TBq,
// Ci, mCi, uCi (or µCi, μCi) right after it. Returns becquerels (1 Ci = 3.7e10 Bq exactly);
// throws Error naming the text.
double ParseActivity(std::string_view text);

// Why an activity (Bq) cannot be computed with, or null if it can.
const char *ActivityFault(double becquerels);

// What an activity is of: the whole source, or each cm3, g, cm2 or cm of a source with a shape.
enum class ActivityPer { kWhole, kVolume, kMass, kArea, kLength };

// An activity of the whole, or per unit of a shape's measure: Bq (of the whole), or Bq per cm3,
// g, cm2 or cm.
struct SpecificActivity {
    double value = 0;
    ActivityPer per = ActivityPer::kWhole;
};

// An activity as ParseActivity reads it, optionally per a unit after "/": per volume (cm3, mL, L,
// m3), mass (g, kg), area (cm2, m2) or length (mm, cm, m): "1GBq", "5kBq/g", "2MBq/m3". Throws
// Error naming the text.
SpecificActivity ParseSpecificActivity(std::string_view text);

// "Bq", "Bq/cm3", "Bq/g", "Bq/cm2" or "Bq/cm".
const char *ActivityUnit(ActivityPer per);

}  // namespace att

#endif
