#include <att/quantity.h>

#include <cmath>
#include <string>

#include <att/error.h>
#include <att/number.h>

#include "compiled.h"
#include "roots.h"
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
};

std::string QuantityNames()
{
    std::vector<std::string_view> names;
    for (const QuantityInfo &q : kQuantities)
        names.push_back(q.name);
    return Listed(names, "or");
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
    default: return Coefficient::kMuRho;
    }
}

bool UsesMuEn(Quantity q)
{
    return q == Quantity::kMuEnRho || q == Quantity::kMuEn || q == Quantity::kKermaPerFluence ||
           q == Quantity::kEnergyAbsorbed;
}

// What one layer gives at an energy.
struct LayerValues {
    Interactions interactions;       // when a column asks for them
    double mu_rho = 0;
    double mu_rho_no_coherent = 0;
    double mu = 0;                   // 1/cm
    std::optional<double> muen_rho;  // none above the table
    double mu_x = 0;                 // mu times the thickness (0 for a layer without one)
    double depth = 0;                // the same without coherent scattering, mean free paths
};

// The material's compiled curve of the kind (built on its first use) if it covers the energy, or
// none.
const CompiledCurve *CurveOf(const Material &material, CurveKind kind, double energy)
{
    const CompiledCurve &curve = material.compiled().Of(material, kind);
    return curve.Covers(energy) ? &curve : nullptr;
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

Evaluator::Evaluator(const Material &material, std::vector<Column> columns, Conditions conditions, Absent absent)
    : layers_{Layer{material, conditions.thickness}}, columns_(std::move(columns)), conditions_(conditions),
      absent_(absent)
{
    Check();
}

Evaluator::Evaluator(std::vector<Layer> layers, std::vector<Column> columns, Conditions conditions, Absent absent)
    : layers_(std::move(layers)), columns_(std::move(columns)), conditions_(conditions), absent_(absent)
{
    if (layers_.empty())
        throw Error("no layers given");
    Check();
}

void Evaluator::Check()
{
    const bool partials = conditions_.lookup.interpolation == Interpolation::kPartials;
    const bool stack = layers_.size() > 1;
    for (const Column &column : columns_) {
        const QuantityInfo &info = Describe(column.quantity);
        const std::string what = ColumnName(column);
        if (info.interaction && !partials)
            throw Error(what + (info.broad ? " counts mu without coherent scattering, which the partials model gives; the "
                                           : " is one of the interactions, which the partials model gives; the ") +
                        InterpolationName(conditions_.lookup.interpolation) + " model has the total mu/rho alone");
        if (info.of_one_material && stack)
            throw Error(what + " is a property of one material, and there are " + std::to_string(layers_.size()) +
                        " layers: ask for it of each material alone");
        if (column.quantity == Quantity::kLayerTransmission &&
            (column.layer < 1 || column.layer > static_cast<int>(layers_.size())))
            throw Error("no layer " + std::to_string(column.layer) + " for " + what + ": there " +
                        (layers_.size() == 1 ? "is 1 layer" : "are " + std::to_string(layers_.size()) + " layers"));
        if (column.quantity == Quantity::kThickness) {
            if (!conditions_.transmission)
                throw Error(what + " needs the transmission T it is to let through", ErrorKind::kNoThickness);
            SetTransmission(*conditions_.transmission);
            if (conditions_.broad && !partials)
                throw Error("the broad-beam " + what + " counts mu without coherent scattering, which the partials "
                            "model gives; the " + std::string(InterpolationName(conditions_.lookup.interpolation)) +
                            " model has the total mu/rho alone");
        }
        if ((info.broad || (column.quantity == Quantity::kThickness && conditions_.broad)) && buildup_.empty() &&
            partials)
            for (const Layer &layer : layers_)
                buildup_.emplace_back(layer.material, conditions_.response);
        if (info.needs_density || info.needs_thickness || column.quantity == Quantity::kThickness)
            for (const Layer &layer : layers_)
                if (!layer.material.density())
                    throw Error("no density known for " + Quoted(layer.material.name()) + ": " + what +
                                    " needs one (g/cm3)",
                                ErrorKind::kNoDensity);
        // Every thickness, or for the thickness to be found every one but the last's.
        const std::size_t known = column.quantity == Quantity::kThickness ? layers_.size() - 1
                                  : info.needs_thickness                 ? layers_.size()
                                                                         : 0;
        for (std::size_t i = 0; i < known; ++i)
            if (!layers_[i].thickness)
                throw Error(stack ? "layer " + std::to_string(i + 1) + " (" + layers_[i].material.name() +
                                        ") has no thickness, which " + what + " needs"
                                  : what + " needs a thickness",
                            ErrorKind::kNoThickness);
        if (column.quantity == Quantity::kEnergy)
            continue;
        needs_mu_ = needs_mu_ || (column.quantity != Quantity::kMuEnRho &&
                                  column.quantity != Quantity::kKermaPerFluence && column.quantity != Quantity::kMuEn);
        needs_muen_ = needs_muen_ || UsesMuEn(column.quantity);
        switch (column.quantity) {
        case Quantity::kCoherent:
        case Quantity::kIncoherent:
        case Quantity::kPhotoelectric:
        case Quantity::kPairNuclear:
        case Quantity::kPairElectron: needs_parts_ = true; break;
        case Quantity::kMuRhoNoCoherent:
        case Quantity::kDepthMfp:
        case Quantity::kBuildup:
        case Quantity::kTransmissionBroad:
        case Quantity::kHvlBroad:
        case Quantity::kTvlBroad: needs_no_coherent_ = true; break;
        case Quantity::kThickness: needs_no_coherent_ = needs_no_coherent_ || conditions_.broad; break;
        default: break;
        }
    }
    for (const Layer &layer : layers_)
        if (layer.thickness && (!(*layer.thickness >= 0) || !std::isfinite(*layer.thickness)))
            throw Error("bad thickness " + NumberText(*layer.thickness) + " cm: a thickness is a number of zero or more");
}

void Evaluator::SetThickness(double thickness)
{
    if (!(thickness >= 0) || !std::isfinite(thickness))
        throw Error("bad thickness " + NumberText(thickness) + " cm: a thickness is a number of zero or more");
    conditions_.thickness = thickness;
    layers_.back().thickness = thickness;
}

void Evaluator::SetThicknesses(const std::vector<double> &thicknesses)
{
    if (thicknesses.size() != layers_.size())
        throw Error("a thickness for each of the " + std::to_string(layers_.size()) + " layers");
    for (double t : thicknesses)
        if (!(t >= 0) || !std::isfinite(t))
            throw Error("bad thickness " + NumberText(t) + " cm: a thickness is a number of zero or more");
    for (std::size_t i = 0; i < layers_.size(); ++i)
        layers_[i].thickness = thicknesses[i];
    if (layers_.size() == 1)
        conditions_.thickness = thicknesses[0];
}

void Evaluator::SetTransmission(double transmission)
{
    if (!(transmission > 0 && transmission < 1))
        throw Error("bad transmission " + NumberText(transmission) + ": a fraction above 0 and below 1");
    conditions_.transmission = transmission;
}

void Evaluator::At(double energy, EdgeSide side, std::optional<double> *values) const
{
    Lookup lookup = conditions_.lookup;
    lookup.side = side;
    took_nearest_ = false;
    if (!needs_mu_)
        CheckEnergy(energy, lookup);  // the materials check it where they compute
    const std::size_t n = layers_.size();
    LayerValues inline_values[4];
    std::vector<LayerValues> more(n > 4 ? n : 0);
    LayerValues *lv = n > 4 ? more.data() : inline_values;
    double mu_x = 0;
    double mfp = 0;  // the sum of mu x without coherent scattering, the depth of the buildup factor
    bool muen_everywhere = true;
    for (std::size_t i = 0; i < n; ++i) {
        const Material &material = layers_[i].material;
        const double density = material.density().value_or(0);
        if (needs_mu_) {
            if (lookup.interpolation == Interpolation::kPartials) {
                // The material's compiled curves where they serve, else its elements' sum.
                const CompiledCurve *total = needs_parts_ ? nullptr : CurveOf(material, CurveKind::kTotal, energy);
                const CompiledCurve *no_coherent =
                    total && needs_no_coherent_ ? CurveOf(material, CurveKind::kNoCoherent, energy) : nullptr;
                if (total && (no_coherent || !needs_no_coherent_)) {
                    lv[i].mu_rho = (*total)(energy, side);
                    lv[i].mu_rho_no_coherent = no_coherent ? (*no_coherent)(energy, side) : 0;
                } else {
                    lv[i].interactions = material.InteractionsAt(energy, lookup);
                    lv[i].mu_rho = lv[i].interactions.Total();
                    lv[i].mu_rho_no_coherent = lv[i].interactions.WithoutCoherent();
                }
            } else {
                const CompiledCurve *curve = lookup.interpolation == Interpolation::kLogLog
                                                 ? CurveOf(material, CurveKind::kLogLog, energy)
                                                 : nullptr;
                lv[i].mu_rho = curve ? (*curve)(energy, side) : material.MuRho(energy, lookup);
            }
            lv[i].mu = density * lv[i].mu_rho;
            lv[i].mu_x = lv[i].mu * layers_[i].thickness.value_or(0);
            mu_x += lv[i].mu_x;
            lv[i].depth = density * lv[i].mu_rho_no_coherent * layers_[i].thickness.value_or(0);
            mfp += lv[i].depth;
        }
        if (needs_muen_) {
            try {
                const CompiledCurve *curve = lookup.interpolation == Interpolation::kPartials
                                                 ? CurveOf(material, CurveKind::kMuEn, energy)
                                                 : nullptr;
                lv[i].muen_rho = curve ? (*curve)(energy, side) : material.MuEnRho(energy, lookup);
            } catch (const Error &error) {
                if (error.kind() != ErrorKind::kBeyondData || absent_ == Absent::kError)
                    throw;
                muen_everywhere = false;
            }
        }
    }
    const LayerValues &one = lv[0];
    const double density = layers_[0].material.density().value_or(0);
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const Column &column = columns_[k];
        const Quantity q = column.quantity;
        std::optional<double> &v = values[k];
        switch (q) {
        case Quantity::kEnergy: v = energy; break;
        case Quantity::kMuRho:
        case Quantity::kMuEnRho:
        case Quantity::kCoherent:
        case Quantity::kIncoherent:
        case Quantity::kPhotoelectric:
        case Quantity::kPairNuclear:
        case Quantity::kPairElectron:
        case Quantity::kMuRhoNoCoherent:
        case Quantity::kMu:
        case Quantity::kMuEn:
        case Quantity::kKermaPerFluence:
        case Quantity::kHvl:
        case Quantity::kTvl:
        case Quantity::kMfp: {
            // A coefficient of the one material, by its row's formula.
            const QuantityInfo &info = Describe(q);
            std::optional<double> c;
            switch (info.basis) {
            case Basis::kMu: c = one.mu_rho; break;
            case Basis::kMuNoCoherent: c = one.mu_rho_no_coherent; break;
            case Basis::kMuEn: c = one.muen_rho; break;
            case Basis::kInteraction: c = one.interactions.Of(CoefficientOf(q)); break;
            case Basis::kNone: break;
            }
            if (c)
                v = Apply(info.formula, energy, *c, density, 0);
            else
                v.reset();
            break;
        }
        case Quantity::kTransmission: v = std::exp(-mu_x); break;
        case Quantity::kAttenuated: v = -std::expm1(-mu_x); break;
        case Quantity::kEnergyAbsorbed: {
            // Each layer takes mu_en/mu of what it stops from what reaches it.
            if (!muen_everywhere) {
                v.reset();
                break;
            }
            double reaching = 1, absorbed = 0;
            for (std::size_t i = 0; i < n; ++i) {
                absorbed += reaching * (*lv[i].muen_rho / lv[i].mu_rho) * -std::expm1(-lv[i].mu_x);
                reaching *= std::exp(-lv[i].mu_x);
            }
            v = absorbed;
            break;
        }
        case Quantity::kMuX: v = mu_x; break;
        case Quantity::kDepthMfp: v = mfp; break;
        case Quantity::kLayerTransmission: v = std::exp(-lv[column.layer - 1].mu_x); break;
        case Quantity::kBuildup:
        case Quantity::kTransmissionBroad:
            v = Broad(energy, true, [&](bool nearest) {
                std::vector<double> depths(n);
                for (std::size_t i = 0; i < n; ++i)
                    depths[i] = lv[i].depth;
                const double b = StackBuildup(depths, energy, side, nearest);
                if (!nearest)
                    SayDeeper(energy, mfp);
                return q == Quantity::kBuildup ? b : b * std::exp(-mfp);
            });
            break;
        case Quantity::kThickness: {
            if (conditions_.broad) {
                const Material &last = layers_[n - 1].material;
                const double mu = last.density().value_or(0) * lv[n - 1].mu_rho_no_coherent;
                std::vector<double> depths(n);
                for (std::size_t i = 0; i + 1 < n; ++i)
                    depths[i] = lv[i].depth;
                const double before = mfp - lv[n - 1].depth;
                v = Broad(energy, false, [&](bool) {
                    return (BroadDepth(energy, side, depths, *conditions_.transmission) - before) / mu;
                });
                break;
            }
            const double before = mu_x - lv[n - 1].mu_x;  // the layers but the last
            const double needed = -std::log(*conditions_.transmission) - before;
            if (!(needed > 0))
                throw Error("the layers before the last let less than " + NumberText(*conditions_.transmission) +
                            " through at " + NumberText(energy) + " keV (" + NumberText(before) + " mean free paths)");
            v = needed / lv[n - 1].mu;
            break;
        }
        case Quantity::kHvlBroad:
        case Quantity::kTvlBroad: {
            const double mu = density * one.mu_rho_no_coherent;
            const double t = q == Quantity::kHvlBroad ? 0.5 : 0.1;
            v = Broad(energy, false, [&](bool) { return BroadDepth(energy, side, {0.0}, t) / mu; });
            break;
        }
        case Quantity::kHstar10PerFluence: v = DoseColumn(DoseQuantity::kHstar10, energy); break;
        case Quantity::kEffectiveDosePerFluence: {
            const DoseQuantity d = conditions_.dose;
            const bool effective = d != DoseQuantity::kAirKerma && d != DoseQuantity::kHstar10 &&
                                   d != DoseQuantity::kExposure;
            v = DoseColumn(effective ? d : DoseQuantity::kEffectiveAP, energy);
            break;
        }
        }
        if (v && !std::isfinite(*v)) {
            const QuantityInfo &info = Describe(q);
            std::string inputs;
            if (n == 1 && (info.needs_density || info.needs_thickness))
                inputs += "density " + NumberText(density) + " g/cm3";
            if (n == 1 && info.needs_thickness)
                inputs += ", thickness " + NumberText(layers_[0].thickness.value_or(0)) + " cm";
            throw Error(ColumnName(column) + " of " + (n == 1 ? Quoted(layers_[0].material.name()) : "the layers") +
                        " at " + NumberText(energy) + " keV is not a finite number" +
                        (inputs.empty() ? "" : " (" + inputs + ")"));
        }
    }
}

