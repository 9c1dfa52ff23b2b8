// Buildup factors: behind a shield a detector counts, besides the photons that never interacted
// (the narrow beam), the photons scattered in the shield that still reach it. The buildup factor B
// is the ratio of the whole response to the narrow beam's, for a point isotropic source in an
// infinite medium, at a depth measured in mean free paths (mu x, with mu without coherent
// scattering). The data are the ANS-6.4.3 standard reference data: geometric-progression (GP)
// fits for 23 elements, water, air and concrete, 15 keV to 15 MeV, up to 40 mean free paths.
// Other materials take the data of their equivalent atomic number.
#ifndef ATT_BUILDUP_H
#define ATT_BUILDUP_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/materials/material.h>

namespace att {

enum class BuildupResponse {
    kExposure,    // air kerma (exposure) behind the shield
    kAbsorption,  // energy absorbed in the medium itself
};

// "exposure" or "absorption"; throws Error naming the text otherwise.
BuildupResponse ParseBuildupResponse(std::string_view name);
const char *BuildupResponseName(BuildupResponse response);

// The reach of the data, keV and mean free paths (lead and uranium start at 30 keV).
constexpr double kMinBuildupEnergy = 15.0;
constexpr double kMaxBuildupEnergy = 15000.0;
constexpr double kMaxBuildupDepth = 40.0;
// How far the fit is carried beyond its data when asked to.
constexpr double kDeepestBuildupDepth = 100.0;

// The five coefficients of a GP fit at one energy.
struct GpCoefficients {
    double b;   // B at 1 mean free path
    double c;
    double a;
    double xk;  // mean free paths
    double d;
};

// The GP formula at a depth of mfp >= 0 mean free paths:
//   K(x) = c x^a + d [tanh(x/Xk - 2) - tanh(-2)] / [1 - tanh(-2)],
//   B(x) = 1 + (b - 1)(K^x - 1)/(K - 1), which is 1 + (b - 1) x where K = 1.
double GpBuildup(const GpCoefficients &p, double mfp);

// The buildup factors of one material for one response.
//
// An element among the 23, water, air (dry) and ordinary concrete have their own data: the
// element by itself, water, air and concrete when the material's mass fractions are those of the
// library's water, air-dry or concrete-ordinary-nbs-04 within 0.001 (so H2O is water). The
// concrete data were computed for NBS 04 concrete; NIST's ordinary concrete (the library's
// "concrete"), with half its calcium and iron, absorbs less below a few hundred keV and has a B
// up to 1.8 times theirs at 100 keV, so it takes its own equivalent Z (0.096 from NBS 04, near the
// edge of the blend below).
//
// A material near one of the three media, its mass fractions within kBlendReach of the medium's
// (half the sum of the differences of the fractions), takes the buildup factor of its equivalent
// atomic number corrected by the medium's own data: ln B = ln B_eq + w (ln B_medium - ln B_eq of
// the medium), w falling linearly from 1 at 0.001 to 0 at kBlendReach. So B is continuous in the
// composition, the medium's own composition gives its own data, and a material a little away from
// it a B near the medium's (where the admixture does not change the physics: a per cent of lead
// in water changes the photoelectric absorption below 200 keV, and B with it).
//
// Any other material takes, at each of the 25 standard energies, the buildup factors of its equivalent atomic number
// Z_eq: with R = mu_incoherent / mu (without coherent scattering) at that energy, Z_eq
// interpolates ln R between the two neighbouring tabulated elements Z1 < Z2 whose R bracket the
// material's (of several such pairs, the one whose Z_eq is nearest the material's mean atomic
// number by electrons), and ln B at the depth is interpolated in ln Z between theirs. An R that
// no pair brackets takes the element whose R is nearest. (Interpolating the five GP coefficients
// instead, as the standard describes, gives the same where the two elements' fits are alike, but
// far off where they are not: K^x amplifies a small error in K at depth, so that calcium left out
// of the data and taken from potassium and iron comes out 1900 times its own B at 15 keV and 40
// mean free paths, against 10% by ln B.)
//
// Between the tabulated energies, ln B at the depth is a monotone cubic (Steffen) in ln E through
// the data's energies, broken at the element's absorption edges (where the data have energies
// within 1 keV on either side): B steps at the edge as the attenuation does, each side taking the
// data nearest on its side.
// How far from a medium's composition its own data still correct the equivalent atomic number.
constexpr double kBlendReach = 0.1;

class BuildupFactors {
public:
    // Throws Error if the interactions of the partials model cannot be had for the material.
    BuildupFactors(const Material &material, BuildupResponse response);

