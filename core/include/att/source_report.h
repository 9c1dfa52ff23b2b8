// What a point source gives, as every front end shows it: the rates line by line and the summary
// of the whole (the activities, the distance, the totals, the thickness that meets a target or
// the half- and tenth-value layers of an open last layer), and the rate against that layer's
// thickness for a plot. attcalc prints it, the page draws it.
#ifndef ATT_SOURCE_REPORT_H
#define ATT_SOURCE_REPORT_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <att/barrier.h>
#include <att/coefficients.h>
#include <att/layer.h>
#include <att/nuclide.h>
#include <att/request.h>
#include <att/shape.h>
#include <att/source.h>
#include <att/transport.h>
#include <att/units.h>

namespace att {

// One line of a summary: "# name value unit", or "# name: none" without a value.
struct SummaryItem {
    SummaryItem(std::string n, std::optional<double> v, std::string u, std::string t = "")
        : name(std::move(n)), value(v), unit(std::move(u)), text(std::move(t))
    {
    }
    std::string name;
    std::optional<double> value;
    std::string unit;
    std::string text;  // what is said in place of a number (a material's name), if anything
};

// The summary as text: "# name value unit" lines, or "name,value,unit" lines after a line
// "quantity,value,unit" (and an empty line before it) in CSV.
std::string SummaryText(const std::vector<SummaryItem> &items, int precision, bool csv);

// What the summary says of a barrier: what was asked and taken (workload, K1, N, U, d, T, P,
// preshielding), K(0) as kerma_unshielded, B as transmission, each material's thickness (the
// barrier to build) and total (with the preshielding), then each step of the calculation.
std::vector<SummaryItem> BarrierSummary(const BarrierQuestion &q, const BarrierAnswer &a);

// A nuclide and its own activity (Bq), if it has one.
struct NuclideAmount {
    std::string name;
    std::optional<double> activity;
    ActivityPer per = ActivityPer::kWhole;  // of the activity
};

// The nuclides as typed, "Co-60", "Co-60 1GBq" or "Co-60 1MBq/cm3". Throws Error for a bad
// activity.
std::vector<NuclideAmount> NuclideAmounts(const std::vector<std::string> &nuclides);

// How the nuclides of a source are taken: the activity of those without their own (Bq), the
// decay or age (s), the cutoff (keV; by default 20 keV, as the published constants take it: the
// L X-rays of a few keV that any vial or glove stops are left out) and how their descendants count.
struct NuclideOptions {
    std::optional<double> activity;
    ActivityPer per = ActivityPer::kWhole;  // of the activity
    std::optional<double> decay;
    std::optional<double> cutoff;
    ChainMode chain = ChainMode::kEquilibrium;
};

// A source of nuclides: its lines (each labelled with the nuclide that emits it), those the cutoff
// left out, what the summary says of it (every member's activity, photons below the data, the decay,
// the chain) and what is doubtful (a nuclide given twice, once in another's chain).
struct NuclideSource {
    PointSource source;  // of the activities as given: per unit of a shape's measure, as `per` says
    ActivityPer per = ActivityPer::kWhole;
    std::vector<SpectrumLine> below_cutoff;
    double cutoff = kDefaultCutoff;  // keV
    std::vector<SummaryItem> said;
    std::vector<std::string> warnings;
};

// The source of the nuclides, each with its chain (the descendants of ChainMode) at their
// activities after the decay, their lines from the cutoff up. Throws Error for an activity, decay
// or cutoff that cannot be used, an unknown nuclide, and a source without a photon line (every
// line below the cutoff, naming --cutoff, or nuclides that emit none).
NuclideSource NuclidesSource(const std::vector<NuclideAmount> &nuclides, const NuclideOptions &options);

// The source of the lines of a file (or standard input) that `read` read, named `name` in messages:
// photons per second, or with the activity (Bq) photons per decay (the header's percentages a
// hundredth of that); the lines below the cutoff (keV) left out. What is doubtful is added to
// `warnings`: intensities all 1 or less without an activity (yields read as photons per second),
// yields above 1 per decay (percentages?). Throws Error where the header's unit and the activity
// disagree, for an activity or cutoff that cannot be used, and for no line left.
PointSource LinesSource(std::vector<SpectrumLine> lines, const SpectrumReader &read, const std::string &name,
                        std::optional<double> activity, std::optional<double> cutoff,
                        std::vector<std::string> *warnings);

// A shaped source follows every line along every ray: past this many lines, those of one emitter
// within kMergedWidth of each other's energy, no absorption edge of any element between them, are
// merged into one line of their photons at their mean energy (a spectrum of 100,000 lines comes to
// at most some 2,000).
constexpr std::size_t kMostShapedLines = 1000;
constexpr double kMergedWidth = 0.005;

// The lines merged as a shaped source takes them, and the labels with them (none, or one a line).
std::vector<SpectrumLine> MergeLines(const std::vector<SpectrumLine> &lines, std::vector<std::string> *labels);

// The source of the lines of `source` spread over the shape of the plan (its fill and clad, to the
// tolerance if given; its lines merged past kMostShapedLines), and what the summary says of it
// (shape, fill, clad, lines merged) added to `said`. Where
// the lines are per unit of the shape's measure (`per`), they are times its volume, mass, area or
// length, which the summary gives too. Throws Error for a shape, fill or clad that cannot be used,
// and a measure the shape does not have.
std::unique_ptr<ShapedSource> SpreadSource(const Source &source, const ShapePlan &plan, std::optional<double> tolerance,
                                           std::vector<SummaryItem> *said, ActivityPer per = ActivityPer::kWhole);

// Throws Error for an activity per a measure of a source without a shape.
void CheckWholeActivity(ActivityPer per);

// What is asked of a point source.
struct SourceQuestion {
    double distance = 0;         // cm
    std::optional<Point3> point;  // in the source's frame, cm, in place of the distance
    std::vector<Layer> layers;   // in beam order; the last may lack its thickness
    Lookup lookup;
    RateOptions options;
    std::optional<double> target;  // in the rate unit of options.dose
    std::optional<double> cutoff;  // keV, said in the summary
    // The lines a cutoff left out: the share of the unshielded rate they would carry is said.
    std::vector<SpectrumLine> below_cutoff;
    EnergyUnit unit = EnergyUnit::kKeV;
    // Transport the lines through the layers too (a point source at a distance, every thickness
    // given): the summary adds the rate and its relative standard error.
    std::optional<TransportSettings> transport;
};

struct SourceReport {
    DoseRates rates;  // of the layers (an open last layer as none)
    // The lines of the table: the rates' lines, or with a target those at the broad-beam thickness
    // found; and the nuclide of each, if the source labels them.
    std::vector<LineRate> lines;
    std::vector<std::string> labels;
    std::string unit;     // of the rates: uGy/h, uSv/h, mR/h
    std::string name;     // of the rate: air_kerma_rate, hstar10_rate, ...
    bool open = false;    // the last layer was given without thickness
    std::optional<double> thickness_broad, thickness_narrow;  // that meet the target
    std::optional<double> tenth_broad;  // the broad-beam thickness for a tenth of the rate (no target)
    std::vector<SummaryItem> summary;
    std::vector<std::string> warnings;
};

// The rates of the source for the question, with the summary after what `said` holds. Throws Error.
SourceReport ReportSource(const Source &source, const SourceQuestion &question, std::vector<SummaryItem> said);

// The table of the lines, each row its fields as text, the header first ("# " before its first
// field unless csv).
std::vector<std::vector<std::string>> SourceTable(const SourceReport &report, EnergyUnit unit, int precision,
                                                  bool csv);

// The rates against the thickness of an open last layer: `points` thicknesses from 0 to `most` cm.
struct RateCurve {
    std::vector<double> thickness, narrow, broad;
};
RateCurve RatesAgainstThickness(const Source &source, const SourceQuestion &question, double most, int points);

}  // namespace att

#endif
