// What emits a source's photons, as a request gives it: nuclides by name and activity (with their
// chains), the lines of a file, and the spreading of either over a shape with its fill and clad.
// Each gives a source and what the summary says of it.
#ifndef ATT_EMITTER_H
#define ATT_EMITTER_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <att/beams/layer.h>
#include <att/beams/spectrum.h>
#include <att/materials/material.h>
#include <att/sources/nuclide.h>
#include <att/sources/shape.h>
#include <att/sources/source.h>
#include <att/text/summary.h>

namespace att {

// A source with a shape: --shape's, its fill (a material with a density, "concrete@1.5") and clad
// (a layer, "1.5mm Fe").
struct ShapePlan {
    std::string shape;  // as given
    std::optional<Material> fill;
    std::optional<Layer> clad;
};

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

}  // namespace att

#endif