std::optional<double> Evaluator::DoseColumn(DoseQuantity quantity, double energy) const
{
    // Neither is air kerma or exposure, which need air's kerma per fluence.
    const std::optional<double> v = DosePerFluence(quantity, energy, 0.0);
    if (v)
        return v;
    // Below its table the quantity counts nothing: a total of lines takes 0 there, a column
    // asked for refuses the energy, and a table's default column is left empty, said once.
    if (absent_ == Absent::kNearest)
        return 0.0;
    const Error none = NoDosePerFluence(quantity, energy);
    if (absent_ == Absent::kError)
        throw none;
    Say(kSaidEmptyDose, std::string(none.what()) + "; its fields are left empty there");
    return std::nullopt;
}

template <typename Compute>
std::optional<double> Evaluator::Broad(double energy, bool clamp, Compute compute) const
{
    try {
        return compute(false);
    } catch (const Error &error) {
        if (clamp && error.kind() == ErrorKind::kDepthOutOfRange && absent_ != Absent::kNearest) {
            // Deeper than the data, a table's row takes B at the data's end, as a point source's
            // line does, and says so once for all such rows.
            deeper_rows_.push_back(energy);
            return compute(true);
        }
        if ((error.kind() != ErrorKind::kBeyondData && error.kind() != ErrorKind::kDepthOutOfRange) ||
            absent_ == Absent::kError)
            throw;
        if (absent_ == Absent::kNearest) {
            took_nearest_ = true;
            return compute(true);
        }
        Say(kSaidEmpty, std::string(error.what()) + "; the broad-beam fields are left empty there" +
                            (error.kind() == ErrorKind::kDepthOutOfRange
                                 ? " (extrapolation carries the fit to " + MeanFreePaths(kDeepestBuildupDepth) + ")"
                                 : ""));
        return std::nullopt;
    }
}

