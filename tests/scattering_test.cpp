// The transport's scattering angles against the differential cross sections computed here from the
// same curves: coherent scattering, Thomson's (1 + cos^2)/2 times F(x, Z)^2, and incoherent,
// Klein-Nishina's times S(x, Z)/Z, x = E sin(theta/2) / hc. The sampled cosines fall into twenty
// bins of equal probability under the computed distribution, each bin's count within five standard
// deviations of its share.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "atom.h"

namespace {

using att::mc::Atom;
using att::mc::kElectronMass;
using att::mc::kHcKeVAngstrom;
using att::mc::Random;

constexpr int kBins = 20;
constexpr int kSamples = 200000;

// The cumulative distribution of the cosine under `density`, on a grid of 1 - cos logarithmic from
// 1e-12 to 2 (the forward peak of coherent scattering is narrow at high energies): the cosines at
// which it reaches each 1/kBins.
std::vector<double> EqualBins(const std::function<double(double)> &density)
{
    constexpr int kPoints = 200000;
    std::vector<double> t(kPoints + 1), area(kPoints + 1, 0.0);
    for (int i = 0; i <= kPoints; ++i)
        t[i] = 1e-12 * std::pow(2 / 1e-12, static_cast<double>(i) / kPoints);
    for (int i = 1; i <= kPoints; ++i)
        area[i] = area[i - 1] + 0.5 * (density(1 - t[i - 1]) + density(1 - t[i])) * (t[i] - t[i - 1]);
    std::vector<double> edges;  // in 1 - cos, rising
    for (int b = 1; b < kBins; ++b) {
        const double want = area.back() * b / kBins;
        const std::size_t i = std::lower_bound(area.begin(), area.end(), want) - area.begin();
        const double f = (want - area[i - 1]) / (area[i] - area[i - 1]);
        edges.push_back(t[i - 1] + f * (t[i] - t[i - 1]));
    }
    return edges;
}

void ExpectDistribution(const std::function<double(double)> &density, const std::function<double(Random &)> &sample,
                        const std::string &what)
{
    const std::vector<double> edges = EqualBins(density);
    std::vector<int> count(kBins, 0);
    Random random(12345, 1);
    for (int n = 0; n < kSamples; ++n) {
        const double t = 1 - sample(random);
        ++count[std::upper_bound(edges.begin(), edges.end(), t) - edges.begin()];
    }
    const double expected = static_cast<double>(kSamples) / kBins;
    const double sd = std::sqrt(expected * (1 - 1.0 / kBins));
    for (int b = 0; b < kBins; ++b)
        EXPECT_LE(std::fabs(count[b] - expected), 5 * sd) << what << ", bin " << b << " of 1 - cos up to "
                                                          << (b + 1 < kBins ? edges[b] : 2.0);
}

TEST(Scattering, CoherentAnglesFollowTheFormFactor)
{
    for (const int z : {8, 26, 82})
        for (const double e : {30.0, 100.0, 300.0, 1000.0, 3000.0}) {
            const Atom atom(z, 3000);
            const auto density = [&](double c) {
                const double f = atom.Form(e * std::sqrt(std::max(0.0, (1 - c) / 2)) / kHcKeVAngstrom);
                return (1 + c * c) / 2 * f * f;
            };
            ExpectDistribution(density, [&](Random &r) { return atom.CoherentCosine(e, r); },
                               "coherent, Z " + std::to_string(z) + " at " + std::to_string(e) + " keV");
        }
}

TEST(Scattering, IncoherentAnglesFollowKleinNishinaTimesS)
{
    for (const int z : {8, 26, 82})
        for (const double e : {30.0, 100.0, 662.0, 3000.0})
            for (const bool binding : {false, true}) {
                const Atom atom(z, 3000);
                const double k = e / kElectronMass;
                const auto density = [&](double c) {
                    const double r = 1 / (1 + k * (1 - c));  // E'/E
                    const double s = binding ? atom.Scattering(e * std::sqrt(std::max(0.0, (1 - c) / 2)) /
                                                               kHcKeVAngstrom) / z
                                             : 1.0;
                    return r * r * (r + 1 / r - (1 - c * c)) * s;
                };
                double ratio = 1;
                ExpectDistribution(density,
                                   [&](Random &r) { return att::mc::IncoherentCosine(atom, e, binding, r, &ratio); },
                                   "incoherent" + std::string(binding ? " bound" : " free") + ", Z " +
                                       std::to_string(z) + " at " + std::to_string(e) + " keV");
            }
}

}  // namespace
