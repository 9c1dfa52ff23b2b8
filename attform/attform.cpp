// attform: linear attenuation coefficient of a material given by its density and one chemical
// formula, for each photon energy (keV) read from standard input.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "energy_io.h"
#include "mac.h"

[[noreturn]] static void Fail(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

int main(int argc, char **argv)
{
    if (argc < 3)
        Fail("usage : attform density chemical_formula\n");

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
