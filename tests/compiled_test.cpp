// A material's coefficients compiled into one curve each, against the exact mixture rule over its
// elements: at every knot (both sides of each edge), between knots, and at points inside each
// piece, for every element and every material of the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>

#include "compiled.h"

namespace {

using att::CurveKind;
using att::EdgeSide;

double Exact(const att::Material &m, CurveKind kind, double energy, EdgeSide side)
{
    att::Lookup l;
    l.side = side;
    l.interpolation = kind == CurveKind::kLogLog ? att::Interpolation::kLogLog : att::Interpolation::kPartials;
    switch (kind) {
    case CurveKind::kTotal: return m.InteractionsAt(energy, l).Total();
    case CurveKind::kNoCoherent: return m.InteractionsAt(energy, l).WithoutCoherent();
    case CurveKind::kMuEn: return m.MuEnRho(energy, l);
    case CurveKind::kLogLog: break;
    }
    return m.MuRho(energy, l);
}

// The largest relative difference of the compiled curve from the exact value, over the knots (an
// edge from each side) and seven points between each two.
double Deviation(const att::Material &m, CurveKind kind)
{
    const att::CompiledCurve &curve = m.compiled().Of(m, kind);
    const std::vector<double> knots = att::CurveKnots(m, kind);
    double worst = 0;
    const auto check = [&](double e, EdgeSide side) {
        const double exact = Exact(m, kind, e, side), compiled = curve(e, side);
        const double d = std::fabs(compiled - exact) / exact;
        if (!(d <= worst))
            worst = d;
    };
    for (std::size_t k = 0; k < knots.size(); ++k) {
        check(knots[k], EdgeSide::kAbove);
        check(knots[k], EdgeSide::kBelow);
        if (k + 1 < knots.size() && knots[k + 1] > knots[k])
            for (int j = 1; j <= 7; ++j)
                check(knots[k] * std::pow(knots[k + 1] / knots[k], j / 8.0), EdgeSide::kAbove);
    }
    return worst;
}

const CurveKind kKinds[] = {CurveKind::kTotal, CurveKind::kNoCoherent, CurveKind::kMuEn, CurveKind::kLogLog};
const char *const kKindNames[] = {"mu_rho", "mu_rho_no_coherent", "muen_rho", "mu_rho (loglog)"};

TEST(Compiled, EveryElementWithinOnePartInABillion)
{
    for (int k = 0; k < 4; ++k) {
        double worst = 0;
        int at = 0;
        for (int z = 1; z <= att::kElements; ++z) {
            const double d = Deviation(att::ElementMaterial(att::ElementByZ(z)), kKinds[k]);
            if (d > worst) {
                worst = d;
                at = z;
            }
        }
        std::printf("elements, %s: largest relative deviation %.2e (Z = %d)\n", kKindNames[k], worst, at);
        EXPECT_LT(worst, 1e-9) << kKindNames[k] << " Z = " << at;
    }
}

TEST(Compiled, EveryLibraryMaterialWithinOnePartInABillion)
{
    std::size_t bytes = 0, pieces = 0;
    for (int k = 0; k < 4; ++k) {
        double worst = 0;
        std::string at;
        for (const att::Material &m : att::NamedMaterials()) {
            const double d = Deviation(m, kKinds[k]);
            if (d > worst) {
                worst = d;
                at = m.name();
            }
            pieces += m.compiled().Of(m, kKinds[k]).pieces();
        }
        std::printf("library, %s: largest relative deviation %.2e (%s)\n", kKindNames[k], worst, at.c_str());
        EXPECT_LT(worst, 1e-9) << kKindNames[k] << " " << at;
    }
    for (const att::Material &m : att::NamedMaterials())
        bytes += m.compiled().Bytes();
    std::printf("the %zu library materials' four curves: %zu pieces, %.1f MB\n", att::NamedMaterials().size(), pieces,
                bytes / 1e6);
    EXPECT_LT(bytes, 64u << 20);
}

}  // namespace

namespace {

// The fast paths against the plain evaluator: Evaluator::Values (one pass over a material's
// compiled curve for an array) and CurveValue (a number) give, for every quantity they serve, of a
// material and of a one-layer stack, by either model and on either side of an edge, at a grid of
// energies with the edges, what Evaluator::At gives energy by energy. A fast path that forgot the
// density in mu x (0.05 cm of lead at 100 keV: 0.2774 for 3.149) fails here.
TEST(FastPaths, AsThePlainEvaluator)
{
    std::vector<double> energies;
    for (int i = 0; i <= 240; ++i)
        energies.push_back(1.0 * std::pow(20000.0, i / 240.0));
    for (const double edge : {88.0045, 15.8608, 13.0352, 7.112, 4.0381, 1.8389})
        energies.push_back(edge);
    std::sort(energies.begin(), energies.end());
    struct Case {
        const char *material;
        double thickness;  // cm, 0 for none
        bool stack;
    };
    const Case kCases[] = {{"Pb", 0.05, true}, {"Pb", 0.05, false}, {"water", 3, false}, {"concrete", 10, true},
                           {"0.9 water + 0.1 NaCl", 0, false}, {"Fe", 0, false}};
    int compared = 0;
    for (const Case &c : kCases) {
        att::Material m = att::Resolve(c.material);
        if (!m.density())
            m.SetDensity(1.07);
        for (const att::Interpolation model : {att::Interpolation::kPartials, att::Interpolation::kLogLog})
            for (const att::QuantityInfo &q : att::Quantities()) {
                if (q.quantity == att::Quantity::kEnergy)
                    continue;
                att::Conditions conditions;
                conditions.lookup.interpolation = model;
                if (c.thickness > 0 && !c.stack)
                    conditions.thickness = c.thickness;
                std::optional<att::Evaluator> e;
                try {
                    if (c.stack)
                        e.emplace(std::vector<att::Layer>{{m, c.thickness}}, std::vector<att::Column>{q.quantity},
                                  conditions);
                    else
                        e.emplace(m, std::vector<att::Column>{q.quantity}, conditions);
                } catch (const att::Error &) {
                    continue;  // a quantity this material, model or stack does not give
                }
                for (const EdgeSide side : {EdgeSide::kAbove, EdgeSide::kBelow}) {
                    std::vector<double> usable;
                    std::vector<double> plain;
                    for (double energy : energies) {
                        try {
                            plain.push_back(e->Value(energy, side));
                            usable.push_back(energy);
                        } catch (const att::Error &) {
                        }
                    }
                    std::vector<double> fast(usable.size());
                    e->Values(usable.data(), usable.size(), side, fast.data());
                    for (std::size_t i = 0; i < usable.size(); ++i) {
                        ++compared;
                        EXPECT_NEAR(fast[i], plain[i], 1e-12 * std::fabs(plain[i]))
                            << q.name << " of " << c.material << (c.stack ? " (a layer)" : "") << " at "
                            << usable[i] << " keV";
                        if (c.stack || c.thickness > 0)
                            continue;
                        const std::optional<double> number = att::CurveValue(m, q.quantity, model, usable[i], side);
                        if (number) {
                            EXPECT_NEAR(*number, plain[i], 1e-12 * std::fabs(plain[i]))
                                << "CurveValue " << q.name << " of " << c.material << " at " << usable[i] << " keV";
                        }
                    }
                }
            }
    }
    EXPECT_GT(compared, 20000);
}

}  // namespace
