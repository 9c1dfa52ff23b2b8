// The numbers of a barrier as typed: fractions, counts, goals and air kerma per patient.
#include <att/rooms/barrier.h>

#include <cmath>
#include <string>
#include <vector>

#include <att/text/error.h>
#include <att/text/number.h>

#include "room_steps.h"
#include "text.h"

namespace att {

double ParseFraction(std::string_view text, const char *what)
{
    const std::size_t slash = text.find('/');
    std::optional<double> value;
    if (slash == std::string_view::npos) {
        value = WholeNumber(text);
    } else {
        const std::optional<double> a = WholeNumber(text.substr(0, slash)), b = WholeNumber(text.substr(slash + 1));
        if (a && b && *b != 0)
            value = *a / *b;
    }
    if (!value || !(*value > 0) || *value > 1)
        throw Error(std::string("bad ") + what + " " + Quoted(text) + ": a fraction above 0 and at most 1 (1/5, 0.2, 1)");
    return *value;
}

double ParseBarrierNumber(std::string_view text, const char *what)
{
    const std::optional<double> value = WholeNumber(text);
    if (!value || !(*value > 0))
        throw Error(std::string("bad ") + what + " " + Quoted(text) + ": a number above 0");
    return *value;
}

namespace {

struct KermaUnit {
    std::string_view unit;
    double mgy;
};

// A number above 0 in mGy, or with one of the units (a blank before it allowed); empty otherwise.
std::optional<double> InMilligray(std::string_view text, const std::vector<KermaUnit> &units)
{
    for (const KermaUnit &u : units)
        if (text.size() > u.unit.size() && text.substr(text.size() - u.unit.size()) == u.unit) {
            std::string_view number = text.substr(0, text.size() - u.unit.size());
            while (!number.empty() && number.back() == ' ')
                number.remove_suffix(1);
            const std::optional<double> value = WholeNumber(number);
            if (value && *value > 0 && std::isfinite(*value * u.mgy))
                return *value * u.mgy;
        }
    const std::optional<double> value = WholeNumber(text);
    if (value && *value > 0)
        return value;
    return std::nullopt;
}

}  // namespace

double ParseGoal(std::string_view text)
{
    if (const std::optional<double> mgy = InMilligray(text, {{"mGy/week", 1}, {"mGy/wk", 1}, {"uGy/week", 1e-3},
                                                             {"uGy/wk", 1e-3}, {"\xC2\xB5Gy/week", 1e-3}}))
        return *mgy;
    throw Error("bad design goal " + Quoted(text) +
                ": an air kerma a week above 0, mGy/week by default or with its unit (0.1mGy/week, 20uGy/week)");
}

double ParseKermaPerPatient(std::string_view text)
{
    if (const std::optional<double> mgy =
            InMilligray(text, {{"mGy", 1}, {"uGy", 1e-3}, {"\xC2\xB5Gy", 1e-3}, {"Gy", 1e3}}))
        return *mgy;
    throw Error("bad air kerma per patient " + Quoted(text) +
                ": an air kerma at 1 m above 0, mGy by default or with its unit (2.3mGy, 500uGy)");
}

}  // namespace att
