// The quantities a user asks of a material or of a stack of layers at an energy, by name: the
// coefficients, the interactions, and what follows from them for a density and a thickness. The
// one place where a quantity's value, its unit and its needs are written down: the programs, the
// Python module and the web page only parse and print, so that a value or a message can never
// differ between them. All of it is narrow-beam (the photons that never interacted) but for the
// buildup factor and the broad-beam transmission.
#ifndef ATT_QUANTITY_H
#define ATT_QUANTITY_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/beams/dose.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>

namespace att {

enum class Quantity {
    kEnergy,             // the photon energy, keV
    kMuRho,              // mass attenuation coefficient, cm2/g
    kMuEnRho,            // mass energy-absorption coefficient, cm2/g (to 20 MeV)
    kCoherent,           // the interactions, cm2/g (partials model only)
    kIncoherent,
    kPhotoelectric,
    kPairNuclear,
    kPairElectron,
    kMuRhoNoCoherent,    // mu/rho without coherent scattering, cm2/g (partials model only)
    kMu,                 // linear attenuation coefficient, 1/cm
    kMuEn,               // linear energy-absorption coefficient, 1/cm
    kKermaPerFluence,    // E mu_en/rho: kerma per photon fluence, pGy cm2
    kTransmission,       // the fraction of photons that cross the thickness (or all the layers)
    kAttenuated,         // 1 - transmission
    kEnergyAbsorbed,     // the fraction of the beam's energy deposited in the layers
    kMuX,                // sum of mu x: the narrow-beam exponent, transmission exp(-mu_x)
    kDepthMfp,           // sum of mu x, mu without coherent scattering: the depth in mean free
                         // paths at which the buildup factor is taken
    kLayerTransmission,  // the transmission of one layer ("transmission_2")
    kThickness,          // the thickness (of the last layer's material) that lets T through, cm
    kBuildup,            // the buildup factor B of the layers (broad beam)
    kTransmissionBroad,  // B exp(-sum mu x), mu without coherent scattering: the broad-beam
                         // transmission
    kHvl,                // half-value layer ln 2 / mu, cm (narrow beam)
    kTvl,                // tenth-value layer ln 10 / mu, cm (narrow beam)
    kMfp,                // mean free path 1 / mu, cm: a length
    kHvlBroad,           // the first half-value layer of the broad beam, cm
    kTvlBroad,           // the first tenth-value layer of the broad beam, cm
    kHstar10PerFluence,  // ambient dose equivalent H*(10) per fluence, pSv cm2 (ICRP 74)
    kEffectiveDosePerFluence,  // effective dose per fluence, pSv cm2 (ICRP 116), of the geometry of
                               // the conditions' dose quantity, or AP
    kBuildupTransport,        // the exposure buildup factor of the layers by photon transport
    kBuildupTransportRelErr,  // its relative standard error
};

// The coefficient of one layer that a quantity is computed from, and how.
enum class Basis {
    kNone,          // not one layer's coefficient: of a stack, of the buildup data, of dose tables
    kMu,            // mu/rho
    kMuNoCoherent,  // mu/rho without coherent scattering
    kMuEn,          // mu_en/rho
    kInteraction,   // one interaction's part of mu/rho
};
enum class Formula {
    kNone,          // computed otherwise
    kValue,         // c itself, cm2/g
    kLinear,        // rho c, 1/cm
    kKerma,         // E c in pGy cm2 (E in keV, c = mu_en/rho)
    kTransmission,  // exp(-rho c x)
    kAttenuated,    // 1 - exp(-rho c x)
    kMuX,           // rho c x
    kHvl,           // ln 2 / (rho c)
    kTvl,           // ln 10 / (rho c)
    kMfp,           // 1 / (rho c)
};

// The quantity from the coefficient c (cm2/g) of its basis at the energy (keV), for a layer of
// density rho (g/cm3) and thickness x (cm); NaN for Formula::kNone.
double Apply(Formula formula, double energy, double c, double rho, double x);

struct QuantityInfo {
    Quantity quantity;
    const char *name;     // as a user names it: "mu_rho"
    const char *unit;     // "cm2/g", "1/cm", "cm", "" for a fraction, "keV" for the energy
    const char *meaning;  // "mass attenuation coefficient"
    bool needs_density;
    bool needs_thickness;  // of every layer
    bool interaction;      // given by the partials model only
    bool of_one_material;  // a property of a material, not of a stack of several
    bool broad;            // counts the scattered photons too (a buildup factor)
    Basis basis;           // of one layer: what it is computed from ...
    Formula formula;       // ... and how (kNone for the others)
};

// Every quantity, in the order of the enumeration.
const std::vector<QuantityInfo> &Quantities();
const QuantityInfo &Describe(Quantity quantity);

// A column of a table: a quantity, and for the transmission of one layer its number from 1.
struct Column {
    Quantity quantity;
    int layer = 0;
    Column(Quantity q, int n = 0) : quantity(q), layer(n) {}  // NOLINT: a quantity is a column
};

// "mu_rho", "transmission_2"; the header adds the unit: "mu_rho_cm2/g".
std::string ColumnName(const Column &column);
std::string ColumnHeader(const Column &column);

// A quantity by its name; throws Error listing the names otherwise.
Quantity ParseQuantity(std::string_view name);

// Comma-separated names, "energy,mu_rho,transmission_1"; throws Error naming the unknown one.
std::vector<Column> ParseColumns(std::string_view names);

// The buildup of layers by following their photons one by one, which a layer above (the transport)
// computes: the columns buildup_transport and buildup_transport_rel_err ask it.
struct TransportedBuildup {
    double buildup = 1;
    double rel_err = 0;
    std::string too_few;  // why there is no estimate (too few histories scored there), or empty
};
class LayerTransport {
public:
    virtual ~LayerTransport() = default;
    // The exposure buildup factor of the layers (each of a thickness above 0) at an energy (keV).
    virtual TransportedBuildup Buildup(const std::vector<Layer> &layers, double energy) const = 0;
};

// Where the transported and the point kernel's answers differ by more than 3 standard errors plus
// 10 % of the kernel's.
bool TransportDisagrees(double transported, double rel_err, double kernel);

// What the quantities are computed under.
struct Conditions {
    Lookup lookup;                       // model, extrapolation (the side of an edge is per energy)
    std::optional<double> thickness;     // cm, of a single material
    std::optional<double> transmission;  // the T of kThickness, 0 < T < 1
    BuildupResponse response = BuildupResponse::kExposure;  // of the buildup factor
    LayerRule layer_rule = LayerRule::kLarger;               // of the buildup factor of layers
    DoseQuantity dose = DoseQuantity::kAirKerma;             // its geometry, of an effective dose
    bool broad = false;                  // kThickness lets T through by the broad beam
    std::shared_ptr<const LayerTransport> transport;  // of kBuildupTransport
};

// What becomes of a quantity that no table gives at an energy (mu_en/rho above 20 MeV, a buildup
// factor outside its energies or depths).
enum class Absent {
    kError,  // an Error of kind kBeyondData (kDepthOutOfRange)
    kEmpty,  // no value (an empty field of a table), and a warning the first time
    kNearest,  // the buildup factor at the nearest point of the data (a line a total must count; the
               // rules of layers are the total's to warn of, not each line's)
};

// A quantity of one material at an energy from its compiled curve, fast: the coefficients and
// what needs no more than the density (mu, muen, kerma_per_fluence, hvl, tvl, mfp), by the
// partials or log-log model, within the tables. None where it does not serve (an Evaluator gives
// the value or the error then); the value is the Evaluator's.
std::optional<double> CurveValue(const Material &material, Quantity quantity, Interpolation model, double energy,
                                 EdgeSide side = EdgeSide::kAbove);

// The quantities of one material or of a stack of layers, checked once for what they need, then
// evaluated energy by energy.
class Evaluator {
public:
    // Of one material, its thickness (if any) in the conditions. Throws Error of kind kNoDensity
    // or kNoThickness if a quantity needs what is not given, and of kind kInput for an
    // interaction asked of a model without interactions or a bad transmission T.
    Evaluator(const Material &material, std::vector<Column> columns, Conditions conditions,
              Absent absent = Absent::kError);

