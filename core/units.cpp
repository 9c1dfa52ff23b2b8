#include <att/units.h>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include <att/error.h>
#include "text.h"

namespace att {

namespace {

// The number at the start of the text (an optional sign, then what from_chars reads in decimal);
// stores the length it takes, 0 if none.
double LeadingNumber(std::string_view text, std::size_t *length)
{
    std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    double value = 0;
    const std::from_chars_result result =
        std::from_chars(text.data() + sign, text.data() + text.size(), value);
    const char *end = result.ptr;
    *length = end == text.data() + sign ? 0 : end - text.data();
    if (*length > 0 && result.ec == std::errc::result_out_of_range)
        value = value == 0 ? 0 : HUGE_VAL;  // "1e999" is infinite, "1e-999" is zero
    return !text.empty() && text[0] == '-' ? -value : value;
}

}  // namespace

EnergyUnit ParseEnergyUnit(std::string_view text)
{
    if (SameIgnoringCase(text, "eV"))
        return EnergyUnit::kEV;
    if (SameIgnoringCase(text, "keV"))
        return EnergyUnit::kKeV;
    if (SameIgnoringCase(text, "MeV"))
        return EnergyUnit::kMeV;
    throw Error("unknown energy unit " + Quoted(text) + ": eV, keV or MeV");
}

const char *EnergyUnitName(EnergyUnit unit)
{
    return unit == EnergyUnit::kEV ? "eV" : unit == EnergyUnit::kKeV ? "keV" : "MeV";
}

double KeVPer(EnergyUnit unit)
{
    return unit == EnergyUnit::kEV ? 0.001 : unit == EnergyUnit::kKeV ? 1.0 : 1000.0;
}

double ParseEnergy(std::string_view text, EnergyUnit default_unit)
{
    std::size_t length;
    const double value = LeadingNumber(text, &length);
    if (length == 0)
        throw Error("bad energy " + Quoted(text) + ": a number, optionally with eV, keV or MeV");
    EnergyUnit unit = default_unit;
    if (length < text.size()) {
        try {
            unit = ParseEnergyUnit(text.substr(length));
        } catch (const Error &) {
            throw Error("bad energy " + Quoted(text) + ": a number, optionally with eV, keV or MeV");
        }
    }
    if (unit == EnergyUnit::kKeV)
        return value;
    // The decimal itself moved three places, so that 1.25MeV, 1250 and 1250000eV are one double,
    // the one nearest to the value typed.
    std::string number(text.substr(0, length));
    const std::size_t e = number.find_first_of("eE");
    long exponent = unit == EnergyUnit::kMeV ? 3 : -3;
    if (e != std::string::npos) {
        std::size_t used = 0;
        try {
            exponent += std::stol(number.substr(e + 1), &used);
        } catch (const std::exception &) {
            return unit == EnergyUnit::kMeV ? value * 1000.0 : value / 1000.0;  // a huge exponent
        }
        number.erase(e);
    }
    number += "e" + std::to_string(exponent);
    std::size_t again;
    return LeadingNumber(number, &again);
}

double ParseThickness(std::string_view text)
{
    static const struct {
        const char *name;
        double cm;
    } kUnits[] = {{"um", 1e-4}, {"\xC2\xB5m", 1e-4}, {"mm", 0.1}, {"cm", 1.0}, {"m", 100.0}};
    std::size_t length;
    const double value = LeadingNumber(text, &length);
    double per = length == text.size() ? 1.0 : 0.0;
    for (const auto &unit : kUnits)
        if (length > 0 && text.substr(length) == unit.name)
            per = unit.cm;
    if (length == 0 || per == 0)
        throw Error("bad thickness " + Quoted(text) + ": a number, optionally with um, mm, cm or m");
    if (!(value >= 0) || !std::isfinite(value))
        throw Error("bad thickness " + Quoted(text) + ": a thickness is a number of zero or more");
    return per == 1.0 ? value : value * per;
}

}  // namespace att