    // A table of one's own: GP coefficients at increasing energies (keV), broken at the edges
    // (keV) that lie between them. Throws Error for fewer than two energies or energies that do
    // not increase.
    BuildupFactors(std::string medium, BuildupResponse response, std::vector<double> energies,
                   std::vector<GpCoefficients> rows, const std::vector<double> &edges = {});

    // By the equivalent atomic number, even for a medium with data of its own, and without the
    // data of the element without_z if one is named (to try the method on that element).
    static BuildupFactors ByEquivalentZ(const Material &material, BuildupResponse response, int without_z = 0);

    // B at the energy (keV) and depth (mean free paths, mu without coherent scattering). Throws
    // Error of kind kBeyondData for an energy outside the data, kDepthOutOfRange beyond 40 mean
    // free paths unless deeper is true (then the GP formula goes on to 100, kBeyondData beyond, as
    // far as B e^(-x) does not rise with depth: never more through a thicker shield), and of kind
    // kInput for a depth that is not a number of zero or more.
    double At(double energy, double mfp, EdgeSide side = EdgeSide::kAbove, bool deeper = false) const;

    // B at the point of the data nearest the energy and depth: the energy within the data's, the
    // depth at most 40 mean free paths. For a line that lies outside the data but must be counted.
    double AtNearest(double energy, double mfp, EdgeSide side = EdgeSide::kAbove) const;

    BuildupResponse response() const { return response_; }
    double min_energy() const { return energies_.front(); }  // keV
    double max_energy() const { return energies_.back(); }

    // The tabulated medium ("lead", "water", "air", "concrete"), or empty for an equivalent Z.
    const std::string &medium() const { return medium_; }

    // Of a material near a medium: the medium whose data correct its equivalent Z, and the weight
    // w of the correction (0 < w < 1). Empty and 0 otherwise.
    const std::string &near_medium() const { return near_medium_; }
    double near_weight() const { return near_weight_; }

    // Of an equivalent Z, at each standard energy the data have for the material: Z_eq and the
    // two elements it lies between (the same element twice where it was taken alone).
    struct Equivalent {
        double energy;  // keV
        double z;
        int z1, z2;
    };
    const std::vector<Equivalent> &equivalents() const { return equivalents_; }

private:
    // At each energy, B of one fit, or ln B interpolated between two fits at the share `f` of the
    // way from the first to the second.
    struct Row {
        GpCoefficients first;
        GpCoefficients second;
        double f = 0;
    };
    double RowBuildup(std::size_t i, double mfp) const;
    double Own(double energy, double mfp, EdgeSide side) const;
    // Within the data: the fit, corrected near a medium; beyond them: carried on while B e^(-x)
    // does not rise.
    double Fitted(double energy, double mfp, EdgeSide side) const;
    double Deeper(double energy, double mfp, EdgeSide side) const;
    explicit BuildupFactors(BuildupResponse response) : response_(response) {}
    void EquivalentZ(const Material &material, int without_z);
    void Build(std::vector<double> energies, std::vector<Row> rows, const std::vector<double> &edges);

