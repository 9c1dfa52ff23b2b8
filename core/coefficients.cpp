// Coefficients of one element at an energy: interval search, the two interpolation rules, the
// edge convention and the range of the tables.

#include <att/coefficients.h>

#include <cmath>

#include "atomic_table.h"
#include <att/element.h>
#include <att/error.h>
#include "interpolation.h"
#include "coefficients_internal.h"

namespace att {

Interpolation ParseInterpolation(std::string_view name)
{
    if (name == "loglog")
        return Interpolation::kLogLog;
    if (name == "linear")
        return Interpolation::kLinear;
    throw Error("unknown interpolation \"" + std::string(name) + "\": loglog or linear");
}

EdgeSide ParseEdgeSide(std::string_view name)
{
    if (name == "above")
        return EdgeSide::kAbove;
    if (name == "below")
        return EdgeSide::kBelow;
    throw Error("unknown side of an edge \"" + std::string(name) + "\": above or below");
}

const char *InterpolationName(Interpolation interpolation)
{
    return interpolation == Interpolation::kLogLog ? "loglog" : "linear";
}

void CheckEnergy(double energy, bool extrapolate)
{
    if (!(energy > 0) || !std::isfinite(energy))
        throw Error("bad energy " + NumberText(energy) + " keV: a photon energy is a positive number");
    if (!extrapolate && (energy < kMinEnergy || energy > kMaxEnergy))
        throw Error("energy " + NumberText(energy) + " keV is outside the tables (1 keV to 20 MeV)",
                    ErrorKind::kEnergyOutOfRange);
}

double LogCoefficient(int z, Quantity quantity, double energy, double log_energy,
                      const Lookup &lookup)
{
    const AtomicEntry &entry = AtomicTable[z - 1];
    const ElementData &data = kElementData[z - 1];
    const double(*point)[2] = entry.point;
    const int lo = lookup.side == EdgeSide::kAbove
                       ? IntervalAbove(point, entry.npoint, kIntervalIndex[z - 1], energy)
                       : IntervalBelow(point, entry.npoint, energy);
    const int hi = lo + 1;
    const double y0 = quantity == Quantity::kMuRho ? point[lo][1] : data.log_muen[lo];
    const double y1 = quantity == Quantity::kMuRho ? point[hi][1] : data.log_muen[hi];
    if (lookup.interpolation == Interpolation::kLinear)
        return LinearInEnergy(point[lo][0], y0, point[hi][0], y1, energy);
    const double l0 = data.log_energy[lo], l1 = data.log_energy[hi];
    return y0 + (y1 - y0) * ((log_energy - l0) / (l1 - l0));
}

double FiniteCoefficient(double value, double energy)
{
    if (!std::isfinite(value))
        throw Error("energy " + NumberText(energy) +
                    " keV is too far outside the tables to extrapolate to");
    return value;
}

double ElementCoefficient(int z, Quantity quantity, double energy, const Lookup &lookup)
{
    ElementByZ(z);
    CheckEnergy(energy, lookup.extrapolate);
    const double log_energy = std::log(energy);
    return FiniteCoefficient(std::exp(LogCoefficient(z, quantity, energy, log_energy, lookup)),
                             energy);
}

}  // namespace att
