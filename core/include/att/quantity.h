// The quantities a user asks of a material at an energy, by name: the coefficients, the
// interactions, and what follows from them for a density and a thickness. The one place where a
// quantity's value, its unit and its needs are written down: the programs, the Python module and
// the web page only parse and print, so that a value or a message can never differ between them.
#ifndef ATT_QUANTITY_H
#define ATT_QUANTITY_H

#include <optional>
#include <string_view>
#include <vector>

#include <att/coefficients.h>
#include <att/material.h>

namespace att {

enum class Quantity {
    kEnergy,            // the photon energy, keV
    kMuRho,             // mass attenuation coefficient, cm2/g
    kMuEnRho,           // mass energy-absorption coefficient, cm2/g (to 20 MeV)
    kCoherent,          // the interactions, cm2/g (partials model only)
    kIncoherent,
    kPhotoelectric,
    kPairNuclear,
    kPairElectron,
    kMuRhoNoCoherent,   // mu/rho without coherent scattering, cm2/g (partials model only)
    kMu,                // linear attenuation coefficient, 1/cm
    kMuEn,              // linear energy-absorption coefficient, 1/cm
    kTransmission,      // exp(-mu x) through the thickness
    kHvl,               // half-value layer ln 2 / mu, cm
    kTvl,               // tenth-value layer ln 10 / mu, cm
    kMfp,               // mean free path 1 / mu, cm
};

struct QuantityInfo {
    Quantity quantity;
    const char *name;     // as a user names it: "mu_rho"
    const char *unit;     // "cm2/g", "1/cm", "cm", "" for a fraction, "keV" for the energy
    const char *meaning;  // "mass attenuation coefficient"
    bool needs_density;
    bool needs_thickness;
    bool interaction;     // given by the partials model only
};

// Every quantity, in the order of the enumeration.
const std::vector<QuantityInfo> &Quantities();
const QuantityInfo &Describe(Quantity quantity);

// A quantity by its name; throws Error listing the names otherwise.
Quantity ParseQuantity(std::string_view name);

// Comma-separated names: "energy,mu_rho"; throws Error naming the unknown one.
std::vector<Quantity> ParseQuantities(std::string_view names);

// What the quantities are computed under.
struct Conditions {
    Lookup lookup;                    // model, extrapolation (the side of an edge is per energy)
    std::optional<double> thickness;  // cm
};

// What becomes of a quantity that no table gives at an energy (mu_en/rho above 20 MeV).
enum class Absent {
    kError,  // an Error of kind kBeyondData
    kEmpty,  // no value (an empty field of a table)
};

// The quantities of one material, checked once for what they need, then evaluated energy by
// energy.
class Evaluator {
public:
    // Throws Error of kind kNoDensity or kNoThickness if a quantity needs what is not given, and
    // for an interaction asked of a model without interactions. The material must outlive the
    // evaluator.
    Evaluator(const Material &material, std::vector<Quantity> quantities, Conditions conditions,
              Absent absent = Absent::kError);

    const std::vector<Quantity> &quantities() const { return quantities_; }

    // Another thickness (cm) for what follows; throws Error unless it is a number of zero or more.
    void SetThickness(double thickness);

    // The value of each quantity at the energy (keV), in values[0 .. quantities().size()).
    // Throws Error for an energy CheckEnergy refuses, as Absent says for a value no table gives,
    // and for a result that is not a finite number (naming the material, energy and inputs).
    void At(double energy, EdgeSide side, std::optional<double> *values) const;

    // The first quantity at one energy.
    double Value(double energy, EdgeSide side = EdgeSide::kAbove) const;

private:
    const Material &material_;
    std::vector<Quantity> quantities_;
    Conditions conditions_;
    Absent absent_;
    double density_ = 0;
    bool needs_interactions_ = false;  // in the partials model, mu/rho and the interactions
    bool needs_mu_rho_ = false;        // in the Table 3 models
    bool needs_muen_rho_ = false;
};

}  // namespace att

#endif
