#include <att/beams/buildup.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "buildup_table.h"
#include "monotone_cubic.h"
#include "text.h"

namespace att {

namespace {

// The energies every medium has data at (but lead and uranium below 30 keV), keV.
constexpr std::array<double, 25> kStandardEnergies = {
    15, 20, 30, 40, 50, 60, 80, 100, 150, 200, 300, 400, 500,
    600, 800, 1000, 1500, 2000, 3000, 4000, 5000, 6000, 8000, 10000, 15000};

// The mixtures with their own data, and the materials of the library whose compositions they were
// computed for (the concrete is NBS 04's, not NIST's ordinary concrete).
struct OwnMixture {
    const char *medium;  // as the data name it
    const char *key;     // of the library
    const char *name;    // in messages
};
constexpr OwnMixture kOwnMixtures[] = {
    {"Water", "water", "water"},
    {"Air", "air-dry", "air"},
    {"Concrete", "concrete-ordinary-nbs-04", "concrete"},
};

// Mass fractions of two materials this close are the same material for the buildup factors.
constexpr double kSameFraction = 1e-3;

// The table's word for a response.
GpResponse Gp(BuildupResponse response)
{
    return response == BuildupResponse::kExposure ? GpResponse::kExposure : GpResponse::kAbsorption;
}

const GpMedium *FindMedium(int z, const char *name, BuildupResponse response)
{
    for (int i = 0; i < kGpMediaCount; ++i) {
        const GpMedium &m = kGpMedia[i];
        if (m.response == Gp(response) && (z != 0 ? m.z == z : std::string_view(m.name) == name))
            return &m;
    }
    return nullptr;
}

GpCoefficients CoefficientsOf(const GpRow &row)
{
    return {row.b, row.c, row.a, row.xk, row.d};
}

const GpRow *RowAt(const GpMedium &medium, double energy)
{
    for (int i = 0; i < medium.size; ++i)
        if (medium.rows[i].energy == energy)
            return &medium.rows[i];
    return nullptr;
}

// The share of incoherent scattering in the attenuation without coherent scattering.
double IncoherentShare(const Interactions &interactions)
{
    return interactions.incoherent / interactions.WithoutCoherent();
}

// The elements with data for a response, by increasing Z, and the incoherent share of each at
// each standard energy.
struct ElementData {
    std::vector<const GpMedium *> media;
    std::vector<std::array<double, kStandardEnergies.size()>> share;
};

const ElementData &Elements(BuildupResponse response)
{
    static const auto make = [](BuildupResponse r) {
        ElementData data;
        for (int i = 0; i < kGpMediaCount; ++i)
            if (kGpMedia[i].z != 0 && kGpMedia[i].response == Gp(r))
                data.media.push_back(&kGpMedia[i]);
        std::sort(data.media.begin(), data.media.end(),
                  [](const GpMedium *a, const GpMedium *b) { return a->z < b->z; });
        for (const GpMedium *m : data.media) {
            data.share.emplace_back();
            for (std::size_t k = 0; k < kStandardEnergies.size(); ++k)
                data.share.back()[k] = ElementCoefficient(m->z, Coefficient::kIncoherent, kStandardEnergies[k]) /
                                       ElementCoefficient(m->z, Coefficient::kMuRhoNoCoherent, kStandardEnergies[k]);
        }
        return data;
    };
    static const ElementData exposure = make(BuildupResponse::kExposure);
    static const ElementData absorption = make(BuildupResponse::kAbsorption);
    return response == BuildupResponse::kExposure ? exposure : absorption;
}

// Half the sum of the differences of two materials' mass fractions: 0 for one composition, 1
// for two without an element in common.
double CompositionDistance(const Material &a, const Material &b)
{
    const auto fa = a.MassFractions(), fb = b.MassFractions();
    double sum = 0;
    std::size_t i = 0, j = 0;
    while (i < fa.size() || j < fb.size()) {
        if (j == fb.size() || (i < fa.size() && fa[i].first < fb[j].first)) {
            sum += fa[i++].second;
        } else if (i == fa.size() || fb[j].first < fa[i].first) {
            sum += fb[j++].second;
        } else {
            sum += std::fabs(fa[i++].second - fb[j++].second);
        }
    }
    return sum / 2;
}

bool SameComposition(const Material &a, const Material &b)
{
    const auto fa = a.MassFractions(), fb = b.MassFractions();
    if (fa.size() != fb.size())
        return false;
    for (std::size_t i = 0; i < fa.size(); ++i)
        if (fa[i].first != fb[i].first || std::fabs(fa[i].second - fb[i].second) > kSameFraction)
            return false;
    return true;
}

// The mean atomic number by electrons: sum of w Z (Z/A) over sum of w Z/A.
double MeanAtomicNumber(const Material &material)
{
    double electrons = 0, weighted = 0;
    for (const auto &[z, fraction] : material.MassFractions()) {
        const double per_gram = fraction * ElementByZ(z).z_over_a;
        electrons += per_gram;
        weighted += per_gram * z;
    }
    return weighted / electrons;
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

BuildupResponse ParseBuildupResponse(std::string_view name)
{
    if (name == "exposure")
        return BuildupResponse::kExposure;
    if (name == "absorption")
        return BuildupResponse::kAbsorption;
    throw Error("unknown buildup response " + Quoted(name) + ": exposure (air kerma) or absorption (energy absorbed)");
}

const char *BuildupResponseName(BuildupResponse response)
{
    return response == BuildupResponse::kExposure ? "exposure" : "absorption";
}

double GpBuildup(const GpCoefficients &p, double mfp)
{
    if (mfp == 0)
        return 1;
    const double t2 = std::tanh(-2.0);
    const double k = p.c * std::pow(mfp, p.a) + p.d * (std::tanh(mfp / p.xk - 2) - t2) / (1 - t2);
    if (!(k > 0))
        throw Error("the buildup factor's fit fails at " + MeanFreePaths(mfp));
    // (K^x - 1)/(K - 1) without the loss of digits where K is near 1.
    const double l = std::log(k);
    const double ratio = std::fabs(l) < 1e-8 ? mfp * (1 + (mfp - 1) * l / 2) : std::expm1(mfp * l) / std::expm1(l);
    return 1 + (p.b - 1) * ratio;
}

std::string MeanFreePaths(double mfp)
{
    char text[kNumberTextSize];
    return std::string(text, WriteGeneral(text, mfp, 4)) + (mfp == 1 ? " mean free path" : " mean free paths");
}

BuildupFactors::BuildupFactors(const Material &material, BuildupResponse response) : response_(response)
{
    const auto fractions = material.MassFractions();
    const GpMedium *own = nullptr;
    if (fractions.size() == 1) {
        own = FindMedium(fractions[0].first, nullptr, response);
        medium_ = Lower(ElementByZ(fractions[0].first).name);
    } else {
        for (const OwnMixture &mixture : kOwnMixtures) {
            const Material *named = FindNamedMaterial(mixture.key);
            if (named != nullptr && SameComposition(material, *named)) {
                own = FindMedium(0, mixture.medium, response);
                medium_ = mixture.name;
                break;
            }
        }
    }
    if (own == nullptr) {
        medium_.clear();
        EquivalentZ(material, 0);
        // Near a medium, its own data correct the equivalent Z, the more the nearer.
        if (fractions.size() > 1)
            for (const OwnMixture &mixture : kOwnMixtures) {
                const Material *named = FindNamedMaterial(mixture.key);
                if (named == nullptr)
                    continue;
                const double distance = CompositionDistance(material, *named);
                if (distance >= kBlendReach)
                    continue;
                near_medium_ = mixture.name;
                near_weight_ = std::min(1.0, (kBlendReach - distance) / (kBlendReach - kSameFraction));
                near_data_ = std::make_shared<BuildupFactors>(*named, response);
                near_equivalent_ = std::make_shared<BuildupFactors>(ByEquivalentZ(*named, response));
                break;
            }
        return;
    }
    std::vector<double> energies, edges;
    std::vector<Row> rows;
    for (int i = 0; i < own->size; ++i) {
        energies.push_back(own->rows[i].energy);
        rows.push_back({CoefficientsOf(own->rows[i]), {}, 0});
    }
    if (own->z != 0)
        for (const Edge &edge : ElementEdges(own->z))
            edges.push_back(edge.energy);
    Build(std::move(energies), std::move(rows), edges);
}

BuildupFactors::BuildupFactors(std::string medium, BuildupResponse response, std::vector<double> energies,
                               std::vector<GpCoefficients> rows, const std::vector<double> &edges)
    : response_(response), medium_(std::move(medium))
{
    if (energies.size() < 2 || energies.size() != rows.size())
        throw Error("a buildup table needs coefficients at two energies or more");
    for (std::size_t i = 0; i < energies.size(); ++i)
        if (!(energies[i] > 0) || (i > 0 && !(energies[i] > energies[i - 1])))
            throw Error("the energies of a buildup table are positive and increase");
    std::vector<Row> own;
    for (const GpCoefficients &p : rows)
        own.push_back({p, {}, 0});
    Build(std::move(energies), std::move(own), edges);
}

BuildupFactors BuildupFactors::ByEquivalentZ(const Material &material, BuildupResponse response, int without_z)
{
    BuildupFactors b(response);
    b.EquivalentZ(material, without_z);
    return b;
}

void BuildupFactors::Build(std::vector<double> energies, std::vector<Row> rows, const std::vector<double> &edges)
{
    // A new segment after each edge that lies between two rows.
    for (std::size_t i = 0; i < energies.size(); ++i) {
        int segment = i == 0 ? 0 : segment_.back();
        if (i > 0)
            for (double edge : edges)
                if (edge > energies[i - 1] && edge < energies[i]) {
                    edges_.push_back(edge);
                    segment = static_cast<int>(edges_.size());
                }
        segment_.push_back(segment);
        log_energies_.push_back(std::log(energies[i]));
    }
    energies_ = std::move(energies);
    rows_ = std::move(rows);
}

void BuildupFactors::EquivalentZ(const Material &material, int without_z)
{
    const ElementData &elements = Elements(response_);
    const double mean_z = MeanAtomicNumber(material);
    std::vector<double> energies;
    std::vector<Row> rows;
    for (std::size_t k = 0; k < kStandardEnergies.size(); ++k) {
        const double e = kStandardEnergies[k];
        const double share = IncoherentShare(material.InteractionsAt(e));
        // The elements with data at this energy.
        std::vector<std::size_t> with;
        for (std::size_t i = 0; i < elements.media.size(); ++i)
            if (elements.media[i]->z != without_z && RowAt(*elements.media[i], e) != nullptr)
                with.push_back(i);
        Equivalent best{e, 0, 0, 0};
        Row p;
        bool found = false;
        for (std::size_t n = 0; n + 1 < with.size(); ++n) {
            const std::size_t i1 = with[n], i2 = with[n + 1];
            const double r1 = elements.share[i1][k], r2 = elements.share[i2][k];
            if (share < std::min(r1, r2) || share > std::max(r1, r2))
                continue;
            const int z1 = elements.media[i1]->z, z2 = elements.media[i2]->z;
            const double lr1 = std::log(r1), lr2 = std::log(r2), lr = std::log(share);
            const double z = lr1 == lr2 ? z1 : (z1 * (lr2 - lr) + z2 * (lr - lr1)) / (lr2 - lr1);
            if (found && std::fabs(z - mean_z) >= std::fabs(best.z - mean_z))
                continue;
            found = true;
            best = {e, z, z1, z2};
            p = {CoefficientsOf(*RowAt(*elements.media[i1], e)), CoefficientsOf(*RowAt(*elements.media[i2], e)),
                 (std::log(z) - std::log(z1)) / (std::log(z2) - std::log(z1))};
        }
        if (!found) {
            // Beyond every pair: the element of the nearest incoherent share.
            double nearest = HUGE_VAL;
            for (std::size_t i : with) {
                const double distance = std::fabs(std::log(elements.share[i][k]) - std::log(share));
                if (distance < nearest) {
                    nearest = distance;
                    const int z = elements.media[i]->z;
                    best = {e, static_cast<double>(z), z, z};
                    p = {CoefficientsOf(*RowAt(*elements.media[i], e)), {}, 0};
                    found = true;
                }
            }
        }
        if (!found)
            continue;
        equivalents_.push_back(best);
        energies.push_back(e);
        rows.push_back(p);
    }
    Build(std::move(energies), std::move(rows), {});
}

double BuildupFactors::RowBuildup(std::size_t i, double mfp) const
{
    const Row &row = rows_[i];
    if (row.f == 0)
        return GpBuildup(row.first, mfp);
    const double first = std::log(GpBuildup(row.first, mfp));
    return std::exp(first + row.f * (std::log(GpBuildup(row.second, mfp)) - first));
}

double BuildupFactors::AtNearest(double energy, double mfp, EdgeSide side) const
{
    return At(std::min(std::max(energy, min_energy()), max_energy()), std::min(mfp, kMaxBuildupDepth), side);
}

double BuildupFactors::At(double energy, double mfp, EdgeSide side, bool deeper) const
{
    if (!(mfp >= 0) || !std::isfinite(mfp))
        throw Error("bad depth " + NumberText(mfp) + " mean free paths: a depth is a number of zero or more");
    if (!(energy >= min_energy() && energy <= max_energy()))
        throw Error("no buildup factor at " + NumberText(energy) + " keV: the data " +
                        (medium_.empty() ? "" : "of " + medium_ + " ") + "run from " + NumberText(min_energy()) +
                        " keV to " + NumberText(max_energy() / 1000) + " MeV",
                    ErrorKind::kBeyondData);
    // A depth that rounding puts a hair beyond the data's last is at it.
    if (mfp > kMaxBuildupDepth && mfp <= kMaxBuildupDepth * (1 + 1e-9))
        mfp = kMaxBuildupDepth;
    if (mfp > kMaxBuildupDepth && !deeper)
        throw Error("no buildup factor at " + MeanFreePaths(mfp) + ": the data reach " +
                        MeanFreePaths(kMaxBuildupDepth),
                    ErrorKind::kDepthOutOfRange);
    if (mfp > kDeepestBuildupDepth)
        throw Error("no buildup factor at " + MeanFreePaths(mfp) + ": the fit is carried no further than " +
                        MeanFreePaths(kDeepestBuildupDepth),
                    ErrorKind::kBeyondData);
    if (mfp == 0)
        return 1;
    if (mfp > kMaxBuildupDepth)
        return Deeper(energy, mfp, side);
    return Fitted(energy, mfp, side);
}

double BuildupFactors::Fitted(double energy, double mfp, EdgeSide side) const
{
    const double own = Own(energy, mfp, side);
    if (!near_data_)
        return own;
    return std::exp(std::log(own) + near_weight_ * (std::log(near_data_->Own(energy, mfp, side)) -
                                                    std::log(near_equivalent_->Own(energy, mfp, side))));
}

double BuildupFactors::Deeper(double energy, double mfp, EdgeSide side) const
{
    // Beyond its data a fit may run away either way: at low energies in potassium, iron or copper
    // K^x grows faster than e^x, and B e^(-x) with it, so that a thicker shield would let more
    // through; elsewhere (water at 1 MeV) the fit's tanh term turns it down, and B falls with depth,
    // which a point source's buildup never does. The fit is carried on only between two bounds:
    // g = ln B - x is taken at each whole mean free path from the data's end, each value at most the
    // one before (B e^(-x) does not rise) and B growing at least as the power of the depth it grows
    // by over the data's last mean free path (never falling), and followed between them linearly,
    // which is continuous at the data's end.
    const auto g = [&](double x) { return std::log(Fitted(energy, x, side)) - x; };
    double x0 = kMaxBuildupDepth, g0 = g(x0);
    const double power = std::max(0.0, (g0 - g(x0 - 1) + 1) / std::log(x0 / (x0 - 1)));
    for (;;) {
        const double x1 = x0 + 1;
        const double g1 = std::min(g0, std::max(g0 - 1 + power * std::log(x1 / x0), g(x1)));
        if (mfp <= x1)
            return std::exp(g0 + (mfp - x0) * (g1 - g0) + mfp);
        x0 = x1;
        g0 = g1;
    }
}

double BuildupFactors::Own(double energy, double mfp, EdgeSide side) const
{
    const std::size_t n = rows_.size();
    const std::size_t j = static_cast<std::size_t>(std::upper_bound(energies_.begin(), energies_.end(), energy) -
                                                   energies_.begin()) - 1;
    if (energies_[j] == energy)
        return RowBuildup(j, mfp);
    if (segment_[j] != segment_[j + 1]) {
        // An absorption edge lies between the two rows: each side takes the row on its side, as
        // nothing is known of the curve between (the rows lie within 1 keV of the edge).
        const double edge = edges_[segment_[j]];
        const bool below = energy < edge || (energy == edge && side == EdgeSide::kBelow);
        return RowBuildup(below ? j : j + 1, mfp);
    }
    // The rows around the interval within its segment: the cubic's slopes are those it has
    // through the whole segment.
    const std::size_t lo = j > 0 && segment_[j - 1] == segment_[j] ? j - 1 : j;
    const std::size_t hi = j + 2 < n && segment_[j + 2] == segment_[j] ? j + 2 : j + 1;
    double x[4] = {}, y[4] = {}, slope[4] = {};
    const int count = static_cast<int>(hi - lo + 1);
    for (int i = 0; i < count; ++i) {
        x[i] = log_energies_[lo + i];
        y[i] = std::log(RowBuildup(lo + i, mfp));
    }
    SteffenSlopes(x, y, count, slope);
    const int a = static_cast<int>(j - lo);
    return std::exp(Hermite(x[a], x[a + 1], y[a], y[a + 1], slope[a], slope[a + 1], std::log(energy)));
}

}  // namespace att
