// The element tables made ready for interpolation in log-log: the logarithms of energies and
// values, and the slopes of the monotone cubic through them within each edge segment. An element
// is made ready the first time it is used, once, whichever thread asks. Internal to the core.
#ifndef ATT_CURVES_H
#define ATT_CURVES_H

#include <array>
#include <vector>

#include <att/physics/coefficients.h>

#include "xcom_table.h"

namespace att {

using Parts = std::array<double, kInteractions>;

// The XCOM interactions of an element. Pair production is zero up to its threshold; above it the
// curve is fitted to value / (1 - T/E)^3, the shape of the cross section near threshold, which
// the first interval above the threshold holds at its upper end's value.
struct InteractionCurves {
    int n = 0;
    const double *energy = nullptr;        // keV, as tabulated
    const double (*value)[kInteractions] = nullptr;  // cm2/g, as tabulated
    std::vector<double> ln_energy;
    std::vector<Parts> ln_value;           // ln of each value (of the quotient, for pair production)
    // For each interval (k, k + 1) and interaction, the cubic in the fraction t of the way along
    // it: ln value = ln_value[k] + t (c1 + t (c2 + t c3)), stored c1, c2, c3.
    std::vector<std::array<double, 3 * kInteractions>> cubic;
    // Where the search for the interval of an energy starts: for energies of 1 keV to 2^27 keV, by
    // the exponent and the first five bits of the mantissa of the double (32 buckets an octave),
    // the last point k >= 1 at or below the bucket's lowest energy; from there at most `steps`
    // more points are passed.
    std::vector<unsigned char> start;
    int steps = 0;
    int first_pair[2] = {0, 0};            // the first point of nonzero nuclear and electron pairs
    double threshold[2] = {0, 0};          // keV: the last energy where each is zero
};

// mu_en/rho on the points of the element's Table 3 (AtomicTable and kElementData).
struct MuEnCurve {
    std::vector<double> ln_value;
    std::vector<double> slope;
};

struct ElementCurves {
    InteractionCurves interactions;
    MuEnCurve muen;
};

// (1 - T/E)^3: how pair production rises from its threshold T.
inline double PairShape(double threshold, double energy)
{
    const double above = 1 - threshold / energy;
    return above * above * above;
}

// The curves through a table of interactions: n points of energy (keV) and the five values
// (cm2/g), which must outlive the curves. The element tables make theirs with it; the tests make
// tables with a point left out.
InteractionCurves MakeInteractionCurves(const double *energy, const double (*value)[kInteractions], int n);

// The interval (k, k + 1) of the table that serves an energy: above an edge energy, the one that
// begins at it; below, the one that ends at it; beyond the table, the end interval.
int IntervalOf(const InteractionCurves &c, double energy, EdgeSide side);

// The five interactions at an energy (keV; log_energy its logarithm): at a table energy the
// table's values; between two, each curve; beyond the table, the end interval's straight line in
// log-log. side says which interval an edge energy takes.
void EvaluateInteractions(const InteractionCurves &c, double energy, double log_energy, EdgeSide side,
                          double out[kInteractions]);

// The curves of element z (1 to 92).
const ElementCurves &Curves(int z);

// The runs of points between absorption edges: for each, its first and last index. An edge is two
// points at one energy; it ends one run and begins the next.
std::vector<std::array<int, 2>> EdgeSegments(const double *energy, int n);

}  // namespace att

#endif
