// The photons' interactions with an atom.
#include "atom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/physics/element.h>

namespace att::mc {

namespace {

// F or S of an element at x (1/Angstrom): log-log between the points, linear in the first
// interval; below the first point F keeps its value (Z) and S goes as x^2.
double AtomCurveAt(const AtomCurvePoint *p, int n, double x, bool square_below)
{
    if (x <= p[0].x)
        return square_below && p[0].x > 0 ? p[0].value * (x / p[0].x) * (x / p[0].x) : p[0].value;
    if (x >= p[n - 1].x)
        return p[n - 1].value;
    const int i = static_cast<int>(std::upper_bound(p, p + n, x, [](double v, const AtomCurvePoint &q) { return v < q.x; }) - p) - 1;
    const AtomCurvePoint &a = p[i], &b = p[i + 1];
    if (i == 0 || a.value <= 0 || b.value <= 0 || a.x <= 0)
        return a.value + (b.value - a.value) * (x - a.x) / (b.x - a.x);
    return a.value * std::exp(std::log(b.value / a.value) * std::log(x / a.x) / std::log(b.x / a.x));
}

}  // namespace

// Klein-Nishina by Kahn's rejection: the ratio E/E' of the photon's energy before and after.
double KleinNishinaRatio(double k, Random &random)
{
    for (;;) {
        const double r1 = random.Next(), r2 = random.Next(), r3 = random.Next();
        if (r1 <= (1 + 2 * k) / (9 + 2 * k)) {
            const double x = 1 + 2 * k * r2;
            if (r3 <= 4 * (1 / x - 1 / (x * x)))
                return x;
        } else {
            const double x = (1 + 2 * k) / (1 + 2 * k * r2);
            const double c = 1 - (x - 1) / k;
            if (r3 <= 0.5 * (c * c + 1 / x))
                return x;
        }
    }
}

// The Klein-Nishina cross section per (electron per gram), cm2/g per (mol/g): sigma_KN N_A, so that
// times Z/A it is the mass coefficient of free electrons.
double KleinNishina(double e)
{
    constexpr double kClassicalRadius = 2.8179403262e-13;  // cm
    constexpr double kAvogadro = 6.02214076e23;
    const double k = e / kElectronMass, l = std::log(1 + 2 * k);
    const double sigma = 2 * M_PI * kClassicalRadius * kClassicalRadius *
                         ((1 + k) / (k * k) * (2 * (1 + k) / (1 + 2 * k) - l / k) + l / (2 * k) -
                          (1 + 3 * k) / ((1 + 2 * k) * (1 + 2 * k)));
    return sigma * kAvogadro;
}

Atom::Atom(int z, double top) : z_(z)
{
    const Material m = ElementMaterial(ElementByZ(z));
    const char *names[4] = {"K", "L1", "L2", "L3"};
    for (const Edge &e : ElementEdges(z)) {
        for (int s = 0; s < 4; ++s) {
            if (std::string(e.shell) != names[s])
                continue;
            Lookup above, below;
            below.side = EdgeSide::kBelow;
            const double a = m.InteractionsAt(e.energy, above).photoelectric;
            const double b = m.InteractionsAt(e.energy, below).photoelectric;
            if (a > b && b > 0)
                shells_.push_back({s, e.energy, 1 - b / a});
        }
    }
    std::sort(shells_.begin(), shells_.end(), [](const Shell &a, const Shell &b) { return a.edge > b.edge; });
    for (int i = 0; i < kFluorescenceLineCount; ++i)
        if (kFluorescenceLines[i].z == z)
            lines_.push_back(&kFluorescenceLines[i]);
    // The cumulative integral of F^2 over x^2 up to the top energy's largest x.
    const double x_top = top / kHcKeVAngstrom * 1.0001;
    x2_.push_back(0);
    area_.push_back(0);
    double previous = Form(0);
    for (int k = 0; k <= kFormPoints; ++k) {
        const double x = 1e-4 * std::pow(x_top / 1e-4, static_cast<double>(k) / kFormPoints);
        const double f = Form(x);
        x2_.push_back(x * x);
        area_.push_back(area_.back() + 0.5 * (previous * previous + f * f) * (x * x - x2_[x2_.size() - 2]));
        previous = f;
    }
}

double Atom::Form(double x) const
{
    const AtomCurves &c = kAtomCurves[z_ - 1];
    return AtomCurveAt(kFormFactorPoints + c.form_first, c.form_count, x, false);
}

double Atom::Scattering(double x) const
{
    const AtomCurves &c = kAtomCurves[z_ - 1];
    return std::min<double>(z_, AtomCurveAt(kScatteringPoints + c.scattering_first, c.scattering_count, x, true));
}

// The cosine of a coherent scattering at energy e (keV).
double Atom::CoherentCosine(double e, Random &random) const
{
    const double x_max = e / kHcKeVAngstrom, x2_max = x_max * x_max;
    const std::size_t top = std::upper_bound(x2_.begin(), x2_.end(), x2_max) - x2_.begin();
    const std::size_t j = std::min(top, x2_.size() - 1);
    const double a_max = j == 0 ? 0
                                : area_[j - 1] + (area_[j] - area_[j - 1]) * std::min(1.0, (x2_max - x2_[j - 1]) /
                                                                                      (x2_[j] - x2_[j - 1]));
    for (;;) {
        const double target = random.Next() * a_max;
        const std::size_t k = std::upper_bound(area_.begin(), area_.end(), target) - area_.begin();
        const std::size_t i = std::max<std::size_t>(1, std::min(k, area_.size() - 1));
        const double span = area_[i] - area_[i - 1];
        const double x2 = x2_[i - 1] + (span > 0 ? (target - area_[i - 1]) / span : 0) * (x2_[i] - x2_[i - 1]);
        const double c = std::max(-1.0, 1 - 2 * x2 / x2_max);
        if (random.Next() <= 0.5 * (1 + c * c))
            return c;
    }
}

// After a photoelectric absorption at energy e: the X-ray's energy, or 0 if none.
double Atom::Fluorescence(double e, bool l_shells, Random &random) const
{
    int shell = -1;
    for (const Shell &s : shells_) {
        if (e < s.edge)
            continue;
        if (random.Next() < s.share) {
            shell = s.shell;
            break;
        }
    }
    if (shell < 0 || (shell > 0 && !l_shells))
        return 0;
    double u = random.Next();
    for (const FluorescenceLine *line : lines_) {
        if (line->shell != shell)
            continue;
        if (u < line->probability)
            return line->energy;
        u -= line->probability;
    }
    return 0;
}

double IncoherentCosine(const Atom &atom, double e, bool binding, Random &random, double *ratio)
{
    const double k = e / kElectronMass;
    for (;;) {
        *ratio = KleinNishinaRatio(k, random);
        const double cosine = 1 - (*ratio - 1) / k;
        const double x = e * std::sqrt(std::max(0.0, 0.5 * (1 - cosine))) / kHcKeVAngstrom;
        if (!binding || random.Next() * atom.z() <= atom.Scattering(x))
            return cosine;
    }
}

}  // namespace att::mc
