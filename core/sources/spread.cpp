// A source's lines spread over a shape: merged where a shape would follow too many, times the
// shape's measure where they are per unit of it, with what the summary says of the shape.
#include <att/sources/emitter.h>

#include <algorithm>
#include <cmath>

#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "shape_kinds.h"

namespace att {

namespace {

// Every absorption edge of the elements from 1 keV to 20 MeV, keV, in order.
const std::vector<double> &AllEdges()
{
    static const std::vector<double> edges = [] {
        std::vector<double> all;
        for (int z = 1; z <= 92; ++z)
            for (const Edge &e : ElementEdges(z))
                all.push_back(e.energy);
        std::sort(all.begin(), all.end());
        return all;
    }();
    return edges;
}

}  // namespace

std::vector<SpectrumLine> MergeLines(const std::vector<SpectrumLine> &lines, std::vector<std::string> *labels)
{
    if (lines.size() <= kMostShapedLines)
        return lines;
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::vector<std::string> given = *labels;
    const auto label = [&](std::size_t i) { return given.empty() ? std::string() : given[i]; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(label(a), lines[a].energy) < std::make_pair(label(b), lines[b].energy);
    });
    const std::vector<double> &edges = AllEdges();
    std::vector<SpectrumLine> merged;
    labels->clear();
    for (std::size_t i = 0; i < order.size();) {
        // A group: the lines of one emitter from this one's energy to kMergedWidth above it, no
        // element's absorption edge among them; one line of their photons at their mean energy.
        const double first = lines[order[i]].energy;
        const auto edge = std::upper_bound(edges.begin(), edges.end(), first);
        const double end = std::min(first * (1 + kMergedWidth), edge == edges.end() ? HUGE_VAL : *edge);
        double photons = 0, energy = 0;
        std::size_t j = i;
        for (; j < order.size() && label(order[j]) == label(order[i]) && lines[order[j]].energy < end; ++j) {
            photons += lines[order[j]].weight;
            energy += lines[order[j]].weight * lines[order[j]].energy;
        }
        if (j == i + 1 || !(photons > 0))
            for (std::size_t k = i; k < j; ++k)
                merged.push_back(lines[order[k]]);
        else
            merged.push_back({energy / photons, photons});
        if (!given.empty())
            labels->resize(merged.size(), label(order[i]));
        i = j;
    }
    return merged;
}

std::unique_ptr<ShapedSource> SpreadSource(const Source &source, const ShapePlan &plan, std::optional<double> tolerance,
                                           std::vector<SummaryItem> *said, ActivityPer per)
{
    const Shape shape = ParseShape(plan.shape);
    std::vector<std::string> labels = source.labels();
    std::vector<SpectrumLine> lines = MergeLines(source.lines(), &labels);
    std::optional<SummaryItem> measured;
    if (per != ActivityPer::kWhole) {
        // The activity per unit times the shape's volume, mass, area or length.
        const int dimensions = FormOf(shape.kind).Dimensions();
        double measure = shape.Measure();
        const std::string unit = ActivityUnit(per);
        if ((per == ActivityPer::kVolume || per == ActivityPer::kMass) && dimensions != 3)
            throw Error("an activity in " + unit + " needs a shape with a volume: a sphere, cylinder or box");
        if (per == ActivityPer::kArea && dimensions != 2)
            throw Error("an activity in " + unit + " needs a shape with an area: a disk or rectangle");
        if (per == ActivityPer::kLength && dimensions != 1)
            throw Error("an activity in " + unit + " needs a line");
        if (per == ActivityPer::kMass) {
            if (!plan.fill || !plan.fill->density())
                throw Error("an activity in Bq/g needs the source's material and its density: give --fill");
            measure *= *plan.fill->density();
        }
        const char *names[] = {"", "volume", "mass", "area", "length"};
        // The measure's unit, that of the activity per it: "Bq/cm3" is per "cm3".
        measured = SummaryItem{std::string("source_") + names[static_cast<int>(per)], measure,
                               unit.substr(3)};
        for (SpectrumLine &line : lines) {
            line.weight *= measure;
            if (!std::isfinite(line.weight))
                throw Error("the photons per second of the line at " + NumberText(line.energy) +
                            " keV over the shape are beyond the range of numbers");
        }
    }
    const std::size_t count = lines.size();
    auto shaped = std::make_unique<ShapedSource>(std::move(lines), shape, plan.fill, plan.clad, std::move(labels));
    if (tolerance)
        shaped->SetTolerance(*tolerance);
    said->push_back({"shape", std::nullopt, "cm", ShapeText(shaped->shape())});
    if (plan.fill)
        said->push_back({"fill", plan.fill->density(), "g/cm3", plan.fill->name()});
    if (plan.clad)
        said->push_back({"clad", plan.clad->thickness, "cm", plan.clad->material.name()});
    if (measured)
        said->push_back(*measured);
    if (count != source.lines().size()) {
        said->push_back({"lines_given", static_cast<double>(source.lines().size()), ""});
        said->push_back({"lines_merged_into", static_cast<double>(count), ""});
    }
    return shaped;
}

}  // namespace att
