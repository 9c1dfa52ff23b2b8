// Coefficients of one element at an energy: interval search, the three interpolation models, the
// edge convention and the ranges of the tables.

#include <att/physics/coefficients.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <att/physics/element.h>
#include <att/text/error.h>

#include "atomic_table.h"
#include "coefficients_internal.h"
#include "curves.h"
#include "interpolation.h"
#include "monotone_cubic.h"
#include "text.h"

namespace att {

Interpolation ParseInterpolation(std::string_view name)
{
    if (name == "partials")
        return Interpolation::kPartials;
    if (name == "loglog")
        return Interpolation::kLogLog;
    if (name == "linear")
        return Interpolation::kLinear;
    throw Error("unknown interpolation " + Quoted(name) + ": partials, loglog or linear");
}

const char *InterpolationName(Interpolation interpolation)
{
    switch (interpolation) {
    case Interpolation::kPartials: return "partials";
    case Interpolation::kLogLog: return "loglog";
    case Interpolation::kLinear: return "linear";
    }
    return "";
}

EdgeSide ParseEdgeSide(std::string_view name)
{
    if (name == "above")
        return EdgeSide::kAbove;
    if (name == "below")
        return EdgeSide::kBelow;
    throw Error("unknown side of an edge " + Quoted(name) + ": above or below");
}

double MaxEnergy(Interpolation interpolation)
{
    return interpolation == Interpolation::kPartials ? kMaxInteractionEnergy : kMaxTable3Energy;
}

void CheckEnergy(double energy, const Lookup &lookup)
{
    if (!(energy > 0) || !std::isfinite(energy))
        throw Error("bad energy " + NumberText(energy) + " keV: a photon energy is a positive number");
    if (!lookup.extrapolate && (energy < kMinEnergy || energy > MaxEnergy(lookup.interpolation)))
        throw Error("energy " + NumberText(energy) + " keV is outside the tables (1 keV to " +
                        (lookup.interpolation == Interpolation::kPartials ? "100 GeV)" : "20 MeV)"),
                    ErrorKind::kEnergyOutOfRange);
}

double Interactions::Of(Coefficient c) const
{
    switch (c) {
    case Coefficient::kCoherent: return coherent;
    case Coefficient::kIncoherent: return incoherent;
    case Coefficient::kPhotoelectric: return photoelectric;
    case Coefficient::kPairNuclear: return pair_nuclear;
    case Coefficient::kPairElectron: return pair_electron;
    case Coefficient::kMuRhoNoCoherent: return WithoutCoherent();
    case Coefficient::kMuRho: return Total();
    case Coefficient::kMuEnRho: break;
    }
    throw Error("mu_en/rho is not an interaction");
}

void CheckModelHas(Coefficient coefficient, const Lookup &lookup)
{
    if (IsInteraction(coefficient) && lookup.interpolation != Interpolation::kPartials)
        throw Error(std::string("the interactions come from the partials model only; the ") +
                    InterpolationName(lookup.interpolation) + " model has the total mu/rho alone");
}

void CheckMuEnEnergy(double energy)
{
    if (energy > kMaxTable3Energy)
        throw Error("mu_en/rho is tabulated up to 20 MeV only: none at " + NumberText(energy) + " keV",
                    ErrorKind::kBeyondData);
}

// The interval (lo, lo + 1) of an element's Table 3 points that serves the energy.
int Table3Interval(int z, double energy, EdgeSide side)
{
    const AtomicEntry &entry = AtomicTable[z - 1];
    return side == EdgeSide::kAbove ? IntervalAbove(entry.point, entry.npoint, kIntervalIndex[z - 1], energy)
                                    : IntervalBelow(entry.point, entry.npoint, energy);
}

double LogMuRhoTable3(int z, double energy, double log_energy, const Lookup &lookup)
{
    const double(*point)[2] = AtomicTable[z - 1].point;
    const int lo = Table3Interval(z, energy, lookup.side), hi = lo + 1;
    if (lookup.interpolation == Interpolation::kLinear)
        return LinearInEnergy(point[lo][0], point[lo][1], point[hi][0], point[hi][1], energy);
    const double *l = kElementData[z - 1].log_energy;
    return point[lo][1] + (point[hi][1] - point[lo][1]) * ((log_energy - l[lo]) / (l[hi] - l[lo]));
}

double MuEnTable3(int z, double energy, double log_energy, const Lookup &lookup)
{
    const double(*point)[2] = AtomicTable[z - 1].point;
    const ElementData &data = kElementData[z - 1];
    const int lo = Table3Interval(z, energy, lookup.side), hi = lo + 1;
    // At a table energy, the table's own number.
    if (energy == point[lo][0])
        return data.muen[lo];
    if (energy == point[hi][0])
        return data.muen[hi];
    const MuEnCurve &curve = Curves(z).muen;
    const double y0 = curve.ln_value[lo], y1 = curve.ln_value[hi];
    const double l0 = data.log_energy[lo], l1 = data.log_energy[hi];
    double y;
    if (lookup.interpolation == Interpolation::kLinear)
        y = LinearInEnergy(point[lo][0], y0, point[hi][0], y1, energy);
    else if (lookup.interpolation == Interpolation::kPartials && energy > point[lo][0] && energy < point[hi][0])
        y = Hermite(l0, l1, y0, y1, curve.slope[lo], curve.slope[hi], log_energy);
    else
        y = y0 + (y1 - y0) * ((log_energy - l0) / (l1 - l0));  // log-log, or beyond the table
    return std::exp(y);
}

void ElementInteractions(int z, double energy, double log_energy, const Lookup &lookup,
                         double out[kInteractions])
{
    EvaluateInteractions(Curves(z).interactions, energy, log_energy, lookup.side, out);
}

double FiniteCoefficient(double value, double energy)
{
    if (!std::isfinite(value))
        throw Error("energy " + NumberText(energy) +
                    " keV is too far outside the tables to extrapolate to");
    return value;
}

double ElementCoefficient(int z, Coefficient coefficient, double energy, const Lookup &lookup)
{
    ElementByZ(z);
    CheckEnergy(energy, lookup);
    CheckModelHas(coefficient, lookup);
    const double log_energy = std::log(energy);
    if (coefficient == Coefficient::kMuEnRho) {
        CheckMuEnEnergy(energy);
        return FiniteCoefficient(MuEnTable3(z, energy, log_energy, lookup), energy);
    }
    if (lookup.interpolation != Interpolation::kPartials)
        return FiniteCoefficient(std::exp(LogMuRhoTable3(z, energy, log_energy, lookup)), energy);
    double parts[kInteractions];
    ElementInteractions(z, energy, log_energy, lookup, parts);
    const Interactions i{parts[0], parts[1], parts[2], parts[3], parts[4]};
    return FiniteCoefficient(i.Of(coefficient), energy);
}

}  // namespace att
