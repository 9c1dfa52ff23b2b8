// What the transport calculation needs of each atom beyond its cross sections, generated into
// photon_atom_table.cpp: the coherent form factor F(x, Z), the incoherent scattering function
// S(x, Z) (x = sin(theta/2)/lambda in 1/Angstrom), and the K and L fluorescence lines. Internal
// to the core.
#ifndef ATT_PHOTON_ATOM_TABLE_H
#define ATT_PHOTON_ATOM_TABLE_H

struct AtomCurvePoint {
    double x;      // 1/Angstrom, rising within an element
    double value;  // F or S, electrons
};
extern const AtomCurvePoint kFormFactorPoints[];
extern const AtomCurvePoint kScatteringPoints[];

// Indexed by Z - 1: where each element's points start in the arrays above, and how many.
struct AtomCurves {
    int form_first, form_count;
    int scattering_first, scattering_count;
};
extern const AtomCurves kAtomCurves[92];

// A radiative transition filling a vacancy: the X-ray's energy and the probability per vacancy
// that it is emitted (the shell's fluorescence yield is the sum over its lines). Sorted by Z, then
// shell.
struct FluorescenceLine {
    int z;
    int shell;  // 0 K, 1 L1, 2 L2, 3 L3
    double energy;       // keV
    double probability;
};
extern const FluorescenceLine kFluorescenceLines[];
extern const int kFluorescenceLineCount;

#endif
