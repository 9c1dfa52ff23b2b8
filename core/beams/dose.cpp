#include <att/beams/dose.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/number.h>

#include "monotone_cubic.h"
#include "nuclide_table.h"
#include "text.h"

namespace att {

namespace {

struct Named {
    DoseQuantity quantity;
    const char *name;
};
constexpr Named kNames[] = {
    {DoseQuantity::kAirKerma, "air_kerma"},          {DoseQuantity::kHstar10, "hstar10"},
    {DoseQuantity::kEffectiveAP, "effective-AP"},     {DoseQuantity::kEffectivePA, "effective-PA"},
    {DoseQuantity::kEffectiveLLAT, "effective-LLAT"}, {DoseQuantity::kEffectiveRLAT, "effective-RLAT"},
    {DoseQuantity::kEffectiveROT, "effective-ROT"},   {DoseQuantity::kEffectiveISO, "effective-ISO"},
    {DoseQuantity::kExposure, "exposure"},
};

// A table of coefficients in log-log with the slopes of its monotone cubic.
struct LogTable {
    std::vector<double> x, y, slope;
    double first = 0, last = 0;  // keV
};

LogTable MakeTable(const double *energies, const double *values, int n)
{
    LogTable t;
    for (int i = 0; i < n; ++i) {
        t.x.push_back(std::log(energies[i]));
        t.y.push_back(std::log(values[i]));
    }
    t.slope.resize(n);
    SteffenSlopes(t.x.data(), t.y.data(), n, t.slope.data());
    t.first = energies[0];
    t.last = energies[n - 1];
    return t;
}

// The table of a dose quantity other than air kerma and exposure, found by its name.
const LogTable &Table(DoseQuantity q)
{
    static const std::vector<LogTable> tables = [] {
        std::vector<LogTable> all(std::size(kNames));
        for (const Named &n : kNames)
            for (int i = 0; i < kDoseTableCount; ++i)
                if (std::string_view(kDoseTables[i].quantity) == n.name)
                    all[static_cast<std::size_t>(n.quantity)] =
                        MakeTable(kDoseTables[i].energies, kDoseTables[i].values, kDoseTables[i].count);
        return all;
    }();
    const LogTable &t = tables[static_cast<std::size_t>(q)];
    if (t.x.empty())
        throw Error(std::string("no table of ") + DoseQuantityName(q) + " per fluence");
    return t;
}

double At(const LogTable &t, double energy)
{
    const double x = std::log(energy);
    std::size_t i = 1;
    while (i + 1 < t.x.size() && t.x[i] < x)
        ++i;
    if (energy == t.last)
        return std::exp(t.y.back());
    return std::exp(Hermite(t.x[i - 1], t.x[i], t.y[i - 1], t.y[i], t.slope[i - 1], t.slope[i], x));
}

}  // namespace

DoseQuantity ParseDoseQuantity(std::string_view name)
{
    for (const Named &n : kNames)
        if (name == n.name)
            return n.quantity;
    throw Error("unknown dose quantity " + Quoted(name) +
                ": air_kerma, hstar10, effective-AP, -PA, -LLAT, -RLAT, -ROT, -ISO or exposure");
}

const char *DoseQuantityName(DoseQuantity quantity)
{
    return kNames[static_cast<int>(quantity)].name;
}

const char *DoseRateUnit(DoseQuantity quantity)
{
    return quantity == DoseQuantity::kAirKerma  ? "uGy/h"
           : quantity == DoseQuantity::kExposure ? "mR/h"
                                                 : "uSv/h";
}

std::optional<double> DosePerFluence(DoseQuantity quantity, double energy, double air_kerma_per_fluence)
{
    if (quantity == DoseQuantity::kAirKerma)
        return air_kerma_per_fluence;
    if (quantity == DoseQuantity::kExposure)
        return air_kerma_per_fluence * kRoentgenPerGray;
    const LogTable &t = Table(quantity);
    if (energy < t.first)
        return std::nullopt;
    if (energy > t.last)
        throw NoDosePerFluence(quantity, energy);
    return At(t, energy);
}

Error NoDosePerFluence(DoseQuantity quantity, double energy)
{
    const LogTable &t = Table(quantity);
    return Error(std::string(DoseQuantityName(quantity)) + " per fluence is tabulated from " + NumberText(t.first) +
                     " keV to " + NumberText(t.last / 1000) + " MeV: none at " + NumberText(energy) + " keV",
                 ErrorKind::kBeyondData);
}

std::pair<DoseQuantity, double> ParseDoseRate(std::string_view text, std::optional<DoseQuantity> dose)
{
    double value = 0;
    const NumberRead read = ReadDecimal(text.data(), text.data() + text.size(), &value);
    std::string_view unit = read.status == NumberStatus::kNone ? text : text.substr(read.end - text.data());
    while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\t'))
        unit.remove_prefix(1);
    const std::string bad = "bad dose rate " + Quoted(text) + ": ";
    if (read.status != NumberStatus::kOk || !(value > 0) || !std::isfinite(value))
        throw Error(bad + "a positive number with its unit, such as 2.5uSv/h, 20uGy/h or 0.5mR/h");
    if (unit.size() < 2 || unit.substr(unit.size() - 2) != "/h")
        throw Error(bad + "a rate per hour, such as 2.5uSv/h, 20uGy/h or 0.5mR/h");
    unit.remove_suffix(2);
    double scale = 1;  // of the prefix, to the base unit
    static const std::pair<std::string_view, double> kPrefixes[] = {
        {"n", 1e-9}, {"u", 1e-6}, {"\xC2\xB5", 1e-6}, {"\xCE\xBC", 1e-6}, {"m", 1e-3}};
    for (const auto &[prefix, factor] : kPrefixes)
        if (unit.size() > prefix.size() && unit.substr(0, prefix.size()) == prefix) {
            scale = factor;
            unit.remove_prefix(prefix.size());
            break;
        }
    DoseQuantity quantity;
    double base;  // the quantity's rate unit in the base unit
    if (unit == "Gy") {
        quantity = DoseQuantity::kAirKerma;
        base = 1e-6;
    } else if (unit == "R") {
        quantity = DoseQuantity::kExposure;
        base = 1e-3;
    } else if (unit == "Sv") {
        quantity = dose && *dose != DoseQuantity::kAirKerma && *dose != DoseQuantity::kExposure ? *dose
                                                                                              : DoseQuantity::kHstar10;
        base = 1e-6;
    } else {
        throw Error(bad + "the unit is Gy/h (air kerma), Sv/h (H*(10), or the effective dose of --dose) or R/h "
                          "(exposure), with n, u or m before it");
    }
    if (dose && *dose != quantity)
        throw Error(bad + "a rate of " + DoseQuantityName(quantity) + ", and the dose quantity is " +
                    DoseQuantityName(*dose));
    return {quantity, value * scale / base};
}

double RatePerFluenceRate(DoseQuantity quantity)
{
    return (quantity == DoseQuantity::kExposure ? 1e-9 : 1e-6) * 3600;
}

}  // namespace att