    // Of layers in beam order; the quantities of one material are refused when there are
    // several, and a layer's transmission names a layer that exists.
    Evaluator(std::vector<Layer> layers, std::vector<Column> columns, Conditions conditions,
              Absent absent = Absent::kError);

    const std::vector<Column> &columns() const { return columns_; }
    const std::vector<Layer> &layers() const { return layers_; }

    // Another thickness (cm) of a single material (or of the last layer) for what follows;
    // throws Error unless it is a number of zero or more.
    void SetThickness(double thickness);

    // Other thicknesses (cm) of every layer, in order (as many as there are layers); throws
    // Error unless each is a number of zero or more.
    void SetThicknesses(const std::vector<double> &thicknesses);

    // Another transmission T for the thickness that lets it through; throws Error unless
    // 0 < T < 1.
    void SetTransmission(double transmission);

    // The value of each column at the energy (keV), in values[0 .. columns().size()). Throws
    // Error for an energy CheckEnergy refuses, as Absent says for a value no table gives, and
    // for a result that is not a finite number (naming the material, energy and inputs).
    void At(double energy, EdgeSide side, std::optional<double> *values) const;

    // The first column at one energy.
    double Value(double energy, EdgeSide side = EdgeSide::kAbove) const;

    // The first column at each of n energies, into out[0 .. n): as Value gives each, in one pass
    // over the material's compiled curve where the column is a coefficient of one material or a
    // quantity of one layer built on it. Throws as Value does, at the first energy that fails
    // (the values before it written).
    void Values(const double *energies, std::size_t n, EdgeSide side, double *out) const;

