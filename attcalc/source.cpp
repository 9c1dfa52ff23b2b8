// attcalc --source: the air-kerma rates of a point source, bare and behind a shield.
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

#include <att/buildup.h>
#include <att/coefficients.h>
#include <att/composition.h>
#include <att/element.h>
#include <att/error.h>
#include <att/library.h>
#include <att/material.h>
#include <att/number.h>
#include <att/quantity.h>
#include <att/request.h>
#include <att/source.h>
#include <att/spectrum.h>
#include <att/table.h>
#include <att/units.h>

#include "attcalc.h"
#include "energy_io.h"

namespace attcalc {

namespace {

// The photon lines of --source, from its file or standard input: photons per second, or yields
// per decay with --activity.
att::PointSource ReadSource(const Settings &s, Input *in)
{
    try {
        const std::vector<att::SpectrumLine> lines = ReadLines(*s.source, att::kSourceLines, s, in);
        return s.activity ? att::PointSource::FromYields(lines, *s.activity) : att::PointSource(lines);
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

}  // namespace

// --source: the air-kerma rate of a point source at --distance, bare and behind the layers (or
// MATERIAL with -x) by the narrow and the broad beam, line by line and in total.
int RunSource(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r); });
    if (s.file || optind < argc) {
        std::int64_t lines = 0;
        att::Resolution resolution;
        if (s.file && *s.file == "-" && *s.source == "-")
            Usage("the composition and the source cannot both come from standard input");
        r.material = ReadMaterial(argc, argv, s, in, &lines, &resolution);
    }
    r.energies.assign(argv + optind, argv + argc);
    layers = Plan([&] { return att::PlanSourceLayers(r, std::move(layers)); });
    const att::PointSource source = ReadSource(s, in);
    att::AirKermaRates rates;
    try {
        rates = source.AirKerma(*s.distance, layers, s.conditions.lookup, s.conditions.layer_rule);
    } catch (const att::Error &error) {
        Refuse(error);
    }
    for (const std::string &warning : rates.warnings)
        std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
    if (s.header)
        WriteRow({std::string(s.csv ? "" : "# ") + "energy_" + att::EnergyUnitName(s.unit), "photons_per_s",
                  "depth_mfp", "buildup", "unshielded_uGy/h", "narrow_uGy/h", "broad_uGy/h"},
                 s.csv);
    for (const att::LineRate &line : rates.lines)
        WriteRow({Number(att::EnergyFromKeV(line.energy, s.unit), s.precision), Number(line.emitted, s.precision),
                  Number(line.depth_mfp, s.precision), Number(line.buildup, s.precision),
                  Number(line.unshielded, s.precision), Number(line.narrow, s.precision),
                  Number(line.broad, s.precision)},
                 s.csv);
    if (s.csv)
        Write("\nquantity,value,unit\n");
    SummaryLine(s, "distance", *s.distance, "cm");
    SummaryLine(s, "air_kerma_rate_unshielded", rates.unshielded, "uGy/h");
    SummaryLine(s, "air_kerma_rate_narrow", rates.narrow, "uGy/h");
    SummaryLine(s, "air_kerma_rate_broad", rates.broad, "uGy/h");
    if (rates.broad_other)
        SummaryLine(s, std::string("air_kerma_rate_broad_") +
                           att::LayerRuleName(rates.rule == att::LayerRule::kBroder ? att::LayerRule::kLast
                                                                                    : att::LayerRule::kBroder),
                    rates.broad_other, "uGy/h");
    FlushResults();
    return 0;
}

}  // namespace attcalc
