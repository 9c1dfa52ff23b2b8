// The half-value layers of a spectrum of 1000 lines (20 to 150 keV) in aluminium, and the
// transmission of the same spectrum through a two-layer filter: the best of 20 runs each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <att/materials/material.h>
#include <att/beams/spectrum.h>

int main()
{
    std::vector<att::SpectrumLine> lines;
    for (int i = 0; i < 1000; ++i) {
        const double energy = 20 + 130.0 * i / 999;
        lines.push_back({energy, (150 - energy + 1) / energy});
    }
    const att::Spectrum spectrum(lines);
    const att::Material aluminium = att::Resolve("Al"), copper = att::Resolve("Cu");
    double best_hvl = 1e9, best_filter = 1e9, hvl1 = 0, hvl2 = 0, t = 0;
    for (int run = 0; run < 20; ++run) {
        auto start = std::chrono::steady_clock::now();
        hvl1 = spectrum.HalfValueLayer(aluminium, 1);
        hvl2 = spectrum.HalfValueLayer(aluminium, 2);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best_hvl = std::min(best_hvl, took.count());
        start = std::chrono::steady_clock::now();
        t = spectrum.Transmission({{aluminium, 0.25}, {copper, 0.01}}, att::Spectrum::By::kAirKerma);
        took = std::chrono::steady_clock::now() - start;
        best_filter = std::min(best_filter, took.count());
    }
    std::printf("1000-line spectrum: HVL1 and HVL2 in Al %.3f ms (%.4f and %.4f cm); air-kerma transmission of "
                "2.5 mm Al + 0.1 mm Cu %.3f ms (%.4g)\n",
                best_hvl * 1e3, hvl1, hvl2, best_filter * 1e3, t);
    return 0;
}
