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
#include <att/nuclide.h>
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
// per decay with --activity; lines below --cutoff left out.
att::PointSource ReadSource(const Settings &s, Input *in)
{
    try {
        std::vector<att::SpectrumLine> lines = ReadLines(*s.source, att::kSourceLines, s, in);
        if (s.cutoff)
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&s](const att::SpectrumLine &l) { return l.energy < *s.cutoff; }),
                        lines.end());
        if (!s.activity && std::all_of(lines.begin(), lines.end(), [](const att::SpectrumLine &l) { return l.weight <= 1; }))
            std::fprintf(stderr, "attcalc: warning: the intensities of %s are all 1 or less, as photons per decay "
                                 "are; they are read as photons per second: --activity A gives the activity\n",
                         *s.source == "-" ? "standard input" : att::Quoted(*s.source).c_str());
        return s.activity ? att::PointSource::FromYields(lines, *s.activity) : att::PointSource(lines);
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

// The photon lines of the nuclides of --nuclide, each at its activity after --decay, from --cutoff
// up; said in the summary.
att::PointSource NuclideSource(const Settings &s, std::vector<std::tuple<std::string, double, std::string>> *said)
{
    std::vector<att::SpectrumLine> lines;
    try {
        for (const std::string &given : s.nuclides) {
            const std::size_t blank = given.find_first_of(" \t");
            const att::Nuclide n = att::FindNuclide(given.substr(0, blank));
            double activity = s.activity.value_or(0);
            if (blank != std::string::npos) {
                const std::size_t start = given.find_first_not_of(" \t", blank);
                activity = att::ParseActivity(start == std::string::npos ? "" : given.substr(start));
            }
            const double now = activity * n.Remaining(s.decay.value_or(0));
            said->emplace_back("activity_" + std::string(n.key()), now, "Bq");
            const std::vector<att::SpectrumLine> emitted = n.Emitted(activity, s.decay.value_or(0), s.cutoff.value_or(0));
            lines.insert(lines.end(), emitted.begin(), emitted.end());
            if (n.below_data() > 0)
                said->emplace_back("photons_below_1keV_" + std::string(n.key()), n.below_data() * now, "1/s");
        }
        if (s.decay)
            said->emplace_back("decay", *s.decay, "s");
        if (lines.empty())
            throw att::Error("no photon line of the nuclides lies at or above the cutoff");
        return att::PointSource(lines);
    } catch (const att::Error &error) {
        Refuse(error, "--nuclide: ");
    }
}

}  // namespace

