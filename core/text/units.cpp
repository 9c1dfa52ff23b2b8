#include <att/text/units.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <att/text/error.h>
#include <att/text/number.h>

#include "text.h"

namespace att {

namespace {

struct Unit {
    std::string_view name;
    int shift;          // the value is the number times 10^shift in the base unit
    double factor = 1;  // and times this, for units no power of ten away (inches, feet)
};

const Unit kEnergyUnits[] = {{"eV", -3}, {"keV", 0}, {"MeV", 3}, {"GeV", 6}};
const Unit kLengthUnits[] = {{"um", -4}, {"\xC2\xB5m", -4}, {"\xCE\xBCm", -4},
                             {"mm", -1}, {"cm", 0},        {"m", 2}, {"in", 0, 2.54}, {"ft", 0, 30.48}};
const Unit kDensityUnits[] = {{"g/cm3", 0},  {"g/cm\xC2\xB3", 0},  {"g/cc", 0}, {"mg/cm3", -3},
                              {"mg/cm\xC2\xB3", -3}, {"kg/m3", -3}, {"kg/m\xC2\xB3", -3}, {"g/L", -3}};
// Activities in becquerels; the curies after them in curies.
const Unit kActivityUnits[] = {{"Bq", 0}, {"kBq", 3}, {"MBq", 6}, {"GBq", 9}, {"TBq", 12}, {"Ci", 0},
                               {"mCi", -3}, {"uCi", -6}, {"\xC2\xB5" "Ci", -6}, {"\xCE\xBC" "Ci", -6}};
constexpr double kBecquerelsPerCurie = 3.7e10;

// The length of the number at the start of the text: an optional sign, then what ReadDecimal
// reads; 0 if there is none. *value is the number, if it lies within the doubles (*in_range).
std::size_t NumberLength(std::string_view text, double *value, bool *in_range)
{
    const std::size_t sign = !text.empty() && text[0] == '+' ? 1 : 0;
    if (sign < text.size() && (text[sign] == '-' || text[sign] == '+') && sign > 0)
        return 0;
    const char *first = text.data() + sign;
    const NumberRead read = ReadDecimal(first, text.data() + text.size(), value);
    *in_range = read.status == NumberStatus::kOk;
    return read.status == NumberStatus::kNone ? 0 : read.end - text.data();
}

// The value of a number's text times 10^shift, the decimal point moved before the conversion so
// that the result is the double nearest to the value. False if it lies beyond the doubles.
bool ScaledNumber(std::string_view number, int shift, double *value)
{
    if (number[0] == '+')
        number.remove_prefix(1);
    std::string text(number);
    const std::size_t e = text.find_first_of("eE");
    const bool word = text.find_first_of("iInN") != std::string::npos;  // inf, nan
    if (shift != 0 && !word) {
        long exponent = shift;
        if (e != std::string::npos) {
            // A huge exponent saturates; the result is then beyond the doubles either way, or zero.
            const long written = std::strtol(text.c_str() + e + 1, nullptr, 10);
            exponent += written > 1000000 ? 1000000 : written < -1000000 ? -1000000 : written;
            text.erase(e);
        }
        text += "e" + std::to_string(exponent);
    }
    const NumberRead read = ReadDecimal(text.data(), text.data() + text.size(), value);
    return read.status == NumberStatus::kOk;
}

// What a number with a unit of the list means: kind names it in messages ("energy"), units_text
// lists the units. Throws Error naming the text.
template <std::size_t N>
double ParseWithUnit(std::string_view text, const Unit (&units)[N], const Unit &default_unit,
                     const char *kind, const char *units_text, bool exact_case)
{
    const auto bad = [&] { return std::string("bad ") + kind + " " + Quoted(text) + ": "; };
    double value;
    bool in_range;
    const std::size_t length = NumberLength(text, &value, &in_range);
    if (length == 0)
        throw Error(bad() + "a number, optionally with " + units_text);
    // The unit right after the number, or after blanks ("662 keV").
    std::string_view suffix = text.substr(length);
    while (!suffix.empty() && (suffix.front() == ' ' || suffix.front() == '\t'))
        suffix.remove_prefix(1);
    const Unit *unit = suffix.empty() && length == text.size() ? &default_unit : nullptr;
    for (const Unit &u : units)
        if (suffix == u.name)
            unit = &u;
    if (unit == nullptr) {
        for (const Unit &u : units)
            if (!exact_case && SameIgnoringCase(suffix, u.name))
                throw Error(bad() + "the unit is " + units_text + ", written in that case");
        throw Error(bad() + "a number, optionally with " + units_text);
    }
    if (unit->shift == 0 ? !in_range : !ScaledNumber(text.substr(0, length), unit->shift, &value))
        throw Error(bad() + "beyond the range of numbers");
    if (unit->factor != 1 && std::isfinite(value)) {
        value *= unit->factor;
        if (!std::isfinite(value))
            throw Error(bad() + "beyond the range of numbers");
    }
    return value;
}

}  // namespace

EnergyUnit ParseEnergyUnit(std::string_view text)
{
    for (std::size_t i = 0; i < std::size(kEnergyUnits); ++i)
        if (text == kEnergyUnits[i].name)
            return static_cast<EnergyUnit>(i);
    for (const Unit &u : kEnergyUnits)
        if (SameIgnoringCase(text, u.name))
            throw Error("unknown energy unit " + Quoted(text) +
                        ": eV, keV, MeV or GeV, written in that case");
    throw Error("unknown energy unit " + Quoted(text) + ": eV, keV, MeV or GeV");
}

const char *EnergyUnitName(EnergyUnit unit)
{
    return kEnergyUnits[static_cast<int>(unit)].name.data();
}

// The value with its decimal point moved: the shortest decimal that gives the double back, with
// its exponent changed, read again. 13.0352 keV is 13035.2 eV exactly as a user would type it,
// where a multiplication by 1000 would give 13035.199999999999.
double MoveDecimalPoint(double value, int places)
{
    if (places == 0 || !std::isfinite(value) || value == 0)
        return value;
    char text[kNumberTextSize + 16];
    char *end = WriteShortest(text, value);
    *end = '\0';
    char *e = std::strchr(text, 'e');
    const long exponent = (e != nullptr ? std::strtol(e + 1, nullptr, 10) : 0) + places;
    end = e != nullptr ? e : end;
    end += std::snprintf(end, 16, "e%ld", exponent);
    double moved = value;
    ReadDecimal(text, end, &moved);
    return moved;
}

double EnergyFromKeV(double kev, EnergyUnit unit)
{
    return MoveDecimalPoint(kev, -kEnergyUnits[static_cast<int>(unit)].shift);
}

double EnergyToKeV(double value, EnergyUnit unit)
{
    return MoveDecimalPoint(value, kEnergyUnits[static_cast<int>(unit)].shift);
}

double ParseEnergy(std::string_view text, EnergyUnit default_unit)
{
    return ParseWithUnit(text, kEnergyUnits, kEnergyUnits[static_cast<int>(default_unit)], "energy",
                         "eV, keV, MeV or GeV", false);
}

double ParseLength(std::string_view text, const char *kind)
{
    return ParseWithUnit(text, kLengthUnits, kLengthUnits[4], kind, "um, mm, cm, m, in or ft", true);
}

double ParseThickness(std::string_view text)
{
    const double cm = ParseLength(text, "thickness");
    if (!(cm >= 0) || !std::isfinite(cm))
        throw Error("bad thickness " + Quoted(text) + ": a thickness is a number of zero or more");
    return cm;
}

bool IsLengthUnit(std::string_view text)
{
    for (const Unit &unit : kLengthUnits)
        if (text == unit.name)
            return true;
    return false;
}

const char *ActivityFault(double becquerels)
{
    if (!(becquerels > 0))
        return "an activity is a positive number";
    if (!std::isfinite(becquerels))
        return "beyond the range of numbers";
    if (becquerels < std::numeric_limits<double>::min())
        return "too small to compute with";
    return nullptr;
}

const char *DensityFault(double density)
{
    if (!(density > 0) || !std::isfinite(density))
        return "a density is a positive number";
    if (density < std::numeric_limits<double>::min())
        return "too small to compute with";
    return nullptr;
}

double ParseActivity(std::string_view text)
{
    const char *units = "Bq, kBq, MBq, GBq, TBq, Ci, mCi or uCi";
    const bool curies = text.size() >= 2 && text.substr(text.size() - 2) == "Ci";
    const double value = ParseWithUnit(text, kActivityUnits, kActivityUnits[0], "activity", units, true) *
                         (curies ? kBecquerelsPerCurie : 1);
    if (const char *fault = ActivityFault(value))
        throw Error("bad activity " + Quoted(text) + ": " + fault);
    return value;
}

SpecificActivity ParseSpecificActivity(std::string_view text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return {ParseActivity(text), ActivityPer::kWhole};
    // Each unit of a measure, and how many of the measure's own (cm3, g, cm2, cm) it holds.
    static const struct {
        const char *unit;
        ActivityPer per;
        double size;
    } kPer[] = {{"cm3", ActivityPer::kVolume, 1},    {"mL", ActivityPer::kVolume, 1}, {"L", ActivityPer::kVolume, 1e3},
                {"m3", ActivityPer::kVolume, 1e6},   {"g", ActivityPer::kMass, 1},    {"kg", ActivityPer::kMass, 1e3},
                {"cm2", ActivityPer::kArea, 1},      {"m2", ActivityPer::kArea, 1e4}, {"mm", ActivityPer::kLength, 0.1},
                {"cm", ActivityPer::kLength, 1},     {"m", ActivityPer::kLength, 100}};
    const std::string_view unit = text.substr(slash + 1);
    for (const auto &p : kPer)
        if (unit == p.unit) {
            const double value = ParseActivity(text.substr(0, slash)) / p.size;
            if (const char *fault = ActivityFault(value))
                throw Error("bad activity " + Quoted(text) + ": " + fault);
            return {value, p.per};
        }
    throw Error("bad activity " + Quoted(text) + ": per " + Quoted(unit) +
                " is none of a volume (cm3, mL, L, m3), a mass (g, kg), an area (cm2, m2) or a length (mm, cm, m)");
}

const char *ActivityUnit(ActivityPer per)
{
    switch (per) {
    case ActivityPer::kWhole: return "Bq";
    case ActivityPer::kVolume: return "Bq/cm3";
    case ActivityPer::kMass: return "Bq/g";
    case ActivityPer::kArea: return "Bq/cm2";
    case ActivityPer::kLength: return "Bq/cm";
    }
    return "Bq";
}

double ParseDensity(std::string_view text)
{
    const double density = ParseWithUnit(text, kDensityUnits, kDensityUnits[0], "density",
                                         "g/cm3, mg/cm3, kg/m3 or g/L", true);
    if (const char *fault = DensityFault(density))
        throw Error("bad density " + Quoted(text) + ": " + fault);
    return density;
}

}  // namespace att
