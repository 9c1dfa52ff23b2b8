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

namespace {

// The source of nuclides as it is built, one nuclide (and its chain) at a time.
class NuclideSum {
public:
    NuclideSum(const std::vector<NuclideAmount> &nuclides, const NuclideOptions &options)
        : nuclides_(nuclides), options_(options), cutoff_(options.cutoff.value_or(kDefaultCutoff)),
          out_{PointSource({{1, 1}}), ActivityPer::kWhole, {}, cutoff_, {}, {}}
    {
    }

    // Throws Error for an activity, decay or cutoff that cannot be used, no nuclide, and an activity
    // of all where each has its own.
    void Check() const;
    // A nuclide given, with its chain's members at their activities after the decay.
    void Add(const NuclideAmount &given);
    // Warnings of a nuclide given that another's chain counts, or whose lines another's file carries.
    void WarnTwice();
    // The source, with what the summary says of it. Throws Error where no line is left.
    NuclideSource Finish();

private:
    void AddMember(const Chain &chain, std::size_t k, const std::string &key, const std::vector<double> &now,
                   const std::vector<double> &equilibrium);
    void SayWhy() const;

    const std::vector<NuclideAmount> &nuclides_;
    const NuclideOptions &options_;
    double cutoff_;
    NuclideSource out_;
    std::vector<SpectrumLine> lines_;
    std::vector<std::string> labels_, without_;  // the emitter of each line; nuclides of no photon line
    std::vector<std::pair<std::string, double>> activities_;  // of every member, by first appearance
    std::vector<std::pair<std::string, Chain>> chains_;
    std::vector<std::pair<std::string, double>> below_1kev_;  // photons per second, of each nuclide given
    std::vector<std::pair<Nuclide, double>> betas_;  // every member counted and its activity
    std::vector<std::string> not_grown_;  // members whose lines a file carries, not yet grown in
};

void NuclideSum::Check() const
{
    const std::optional<double> activity = options_.activity, decay = options_.decay;
    if (activity)
        if (const char *fault = ActivityFault(*activity))
            throw Error("bad activity " + NumberText(*activity) + " Bq: " + fault);
    if (decay)
        if (const char *fault = DurationFault(*decay))
            throw Error("bad decay time " + NumberText(*decay) + " s: " + fault);
    CheckCutoff(cutoff_);
    if (nuclides_.empty())
        throw Error("no nuclide given");
    if (activity && std::all_of(nuclides_.begin(), nuclides_.end(), [](const NuclideAmount &n) { return n.activity; }))
        throw Error("the activity of all (" + NumberText(*activity) + " Bq) is for the nuclides given without their "
                    "own, and each here has its own: give one or the other");
}

void NuclideSum::Add(const NuclideAmount &given)
{
    const std::optional<double> activity = options_.activity, decay = options_.decay;
    const Nuclide n = FindNuclide(given.name);
    const std::string key(n.key());
    if (!given.activity && !activity)
        throw Error("no activity of " + key + ": give it after the name (\"" + key +
                    " 1GBq\") or as the activity of all");
    const double a = given.activity.value_or(activity.value_or(0));
    // Every activity of the whole source, or every one per the same measure of its shape.
    const ActivityPer per = given.activity ? given.per : options_.per;
    if (chains_.empty())
        out_.per = per;
    else if (per != out_.per)
        throw Error("the activity of " + key + " is in " + ActivityUnit(per) + ", another's in " +
                    ActivityUnit(out_.per) + ": give them all of the whole source or all per the same measure");
    if (const char *fault = ActivityFault(a))
        throw Error("bad activity " + NumberText(a) + " Bq of " + key + ": " + fault);
    const Chain chain(n);
    if (options_.chain != ChainMode::kParent) {
        const std::string fault = ChainFault(chain, &out_.warnings);
        if (!fault.empty())
            throw Error(fault);
    }
    const std::vector<double> now = chain.Activities(a, decay.value_or(0), options_.chain);
    // Under ingrowth, a member's lines that its predecessor's file lists at equilibrium
    // strength take the member's activity grown in (Ba-137m's in Cs-137's file).
    const std::vector<double> equilibrium = options_.chain == ChainMode::kIngrowth
                                                ? chain.Activities(a, decay.value_or(0), ChainMode::kEquilibrium)
                                                : now;
    if (options_.chain == ChainMode::kParent)
        SayCarried(chain, cutoff_, &out_.warnings);
    if (const char *fault = ActivityFault(now[0]))
        throw Error("the activity of " + key + " after the decay (" + NumberText(now[0]) + " Bq) is " +
                    (now[0] == 0 ? std::string("nothing: too small to compute with") : fault));
    const std::size_t members = options_.chain == ChainMode::kParent ? 1 : chain.members().size();
    for (std::size_t k = 0; k < members; ++k)
        AddMember(chain, k, key, now, equilibrium);
    if (n.lines().empty())
        without_.push_back(key);
    if (key == "Cf-252")
        out_.warnings.push_back("Cf-252 also emits neutrons (spontaneous fission, 3.1% of its decays), which "
                                "are beyond this tool: its photons only are counted");
    chains_.emplace_back(key, chain);
}

// The k-th member of the chain of the nuclide `key`: its activity, lines and betas.
void NuclideSum::AddMember(const Chain &chain, std::size_t k, const std::string &key, const std::vector<double> &now,
                           const std::vector<double> &equilibrium)
{
    const auto strength = [&](double energy) {
        if (options_.chain == ChainMode::kIngrowth)
            for (const Chain::CarriedLine &c : chain.carried_lines())
                if (static_cast<std::size_t>(c.by) == k && c.energy == energy) {
                    if (!(now[c.of] > 0))
                        not_grown_.emplace_back(chain.members()[c.of].nuclide.key());
                    return equilibrium[c.of] > 0 ? now[c.of] / equilibrium[c.of] : 0.0;
                }
        return 1.0;
    };
    const Chain::Member &m = chain.members()[k];
    const std::string member(m.nuclide.key());
    auto it = std::find_if(activities_.begin(), activities_.end(), [&](const auto &p) { return p.first == member; });
    if (it == activities_.end())
        activities_.emplace_back(member, now[k]);
    else
        it->second += now[k];
    for (const SpectrumLine &y : m.yields) {
        const double emitted = y.weight * now[k] * strength(y.energy);
        if (!(emitted > 0))
            continue;
        (y.energy >= cutoff_ ? lines_ : out_.below_cutoff).push_back({y.energy, emitted});
        if (y.energy >= cutoff_)
            labels_.push_back(member);
    }
    betas_.push_back({m.nuclide, now[k]});
    if (m.nuclide.below_data() > 0) {
        if (below_1kev_.empty() || below_1kev_.back().first != key)
            below_1kev_.emplace_back(key, 0.0);
        below_1kev_.back().second += m.nuclide.below_data() * now[k];
    }
}

void NuclideSum::WarnTwice()
{
    for (const auto &[key, chain] : chains_)
        for (const NuclideAmount &given : nuclides_) {
            const Nuclide other = FindNuclide(given.name);
            if (other.key() == key)
                continue;
            const auto &m = chain.members();
            const auto member = std::find_if(m.begin() + 1, m.end(), [&](const Chain::Member &x) {
                return x.nuclide.key() == other.key();
            });
            std::string why;
            if (options_.chain != ChainMode::kParent && member != m.end())
                why = "is counted in the chain of " + key + " (" + ChainModeName(options_.chain) + ")";
            else if (member != m.end() && !member->carried.empty())
                why = "has lines that the file of " + key + " carries (" + NumberText(member->carried[0]) + " keV" +
                      (member->carried.size() > 1 ? " and more" : "") + ")";
            if (!why.empty())
                out_.warnings.push_back(std::string(other.key()) + " " + why + ", and is given too: those lines are "
                                        "counted twice");
        }
}

// Why no line is left: nuclides without photons, lines not grown in yet, or all below the cutoff.
void NuclideSum::SayWhy() const
{
    if (without_.size() == nuclides_.size())
        throw Error(Listed(without_, "and") + (without_.size() == 1 ? " emits" : " emit") +
                    " no photon line of 1 keV or more in the data (a pure beta or alpha emitter)");
    if (!not_grown_.empty())
        throw Error("no photon line at an age of " + NumberText(options_.decay.value_or(0)) + " s: the lines of " +
                    Listed(Unique(not_grown_), "and") + " have not grown in yet (--decay gives the age)");
    throw Error("every photon line of the nuclides lies below the cutoff (" + NumberText(cutoff_) +
                " keV): a cutoff of 0 counts them all");
}

NuclideSource NuclideSum::Finish()
{
    for (const auto &[member, a] : activities_)
        out_.said.push_back({"activity_" + member, a, ActivityUnit(out_.per)});
    if (cutoff_ < 1)  // lines the data leave out, said where the cutoff would let them in
        for (const auto &[key, photons] : below_1kev_)
            out_.said.push_back({"photons_below_1keV_" + key, photons, "1/s"});
    if (options_.decay)
        out_.said.push_back({options_.chain == ChainMode::kIngrowth ? "age" : "decay", *options_.decay + 0.0,
                             "s"});  // -0 is 0
    if (lines_.empty())
        SayWhy();
    WarnOfBremsstrahlung(betas_, lines_, &out_.warnings);
    if (!options_.cutoff && !out_.below_cutoff.empty()) {
        // The default cutoff that leaves out most of the bare air kerma.
        const double counted = PointSource(lines_).Rates(100, {}).unshielded;
        const double left_out = PointSource(out_.below_cutoff).Rates(100, {}).unshielded;
        const double share = left_out / (left_out + counted);
        if (share > 0.5)
            out_.warnings.push_back("the lines below the cutoff of " + NumberText(cutoff_) + " keV, left out by "
                                    "default, carry " + NumberText(100 * share, 3) + " % of the unshielded air kerma: "
                                    "the rates count the rest, as behind a vial, glove or shield, which stops those "
                                    "lines (--cutoff 0 counts every line)");
    }
    out_.source = PointSource(std::move(lines_), std::move(labels_));
    return std::move(out_);
}

}  // namespace

NuclideSource NuclidesSource(const std::vector<NuclideAmount> &nuclides, const NuclideOptions &options)
{
    NuclideSum sum(nuclides, options);
    sum.Check();
    for (const NuclideAmount &given : nuclides)
        sum.Add(given);
    sum.WarnTwice();
    return sum.Finish();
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

}  // namespace att
