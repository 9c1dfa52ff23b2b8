// The nuclides and their photon lines, and the dose conversion coefficients per photon fluence,
// generated into nuclide_table.cpp. Internal to the core.
#ifndef ATT_NUCLIDE_TABLE_H
#define ATT_NUCLIDE_TABLE_H

struct NuclideLineData {
    double energy;       // keV
    double yield;        // photons per decay
    const char *kind;    // "g", "g511", "XKa1", "XL", ...
    const char *origin;  // the nuclide or element that emits it: "Ba-137", "Ba"
};

struct NuclideData {
    const char *key;          // "Co-60", "Tc-99m", "Ra-226D"
    const char *element;      // "Cobalt"
    int z;
    double half_life;         // s
    const char *half_life_text;  // as printed: "5.2711 a"
    const char *daughters;    // "(B-) Ni-60 100"
    const char *equilibrium;  // the nuclides given in equilibrium with it
    const char *reference;    // the evaluation
    int lines;
    const NuclideLineData *line;  // by increasing energy
};

extern const NuclideData kNuclideData[];  // by key
extern const int kNuclideCount;

// The share of a parent's decays that reach the isomer of the daughter nucleus its 'daughters'
// names ("Th-234" to "Pa-234m"), the rest reaching the ground state; negative where no member of a
// chain depends on it.
struct IsomerBranchData {
    const char *parent;
    const char *isomer;
    double to_isomer;
    const char *how;  // where the share comes from
};
extern const IsomerBranchData kIsomerBranches[];
extern const int kIsomerBranchCount;

// A radioactive daughter that the 'daughters' column names and the library lacks.
struct MissingNuclideData {
    const char *key;
    double half_life;            // s
    const char *half_life_text;  // as printed: "18.697 d"
};
extern const MissingNuclideData kMissingNuclides[];
extern const int kMissingNuclideCount;

// The mean energy of the betas a nuclide emits per decay, keV, where their bremsstrahlung can matter.
struct BetaEmitterData {
    const char *key;
    double mean_beta;  // keV per decay
};
extern const BetaEmitterData kBetaEmitters[];
extern const int kBetaEmitterCount;

// A dose quantity per photon fluence, pSv cm2, at energies in keV, by the quantity's name:
// "hstar10" (H*(10), ICRP 74) and "effective-AP", -PA, -LLAT, -RLAT, -ROT, -ISO (effective dose,
// ICRP 116).
struct DoseTableData {
    const char *quantity;
    int count;
    const double *energies;
    const double *values;
};
extern const DoseTableData kDoseTables[];
extern const int kDoseTableCount;

#endif