    // What the values so far call for saying once (a buildup factor extrapolated beyond 40 mean
    // free paths, fields left empty), each said once; cleared by taking them.
    std::vector<std::string> TakeWarnings() const;

    // Where rows lay deeper than the buildup factors' data (and took B at its end): the warning
    // that names them, once all are computed; cleared by taking it.
    std::optional<std::string> TakeDeeperRows() const;

    // The buildup factors of the last layer's material, if a column asks for them.
    const BuildupFactors *buildup() const { return buildup_.empty() ? nullptr : &buildup_.back(); }

    // Whether the last values took a buildup factor at the nearest point of its data (Absent::
    // kNearest), the energy or the depth being beyond it.
    bool TookNearest() const { return took_nearest_; }

private:
    struct LayerValues;
    struct Layered;
    void Check();
    // Each layer's coefficients at the energy, and their sums.
    void LayersAt(double energy, const Lookup &lookup, Layered *layered) const;
    // A column's value from the layers' (none: an empty field).
    std::optional<double> ColumnAt(const Column &column, double energy, EdgeSide side, const Layered &layered) const;
    // The thickness of the last layer that lets the conditions' transmission through.
    std::optional<double> ThicknessAt(double energy, EdgeSide side, const Layered &layered) const;
    // Throws the Error for a column's value that is not a finite number, naming the inputs.
    [[noreturn]] void NotFinite(const Column &column, double energy) const;
    // A broad-beam value, or none (with a warning) where the buildup factors have no data and
    // the table leaves such fields empty; with clamp, a depth beyond the data takes B at its end
    // (TakeDeeperRows says where).
    template <typename Compute>
    std::optional<double> Broad(double energy, bool clamp, Compute compute) const;
    // B of the layers at their depths (mean free paths) by the rule of the conditions; where
    // there are several layers and the other rule's B differs by more than a factor of 2, says so.
    double StackBuildup(const std::vector<double> &depths, double energy, EdgeSide side, bool nearest) const;
    // The depth (mean free paths) at which the broad beam lets the transmission through, the
    // layers before the last being `depths` deep (the last's entry is set here).
    double BroadDepth(double energy, EdgeSide side, std::vector<double> depths, double transmission) const;
    // A dose per fluence below its table's first energy, as Absent says.
    std::optional<double> DoseColumn(DoseQuantity quantity, double energy) const;
    // The value of the first column, or an Error where it has none.
    double ValueOf(const std::optional<double> &value, double energy) const;
    void SayDeeper(double energy, double mfp) const;
    void Say(unsigned which, std::string warning) const;
    // The columns buildup_transport and its error; a coefficient of the one material by its row.
    std::optional<double> TransportColumn(Quantity q, double energy, EdgeSide side, const Layered &layered) const;
    std::optional<double> CoefficientColumn(Quantity q, double energy, const LayerValues &one) const;
    // The transport at the energy, run once for the columns that ask for it.
    const TransportedBuildup &TransportAt(double energy) const;
    enum : unsigned { kSaidDeeper = 1, kSaidEmpty = 2, kSaidRules = 4, kSaidEmptyDose = 8, kSaidTransport = 16,
                      kSaidTransportFew = 32 };

    std::vector<Layer> layers_;
    std::vector<Column> columns_;
    Conditions conditions_;
    Absent absent_;
    bool needs_mu_ = false;       // mu/rho of each layer (with its interactions in partials)
    bool needs_muen_ = false;     // mu_en/rho of each layer
    bool needs_parts_ = false;    // the interactions one by one
    bool needs_no_coherent_ = false;  // mu/rho without coherent scattering
    std::vector<BuildupFactors> buildup_;  // of each layer, if a column asks for them
    mutable bool took_nearest_ = false;
    mutable std::vector<std::string> warnings_;
    mutable std::vector<double> deeper_rows_;  // energies of rows deeper than the buildup data
    mutable unsigned said_ = 0;   // the warnings given so far, by bit
    mutable std::optional<std::pair<double, TransportedBuildup>> transported_;  // the last energy's
};

}  // namespace att

#endif