// --source or --nuclide: the rate of a point source at --distance, bare and behind the layers (or
// MATERIAL with -x), by the narrow and the broad beam, line by line and in total; with a last layer
// without thickness, the thickness of it that meets --target, or its half- and tenth-value layers.
int RunSource(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r); });
    ReadShieldMaterial(argc, argv, s, &r, in, s.source, "source");
    layers = Plan([&] { return att::PlanSourceLayers(r, std::move(layers)); });
    std::vector<std::tuple<std::string, double, std::string>> said;
    const att::PointSource source = s.source ? ReadSource(s, in) : NuclideSource(s, &said);
    att::RateOptions options;
    options.rule = s.conditions.layer_rule;
    options.dose = s.dose.value_or(att::DoseQuantity::kAirKerma);
    options.air = s.air;
    std::optional<double> target;
    if (s.target) {
        try {
            const auto [quantity, rate] = att::ParseDoseRate(*s.target, s.dose);
            options.dose = quantity;
            target = rate;
        } catch (const att::Error &error) {
            Usage(std::string(error.what()) + " (option --target)");
        }
    }
    const std::string unit = att::DoseRateUnit(options.dose);
    const std::string name = options.dose == att::DoseQuantity::kAirKerma
                                 ? "air_kerma_rate"
                                 : std::string(att::DoseQuantityName(options.dose)) + "_rate";
    const bool open = !layers.empty() && !layers.back().thickness;
    att::AirKermaRates rates;
    std::vector<std::tuple<std::string, std::optional<double>, std::string>> found;
    try {
        if (open) {
            // The thickness of the last layer: for the target, or halving and tenthing the rate.
            std::vector<att::Layer> before = layers;
            before.back().thickness = 0;
            rates = source.Rates(*s.distance, before, s.conditions.lookup, options);
            const auto solve = [&](double rate, bool broad) {
                return source.ThicknessFor(rate, *s.distance, layers, s.conditions.lookup, options, broad);
            };
            if (target) {
                for (const bool broad : {true, false}) {
                    const double t = solve(*target, broad);
                    std::vector<att::Layer> found_layers = layers;
                    found_layers.back().thickness = t;
                    const att::AirKermaRates at = source.Rates(*s.distance, found_layers, s.conditions.lookup, options);
                    const std::string beam = broad ? "broad" : "narrow";
                    found.emplace_back("thickness_" + beam, t, "cm");
                    found.emplace_back(name + "_" + beam + "_at_thickness", broad ? at.broad : at.narrow, unit);
                    if (broad)
                        rates.warnings = at.warnings;
                }
            } else {
                for (const bool broad : {true, false}) {
                    const double start = broad ? rates.broad : rates.narrow;
                    const std::string beam = broad ? "broad" : "narrow";
                    const double hvl = solve(start / 2, broad), tvl1 = solve(start / 10, broad),
                                 tvl2 = solve(start / 100, broad);
                    found.emplace_back("hvl_" + beam, hvl, "cm");
                    found.emplace_back("tvl1_" + beam, tvl1, "cm");
                    found.emplace_back("tvle_" + beam, tvl2 - tvl1, "cm");
                }
            }
        } else {
            rates = source.Rates(*s.distance, layers, s.conditions.lookup, options);
        }
    } catch (const att::Error &error) {
        Refuse(error);
    }
    for (const std::string &warning : rates.warnings)
        std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
    if (s.header)
        WriteRow({std::string(s.csv ? "" : "# ") + "energy_" + att::EnergyUnitName(s.unit), "photons_per_s",
                  "depth_mfp", "buildup", "unshielded_" + unit, "narrow_" + unit, "broad_" + unit},
                 s.csv);
    for (const att::LineRate &line : rates.lines)
        WriteRow({Number(att::EnergyFromKeV(line.energy, s.unit), s.precision), Number(line.emitted, s.precision),
                  Number(line.depth_mfp, s.precision), Number(line.buildup, s.precision),
                  Number(line.unshielded, s.precision), Number(line.narrow, s.precision),
                  Number(line.broad, s.precision)},
                 s.csv);
    if (s.csv)
        Write("\nquantity,value,unit\n");
    for (const auto &[what, value, of] : said)
        SummaryLine(s, what, value, of);
    if (s.cutoff)
        SummaryLine(s, "cutoff", att::EnergyFromKeV(*s.cutoff, s.unit), att::EnergyUnitName(s.unit));
    SummaryLine(s, "distance", *s.distance, "cm");
    if (s.air) {
        double shield = 0;
        for (const att::Layer &l : layers)
            shield += l.thickness.value_or(0);
        SummaryLine(s, "air_path", *s.distance - shield, "cm");
    }
    if (rates.uncounted > 0)
        SummaryLine(s, "air_kerma_share_not_counted", rates.uncounted, "");
    SummaryLine(s, name + "_unshielded", rates.unshielded, unit);
    if (!open) {
        SummaryLine(s, name + "_narrow", rates.narrow, unit);
        SummaryLine(s, name + "_broad", rates.broad, unit);
        if (rates.broad_other)
            SummaryLine(s, name + "_broad_" +
                               att::LayerRuleName(rates.rule == att::LayerRule::kBroder ? att::LayerRule::kLast
                                                                                        : att::LayerRule::kBroder),
                        rates.broad_other, unit);
    } else if (layers.size() > 1) {
        SummaryLine(s, name + "_narrow_before_" + layers.back().material.name(), rates.narrow, unit);
        SummaryLine(s, name + "_broad_before_" + layers.back().material.name(), rates.broad, unit);
    }
    if (target)
        SummaryLine(s, "target", *target, unit);
    for (const auto &[what, value, of] : found)
        SummaryLine(s, what, value, of);
    FlushResults();
    return 0;
}

}  // namespace attcalc