    BuildupResponse response_;
    std::string medium_;
    std::vector<double> energies_;      // keV, increasing
    std::vector<double> log_energies_;  // their logarithms
    std::vector<Row> rows_;
    std::vector<int> segment_;          // of each row: rows of one segment have no edge between
    std::vector<double> edges_;         // the edge that ends segment i, keV
    std::vector<Equivalent> equivalents_;
    // Near a medium: its data and its own equivalent-Z factors, and the weight of the correction.
    std::string near_medium_;
    double near_weight_ = 0;
    std::shared_ptr<const BuildupFactors> near_data_, near_equivalent_;
};

// How the buildup factor of layers of different materials is had.
enum class LayerRule {
    // Broder's: B = sum over n of B_n(X_n) - sum over n >= 2 of B_n(X_(n-1)), B_n the nth layer's
    // own buildup factor and X_n the depth through layer n; continuous in every thickness, one
    // material's B however it is split.
    kBroder,
    // The last layer's B at the whole depth.
    kLast,
    // The default: the larger of Broder's and the last layer's, the last layer's being the B at the
    // whole depth of the media of the last kLastRuleDepth mean free paths, each by its share of
    // them (a thick last layer's own; continuous in every thickness, so that a thin layer changes B
    // by little, as Broder's does, where the last rule jumps). Against transport through pairs of
    // water, concrete, iron and lead (0.3-10 MeV, 5-20 mean free paths) Broder's rule falls more
    // than 10 % short in 30 of 144 cases (down to 0.62 of it: a heavy medium before a light one),
    // the last layer's in 45 (down to 0.55: a light medium before a heavy one), this one in 11
    // (down to 0.73).
    kLarger,
    // The smaller of those two: what the larger rule is said beside where they are far apart (not
    // a rule to shield by).
    kSmaller,
};

// The depth (mean free paths) at the back of the layers whose media the larger rule takes as the
// last layer.
constexpr double kLastRuleDepth = 2.5;

// The rule whose B is said beside a rule's where the two are far apart: the last layer's beside
// Broder's, Broder's beside the last's, the smaller beside the larger.
inline LayerRule OtherRule(LayerRule rule)
{
    return rule == LayerRule::kBroder ? LayerRule::kLast
           : rule == LayerRule::kLast ? LayerRule::kBroder
                                      : LayerRule::kSmaller;
}

// "broder", "last" or "larger"; throws Error naming the text otherwise.
LayerRule ParseLayerRule(std::string_view name);
const char *LayerRuleName(LayerRule rule);

// What a rule gives, as a sentence says it: "Broder's rule", "the last layer's", "the larger of
// Broder's and the last layer's", "the smaller of them".
const char *LayerRuleWords(LayerRule rule);

// Whether two rules' rates part by 10 % or more: a source's rate is warned of then, once.
inline bool RulesPartWidely(double rate, double other_rate)
{
    return std::fabs(rate - other_rate) >= 0.1 * std::max(rate, other_rate);
}

// The warning where two rules of layers part: by how much, each rate and its rule, once.
std::string RulesApart(double rate, double other_rate, LayerRule rule, const std::string &unit);

// B of layers in beam order by the rule, each layer's B at a depth by b(i, depth) (mean free paths
// from the front of the first layer): by the last rule, the last layer with a thickness at the
// whole depth; by Broder's, B_1(X_1) and what each later layer adds, B_n(X_n) - B_n(X_(n-1)),
// nothing for a layer of no thickness, B(X) itself for one material however it is split; by the
// larger rule, the larger of Broder's and the back's media's B (kLarger). At least 1.
template <typename B>
double RuleBuildup(B b, const std::vector<double> &depths, LayerRule rule)
{
    const std::size_t n = depths.size();
    if (rule == LayerRule::kLarger || rule == LayerRule::kSmaller) {
        double total = 0;
        for (double depth : depths)
            total += depth;
        const double broder = RuleBuildup(b, depths, LayerRule::kBroder);
        const double window = std::min(kLastRuleDepth, total);
        double last = 0, left = window;
        for (std::size_t i = n; i-- > 0 && left > 0;) {
            const double share = std::min(depths[i], left);
            if (share > 0)
                last += share / window * b(i, total);
            left -= share;
        }
        return rule == LayerRule::kLarger ? std::max(broder, last) : std::max(1.0, std::min(broder, last));
    }
    double total = 0;
    for (double depth : depths)
        total += depth;
    if (rule == LayerRule::kLast || n == 1) {
        std::size_t last = n - 1;
        while (last > 0 && depths[last] == 0)
            --last;
        return std::max(1.0, b(last, total));
    }
    double sum = 0, reached = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double before = reached;
        reached += depths[i];
        if (i == 0)
            sum += b(0, reached);
        else if (depths[i] > 0)
            sum += b(i, reached) - b(i, before);
    }
    return std::max(1.0, sum);
}

// B of layers in beam order by the rule (RuleBuildup): factors[i] the buildup factors of layer i and depths[i]
// its depth in mean free paths (mu without coherent scattering). At least 1: the broad beam never
// lets through less than the narrow. With nearest, each B is taken at the nearest point of its
// data (AtNearest); otherwise throws as At does.
double LayeredBuildup(const std::vector<const BuildupFactors *> &factors, const std::vector<double> &depths,
                      double energy, EdgeSide side, bool deeper, LayerRule rule, bool nearest = false);

// A depth as messages give it: "52.1 mean free paths".
std::string MeanFreePaths(double mfp);

}  // namespace att

#endif
