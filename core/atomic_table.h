// The element table and the composition state behind the core's three operations. Not part of the
// core's interface: the core itself and its tests include it.
#ifndef ATOMIC_TABLE_H
#define ATOMIC_TABLE_H

struct AtomicEntry {
    double atomic_weight;      // relative atomic mass A, g/mol
    double mass;               // the element's mass in the current composition, g per formula unit
    int npoint;                // number of attenuation points
    const double (*point)[2];  // (energy keV, ln mu/rho) pairs, energies never decreasing
};

// Indexed by Z - 1, hydrogen to uranium.
extern AtomicEntry AtomicTable[92];

// Z of a one- or two-letter element symbol (case-sensitive), 0 for anything else.
int AtomicNumber(const char *symbol);

// The current composition: element indices in the order first named, and the total mass.
extern int stack[92];
extern int count;
extern double weight;

#endif