void Evaluator::SayDeeper(double energy, double mfp) const
{
    if (mfp > kMaxBuildupDepth)
        Say(kSaidDeeper, "buildup factors beyond " + MeanFreePaths(kMaxBuildupDepth) +
                             " are the fit carried on beyond its data (" + MeanFreePaths(mfp) + " at " +
                             NumberText(energy) + " keV)");
}

void Evaluator::Say(unsigned which, std::string warning) const
{
    if (said_ & which)
        return;
    said_ |= which;
    warnings_.push_back(std::move(warning));
}

std::vector<std::string> Evaluator::TakeWarnings() const
{
    return std::move(warnings_);
}

std::optional<std::string> Evaluator::TakeDeeperRows() const
{
    if (deeper_rows_.empty())
        return std::nullopt;
    std::vector<std::string> energies;
    for (std::size_t i = 0; i < deeper_rows_.size() && i < 8; ++i)
        energies.push_back(NumberText(deeper_rows_[i]) + " keV");
    if (deeper_rows_.size() > 8)
        energies.push_back(std::to_string(deeper_rows_.size() - 8) + " more");
    const bool one = deeper_rows_.size() == 1;
    deeper_rows_.clear();
    return std::string(one ? "the row at " : "the rows at ") + Listed(energies, "and") + (one ? " lies" : " lie") +
           " deeper than the buildup factors' data (" + MeanFreePaths(kMaxBuildupDepth) + "): " +
           (one ? "its" : "their") + " broad-beam fields take B at " + MeanFreePaths(kMaxBuildupDepth) +
           ", an estimate below the truth (--extrapolate carries the fit to " +
           MeanFreePaths(kDeepestBuildupDepth) + ")";
}

