// The element tables made ready for interpolation in log-log: the logarithms of energies and
// values, and the slopes of the monotone cubic through them within each edge segment. An element
// is made ready the first time it is used, once, whichever thread asks. Internal to the core.
#ifndef ATT_CURVES_H
#define ATT_CURVES_H

#include <array>
#include <vector>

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
    std::vector<Parts> slope;              // d ln value / d ln E of the cubic at each point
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

// The curves of element z (1 to 92).
const ElementCurves &Curves(int z);

// The runs of points between absorption edges: for each, its first and last index. An edge is two
// points at one energy; it ends one run and begins the next.
std::vector<std::array<int, 2>> EdgeSegments(const double *energy, int n);

}  // namespace att

#endif
