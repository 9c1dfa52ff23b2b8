// attform: linear attenuation coefficient of a material given by its density and one chemical
// formula, for each photon energy (keV) read from standard input.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "energy_io.h"
#include <att/physics/mac.h>

namespace {

const char kUsage[] = "usage : attform density chemical_formula\n";
const char kHelp[] =
    "usage : attform density chemical_formula\n"
    "Linear attenuation coefficient mu (1/cm) of a material for X-ray and gamma-ray photons.\n"
    "density is in g/cm3; the chemical formula is one argument per element, symbol:amount\n"
    "(atoms per formula unit): attform 1 H:2 O:1 is water. Photon energies (keV) are read from\n"
    "standard input; for each, one line \"energy<TAB>mu\" is written with six decimals.\n"
    "See attform(1).\n";

[[noreturn]] void Fail(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("attform " ATT_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc < 3)
        Fail(kUsage);

    double density;
    if (std::sscanf(argv[1], "%lf", &density) != 1 || !(density > 0) || !std::isfinite(density))
        Fail("bad density.\n");

    // Last token first: the elements enter the composition in reverse order of the command line.
    for (int i = argc - 1; i >= 2; --i)
        SetAtomicTable(argv[i]);

    Input in;
    OpenInput(&in, 0);
    double energy;
    while (ReadNumber(&in, &energy))
        WriteResult(energy, density * MAC(energy));
    FlushResults();
    CloseInput(&in);
    return 0;
}
