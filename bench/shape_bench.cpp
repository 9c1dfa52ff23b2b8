// A source with a shape: a 200-litre drum (radius 28.6 cm, height 88 cm) of waste like concrete at
// 1.5 g/cm3 in a 1.5 mm steel wall, Cs-137 and Co-60 at 1 GBq each, seen at 1 m from its side,
// with 1, 4 and all 13 of their lines, to tolerances of 1e-2, 1e-3 and 1e-4: the best of five
// runs each, ms. Goal: 20 ms for all the lines to 1e-3. Then, with all the lines to 1e-3: a map of
// 100 points around it (goal: 1 s), a point at its centre, and the lead for 2.5 uGy/h at 1 m.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/sources/shape.h>
#include <att/sources/source_report.h>

int main()
{
    const att::NuclideSource n = att::NuclidesSource({{"Cs-137", 1e9}, {"Co-60", 1e9}}, att::NuclideOptions{});
    att::Material waste = att::Resolve("concrete");
    waste.SetDensity(1.5);
    const att::Shape drum = att::ParseShape("cylinder radius=28.6cm height=88cm");
    const std::vector<att::SpectrumLine> &lines = n.source.lines();
    for (const std::size_t k : {std::size_t(1), std::size_t(4), lines.size()}) {
        const std::vector<att::SpectrumLine> some(lines.end() - static_cast<long>(k), lines.end());
        const att::ShapedSource source(some, drum, waste, att::Layer{att::Resolve("Fe"), 0.15});
        for (const double tolerance : {1e-2, 1e-3, 1e-4}) {
            double best = 1e9;
            for (int run = 0; run < 5; ++run) {
                const auto start = std::chrono::steady_clock::now();
                source.Integrate(source.PointAt(100), {}, {}, {}, tolerance);
                best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                          .count());
            }
            std::printf("%2zu lines, tolerance %g: %.0f ms\n", k, tolerance, best);
        }
    }
    const att::ShapedSource source(lines, drum, waste, att::Layer{att::Resolve("Fe"), 0.15});
    const auto time = [](auto f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::printf("a map of 100 points, 40 cm to 3 m from the axis, 50 cm below to 50 cm above: %.0f ms\n", time([&] {
                    for (int i = 0; i < 10; ++i)
                        for (int j = 0; j < 10; ++j)
                            source.Integrate({40 + 260 * i / 9.0, 0, -50 + 188 * j / 9.0}, {});
                }));
    std::printf("at its centre: %.0f ms\n", time([&] { source.Integrate({0, 0, 44}, {}); }));
    std::printf("the lead for 2.5 uGy/h at 1 m, broad and narrow: %.0f ms\n", time([&] {
                    for (const bool broad : {true, false})
                        source.ThicknessFor(2.5, 100, {att::Layer{att::Resolve("Pb"), std::nullopt}}, {}, {}, broad);
                }));
}
