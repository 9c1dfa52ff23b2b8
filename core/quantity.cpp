#include <att/quantity.h>

#include <cmath>
#include <string>

#include <att/error.h>
#include <att/number.h>

#include "text.h"

namespace att {

namespace {

const std::vector<QuantityInfo> kQuantities = {
    {Quantity::kEnergy, "energy", "keV", "photon energy", false, false, false},
    {Quantity::kMuRho, "mu_rho", "cm2/g", "mass attenuation coefficient", false, false, false},
    {Quantity::kMuEnRho, "muen_rho", "cm2/g", "mass energy-absorption coefficient", false, false, false},
    {Quantity::kCoherent, "coherent", "cm2/g", "coherent (Rayleigh) scattering", false, false, true},
    {Quantity::kIncoherent, "incoherent", "cm2/g", "incoherent (Compton) scattering", false, false, true},
    {Quantity::kPhotoelectric, "photoelectric", "cm2/g", "photoelectric absorption", false, false, true},
    {Quantity::kPairNuclear, "pair_nuclear", "cm2/g", "pair production in the nuclear field", false, false, true},
    {Quantity::kPairElectron, "pair_electron", "cm2/g", "pair production in the electron field", false, false, true},
    {Quantity::kMuRhoNoCoherent, "mu_rho_no_coherent", "cm2/g", "mass attenuation coefficient without coherent scattering", false, false, true},
    {Quantity::kMu, "mu", "1/cm", "linear attenuation coefficient", true, false, false},
    {Quantity::kMuEn, "muen", "1/cm", "linear energy-absorption coefficient", true, false, false},
    {Quantity::kTransmission, "transmission", "", "fraction of photons that cross the thickness", true, true, false},
    {Quantity::kHvl, "hvl", "cm", "half-value layer", true, false, false},
    {Quantity::kTvl, "tvl", "cm", "tenth-value layer", true, false, false},
    {Quantity::kMfp, "mfp", "cm", "mean free path", true, false, false},
};

std::string QuantityNames()
{
    std::string names;
    for (std::size_t i = 0; i < kQuantities.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == kQuantities.size() ? " or " : ", ") + kQuantities[i].name;
    return names;
}

Coefficient CoefficientOf(Quantity q)
{
    switch (q) {
    case Quantity::kCoherent: return Coefficient::kCoherent;
    case Quantity::kIncoherent: return Coefficient::kIncoherent;
    case Quantity::kPhotoelectric: return Coefficient::kPhotoelectric;
    case Quantity::kPairNuclear: return Coefficient::kPairNuclear;
    case Quantity::kPairElectron: return Coefficient::kPairElectron;
    case Quantity::kMuRhoNoCoherent: return Coefficient::kMuRhoNoCoherent;
    case Quantity::kMuEnRho:
    case Quantity::kMuEn: return Coefficient::kMuEnRho;
    default: return Coefficient::kMuRho;
    }
}

}  // namespace

const std::vector<QuantityInfo> &Quantities()
{
    return kQuantities;
}

const QuantityInfo &Describe(Quantity quantity)
{
    return kQuantities[static_cast<std::size_t>(quantity)];
}

Quantity ParseQuantity(std::string_view name)
{
    for (const QuantityInfo &q : kQuantities)
        if (name == q.name)
            return q.quantity;
    throw Error("unknown quantity " + Quoted(name) + ": " + QuantityNames());
}

std::vector<Quantity> ParseQuantities(std::string_view names)
{
    std::vector<Quantity> quantities;
    for (std::size_t start = 0;;) {
        const std::size_t comma = names.find(',', start);
        quantities.push_back(ParseQuantity(names.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos)
            return quantities;
        start = comma + 1;
    }
}

Evaluator::Evaluator(const Material &material, std::vector<Quantity> quantities, Conditions conditions,
                     Absent absent)
    : material_(material), quantities_(std::move(quantities)), conditions_(conditions), absent_(absent)
{
    const bool partials = conditions_.lookup.interpolation == Interpolation::kPartials;
    for (Quantity q : quantities_) {
        const QuantityInfo &info = Describe(q);
        if (info.interaction && !partials)
            throw Error(std::string(info.name) + " is one of the interactions, which the partials model "
                        "gives; the " + InterpolationName(conditions_.lookup.interpolation) +
                        " model has the total mu/rho alone");
        if (info.needs_density && !material_.density())
            throw Error("no density known for " + Quoted(material_.name()) + ": " + info.name +
                            " needs one (g/cm3)",
                        ErrorKind::kNoDensity);
        if (info.needs_thickness && !conditions_.thickness)
            throw Error(std::string(info.name) + " needs a thickness", ErrorKind::kNoThickness);
        if (q == Quantity::kEnergy)
            continue;
        if (CoefficientOf(q) == Coefficient::kMuEnRho)
            needs_muen_rho_ = true;
        else if (partials)
            needs_interactions_ = true;
        else
            needs_mu_rho_ = true;
    }
    if (conditions_.thickness)
        SetThickness(*conditions_.thickness);
    density_ = material_.density().value_or(0);
}

void Evaluator::SetThickness(double thickness)
{
    if (!(thickness >= 0) || !std::isfinite(thickness))
        throw Error("bad thickness " + NumberText(thickness) + " cm: a thickness is a number of zero or more");
    conditions_.thickness = thickness;
}

void Evaluator::At(double energy, EdgeSide side, std::optional<double> *values) const
{
    Lookup lookup = conditions_.lookup;
    lookup.side = side;
    if (!needs_interactions_ && !needs_mu_rho_)
        CheckEnergy(energy, lookup);  // the material checks it where it computes
    Interactions interactions;
    double mu_rho = 0;
    std::optional<double> muen_rho;
    if (needs_interactions_) {
        interactions = material_.InteractionsAt(energy, lookup);
        mu_rho = interactions.Total();
    } else if (needs_mu_rho_) {
        mu_rho = material_.MuRho(energy, lookup);
    }
    if (needs_muen_rho_) {
        try {
            muen_rho = material_.MuEnRho(energy, lookup);
        } catch (const Error &error) {
            if (error.kind() != ErrorKind::kBeyondData || absent_ == Absent::kError)
                throw;
        }
    }
    const double thickness = conditions_.thickness.value_or(0);
    const double mu = density_ * mu_rho;
    for (std::size_t i = 0; i < quantities_.size(); ++i) {
        const Quantity q = quantities_[i];
        std::optional<double> &v = values[i];
        switch (q) {
        case Quantity::kEnergy: v = energy; break;
        case Quantity::kMuRho: v = mu_rho; break;
        case Quantity::kMuEnRho: v = muen_rho; break;
        case Quantity::kCoherent:
        case Quantity::kIncoherent:
        case Quantity::kPhotoelectric:
        case Quantity::kPairNuclear:
        case Quantity::kPairElectron:
        case Quantity::kMuRhoNoCoherent: v = interactions.Of(CoefficientOf(q)); break;
        case Quantity::kMu: v = mu; break;
        case Quantity::kMuEn:
            v = muen_rho ? std::optional<double>(density_ * *muen_rho) : std::nullopt;
            break;
        case Quantity::kTransmission: v = std::exp(-mu * thickness); break;
        case Quantity::kHvl: v = std::log(2.0) / mu; break;
        case Quantity::kTvl: v = std::log(10.0) / mu; break;
        case Quantity::kMfp: v = 1.0 / mu; break;
        }
        if (v && !std::isfinite(*v)) {
            std::string inputs;
            if (Describe(q).needs_density)
                inputs += "density " + NumberText(density_) + " g/cm3";
            if (Describe(q).needs_thickness)
                inputs += ", thickness " + NumberText(thickness) + " cm";
            throw Error(std::string(Describe(q).name) + " of " + Quoted(material_.name()) + " at " +
                        NumberText(energy) + " keV is not a finite number" +
                        (inputs.empty() ? "" : " (" + inputs + ")"));
        }
    }
}

double Evaluator::Value(double energy, EdgeSide side) const
{
    if (quantities_.size() == 1) {
        std::optional<double> value;
        At(energy, side, &value);
        return *value;
    }
    std::vector<std::optional<double>> values(quantities_.size());
    At(energy, side, values.data());
    return *values.at(0);
}

}  // namespace att
