// The chemical elements hydrogen to uranium: their constants and absorption edges.
#ifndef ATT_ELEMENT_H
#define ATT_ELEMENT_H

#include <string_view>
#include <vector>

namespace att {

constexpr int kElements = 92;

struct Element {
    int z;
    const char *symbol;      // "Pb"
    const char *name;        // "Lead"
    double atomic_weight;    // relative atomic mass A, g/mol: Z / (Z/A)
    double z_over_a;         // Z/A, mol/g
    double mean_excitation;  // mean excitation energy I, eV
    double density;          // g/cm3 of the elemental medium; gases at 20 C and 1 atm
};

// An absorption edge: the energy at which photons begin to free the electrons of a shell.
struct Edge {
    int z;
    const char *symbol;
    const char *shell;  // "K", "L1" ... "M5", "N1" ...
    double energy;      // keV
};

// The element of atomic number z, 1 to 92; throws Error for any other z.
const Element &ElementByZ(int z);

// The element whose symbol is the text (case-sensitive: "Co" is cobalt, "CO" is nothing) or whose
// English name it is (any case: "lead", "Lead"; "aluminium", "caesium" and "sulphur" too); null if
// none.
const Element *FindElement(std::string_view text);

// The same, or Error naming the text.
const Element &ElementNamed(std::string_view text);

// The element's absorption edges within the tables (1 keV to 20 MeV), highest energy first.
std::vector<Edge> ElementEdges(int z);

// The fraction of an electron's kinetic energy (keV) that it radiates as bremsstrahlung while it
// stops in a thick target of atomic number z (Koch and Motz's estimate): 6e-4 Z E / (1 + 6e-4 Z E),
// E in MeV.
double ThickTargetYield(double z, double kev);

}  // namespace att

#endif
