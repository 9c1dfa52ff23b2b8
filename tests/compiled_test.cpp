// A material's coefficients compiled into one curve each, against the exact mixture rule over its
// elements: at every knot (both sides of each edge), between knots, and at points inside each
// piece, for every element and every material of the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <att/element.h>
#include <att/material.h>
#include <att/quantity.h>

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
