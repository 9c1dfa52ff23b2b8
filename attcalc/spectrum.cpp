// attcalc --spectrum: what a shield lets through of a spectrum, and its half-value layers.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/materials/composition.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>
#include <att/request/request.h>
#include <att/sources/source.h>
#include <att/sources/source_report.h>
#include <att/beams/spectrum.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "attcalc.h"
#include "energy_io.h"

namespace attcalc {

namespace {

// The spectrum of --spectrum.
att::Spectrum ReadSpectrum(const Settings &s, Input *in)
{
    try {
        return att::Spectrum(ReadLines(*s.spectrum, att::kSpectrumLines, s, in));
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

}  // namespace

// --spectrum: the spectrum behind the layers (or MATERIAL with -x), and its summary; with
// MATERIAL and no thickness, its half-value layers in MATERIAL (after the layers, if any).
int RunSpectrum(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    std::vector<std::string> said;
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r, &said); });
    Warn(said);
    ReadShieldMaterial(argc, argv, s, &r, in, s.spectrum, "spectrum");
    std::optional<att::Material> material;
    layers = Plan([&] { return att::PlanSpectrumLayers(r, std::move(layers), &material); });
    const att::Spectrum spectrum = ReadSpectrum(s, in);
    // Everything is computed before anything is written: a failure leaves no half a table.
    std::vector<double> out;
    std::vector<att::SummaryItem> summary;
    bool through = false;  // whether anything of the spectrum crosses the layers
    try {
        using By = att::Spectrum::By;
        const att::Lookup &lookup = s.conditions.lookup;
        out = spectrum.Transmitted(layers, lookup);
        through = std::any_of(out.begin(), out.end(), [](double w) { return w > 0; });
        const std::optional<att::Spectrum> behind =
            through ? std::optional<att::Spectrum>(spectrum.WithWeights(out)) : std::nullopt;
        const std::string unit = att::EnergyUnitName(s.unit);
        summary = {{"fluence_transmission", spectrum.Transmission(layers, By::kFluence, lookup), ""},
                   {"energy_fluence_transmission", spectrum.Transmission(layers, By::kEnergy, lookup), ""},
                   {"air_kerma_transmission", spectrum.Transmission(layers, By::kAirKerma, lookup), ""},
                   {"mean_energy_in", att::EnergyFromKeV(spectrum.MeanEnergy(), s.unit), unit},
                   {"mean_energy_out", behind ? std::optional<double>(att::EnergyFromKeV(behind->MeanEnergy(), s.unit))
                                              : std::nullopt,
                    unit}};
        if (material) {
            std::optional<double> first, second, ratio;
            if (behind) {
                const att::Spectrum::HalfValueLayers hvl = behind->HalfValueLayersIn(*material, lookup);
                first = hvl.first;
                second = hvl.second;
                ratio = hvl.homogeneity();
            }
            summary.insert(summary.end(), {{"hvl1", first, "cm"}, {"hvl2", second, "cm"},
                                           {"homogeneity_coefficient", ratio, ""}});
        }
    } catch (const att::Error &error) {
        Refuse(error);
    }
    if (!through)
        std::fprintf(stderr, "attcalc: warning: %s\n", att::kNothingThrough);
    if (s.header)
        WriteRow({std::string(s.csv ? "" : "# ") + "energy_" + att::EnergyUnitName(s.unit), "weight_in", "weight_out"},
                 s.csv);
    for (std::size_t i = 0; i < out.size(); ++i)
        WriteRow({Number(att::EnergyFromKeV(spectrum.lines()[i].energy, s.unit), s.precision),
                  Number(spectrum.lines()[i].weight, s.precision), Number(out[i], s.precision)},
                 s.csv);
    Write(att::SummaryText(summary, s.precision, s.csv));
    FlushResults();
    return 0;
}

}  // namespace attcalc
