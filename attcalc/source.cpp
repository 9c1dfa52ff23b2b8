// attcalc --source: the air-kerma rates of a point source, bare and behind a shield.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
#include <att/sources/nuclide.h>
#include <att/text/number.h>
#include <att/beams/quantity.h>
#include <att/request/request.h>
#include <att/sources/shape.h>
#include <att/sources/source.h>
#include <att/sources/source_report.h>
#include <att/beams/spectrum.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "attcalc.h"
#include "energy_io.h"

namespace attcalc {

namespace {

// The photon lines of --source, from its file or standard input: photons per second, or yields
// per decay with --activity; lines below --cutoff left out.
att::PointSource ReadSource(const Settings &s, std::optional<double> cutoff, Input *in)
{
    try {
        att::SpectrumReader read("");
        std::vector<att::SpectrumLine> lines = ReadLines(*s.source, att::kSourceLines, s, in, &read);
        std::vector<std::string> warnings;
        const att::PointSource source =
            att::LinesSource(std::move(lines), read, *s.source == "-" ? "standard input" : att::Quoted(*s.source),
                             s.activity, cutoff, &warnings);
        for (const std::string &warning : warnings)
            std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
        return source;
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

}  // namespace

// --source or --nuclide: the rate of a point source at --distance, bare and behind the layers (or
// MATERIAL with -x), by the narrow and the broad beam, line by line and in total; with a last layer
// without thickness, the thickness of it that meets --target, or its half- and tenth-value layers.
int RunSource(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    std::vector<std::string> said;
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r, &said); });
    Warn(said);
    ReadShieldMaterial(argc, argv, s, &r, in, s.source, "source");
    att::SourceQuestion q;
    q.layers = Plan([&] { return att::PlanSourceLayers(r, std::move(layers)); });
    std::vector<att::SummaryItem> summary;
    std::unique_ptr<att::Source> source;  // a point source, read or of nuclides
    std::optional<double> cutoff = Plan([&] { return att::PlanCutoff(s); });  // a nuclide source's, 20 keV by default
    std::vector<att::SpectrumLine> below_cutoff;
    att::ActivityPer per = s.activity_per;  // of the activities, as given
    if (s.source) {
        source = std::make_unique<att::PointSource>(ReadSource(s, cutoff, in));
    } else {
        try {
            att::NuclideOptions options;
            options.activity = s.activity;
            options.per = s.activity_per;
            options.decay = s.decay;
            options.cutoff = cutoff;
            options.chain = s.chain.value_or(att::ChainMode::kEquilibrium);
            att::NuclideSource n = att::NuclidesSource(att::NuclideAmounts(s.nuclides), options);
            per = n.per;
            source = std::make_unique<att::PointSource>(std::move(n.source));
            summary = std::move(n.said);
            cutoff = n.cutoff;
            below_cutoff = std::move(n.below_cutoff);
            Warn(n.warnings);
        } catch (const att::Error &error) {
            Refuse(error, "--nuclide: ");
        }
    }
    // With --shape, the lines spread over it.
    const std::optional<att::ShapePlan> plan = Plan([&] { return att::PlanShape(s); });
    try {
        if (plan)
            source = att::SpreadSource(*source, *plan, s.tolerance, &summary, per);
    } catch (const att::Error &error) {
        Refuse(error, "--shape: ");
    }
    try {
        if (!plan)
            att::CheckWholeActivity(per);
    } catch (const att::Error &error) {
        Refuse(error);
    }
    q.lookup = s.conditions.lookup;
    q.options.rule = s.conditions.layer_rule;
    q.options.dose = s.dose.value_or(att::DoseQuantity::kAirKerma);
    q.options.air = s.air;
    q.options.buildup_medium = Plan([&] { return att::PlanBuildupMedium(s); });
    q.cutoff = cutoff;
    q.below_cutoff = std::move(below_cutoff);
    q.unit = s.unit;
    q.transport = s.transport;
    if (s.target) {
        try {
            const auto [quantity, rate] = att::ParseDoseRate(*s.target, s.dose);
            q.options.dose = quantity;
            q.target = rate;
        } catch (const att::Error &error) {
            Usage(std::string(error.what()) + " (option --target)");
        }
    }
    // A table and summary for each distance, a blank line between; all computed before any is
    // written, so that a failure writes none.
    std::vector<att::SourceReport> reports;
    const std::size_t places = s.points.empty() ? s.distances.size() : s.points.size();
    for (std::size_t i = 0; i < places; ++i) {
        if (s.points.empty())
            q.distance = s.distances[i];
        else
            q.point = s.points[i];
        try {
            reports.push_back(att::ReportSource(*source, q, summary));
        } catch (const att::Error &error) {
            Refuse(error);
        }
    }
    for (std::size_t k = 0; k < reports.size(); ++k) {
        Warn(reports[k].warnings);
        if (k > 0)
            Write("\n");
        const std::vector<std::vector<std::string>> table = att::SourceTable(reports[k], s.unit, s.precision, s.csv);
        for (std::size_t i = s.header ? 0 : 1; i < table.size(); ++i)
            WriteRow(table[i], s.csv);
        Write(att::SummaryText(reports[k].summary, s.precision, s.csv));
    }
    FlushResults();
    return 0;
}

}  // namespace attcalc
