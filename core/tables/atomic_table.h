// The element table: the composition state behind the core's three legacy operations, and the
// constant element data behind the material API. Internal to the core (and its tests).
#ifndef ATT_ATOMIC_TABLE_H
#define ATT_ATOMIC_TABLE_H

struct AtomicEntry {
    double atomic_weight;      // relative atomic mass A, g/mol
    double mass;               // the element's mass in the current composition, g per formula unit
    int npoint;                // number of attenuation points
    const double (*point)[2];  // (energy keV, ln mu/rho) pairs, energies never decreasing
};

// Indexed by Z - 1, hydrogen to uranium.
extern AtomicEntry AtomicTable[92];

// Where the search for the interval of an energy starts, for energies from 1 to 32768 keV: by
// bucket, the exponent and first five bits of the mantissa of the energy, the last point k >= 1
// at or below the bucket's lowest energy; from there at most `steps` more points are passed.
constexpr int kIndexBuckets = 15 * 32;
struct IntervalIndex {
    int steps;
    unsigned char start[kIndexBuckets];
};

// Indexed by Z - 1.
extern const IntervalIndex kIntervalIndex[92];

// Z of a one- or two-letter element symbol (case-sensitive), 0 for anything else.
int AtomicNumber(const char *symbol);

// The current composition: element indices in the order first named, and the total mass.
extern int stack[92];
extern int count;
extern double weight;

// Constants of an element and the columns that go with its attenuation points.
struct ElementData {
    const char *symbol;
    const char *name;          // English name, as NIST spells it ("Aluminum")
    double z_over_a;           // Z/A, mol/g
    double mean_excitation;    // I, eV
    double density;            // g/cm3 of the elemental medium (gases at 20 C, 1 atm)
    const double *log_energy;  // ln E (keV) of each point of AtomicTable[Z - 1]
    const double *muen;        // mu_en/rho (cm2/g) at each point, as tabulated
    int first_edge;            // its absorption edges: kEdgeData[first_edge] onwards,
    int edges;                 // highest energy first
};

struct EdgeData {
    const char *shell;  // K, L1, L2, L3, M1 ... M5, N1 ...
    double energy;      // keV, the same double as the two points of the edge
};

// Indexed by Z - 1.
extern const ElementData kElementData[92];
extern const EdgeData kEdgeData[];

#endif
