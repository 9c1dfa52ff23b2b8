// The photons' interactions with an atom: Klein-Nishina's scattering, the incoherent scattering
// function and form factor of each element (their curves in the atoms' table), the coherent
// scattering's angle and the X-ray after a photoelectric absorption. Internal to the transport.
#ifndef ATT_TRANSPORT_ATOM_H
#define ATT_TRANSPORT_ATOM_H

#include <vector>

#include "../tables/photon_atom_table.h"
#include "random.h"

namespace att::mc {

constexpr double kElectronMass = 510.99895;  // keV
constexpr double kHcKeVAngstrom = 12.3984198;  // x = E sin(theta/2) / hc

// Klein-Nishina by Kahn's rejection: the ratio E/E' of the photon's energy before and after.
double KleinNishinaRatio(double k, Random &random);

// The Klein-Nishina cross section per (electron per gram), cm2/g per (mol/g): sigma_KN N_A, so that
// times Z/A it is the mass coefficient of free electrons.
double KleinNishina(double e);

class Atom;

// An incoherent scattering at energy e (keV) off the atom: Klein-Nishina's angle, accepted by the
// incoherent scattering function S(x, Z)/Z where the electrons' binding counts. Returns the cosine;
// *ratio is the energy's E/E'.
double IncoherentCosine(const Atom &atom, double e, bool binding, Random &random, double *ratio);

// An element as the photons see it: where its photoelectric absorption leaves the vacancy, the
// X-rays that fill it, and the coherent scattering's angles, for photons up to `top` keV.
class Atom {
public:
    Atom(int z, double top);

    int z() const { return z_; }

    // The form factor F(x, Z) and the incoherent scattering function S(x, Z), x in 1/Angstrom.
    double Form(double x) const;
    double Scattering(double x) const;

    // The cosine of a coherent scattering at energy e (keV).
    double CoherentCosine(double e, Random &random) const;

    // After a photoelectric absorption at energy e: the X-ray's energy, or 0 if none.
    double Fluorescence(double e, bool l_shells, Random &random) const;

private:
    static constexpr int kFormPoints = 600;
    struct Shell {
        int shell;
        double edge;   // keV
        double share;  // of the absorptions at or above the edge not taken by a deeper shell: 1 - 1/jump
    };
    int z_;
    std::vector<Shell> shells_;  // deepest first
    std::vector<const FluorescenceLine *> lines_;
    std::vector<double> x2_, area_;  // the cumulative integral of F^2 over x^2
};

}  // namespace att::mc

#endif
