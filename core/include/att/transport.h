// A photon transport calculation of our own, to check the point kernel's buildup factors: photons
// of one energy from a point isotropic source in an infinite homogeneous medium, followed by Monte
// Carlo through incoherent scattering (Klein-Nishina, electrons free), photoelectric absorption
// and pair production (two 511 keV photons at the site, back to back) down to a cutoff energy;
// coherent scattering left out, as the buildup factors' mean free paths leave it out. Secondary
// electrons deposit where they are made (no bremsstrahlung). The exposure (air kerma) at a sphere
// about the source by the fluence crossing it, over what the uncollided photons give: B.
#ifndef ATT_TRANSPORT_H
#define ATT_TRANSPORT_H

#include <cstdint>

#include <att/material.h>

namespace att {

struct TransportBuildup {
    double buildup = 0;    // exposure buildup factor
    double rel_err = 0;    // its relative standard error, from the histories' spread
    long histories = 0;
};

// B of the medium at `depth` mean free paths (of mu without coherent scattering at the source's
// energy, keV), from `histories` photons with the seed; photons below `cutoff` keV deposit where
// they are. Throws Error for a medium without density or interactions, an energy outside the
// tables, a depth not above 0, or no histories.
TransportBuildup TransportPointBuildup(const Material &medium, double energy, double depth, long histories,
                                       std::uint64_t seed = 1, double cutoff = 5);

}  // namespace att

#endif
