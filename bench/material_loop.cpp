// mu/rho of water over 10^6 energies, log-spaced from 1 keV to 10^4.3 keV, in a plain C++ loop
// over the material API into a new array, as the Python module fills one: the baseline of
// bench/python_bench.py. Prints the best of 20 runs.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <att/materials/material.h>

int main()
{
    const int n = 1000000;
    std::vector<double> energies(n);
    for (int i = 0; i < n; ++i)
        energies[i] = std::pow(10.0, 4.3 * i / (n - 1));
    const att::Material water = att::Resolve("water");
    att::Lookup loglog;
    loglog.interpolation = att::Interpolation::kLogLog;
    double best = 1e9, checksum = 0;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<double[]> out(new double[n]);
        for (int i = 0; i < n; ++i)
            out[i] = water.MuRho(energies[i], loglog);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        checksum += out[n / 2];
    }
    std::printf("%.6f s for %d energies in C++ (%.1f ns each; checksum %.6g)\n", best, n, best / n * 1e9,
                checksum);
    return 0;
}