double Evaluator::StackBuildup(const std::vector<double> &depths, double energy, EdgeSide side, bool nearest) const
{
    std::vector<const BuildupFactors *> factors;
    for (const BuildupFactors &b : buildup_)
        factors.push_back(&b);
    const bool deeper = conditions_.lookup.extrapolate;
    const LayerRule rule = conditions_.layer_rule;
    const double b = LayeredBuildup(factors, depths, energy, side, deeper, rule, nearest);
    if (depths.size() > 1 && !(said_ & kSaidRules)) {
        const LayerRule other = rule == LayerRule::kBroder ? LayerRule::kLast : LayerRule::kBroder;
        const double o = LayeredBuildup(factors, depths, energy, side, deeper, other, nearest);
        if (b > 2 * o || o > 2 * b)
            Say(kSaidRules, "the buildup factor of these layers is uncertain at " + NumberText(energy) +
                                " keV: " + LayerRuleName(rule) + "'s rule gives " + NumberText(b, 4) + ", " +
                                LayerRuleName(other) + "'s " + NumberText(o, 4) +
                                " (more than a factor of 2 apart; no rule is known to hold for such layers)");
    }
    return b;
}

double Evaluator::BroadDepth(double energy, EdgeSide side, std::vector<double> depths, double transmission) const
{
    double before = 0;
    for (std::size_t i = 0; i + 1 < depths.size(); ++i)
        before += depths[i];
    // B(X) exp(-X) falls with the depth X but near the surface, where the scattered photons of a
    // light medium can raise it above 1 first, and a fit may dip by a few thousandths: the depth
    // sought is the deepest at which ln B(X) - X = ln T, beyond which every thicker shield lets
    // less through. Found by stepping back from the end of the data (100 mean free paths when
    // the fit may go beyond them) to the first depth that lets more through, then bisecting.
    const double log_t = std::log(transmission);
    const bool deeper = conditions_.lookup.extrapolate;
    const auto excess = [&](double depth) {
        depths.back() = depth - before;
        return std::log(StackBuildup(depths, energy, side, false)) - depth - log_t;
    };
    const double limit = deeper ? kDeepestBuildupDepth : kMaxBuildupDepth;
    const std::string t = NumberText(transmission);
    if (before > limit)
        throw Error("the layers before the last are " + MeanFreePaths(before) + " deep at " + NumberText(energy) +
                        " keV, beyond the " + MeanFreePaths(limit) +
                        (deeper ? " to which the buildup factors' fit is carried" : " of the buildup factors' data"),
                    deeper ? ErrorKind::kBeyondData : ErrorKind::kDepthOutOfRange);
    if (before <= limit && excess(limit) > 0)
        throw Error("a broad-beam transmission of " + t + " at " + NumberText(energy) + " keV needs more than " +
                        MeanFreePaths(limit),
                    deeper ? ErrorKind::kBeyondData : ErrorKind::kDepthOutOfRange);
    constexpr double kStep = 0.1;  // mean free paths
    double low = limit, high = limit;
    for (;;) {
        if (low <= before)
            throw Error("the layers before the last let less than " + t + " through at " + NumberText(energy) +
                        " keV by the broad beam (" + MeanFreePaths(before) + ")");
        high = low;
        low = std::max(before, low - kStep);
        if (excess(low) > 0)
            break;
    }
    const double depth = Bisect([&](double x) { return excess(x) > 0; }, low, high, 1e-15);
    SayDeeper(energy, depth);
    return depth;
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

double Evaluator::Value(double energy, EdgeSide side) const
{
    if (columns_.size() == 1) {
        std::optional<double> value;
        At(energy, side, &value);
        return ValueOf(value, energy);
    }
    std::vector<std::optional<double>> values(columns_.size());
    At(energy, side, values.data());
    return ValueOf(values.at(0), energy);
}

double Evaluator::ValueOf(const std::optional<double> &value, double energy) const
{
    // A field a table would leave empty is no number for a caller that must have one.
    if (!value)
        throw Error(ColumnName(columns_[0]) + " of " +
                        (layers_.size() == 1 ? Quoted(layers_[0].material.name()) : std::string("the layers")) +
                        " has no value at " + NumberText(energy) + " keV",
                    ErrorKind::kBeyondData);
    return *value;
}

}  // namespace att
