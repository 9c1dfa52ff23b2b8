// attcalc --source: the air-kerma rates of a point source, bare and behind a shield.
#include <getopt.h>

#include <string>
#include <vector>

#include <att/request/request.h>
#include <att/request/source_plan.h>
#include <att/sources/source_report.h>
#include <att/text/error.h>
#include <att/text/summary.h>
#include <att/text/units.h>

#include "attcalc.h"
#include "energy_io.h"

namespace attcalc {

// --source or --nuclide: the rate of a point source at --distance, bare and behind the layers (or
// MATERIAL with -x), by the narrow and the broad beam, line by line and in total; with a last layer
// without thickness, the thickness of it that meets --target, or its half- and tenth-value layers.
int RunSource(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    std::vector<std::string> said;
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r, &said); });
    Warn(said);
    ReadShieldMaterial(argc, argv, s, &r, in, s.source, "source");
    // The lines of --source, from its file or standard input.
    const auto read_lines = [&] {
        att::SourceLinesRead read;
        read.lines = ReadLines(*s.source, att::kSourceLines, s, in, &read.read);
        read.name = *s.source == "-" ? "standard input" : att::Quoted(*s.source);
        return read;
    };
    std::vector<std::string> warnings;
    att::SourcePlan plan;
    try {
        plan = att::PlanSource(r, std::move(layers), read_lines, &warnings);
    } catch (const att::RequestError &error) {
        Warn(warnings);
        Refuse(error);
    } catch (const att::Error &error) {
        Warn(warnings);
        Refuse(error);
    }
    Warn(warnings);
    // A table and summary for each place, a blank line between; all computed before any is
    // written, so that a failure writes none.
    std::vector<att::SourceReport> reports;
    try {
        reports = att::ReportPlaces(plan);
    } catch (const att::Error &error) {
        Refuse(error);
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
