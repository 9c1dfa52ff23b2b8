#include <att/source_report.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include <att/dose.h>
#include <att/element.h>
#include <att/error.h>
#include <att/library.h>
#include <att/nuclide.h>
#include <att/number.h>

#include "text.h"

namespace att {

std::string SummaryText(const std::vector<SummaryItem> &items, int precision, bool csv)
{
    std::string out = csv ? "\nquantity,value,unit\n" : "";
    for (const SummaryItem &item : items) {
        std::string number = item.value ? NumberText(*item.value, precision) : "";
        if (!item.text.empty()) {
            number = item.text + (number.empty() ? "" : " " + number);
            if (csv && number.find_first_of(",\"") != std::string::npos) {
                std::string quoted = "\"";
                for (char c : number)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                number = quoted + "\"";
            }
        }
        if (csv)
            out += item.name + "," + number + "," + item.unit + "\n";
        else if (!item.value && item.text.empty())
            out += "# " + item.name + ": none\n";
        else
            out += "# " + item.name + " " + number + (item.unit.empty() ? "" : " " + item.unit) + "\n";
    }
    return out;
}

std::vector<SummaryItem> BarrierSummary(const BarrierQuestion &q, const BarrierAnswer &a)
{
    const bool primary = q.beam == BarrierBeam::kPrimary;
    std::vector<SummaryItem> s;
    s.push_back({"barrier", std::nullopt, "", primary ? "primary" : "secondary"});
    s.push_back({"workload", std::nullopt, "", a.workload});
    s.push_back({"kerma_per_patient", a.kerma_per_patient, "mGy"});
    s.push_back({"patients", a.patients, "1/week"});
    if (primary)
        s.push_back({"use", a.use, ""});
    s.push_back({"distance", q.distance, "m"});
    s.push_back({"occupancy", q.occupancy, ""});
    s.push_back({"goal", q.goal, "mGy/week"});
    if (!q.preshielding.empty())
        s.push_back({"preshielding", std::nullopt, "", q.preshielding});
    s.push_back({"kerma_unshielded", a.kerma_unshielded, "mGy/week"});
    s.push_back({"transmission", a.transmission, ""});
    for (const BarrierThickness &t : a.thicknesses) {
        s.push_back({"thickness_" + t.key, t.thickness, "mm"});
        s.push_back({"thickness_" + t.key + "_total", t.total, "mm"});
        if (t.spectrum_narrow)
            s.push_back({"thickness_" + t.key + "_spectrum_narrow", t.spectrum_narrow, "mm"});
        if (t.spectrum_broad)
            s.push_back({"thickness_" + t.key + "_spectrum_broad", t.spectrum_broad, "mm"});
    }
    for (const std::string &step : a.steps)
        s.push_back({"step", std::nullopt, "", step});
    return s;
}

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

namespace {

// The decades of the rate an open last layer's TVLs go down: to a millionth.
constexpr int kDecades = 6;

// The source's rates behind the layers where the question asks: at its point of the source's frame,
// or at its distance.
DoseRates RatesAsked(const Source &source, const SourceQuestion &q, const std::vector<Layer> &layers)
{
    return q.point ? source.RatesAt(*q.point, layers, q.lookup, q.options)
                   : source.Rates(q.distance, layers, q.lookup, q.options);
}

// The thicknesses of an open last layer, into `found`: for the target, or the HVL and each
// decade's TVL, by the broad and the narrow beam; the rates before it into report->rates, and at
// the target's thickness into *at_target.
void OpenLayer(const Source &source, const SourceQuestion &q, SourceReport *report, std::vector<SummaryItem> *found,
               std::optional<DoseRates> *at_target)
{
    const std::vector<Layer> &layers = q.layers;
    const std::string &name = report->name, &unit = report->unit;
    DoseRates &rates = report->rates;
    // The thickness of the last layer: for the target, or halving and tenthing the rate.
    const std::string within = q.point ? "between the source and the point" : "within the distance (" +
                                                                                 NumberText(q.distance) + " cm)";
    std::vector<Layer> before = layers;
    before.back().thickness = 0;
    rates = RatesAsked(source, q, before);
    std::vector<std::string> beyond;     // what no thickness within the distance reaches
    std::vector<std::string> unsettled;  // the beams without an equilibrium TVL
    for (const bool broad : {true, false}) {
        const std::string beam = broad ? "broad" : "narrow";
        const double start = broad ? rates.broad : rates.narrow;
        // Without a target: the HVL and each decade's TVL down to a millionth of the rate.
        std::vector<double> asked = {q.target.value_or(start / 2)};
        for (int decade = 1; !q.target && decade <= kDecades; ++decade)
            asked.push_back(start * std::pow(10.0, -decade));
        const std::vector<std::optional<double>> t =
            q.point ? source.ThicknessesAt(asked, *q.point, layers, q.lookup, q.options, broad)
                    : source.ThicknessesFor(asked, q.distance, layers, q.lookup, q.options, broad);
        if (q.target) {
            if (!t[0])
                throw Error("no thickness of " + Quoted(layers.back().material.name()) + " " + within +
                            " brings the rate down to " + NumberText(*q.target) + " " + unit);
            std::vector<Layer> found_layers = layers;
            found_layers.back().thickness = *t[0];
            const DoseRates at = RatesAsked(source, q, found_layers);
            found->push_back({"thickness_" + beam, *t[0], "cm"});
            found->push_back({name + "_" + beam + "_at_thickness", broad ? at.broad : at.narrow, unit});
            (broad ? report->thickness_broad : report->thickness_narrow) = *t[0];
            if (broad) {
                *at_target = at;  // the lines at the thickness found, by the broad beam
                found->push_back({"lines_at_thickness_broad", *t[0], "cm"});
                rates.warnings = at.warnings;
            }
            continue;
        }
        found->push_back({"hvl_" + beam, t[0], "cm"});
        if (!t[0])
            beyond.push_back("hvl_" + beam);
        // Each decade's thickness, as far as the distance allows; the equilibrium TVL where two
        // successive ones agree within 2% (the curve may harden through every decade).
        std::vector<double> tvl;
        for (int decade = 1; decade <= kDecades; ++decade) {
            const std::string key = "tvl" + std::to_string(decade) + "_" + beam;
            if (!t[decade]) {
                found->push_back({key, std::nullopt, "cm"});
                beyond.push_back(key);
                break;
            }
            tvl.push_back(*t[decade] - (decade > 1 ? *t[decade - 1] : 0.0));
            found->push_back({key, tvl.back(), "cm"});
        }
        std::optional<double> equilibrium;
        for (std::size_t k = 1; k + 1 < tvl.size() && !equilibrium; ++k)
            if (std::fabs(tvl[k + 1] / tvl[k] - 1) <= 0.02)
                equilibrium = tvl[k];
        found->push_back({"tvle_" + beam, equilibrium, "cm"});
        if (!equilibrium && tvl.size() >= 3)
            unsettled.push_back(beam);
        if (broad && !tvl.empty())
            report->tenth_broad = tvl[0];
    }
    if (!unsettled.empty())
        rates.warnings.push_back("no two successive tenth-value layers of the " + Listed(unsettled, "and") +
                                 " beam agree within 2%: the curve hardens through every decade, there is no "
                                 "equilibrium TVL, and n TVLs do not give a reduction of 10^n; --target gives "
                                 "the thickness for a rate");
    if (!beyond.empty())
        rates.warnings.push_back("no thickness of " + Quoted(layers.back().material.name()) + " " + within +
                                 " reaches " +
                                 Listed(beyond, "and") + ": " + (beyond.size() == 1 ? "it is" : "they are") +
                                 " given as none");
}

// The rate by photon transport through the question's layers: the lines drawn by their share of the
// point kernel's broad-beam rate (nine tenths) and of the photons (a tenth), so that the histories
// go where the dose is and no line is left out. In spheres (the layers as shells about the source)
// the tally is at the back of the layers with their last medium beyond, as the buildup factors
// take it, or with --air at the distance with air beyond; the rate at the distance is then the
// inverse square of that. On slabs, a broad beam's response per unit fluence is what a point
// source gives at the distance per 1/(4 pi d^2).
void AddTransport(const SourceQuestion &q, const DoseRates &rates, const std::string &name, const std::string &unit,
                  std::vector<SummaryItem> *summary, std::vector<std::string> *warnings)
{
    const TransportSettings &settings = *q.transport;
    TransportProblem p;
    p.geometry = settings.geometry;
    p.histories = settings.histories;
    p.seed = settings.seed;
    p.threads = settings.threads;
    p.responses = {q.options.dose};
    double shield = 0;
    for (const Layer &l : q.layers) {
        if (*l.thickness > 0)
            p.layers.push_back({l.material, *l.thickness});
        shield += *l.thickness;
    }
    // A source in air with none: the air to the point is the medium (--air), as in the standard
    // problem of a point source in an infinite medium of air.
    if (p.layers.empty() && q.options.air && !q.point) {
        p.layers.push_back({DryAir(), q.distance});
        shield = q.distance;
    }
    if (p.layers.empty())
        throw Error("--transport follows the photons through a shield: give its layers (-L, or MATERIAL -x), or "
                    "with --air the air to the distance");
    const bool spheres = settings.geometry == TransportGeometry::kSpheres;
    double tally = shield;
    if (spheres && q.options.air && q.distance > shield) {
        p.beyond = TransportBeyond::kAir;
        tally = q.distance;
    }
    p.tallies = {tally};
    double emitted = 0, broad = 0;
    for (const LineRate &line : rates.lines)
        if (line.energy > p.cutoff) {
            emitted += line.emitted;
            broad += line.broad;
        }
    if (!(emitted > 0))
        throw Error("--transport follows photons above " + NumberText(p.cutoff) + " keV: the source has none");
    for (const LineRate &line : rates.lines)
        if (line.energy > p.cutoff) {
            p.lines.push_back({line.energy, line.emitted});
            p.bias.push_back(0.9 * (broad > 0 ? line.broad / broad : 0) + 0.1 * line.emitted / emitted);
        }
    const TransportResult r = Transport(p);
    const TransportTally &t = r.tallies.front();
    const double fluence_scale = spheres ? (tally / q.distance) * (tally / q.distance) : 1 / (4 * M_PI * q.distance * q.distance);
    const double rate = emitted * t.value.front() * fluence_scale * RatePerFluenceRate(q.options.dose);
    const double rel_err = t.rel_err.front();
    const bool estimated = t.Estimated();
    summary->push_back({name + "_transport", estimated ? std::optional<double>(rate) : std::nullopt, unit});
    summary->push_back({name + "_transport_rel_err", estimated ? std::optional<double>(rel_err) : std::nullopt, ""});
    summary->push_back({"buildup_transport", estimated ? std::optional<double>(t.Buildup()) : std::nullopt, ""});
    summary->push_back({"transport_histories", static_cast<double>(settings.histories), ""});
    summary->push_back({"transport_geometry", std::nullopt, "", TransportGeometryName(settings.geometry)});
    if (!estimated)
        warnings->push_back(TooFewScored(t, settings.histories));
    else if (TransportDisagrees(rate, rel_err, rates.broad))
        warnings->push_back("the transported " + name + " " + NumberText(rate, 4) + " +- " +
                            NumberText(rate * rel_err, 2) + " " + unit + " differs from the point kernel's " +
                            NumberText(rates.broad, 4) + " by more than 3 standard errors plus 10 %: the transport "
                            "follows this shield's photons, the kernel takes infinite media's buildup factors and a "
                            "rule for their layers");
}

}  // namespace

SourceReport ReportSource(const Source &source, const SourceQuestion &q, std::vector<SummaryItem> said)
{
    SourceReport report;
    report.unit = DoseRateUnit(q.options.dose);
    report.name = q.options.dose == DoseQuantity::kAirKerma ? "air_kerma_rate"
                                                            : std::string(DoseQuantityName(q.options.dose)) + "_rate";
    const std::vector<Layer> &layers = q.layers;
    report.open = !layers.empty() && !layers.back().thickness;
    const std::string &name = report.name, &unit = report.unit;
    std::vector<SummaryItem> found;
    DoseRates &rates = report.rates;
    std::optional<DoseRates> at_target;
    if (report.open)
        OpenLayer(source, q, &report, &found, &at_target);
    else
        rates = RatesAsked(source, q, layers);
    for (const std::string &warning : rates.warnings)  // each said once
        if (std::find(report.warnings.begin(), report.warnings.end(), warning) == report.warnings.end())
            report.warnings.push_back(warning);
    report.lines = at_target ? at_target->lines : rates.lines;
    report.labels = source.labels();

    std::vector<SummaryItem> &s = report.summary;
    s = std::move(said);
    if (q.cutoff)
        s.push_back({"cutoff", EnergyFromKeV(*q.cutoff, q.unit), EnergyUnitName(q.unit)});
    if (!q.below_cutoff.empty()) {
        // What the lines below the cutoff would add to the unshielded rate, as a share of the whole.
        const std::unique_ptr<Source> lines_below = source.WithLines(q.below_cutoff, true);
        const double below = RatesAsked(*lines_below, q, {}).unshielded;
        // (None where both underflow: a point too far for any rate.)
        const double whole = below + rates.unshielded;
        s.push_back({"rate_share_below_cutoff", whole > 0 ? std::optional<double>(below / whole) : std::nullopt, ""});
    }
    if (q.point)
        s.push_back({"point", std::nullopt, "cm",
                     "x=" + NumberText(q.point->x) + " y=" + NumberText(q.point->y) + " z=" + NumberText(q.point->z)});
    else
        s.push_back({"distance", q.distance, "cm"});
    if (q.options.buildup_medium)
        s.push_back({"buildup_medium", std::nullopt, "", q.options.buildup_medium->name()});
    if (q.options.air && !q.point) {
        double shield = 0;
        for (const Layer &l : layers)
            shield += l.thickness.value_or(0);
        s.push_back({"air_path", q.distance - shield, "cm"});
    }
    if (rates.uncounted > 0)
        s.push_back({"air_kerma_share_not_counted", rates.uncounted, ""});
    s.push_back({name + "_unshielded", rates.unshielded, unit});
    if (!report.open) {
        s.push_back({name + "_narrow", rates.narrow, unit});
        s.push_back({name + "_broad", rates.broad, unit});
        if (rates.broad_other)
            s.push_back({name + "_broad_" +
                             LayerRuleName(OtherRule(rates.rule)),
                         rates.broad_other, unit});
    } else if (layers.size() > 1) {
        // A key is one word, whatever the material's text ("H:2 O:1" is "H:2_O:1").
        std::string material = layers.back().material.name();
        for (char &c : material)
            if (c == ' ' || c == '\t')
                c = '_';
        s.push_back({name + "_narrow_before_" + material, rates.narrow, unit});
        s.push_back({name + "_broad_before_" + material, rates.broad, unit});
    }
    if (q.transport) {
        if (report.open || q.point)
            throw Error("--transport follows the photons through a shield of given thicknesses to a distance: not "
                        "with a layer to be found or a point of a shape's frame");
        AddTransport(q, rates, name, unit, &s, &report.warnings);
    }
    if (q.target)
        s.push_back({"target", *q.target, unit});
    s.insert(s.end(), found.begin(), found.end());
    // An estimate of an error, to two digits: more would tell nothing (and differ between libms).
    if (const std::optional<double> estimate = source.Estimate())
        s.push_back({"integration_estimate", std::stod(NumberText(*estimate, 2)), ""});
    return report;
}

std::vector<std::vector<std::string>> SourceTable(const SourceReport &report, EnergyUnit unit, int precision, bool csv)
{
    const std::string &u = report.unit;
    // A column of the emitting nuclide where there are several, the lines of each together.
    bool several = false;
    for (const std::string &label : report.labels)
        several = several || label != report.labels.front();
    std::vector<std::string> header = {std::string(csv ? "" : "# ") + "energy_" + EnergyUnitName(unit),
                                       "photons_per_s", "depth_mfp", "buildup", "unshielded_" + u,
                                       "narrow_" + u, "broad_" + u};
    if (several) {
        header.insert(header.begin(), std::string(csv ? "" : "# ") + "nuclide");
        header[1].erase(0, csv ? 0 : 2);
    }
    std::vector<std::vector<std::string>> rows = {header};
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        const LineRate &line = report.lines[i];
        std::vector<std::string> row = {NumberText(EnergyFromKeV(line.energy, unit), precision),
                                        NumberText(line.emitted, precision), NumberText(line.depth_mfp, precision),
                                        NumberText(line.buildup, precision), NumberText(line.unshielded, precision),
                                        NumberText(line.narrow, precision), NumberText(line.broad, precision)};
        if (several)
            row.insert(row.begin(), report.labels[i]);
        rows.push_back(row);
    }
    return rows;
}

RateCurve RatesAgainstThickness(const Source &source, const SourceQuestion &q, double most, int points)
{
    if (q.layers.empty() || q.layers.back().thickness)
        throw Error("no last layer without its thickness to vary");
    if (!(most > 0) || points < 2)
        throw Error("a curve needs a positive thickness and two points or more");
    double room = q.distance;
    for (std::size_t i = 0; i + 1 < q.layers.size(); ++i)
        room -= q.layers[i].thickness.value_or(0);
    most = std::min(most, room);
    RateCurve curve;
    for (int i = 0; i < points; ++i)
        curve.thickness.push_back(std::min(most, most * i / (points - 1)));
    std::tie(curve.narrow, curve.broad) = source.BothRatesOfLast(curve.thickness, q.distance, q.layers, q.lookup,
                                                                 q.options);
    return curve;
}

}  // namespace att
