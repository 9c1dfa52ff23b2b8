#include <att/beams/quantity.h>

#include <cmath>
#include <string>

#include <att/beams/dose.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "compiled.h"
#include "evaluator_internal.h"
#include "text.h"

namespace att {

namespace {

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

// The material's compiled curve of the kind (built on its first use) if it covers the energy, or
// none.
const CompiledCurve *CurveOf(const Material &material, CurveKind kind, double energy)
{
    const CompiledCurve &curve = material.compiled().Of(material, kind);
    return curve.Covers(energy) ? &curve : nullptr;
}

}  // namespace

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
        const bool transported =
            column.quantity == Quantity::kBuildupTransport || column.quantity == Quantity::kBuildupTransportRelErr;
        if (transported && !conditions_.transport)
            throw Error(what + " needs --transport N, the number of photons to follow");
        if (transported && conditions_.response != BuildupResponse::kExposure)
            throw Error(what + " tallies the air kerma behind the layers: it is of -b exposure");
        if ((info.broad || transported || (column.quantity == Quantity::kThickness && conditions_.broad)) &&
            buildup_.empty() && partials)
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
    Layered layered(layers_.size());
    LayersAt(energy, lookup, &layered);
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        values[k] = ColumnAt(columns_[k], energy, side, layered);
        if (values[k] && !std::isfinite(*values[k]))
            NotFinite(columns_[k], energy);
    }
}

void Evaluator::LayersAt(double energy, const Lookup &lookup, Layered *layered) const
{
    const EdgeSide side = lookup.side;
    LayerValues *lv = layered->lv;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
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
            layered->mu_x += lv[i].mu_x;
            lv[i].depth = density * lv[i].mu_rho_no_coherent * layers_[i].thickness.value_or(0);
            layered->mfp += lv[i].depth;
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
                layered->muen_everywhere = false;
            }
        }
    }
}

std::optional<double> Evaluator::ColumnAt(const Column &column, double energy, EdgeSide side,
                                          const Layered &layered) const
{
    const std::size_t n = layers_.size();
    const LayerValues *lv = layered.lv;
    const double mu_x = layered.mu_x, mfp = layered.mfp;
    const Quantity q = column.quantity;
    switch (q) {
    case Quantity::kEnergy: return energy;
    case Quantity::kTransmission: return std::exp(-mu_x);
    case Quantity::kAttenuated: return -std::expm1(-mu_x);
    case Quantity::kEnergyAbsorbed: {
        // Each layer takes mu_en/mu of what it stops from what reaches it.
        if (!layered.muen_everywhere)
            return std::nullopt;
        double reaching = 1, absorbed = 0;
        for (std::size_t i = 0; i < n; ++i) {
            absorbed += reaching * (*lv[i].muen_rho / lv[i].mu_rho) * -std::expm1(-lv[i].mu_x);
            reaching *= std::exp(-lv[i].mu_x);
        }
        return absorbed;
    }
    case Quantity::kMuX: return mu_x;
    case Quantity::kDepthMfp: return mfp;
    case Quantity::kLayerTransmission: return std::exp(-lv[column.layer - 1].mu_x);
    case Quantity::kBuildup:
    case Quantity::kTransmissionBroad:
        return Broad(energy, true, [&](bool nearest) {
            std::vector<double> depths(n);
            for (std::size_t i = 0; i < n; ++i)
                depths[i] = lv[i].depth;
            const double b = StackBuildup(depths, energy, side, nearest);
            if (!nearest)
                SayDeeper(energy, mfp);
            return q == Quantity::kBuildup ? b : b * std::exp(-mfp);
        });
    case Quantity::kThickness: return ThicknessAt(energy, side, layered);
    case Quantity::kHvlBroad:
    case Quantity::kTvlBroad: {
        const double mu = layers_[0].material.density().value_or(0) * lv[0].mu_rho_no_coherent;
        const double t = q == Quantity::kHvlBroad ? 0.5 : 0.1;
        return Broad(energy, false, [&](bool) { return BroadDepth(energy, side, {0.0}, t) / mu; });
    }
    case Quantity::kBuildupTransport:
    case Quantity::kBuildupTransportRelErr: return TransportColumn(q, energy, side, layered);
    case Quantity::kHstar10PerFluence: return DoseColumn(DoseQuantity::kHstar10, energy);
    case Quantity::kEffectiveDosePerFluence: {
        const DoseQuantity d = conditions_.dose;
        const bool effective = d != DoseQuantity::kAirKerma && d != DoseQuantity::kHstar10 &&
                               d != DoseQuantity::kExposure;
        return DoseColumn(effective ? d : DoseQuantity::kEffectiveAP, energy);
    }
    default: return CoefficientColumn(q, energy, lv[0]);
    }
}

std::optional<double> Evaluator::ThicknessAt(double energy, EdgeSide side, const Layered &layered) const
{
    const std::size_t n = layers_.size();
    const LayerValues *lv = layered.lv;
    if (conditions_.broad) {
        const Material &last = layers_[n - 1].material;
        const double mu = last.density().value_or(0) * lv[n - 1].mu_rho_no_coherent;
        std::vector<double> depths(n);
        for (std::size_t i = 0; i + 1 < n; ++i)
            depths[i] = lv[i].depth;
        const double before = layered.mfp - lv[n - 1].depth;
        return Broad(energy, false, [&](bool) {
            return (BroadDepth(energy, side, depths, *conditions_.transmission) - before) / mu;
        });
    }
    const double before = layered.mu_x - lv[n - 1].mu_x;  // the layers but the last
    const double needed = -std::log(*conditions_.transmission) - before;
    if (!(needed > 0))
        throw Error("the layers before the last let less than " + NumberText(*conditions_.transmission) +
                    " through at " + NumberText(energy) + " keV (" + NumberText(before) + " mean free paths)");
    return needed / lv[n - 1].mu;
}

void Evaluator::NotFinite(const Column &column, double energy) const
{
    const std::size_t n = layers_.size();
    const QuantityInfo &info = Describe(column.quantity);
    std::string inputs;
    if (n == 1 && (info.needs_density || info.needs_thickness))
        inputs += "density " + NumberText(layers_[0].material.density().value_or(0)) + " g/cm3";
    if (n == 1 && info.needs_thickness)
        inputs += ", thickness " + NumberText(layers_[0].thickness.value_or(0)) + " cm";
    throw Error(ColumnName(column) + " of " + (n == 1 ? Quoted(layers_[0].material.name()) : "the layers") + " at " +
                NumberText(energy) + " keV is not a finite number" + (inputs.empty() ? "" : " (" + inputs + ")"));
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

void Evaluator::Say(unsigned which, std::string warning) const
{
    if (said_ & which)
        return;
    said_ |= which;
    warnings_.push_back(std::move(warning));
}

// A coefficient of the one material, by its row's formula.
std::optional<double> Evaluator::CoefficientColumn(Quantity q, double energy, const LayerValues &one) const
{
    const QuantityInfo &info = Describe(q);
    std::optional<double> c;
    switch (info.basis) {
    case Basis::kMu: c = one.mu_rho; break;
    case Basis::kMuNoCoherent: c = one.mu_rho_no_coherent; break;
    case Basis::kMuEn: c = one.muen_rho; break;
    case Basis::kInteraction: c = one.interactions.Of(CoefficientOf(q)); break;
    case Basis::kNone: break;
    }
    if (!c)
        return std::nullopt;
    return Apply(info.formula, energy, *c, layers_[0].material.density().value_or(0), 0);
}

std::vector<std::string> Evaluator::TakeWarnings() const
{
    return std::move(warnings_);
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
