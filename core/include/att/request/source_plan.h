// A source as a request asks it: what emits (nuclides by name, or the lines of a file), spread over
// a shape if one is given, and the question put to it at each place (a distance or a point): the
// layers, the dose quantity, the air, the buildup medium, the cutoff, the target, the transport.
// attcalc, the page and any other front end plan a source by it and only print what it gives.
#ifndef ATT_SOURCE_PLAN_H
#define ATT_SOURCE_PLAN_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <att/beams/layer.h>
#include <att/beams/spectrum.h>
#include <att/request/request.h>
#include <att/sources/source.h>
#include <att/sources/source_report.h>
#include <att/text/summary.h>

namespace att {

// The lines of --source as a front end read them (from its file or standard input), with what
// their reader knows of their header, and the name messages give them.
struct SourceLinesRead {
    std::vector<SpectrumLine> lines;
    SpectrumReader read{""};
    std::string name;
};

struct SourcePlan {
    std::unique_ptr<Source> source;  // a point source, or spread over the shape
    std::size_t lines_given = 0;     // of what emits, before a shape merged any
    std::vector<SourceQuestion> places;  // one a distance or point, in the order given
    std::vector<SummaryItem> said;   // what the summary says of the source before its rates
};

// Plans the source of a request whose options CheckOptions passed, through `layers` (PlanLayers's):
// the layers it shines through, the cutoff, what emits (the nuclides, or the lines `read_lines`
// gives, called when --source is given), the shape, the buildup medium and the target. What is
// doubtful is added to `warnings` as it is found, so that a front end can say it even where a later
// step throws. Throws RequestError naming the option (--nuclide, --shape, --target, ...) or Error
// (the lines of a file, an activity per a measure without a shape).
SourcePlan PlanSource(const Request &request, std::vector<Layer> layers,
                      const std::function<SourceLinesRead()> &read_lines, std::vector<std::string> *warnings);

// The reports of each place of the plan, all computed before any is printed. Throws Error.
std::vector<SourceReport> ReportPlaces(const SourcePlan &plan);

}  // namespace att

#endif
