// attform with the plain C-library loop: scanf and printf over the same core. The
// reference that the benchmark and the differential tests hold the program against: the same
// arguments and input must give the same bytes and exit status. Not installed.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <att/physics/mac.h>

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

    double energy;
    while (std::scanf("%lf", &energy) == 1) {
        if (std::printf("%lf\t%lf\n", energy, density * MAC(energy)) < 0)
            Fail("write error.\n");
    }
    if (std::ferror(stdin))
        Fail("read error.\n");
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Fail("write error.\n");
    return 0;
}
