#include <att/beams/quantity.h>

#include <cmath>
#include <string>

#include <att/text/error.h>
#include <att/text/number.h>

#include "compiled.h"
#include "text.h"

namespace att {

namespace {

// keV cm2/g in pGy cm2: 1 keV = 1.602176634e-16 J, per gram 1.602176634e-13 J/kg.
constexpr double kPicograyPerKeVPerGram = 0.1602176634;

// What a quantity needs, for its row.
enum Needs : unsigned {
    kNothing = 0,
    kDensity = 1,      // the material's density
    kThickness = 2,    // every layer's thickness
    kInteraction = 4,  // the interactions one by one: the partials model only
    kOneMaterial = 8,  // a property of one material, refused of a stack of several
    kBroad = 16,       // the buildup factors
};

QuantityInfo Row(Quantity quantity, const char *name, const char *unit, const char *meaning, unsigned needs,
                 Basis basis = Basis::kNone, Formula formula = Formula::kNone)
{
    return {quantity,
            name,
            unit,
            meaning,
            (needs & kDensity) != 0,
            (needs & kThickness) != 0,
            (needs & kInteraction) != 0,
            (needs & kOneMaterial) != 0,
            (needs & kBroad) != 0,
            basis,
            formula};
}

// Every quantity, in the order of the enumeration: what it needs, and for one layer's the
// coefficient it is computed from and its formula (the single values and the fast array path
// alike take it from here).
const std::vector<QuantityInfo> kQuantities = {
    Row(Quantity::kEnergy, "energy", "keV", "photon energy", kNothing),
    Row(Quantity::kMuRho, "mu_rho", "cm2/g", "mass attenuation coefficient", kOneMaterial, Basis::kMu,
        Formula::kValue),
    Row(Quantity::kMuEnRho, "muen_rho", "cm2/g", "mass energy-absorption coefficient", kOneMaterial, Basis::kMuEn,
        Formula::kValue),
    Row(Quantity::kCoherent, "coherent", "cm2/g", "coherent (Rayleigh) scattering", kInteraction | kOneMaterial,
        Basis::kInteraction, Formula::kValue),
    Row(Quantity::kIncoherent, "incoherent", "cm2/g", "incoherent (Compton) scattering", kInteraction | kOneMaterial,
        Basis::kInteraction, Formula::kValue),
    Row(Quantity::kPhotoelectric, "photoelectric", "cm2/g", "photoelectric absorption", kInteraction | kOneMaterial,
        Basis::kInteraction, Formula::kValue),
    Row(Quantity::kPairNuclear, "pair_nuclear", "cm2/g", "pair production in the nuclear field",
        kInteraction | kOneMaterial, Basis::kInteraction, Formula::kValue),
    Row(Quantity::kPairElectron, "pair_electron", "cm2/g", "pair production in the electron field",
        kInteraction | kOneMaterial, Basis::kInteraction, Formula::kValue),
    Row(Quantity::kMuRhoNoCoherent, "mu_rho_no_coherent", "cm2/g",
        "mass attenuation coefficient without coherent scattering", kInteraction | kOneMaterial,
        Basis::kMuNoCoherent, Formula::kValue),
    Row(Quantity::kMu, "mu", "1/cm", "linear attenuation coefficient", kDensity | kOneMaterial, Basis::kMu,
        Formula::kLinear),
    Row(Quantity::kMuEn, "muen", "1/cm", "linear energy-absorption coefficient", kDensity | kOneMaterial,
        Basis::kMuEn, Formula::kLinear),
    Row(Quantity::kKermaPerFluence, "kerma_per_fluence", "pGy*cm2",
        "kerma per photon fluence, E mu_en/rho (in air, the air kerma per fluence)", kOneMaterial, Basis::kMuEn,
        Formula::kKerma),
    Row(Quantity::kTransmission, "transmission", "", "fraction of photons that cross the thickness",
        kDensity | kThickness, Basis::kMu, Formula::kTransmission),
    Row(Quantity::kAttenuated, "attenuated", "",
        "fraction of photons that interact in the thickness (1 - transmission)", kDensity | kThickness, Basis::kMu,
        Formula::kAttenuated),
    Row(Quantity::kEnergyAbsorbed, "energy_absorbed", "",
        "fraction of the beam's energy deposited in the thickness, (1 - transmission) mu_en/mu",
        kDensity | kThickness),
    Row(Quantity::kMuX, "mu_x", "", "the narrow-beam exponent, the sum of mu x: the transmission is exp(-mu_x)",
        kDensity | kThickness, Basis::kMu, Formula::kMuX),
    Row(Quantity::kDepthMfp, "depth_mfp", "",
        "the depth in mean free paths at which buildup factors are taken: the sum of mu x, mu without coherent "
        "scattering",
        kDensity | kThickness | kInteraction),
    Row(Quantity::kLayerTransmission, "transmission_N", "", "transmission of layer N alone", kDensity | kThickness),
    Row(Quantity::kThickness, "thickness", "cm", "thickness that lets the transmission T through", kDensity),
    Row(Quantity::kBuildup, "buildup", "",
        "buildup factor: the response to all the photons behind the thickness over that to the unscattered",
        kDensity | kThickness | kInteraction | kBroad),
    Row(Quantity::kTransmissionBroad, "transmission_broad", "",
        "broad-beam transmission B exp(-mu x), mu without coherent scattering",
        kDensity | kThickness | kInteraction | kBroad),
    Row(Quantity::kHvl, "hvl", "cm", "half-value layer of the narrow beam, ln 2/mu", kDensity | kOneMaterial,
        Basis::kMu, Formula::kHvl),
    Row(Quantity::kTvl, "tvl", "cm", "tenth-value layer of the narrow beam, ln 10/mu", kDensity | kOneMaterial,
        Basis::kMu, Formula::kTvl),
    Row(Quantity::kMfp, "mfp", "cm", "mean free path, 1/mu: a length", kDensity | kOneMaterial, Basis::kMu,
        Formula::kMfp),
    Row(Quantity::kHvlBroad, "hvl_broad", "cm",
        "first half-value layer of the broad beam (buildup counted), for a point isotropic source",
        kDensity | kInteraction | kOneMaterial | kBroad),
    Row(Quantity::kTvlBroad, "tvl_broad", "cm",
        "first tenth-value layer of the broad beam (buildup counted), for a point isotropic source",
        kDensity | kInteraction | kOneMaterial | kBroad),
    Row(Quantity::kHstar10PerFluence, "hstar10_per_fluence", "pSv*cm2",
        "ambient dose equivalent H*(10) per photon fluence (ICRP 74, 10 keV to 10 MeV)", kNothing),
    Row(Quantity::kEffectiveDosePerFluence, "effective_dose_per_fluence", "pSv*cm2",
        "effective dose per photon fluence (ICRP 116, 10 keV to 10 GeV; the geometry of --dose, or AP)", kNothing),
    Row(Quantity::kBuildupTransport, "buildup_transport", "",
        "the exposure buildup factor of the layers by photon transport (--transport N photons)",
        kDensity | kThickness | kInteraction),
    Row(Quantity::kBuildupTransportRelErr, "buildup_transport_rel_err", "",
        "the relative standard error of buildup_transport", kDensity | kThickness | kInteraction),
};

std::string QuantityNames()
{
    std::vector<std::string_view> names;
    for (const QuantityInfo &q : kQuantities)
        names.push_back(q.name);
    return Listed(names, "or");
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

double Apply(Formula formula, double energy, double c, double rho, double x)
{
    switch (formula) {
    case Formula::kValue: return c;
    case Formula::kLinear: return rho * c;
    case Formula::kKerma: return energy * c * kPicograyPerKeVPerGram;
    case Formula::kTransmission: return std::exp(-(rho * c) * x);
    case Formula::kAttenuated: return -std::expm1(-(rho * c) * x);
    case Formula::kMuX: return rho * c * x;
    case Formula::kHvl: return std::log(2.0) / (rho * c);
    case Formula::kTvl: return std::log(10.0) / (rho * c);
    case Formula::kMfp: return 1.0 / (rho * c);
    case Formula::kNone: break;
    }
    return std::nan("");
}

std::string ColumnName(const Column &column)
{
    if (column.quantity == Quantity::kLayerTransmission)
        return "transmission_" + std::to_string(column.layer);
    return Describe(column.quantity).name;
}

std::string ColumnHeader(const Column &column)
{
    const char *unit = Describe(column.quantity).unit;
    return ColumnName(column) + (*unit != '\0' ? std::string("_") + unit : "");
}

Quantity ParseQuantity(std::string_view name)
{
    for (const QuantityInfo &q : kQuantities)
        if (name == q.name && q.quantity != Quantity::kLayerTransmission)
            return q.quantity;
    throw Error("unknown quantity " + Quoted(name) + ": " + QuantityNames());
}

std::vector<Column> ParseColumns(std::string_view names)
{
    std::vector<Column> columns;
    for (std::size_t start = 0;;) {
        const std::size_t comma = names.find(',', start);
        const std::string_view name = names.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const std::string_view prefix = "transmission_";
        if (name.substr(0, prefix.size()) == prefix && name.size() > prefix.size() &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos &&
            name.size() - prefix.size() < 6 && name[prefix.size()] != '0') {
            columns.push_back({Quantity::kLayerTransmission, std::stoi(std::string(name.substr(prefix.size())))});
        } else {
            columns.push_back(ParseQuantity(name));
        }
        if (comma == std::string_view::npos)
            return columns;
        start = comma + 1;
    }
}

namespace {

// The curve that gives a quantity of one layer, by the model; none for the others.
std::optional<CurveKind> CurveKindOf(Quantity q, Interpolation model)
{
    const QuantityInfo &info = Describe(q);
    if (info.formula == Formula::kNone)
        return std::nullopt;
    switch (info.basis) {
    case Basis::kMu:
        if (model == Interpolation::kLinear)
            return std::nullopt;
        return model == Interpolation::kPartials ? CurveKind::kTotal : CurveKind::kLogLog;
    case Basis::kMuNoCoherent:  // Table 3 has the total alone
        return model == Interpolation::kPartials ? std::optional<CurveKind>(CurveKind::kNoCoherent) : std::nullopt;
    case Basis::kMuEn:
        return model == Interpolation::kPartials ? std::optional<CurveKind>(CurveKind::kMuEn) : std::nullopt;
    case Basis::kInteraction:
    case Basis::kNone: break;
    }
    return std::nullopt;
}

// Calls use with the function from the curve's value v at the energy e to the quantity's, for a
// layer of density rho (g/cm3) and thickness x (cm): the row's formula, as At computes it, with
// the formula chosen once for the whole array.
template <typename Use>
void WithQuantityOf(Quantity q, double rho, double x, Use use)
{
    switch (Describe(q).formula) {
    case Formula::kLinear: use([rho](double, double v) { return Apply(Formula::kLinear, 0, v, rho, 0); }); break;
    case Formula::kKerma: use([](double e, double v) { return Apply(Formula::kKerma, e, v, 0, 0); }); break;
    case Formula::kTransmission:
        use([rho, x](double, double v) { return Apply(Formula::kTransmission, 0, v, rho, x); });
        break;
    case Formula::kAttenuated:
        use([rho, x](double, double v) { return Apply(Formula::kAttenuated, 0, v, rho, x); });
        break;
    case Formula::kMuX: use([rho, x](double, double v) { return Apply(Formula::kMuX, 0, v, rho, x); }); break;
    case Formula::kHvl: use([rho](double, double v) { return Apply(Formula::kHvl, 0, v, rho, 0); }); break;
    case Formula::kTvl: use([rho](double, double v) { return Apply(Formula::kTvl, 0, v, rho, 0); }); break;
    case Formula::kMfp: use([rho](double, double v) { return Apply(Formula::kMfp, 0, v, rho, 0); }); break;
    case Formula::kValue:
    case Formula::kNone: use([](double, double v) { return v; }); break;
    }
}

}  // namespace

std::optional<double> CurveValue(const Material &material, Quantity quantity, Interpolation model, double energy,
                                 EdgeSide side)
{
    const std::optional<CurveKind> kind = CurveKindOf(quantity, model);
    const QuantityInfo &info = Describe(quantity);
    if (!kind || info.needs_thickness || (info.needs_density && !material.density()))
        return std::nullopt;
    const CompiledCurve &curve = material.compiled().Of(material, *kind);
    if (!curve.Covers(energy))
        return std::nullopt;
    double value = 0;
    WithQuantityOf(quantity, material.density().value_or(0), 0,
                   [&](auto f) { value = f(energy, curve(energy, side)); });
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

void Evaluator::Values(const double *energies, std::size_t n, EdgeSide side, double *out) const
{
    const std::optional<CurveKind> kind =
        layers_.size() == 1 && columns_.size() == 1 && n > 0
            ? CurveKindOf(columns_[0].quantity, conditions_.lookup.interpolation)
            : std::nullopt;
    if (!kind) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = Value(energies[i], side);
        return;
    }
    const Material &material = layers_[0].material;
    const CompiledCurve &curve = material.compiled().Of(material, *kind);
    WithQuantityOf(columns_[0].quantity, material.density().value_or(0), layers_[0].thickness.value_or(0),
                   [&](auto f) {
                       // Each energy the curve covers through f; the others, and any result that
                       // is not a finite number, as Value computes or refuses them.
                       for (std::size_t i = 0; i < n; ++i) {
                           const double energy = energies[i];
                           double v;
                           if (curve.Covers(energy) && std::isfinite(v = f(energy, curve(energy, side))))
                               out[i] = v;
                           else
                               out[i] = Value(energy, side);
                       }
                   });
}

}  // namespace att
