#include <att/sources/emitter.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include <att/beams/dose.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/sources/nuclide.h>
#include <att/text/number.h>

#include "text.h"

namespace att {
namespace {

// Under --chain parent, what the parent's file carries of its daughters at equilibrium strength.
void SayCarried(const Chain &chain, double cutoff, std::vector<std::string> *warnings)
{
    const auto &m = chain.members();
    for (std::size_t of = 1; of < m.size(); ++of) {
        std::vector<double> energies;
        for (const Chain::CarriedLine &c : chain.carried_lines())
            if (c.by == 0 && static_cast<std::size_t>(c.of) == of && c.energy >= cutoff)
                energies.push_back(c.energy);
        if (energies.empty())
            continue;
        const std::size_t top = std::max_element(energies.begin(), energies.end()) - energies.begin();
        warnings->push_back("--chain parent: the data of " + std::string(m[0].nuclide.key()) + " list lines of " +
                            std::string(m[of].nuclide.key()) + " (" + NumberText(energies[top]) + " keV" +
                            (energies.size() > 1 ? " and " + std::to_string(energies.size() - 1) + " more" : "") +
                            ") at their strength in equilibrium, and they are counted so; --chain ingrowth with "
                            "--decay grows them in from the pure parent");
    }
}

// Where the members' betas, stopped in a shield, would make more bremsstrahlung than a tenth of
// the energy the lines carry: a warning that the rates are a lower bound. The thick-target yield
// of a beta of the mean energy stopped in lead, the worst case of a shield.
void WarnOfBremsstrahlung(const std::vector<std::pair<Nuclide, double>> &members, const std::vector<SpectrumLine> &lines,
                          std::vector<std::string> *warnings)
{
    double carried = 0, bremsstrahlung = 0;  // keV/s
    std::vector<std::string> emitters, means;
    for (const SpectrumLine &line : lines)
        carried += line.energy * line.weight;
    for (const auto &[nuclide, activity] : members) {
        const double mean = MeanBetaEnergy(nuclide);
        if (!(mean > 0) || !(activity > 0))
            continue;
        bremsstrahlung += activity * ThickTargetYield(82, mean) * mean;
        emitters.emplace_back(nuclide.key());
        means.push_back(NumberText(mean, 4));
    }
    if (!(bremsstrahlung > 0.1 * carried))
        return;
    const std::string ratio = carried > 0 ? NumberText(bremsstrahlung / carried, 2) + " times" : "more than";
    warnings->push_back("the betas of " + Listed(emitters, "and") + " (" + Listed(means, "and") +
                        " keV on average) make bremsstrahlung in any shield, which is not counted: stopped in lead, " +
                        ratio + " the energy of the photon lines counted; the rates are a lower bound");
}

}  // namespace

std::vector<NuclideAmount> NuclideAmounts(const std::vector<std::string> &nuclides)
{
    std::vector<NuclideAmount> amounts;
    for (const std::string &given : nuclides) {
        const std::size_t blank = given.find_first_of(" \t");
        NuclideAmount amount{given.substr(0, blank), std::nullopt};
        if (blank != std::string::npos) {
            const std::size_t start = given.find_first_not_of(" \t", blank);
            const SpecificActivity a = ParseSpecificActivity(start == std::string::npos ? "" : given.substr(start));
            amount.activity = a.value;
            amount.per = a.per;
        }
        amounts.push_back(std::move(amount));
    }
    return amounts;
}

NuclideSource NuclidesSource(const std::vector<NuclideAmount> &nuclides, const NuclideOptions &options)
{
    const std::optional<double> activity = options.activity, decay = options.decay;
    if (activity)
        if (const char *fault = ActivityFault(*activity))
            throw Error("bad activity " + NumberText(*activity) + " Bq: " + fault);
    if (decay)
        if (const char *fault = DurationFault(*decay))
            throw Error("bad decay time " + NumberText(*decay) + " s: " + fault);
    const double cutoff = options.cutoff.value_or(kDefaultCutoff);
    CheckCutoff(cutoff);
    if (nuclides.empty())
        throw Error("no nuclide given");
    if (activity && std::all_of(nuclides.begin(), nuclides.end(), [](const NuclideAmount &n) { return n.activity; }))
        throw Error("the activity of all (" + NumberText(*activity) + " Bq) is for the nuclides given without their "
                    "own, and each here has its own: give one or the other");
    std::vector<SpectrumLine> lines;
    std::vector<std::string> labels, without;  // the emitter of each line; nuclides of no photon line
    NuclideSource out{PointSource({{1, 1}}), ActivityPer::kWhole, {}, cutoff, {}, {}};
    std::vector<std::pair<std::string, double>> activities;  // of every member, by first appearance
    std::vector<std::pair<std::string, Chain>> chains;
    std::vector<std::pair<std::string, double>> below_1kev;  // photons per second, of each nuclide given
    std::vector<std::pair<Nuclide, double>> betas;  // every member counted and its activity
    std::vector<std::string> not_grown;  // members whose lines a file carries, not yet grown in
    for (const NuclideAmount &given : nuclides) {
        const Nuclide n = FindNuclide(given.name);
        const std::string key(n.key());
        if (!given.activity && !activity)
            throw Error("no activity of " + key + ": give it after the name (\"" + key +
                        " 1GBq\") or as the activity of all");
        const double a = given.activity.value_or(activity.value_or(0));
        // Every activity of the whole source, or every one per the same measure of its shape.
        const ActivityPer per = given.activity ? given.per : options.per;
        if (chains.empty())
            out.per = per;
        else if (per != out.per)
            throw Error("the activity of " + key + " is in " + ActivityUnit(per) + ", another's in " +
                        ActivityUnit(out.per) + ": give them all of the whole source or all per the same measure");
        if (const char *fault = ActivityFault(a))
            throw Error("bad activity " + NumberText(a) + " Bq of " + key + ": " + fault);
        const Chain chain(n);
        if (options.chain != ChainMode::kParent) {
            const std::string fault = ChainFault(chain, &out.warnings);
            if (!fault.empty())
                throw Error(fault);
        }
        const std::vector<double> now = chain.Activities(a, decay.value_or(0), options.chain);
        // Under ingrowth, a member's lines that its predecessor's file lists at equilibrium
        // strength take the member's activity grown in (Ba-137m's in Cs-137's file).
        const std::vector<double> equilibrium = options.chain == ChainMode::kIngrowth
                                                    ? chain.Activities(a, decay.value_or(0), ChainMode::kEquilibrium)
                                                    : now;
        const auto strength = [&](std::size_t k, double energy) {
            if (options.chain == ChainMode::kIngrowth)
                for (const Chain::CarriedLine &c : chain.carried_lines())
                    if (static_cast<std::size_t>(c.by) == k && c.energy == energy) {
                        if (!(now[c.of] > 0))
                            not_grown.emplace_back(chain.members()[c.of].nuclide.key());
                        return equilibrium[c.of] > 0 ? now[c.of] / equilibrium[c.of] : 0.0;
                    }
            return 1.0;
        };
        if (options.chain == ChainMode::kParent)
            SayCarried(chain, cutoff, &out.warnings);
        if (const char *fault = ActivityFault(now[0]))
            throw Error("the activity of " + key + " after the decay (" + NumberText(now[0]) + " Bq) is " +
                        (now[0] == 0 ? std::string("nothing: too small to compute with") : fault));
        const std::size_t members = options.chain == ChainMode::kParent ? 1 : chain.members().size();
        for (std::size_t k = 0; k < members; ++k) {
            const Chain::Member &m = chain.members()[k];
            const std::string member(m.nuclide.key());
            auto it = std::find_if(activities.begin(), activities.end(),
                                   [&](const auto &p) { return p.first == member; });
            if (it == activities.end())
                activities.emplace_back(member, now[k]);
            else
                it->second += now[k];
            for (const SpectrumLine &y : m.yields) {
                const double emitted = y.weight * now[k] * strength(k, y.energy);
                if (!(emitted > 0))
                    continue;
                (y.energy >= cutoff ? lines : out.below_cutoff).push_back({y.energy, emitted});
                if (y.energy >= cutoff)
                    labels.push_back(member);
            }
            betas.push_back({m.nuclide, now[k]});
            if (m.nuclide.below_data() > 0) {
                if (below_1kev.empty() || below_1kev.back().first != key)
                    below_1kev.emplace_back(key, 0.0);
                below_1kev.back().second += m.nuclide.below_data() * now[k];
            }
        }
        if (n.lines().empty())
            without.push_back(key);
        if (key == "Cf-252")
            out.warnings.push_back("Cf-252 also emits neutrons (spontaneous fission, 3.1% of its decays), which "
                                   "are beyond this tool: its photons only are counted");
        chains.emplace_back(key, chain);
    }
    // A nuclide given that another's chain counts already, or whose lines another's file carries.
    for (const auto &[key, chain] : chains)
        for (const NuclideAmount &given : nuclides) {
            const Nuclide other = FindNuclide(given.name);
            if (other.key() == key)
                continue;
            const auto &m = chain.members();
            const auto member = std::find_if(m.begin() + 1, m.end(), [&](const Chain::Member &x) {
                return x.nuclide.key() == other.key();
            });
            std::string why;
            if (options.chain != ChainMode::kParent && member != m.end())
                why = "is counted in the chain of " + key + " (" + ChainModeName(options.chain) + ")";
            else if (member != m.end() && !member->carried.empty())
                why = "has lines that the file of " + key + " carries (" + NumberText(member->carried[0]) + " keV" +
                      (member->carried.size() > 1 ? " and more" : "") + ")";
            if (!why.empty())
                out.warnings.push_back(std::string(other.key()) + " " + why + ", and is given too: those lines are "
                                       "counted twice");
        }
    for (const auto &[member, a] : activities)
        out.said.push_back({"activity_" + member, a, ActivityUnit(out.per)});
    if (cutoff < 1)  // lines the data leave out, said where the cutoff would let them in
        for (const auto &[key, photons] : below_1kev)
            out.said.push_back({"photons_below_1keV_" + key, photons, "1/s"});
    if (decay)
        out.said.push_back({options.chain == ChainMode::kIngrowth ? "age" : "decay", *decay + 0.0, "s"});  // -0 is 0
    if (lines.empty()) {
        if (without.size() == nuclides.size())
            throw Error(Listed(without, "and") + (without.size() == 1 ? " emits" : " emit") +
                        " no photon line of 1 keV or more in the data (a pure beta or alpha emitter)");
        if (!not_grown.empty())
            throw Error("no photon line at an age of " + NumberText(decay.value_or(0)) + " s: the lines of " +
                        Listed(Unique(not_grown), "and") + " have not grown in yet (--decay gives the age)");
        throw Error("every photon line of the nuclides lies below the cutoff (" + NumberText(cutoff) +
                    " keV): a cutoff of 0 counts them all");
    }
    WarnOfBremsstrahlung(betas, lines, &out.warnings);
    if (!options.cutoff && !lines.empty() && !out.below_cutoff.empty()) {
        // The default cutoff that leaves out most of the bare air kerma.
        const double counted = PointSource(lines).Rates(100, {}).unshielded;
        const double left_out = PointSource(out.below_cutoff).Rates(100, {}).unshielded;
        const double share = left_out / (left_out + counted);
        if (share > 0.5)
            out.warnings.push_back("the lines below the cutoff of " + NumberText(cutoff) + " keV, left out by default, "
                                   "carry " + NumberText(100 * share, 3) + " % of the unshielded air kerma: the rates "
                                   "count the rest, as behind a vial, glove or shield, which stops those lines "
                                   "(--cutoff 0 counts every line)");
    }
    out.source = PointSource(std::move(lines), std::move(labels));
    return out;
}

PointSource LinesSource(std::vector<SpectrumLine> lines, const SpectrumReader &read, const std::string &name,
                        std::optional<double> activity, std::optional<double> cutoff, std::vector<std::string> *warnings)
{
    if (cutoff) {
        CheckCutoff(*cutoff);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const SpectrumLine &l) { return l.energy < *cutoff; }),
                    lines.end());
        if (lines.empty())
            throw Error("no line of " + name + " lies at or above the cutoff (" + NumberText(*cutoff) + " keV)");
    }
    const std::optional<IntensityUnit> unit = read.intensity_unit();
    const std::string said = " by its header (\"" + read.intensity_word() + "\")";
    if (unit == IntensityUnit::kPerSecond && activity)
        throw Error("the intensities of " + name + " are photons per second" + said +
                    ": an activity, which turns yields per decay into photons per second, does not apply to them");
    if (unit && unit != IntensityUnit::kPerSecond && !activity)
        throw Error(std::string("the intensities of ") + name + " are " +
                    (unit == IntensityUnit::kPercent ? "photons per 100 decays" : "photons per decay") + said +
                    ": give the activity of the source");
    if (unit == IntensityUnit::kPercent)
        for (SpectrumLine &line : lines)
            line.weight /= 100;
    double most = 0;
    for (const SpectrumLine &line : lines)
        most = std::max(most, line.weight);
    if (!activity && !unit && most <= 1)
        warnings->push_back("the intensities of " + name + " are all 1 or less, as photons per decay are; they are read "
                            "as photons per second: --activity A gives the activity");
    if (activity && most > 1)
        warnings->push_back("the intensities of " + name + " reach " + NumberText(most, 6) +
                            " photons per decay, more than one a decay: if they are percentages, a header line "
                            "says so (\"energy_keV intensity_%\")");
    return activity ? PointSource::FromYields(lines, *activity) : PointSource(std::move(lines));
}

void CheckWholeActivity(ActivityPer per)
{
    if (per != ActivityPer::kWhole)
        throw Error(std::string("an activity in ") + ActivityUnit(per) +
                    " is of a source with a shape: give --shape, or the activity of the whole source");
}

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
        const bool solid = shape.solid(), flat = shape.kind == ShapeKind::kDisk || shape.kind == ShapeKind::kRectangle;
        double measure = shape.Measure();
        const std::string unit = ActivityUnit(per);
        if ((per == ActivityPer::kVolume || per == ActivityPer::kMass) && !solid)
            throw Error("an activity in " + unit + " needs a shape with a volume: a sphere, cylinder or box");
        if (per == ActivityPer::kArea && !flat)
            throw Error("an activity in " + unit + " needs a shape with an area: a disk or rectangle");
        if (per == ActivityPer::kLength && shape.kind != ShapeKind::kLine)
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
