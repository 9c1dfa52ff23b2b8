#include <att/sources/nuclide.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <att/beams/dose.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/number.h>
#include <att/sources/source.h>

#include "nuclide_table.h"
#include "text.h"

namespace att {

namespace {

// Names are compared as the library compares material names (NormalizedName: "Co-60" and "co 60"
// are "co60").

// The element's symbol of a nuclide's key, in lower case: "co" of "Co-60".
std::string SymbolOf(std::string_view key)
{
    return NormalizedName(key.substr(0, key.find('-')));
}

// Another spelling of an element's name that people use.
std::string_view OtherSpelling(std::string_view name)
{
    static const std::pair<std::string_view, std::string_view> kSpellings[] = {
        {"caesium", "cesium"}, {"aluminium", "aluminum"}, {"sulphur", "sulfur"}};
    for (const auto &[a, b] : kSpellings) {
        if (name == a)
            return b;
        if (name == b)
            return a;
    }
    return "";
}

// The normalized key a text names: symbol or name, mass number and state (m, d) in either order
// ("60co", "cobalt60", "99mtc", "tc99m"); empty if it has no mass number.
std::string Canonical(std::string_view text)
{
    const std::string s = NormalizedName(text);
    std::size_t digits = s.find_first_of("0123456789");
    if (digits == std::string::npos)
        return "";
    std::size_t end = digits;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])))
        ++end;
    std::string mass = s.substr(digits, end - digits), letters, state;
    if (digits == 0) {
        // "60co", "99mtc", "226rad"
        letters = s.substr(end);
        if (!letters.empty() && (letters[0] == 'm') && letters.size() > 1) {
            // "99mtc": the state before the symbol, unless the symbol begins with m ("54mn")
            bool symbol_with_m = false;
            for (int i = 0; i < kNuclideCount; ++i)
                if (SymbolOf(kNuclideData[i].key) == letters && NormalizedName(kNuclideData[i].key).find(mass) != std::string::npos)
                    symbol_with_m = true;
            if (!symbol_with_m) {
                state = "m";
                letters.erase(0, 1);
            }
        }
    } else {
        letters = s.substr(0, digits);
        state = s.substr(end);
    }
    // A name for a symbol.
    for (int i = 0; i < kNuclideCount; ++i) {
        const std::string name = NormalizedName(kNuclideData[i].element);
        if (letters == name || letters == OtherSpelling(name)) {
            letters = SymbolOf(kNuclideData[i].key);
            break;
        }
    }
    return letters + mass + state;
}

}  // namespace

Nuclide::Nuclide(int index) : index_(index)
{
    const NuclideData &d = kNuclideData[index];
    for (int i = 0; i < d.lines; ++i) {
        const NuclideLineData &l = d.line[i];
        if (l.energy < 1)
            below_ += l.yield;
        else
            lines_.push_back({l.energy, l.yield, l.kind, l.origin});
    }
}

std::string_view Nuclide::key() const { return kNuclideData[index_].key; }
std::string_view Nuclide::element() const { return kNuclideData[index_].element; }
int Nuclide::z() const { return kNuclideData[index_].z; }
double Nuclide::half_life() const { return kNuclideData[index_].half_life; }
std::string_view Nuclide::half_life_text() const { return kNuclideData[index_].half_life_text; }
std::string_view Nuclide::daughters() const { return kNuclideData[index_].daughters; }
std::string_view Nuclide::equilibrium() const { return kNuclideData[index_].equilibrium; }
std::string_view Nuclide::reference() const { return kNuclideData[index_].reference; }

std::vector<SpectrumLine> Nuclide::Yields(double cutoff) const
{
    std::vector<SpectrumLine> out;
    for (const NuclideLine &line : lines_)
        if (line.energy >= cutoff && line.yield > 0)
            out.push_back({line.energy, line.yield});
    return out;
}

double Nuclide::AirKermaRateConstant(double cutoff, const Lookup &lookup) const
{
    CheckCutoff(cutoff);
    const std::vector<SpectrumLine> yields = Yields(cutoff);
    if (yields.empty())
        return 0;
    return PointSource::FromYields(yields, 1e6).Rates(100, {}, lookup).unshielded;
}

double Nuclide::Remaining(double seconds) const
{
    return std::exp2(-seconds / half_life());
}

std::vector<SpectrumLine> Nuclide::Emitted(double activity, double seconds, double cutoff) const
{
    const double now = activity * Remaining(seconds);
    std::vector<SpectrumLine> lines = Yields(cutoff);
    for (SpectrumLine &line : lines)
        line.weight *= now;
    return lines;
}

Nuclide FindNuclide(std::string_view text)
{
    const std::string wanted = text.size() <= kLongestNuclideName ? Canonical(text) : "";
    for (int i = 0; i < kNuclideCount; ++i)
        if (!wanted.empty() && NormalizedName(kNuclideData[i].key) == wanted)
            return Nuclide(i);
    // What it might be: the same element and mass with another state, or a key a letter or two away.
    std::vector<std::string> guesses;
    for (int i = 0; i < kNuclideCount && guesses.size() < 4; ++i) {
        const std::string key = NormalizedName(kNuclideData[i].key);
        const bool near = !wanted.empty() && (key.rfind(wanted, 0) == 0 || EditDistance(key, wanted, 1) <= 1);
        if (near)
            guesses.push_back(kNuclideData[i].key);
    }
    // Neutron sources by their usual names: (alpha, n) on beryllium or lithium.
    static const std::pair<std::string_view, std::string_view> kNeutronSources[] = {
        {"ambe", "Am-241"},   {"am241be", "Am-241"}, {"amli", "Am-241"},   {"am241li", "Am-241"},
        {"pube", "Pu-238"},   {"pu238be", "Pu-238"}, {"pu239be", "Pu-239"}, {"rabe", "Ra-226D"},
        {"ra226be", "Ra-226D"}, {"pobe", "Po-210"},  {"po210be", "Po-210"}};
    const std::string normalized = text.size() <= kLongestNuclideName ? NormalizedName(text) : "";
    for (const auto &[name, emitter] : kNeutronSources)
        if (normalized == name)
            throw Error("unknown nuclide " + Quoted(text) + ": an (alpha, n) neutron source, and neutrons are "
                        "beyond this tool, which counts photons only (those of its alpha emitter: " +
                        std::string(emitter) + ")");
    const std::string list = Listed(guesses, "or");
    throw Error("unknown nuclide " + Quoted(text) + (list.empty() ? "" : " (did you mean " + list + "?)") +
                "; attcalc --nuclides lists them");
}

std::optional<Nuclide> NuclideByKey(std::string_view key)
{
    for (int i = 0; i < kNuclideCount; ++i)
        if (key == kNuclideData[i].key)
            return Nuclide(i);
    return std::nullopt;
}

std::vector<std::string> CarriedIsomers(const Nuclide &nuclide)
{
    std::vector<std::string> out;
    for (int i = 0; i < kIsomerBranchCount; ++i)
        if (nuclide.key() == kIsomerBranches[i].parent && !NuclideByKey(kIsomerBranches[i].isomer))
            out.emplace_back(kIsomerBranches[i].how);
    return out;
}

ChainMode ParseChainMode(std::string_view text)
{
    for (ChainMode mode : {ChainMode::kEquilibrium, ChainMode::kParent, ChainMode::kIngrowth})
        if (text == ChainModeName(mode))
            return mode;
    throw Error("unknown chain " + Quoted(text) +
                ": equilibrium (the descendants in equilibrium with the parent, the default), parent (the nuclide "
                "alone, freshly separated) or ingrowth (grown in from the pure parent over the time of --decay)");
}

const char *ChainModeName(ChainMode mode)
{
    switch (mode) {
    case ChainMode::kEquilibrium: return "equilibrium";
    case ChainMode::kParent: return "parent";
    case ChainMode::kIngrowth: return "ingrowth";
    }
    return "";
}

namespace {

// The branches of a nuclide's daughter column, "(B-) Th-228 98.62 (alpha) Fr-223 1.38": each
// daughter nucleus and the fraction of the decays that reach it.
std::vector<std::pair<std::string, double>> Branches(std::string_view daughters)
{
    std::vector<std::pair<std::string, double>> out;
    const std::string text(daughters);
    std::size_t i = 0;
    const auto word = [&]() {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        if (i < text.size() && text[i] == '(') {
            i = text.find(')', i);
            i = i == std::string::npos ? text.size() : i + 1;
        } else {
            while (i < text.size() && text[i] != ' ')
                ++i;
        }
        return text.substr(start, i - start);
    };
    while (i < text.size()) {
        const std::string w = word();
        if (w.empty() || w[0] == '(')
            continue;
        const std::string percent = word();
        double value = 0;
        const NumberRead read = ReadDecimal(percent.data(), percent.data() + percent.size(), &value);
        if (read.status == NumberStatus::kOk)
            out.emplace_back(w, value / 100);
    }
    return out;
}

const IsomerBranchData *IsomerBranch(std::string_view parent, std::string_view isomer)
{
    for (int i = 0; i < kIsomerBranchCount; ++i)
        if (parent == kIsomerBranches[i].parent && isomer == kIsomerBranches[i].isomer)
            return &kIsomerBranches[i];
    return nullptr;
}

std::string_view Symbol(std::string_view origin)
{
    return origin.substr(0, origin.find('-'));
}

// The energy of the line of a predecessor's file that is a member's line already, if any: a
// transition of the member's own nucleus (the isomeric transition of Ba-137m, and the X-rays of its
// conversion, which Cs-137's file lists), of the same kind, energy within 0.01 keV and emitter (the
// element, for an X-ray). Lines in the member's daughter are its own decay's, whatever the
// predecessor lists at the same energy (Pa-234m and Pa-234 both feed U-234's levels); annihilation
// photons are each nuclide's own.
std::optional<double> Carries(const Nuclide &predecessor, const Nuclide &member, const NuclideLine &line)
{
    const std::string_view key = member.key();
    const std::string_view nucleus = key.back() == 'm' ? key.substr(0, key.size() - 1) : key;
    const bool own = line.kind[0] == 'X' ? Symbol(line.origin) == Symbol(nucleus) : line.origin == nucleus;
    if (line.kind == "g511" || !own)
        return std::nullopt;
    for (const NuclideLine &p : predecessor.lines())
        if (p.kind == line.kind && std::fabs(p.energy - line.energy) <= 0.01 &&
            (line.kind[0] == 'X' ? Symbol(p.origin) == Symbol(line.origin) : p.origin == line.origin))
            return p.energy;
    return std::nullopt;
}

const MissingNuclideData *MissingNuclide(std::string_view key)
{
    for (int i = 0; i < kMissingNuclideCount; ++i)
        if (key == kMissingNuclides[i].key)
            return &kMissingNuclides[i];
    return nullptr;
}

}  // namespace

Chain::Chain(const Nuclide &parent)
{
    members_.push_back({parent, 1, 1, {}, parent.Yields(), {}});
    const double lambda_p = std::log(2.0) / parent.half_life();
    const std::string equilibrium(parent.equilibrium());
    const auto in_file = [&](const std::string &key) {
        // The descendants the parent's file is given in equilibrium with: counted in its lines.
        std::size_t at = 0;
        while ((at = equilibrium.find(key, at)) != std::string::npos) {
            const std::size_t end = at + key.size();
            if ((at == 0 || equilibrium[at - 1] == ' ') && (end == equilibrium.size() || equilibrium[end] == ' '))
                return true;
            at = end;
        }
        return false;
    };
    // The branches to descendants the data lack: the nucleus, its half-life as printed, the member
    // it comes from and the share of that member's decays.
    struct Lacking {
        std::string key, half_life;
        std::size_t from;
        double fraction;
    };
    std::vector<Lacking> lacking_branches;
    // Breadth first from the parent; a nucleus reached by two paths is one member with two
    // predecessors. Decay lowers the energy, so no member is its own descendant.
    for (std::size_t m = 0; m < members_.size(); ++m) {
        const Nuclide from = members_[m].nuclide;
        std::vector<std::pair<std::string, double>> branches;
        for (const auto &[nucleus, fraction] : Branches(from.daughters())) {
            const std::string isomer = nucleus + "m";
            const IsomerBranchData *split = isomer != from.key() ? IsomerBranch(from.key(), isomer) : nullptr;
            if (split == nullptr) {
                branches.emplace_back(nucleus, fraction);
                continue;
            }
            if (split->to_isomer < 0) {
                // No share is known; neither state may be a member.
                for (const std::string &state : {isomer, nucleus}) {
                    const std::optional<Nuclide> d = NuclideByKey(state);
                    if (d && d->half_life() < from.half_life() && d->half_life() <= kLongestMemberHalfLife &&
                        d->half_life() < parent.half_life())
                        throw Error("no isomeric branching of " + std::string(from.key()) + " to " + isomer +
                                    " in the data, which its chain needs");
                }
                continue;
            }
            branches.emplace_back(isomer, fraction * split->to_isomer);
            branches.emplace_back(nucleus, fraction * (1 - split->to_isomer));
        }
        for (const auto &[key, fraction] : branches) {
            if (!(fraction > 0) || in_file(key))
                continue;
            const std::optional<Nuclide> d = NuclideByKey(key);
            const MissingNuclideData *lacking = d ? nullptr : MissingNuclide(key);
            if (!d && !lacking)
                continue;  // stable
            const double half_life = d ? d->half_life() : lacking->half_life;
            const bool outlives = half_life >= parent.half_life();
            if (outlives || half_life > kLongestMemberHalfLife) {
                const std::string end = key + " (" + (d ? std::string(d->half_life_text()) : lacking->half_life_text) +
                                        ", longer than " +
                                        (outlives ? std::string(parent.key()) + "'s half-life" : "180 days") +
                                        (d ? ")" : "; not in the data)");
                if (std::find(ends_.begin(), ends_.end(), end) == ends_.end())
                    ends_.push_back(end);
                continue;
            }
            if (lacking) {
                lacking_branches.push_back({key, lacking->half_life_text, m, fraction});
                continue;
            }
            std::size_t k = 0;
            while (k < members_.size() && members_[k].nuclide.key() != d->key())
                ++k;
            if (k == members_.size()) {
                Member member{*d, 0, 0, {}, {}, {}};
                members_.push_back(member);
            }
            members_[k].from.emplace_back(static_cast<int>(m), fraction);
        }
    }
    // Ratios and branchings in an order where every predecessor comes first: by decreasing
    // half-life would not do (a short-lived member may feed a longer one); by repeated passes.
    std::vector<bool> done(members_.size(), false);
    done[0] = true;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t k = 1; k < members_.size(); ++k) {
            if (done[k])
                continue;
            bool ready = true;
            for (const auto &[j, b] : members_[k].from)
                ready = ready && done[j];
            if (!ready)
                continue;
            const double lambda = std::log(2.0) / members_[k].nuclide.half_life();
            double fed = 0, branching = 0;
            for (const auto &[j, b] : members_[k].from) {
                fed += b * members_[j].ratio;
                branching += b * members_[j].branching;
            }
            members_[k].ratio = lambda / (lambda - lambda_p) * fed;
            members_[k].branching = branching;
            done[k] = changed = true;
        }
    }
    // The missing members and their share of the parent's decays, now that the members' are known;
    // one reached by two paths is one, its shares summed.
    for (const Lacking &l : lacking_branches) {
        const double share = l.fraction * members_[l.from].branching;
        auto same = std::find_if(missing_.begin(), missing_.end(), [&](const Missing &x) { return x.key == l.key; });
        if (same == missing_.end())
            missing_.push_back({l.key, l.half_life, share});
        else
            same->branching += share;
    }
    // Each member's lines but those a predecessor's file carries.
    for (std::size_t k = 1; k < members_.size(); ++k) {
        Member &member = members_[k];
        for (const NuclideLine &line : member.nuclide.lines()) {
            bool carried = false;
            for (const auto &from : member.from)
                if (const std::optional<double> at = Carries(members_[from.first].nuclide, member.nuclide, line)) {
                    const int j = from.first;
                    carried = true;
                    const bool known = std::any_of(carried_lines_.begin(), carried_lines_.end(), [&](const CarriedLine &c) {
                        return c.by == j && c.energy == *at;
                    });
                    if (!known)
                        carried_lines_.push_back({j, static_cast<int>(k), *at});
                }
            if (carried)
                member.carried.push_back(line.energy);
            else if (line.yield > 0)
                member.yields.push_back({line.energy, line.yield});
        }
    }
}

std::string ChainFault(const Chain &chain, std::vector<std::string> *warnings)
{
    const std::string parent(chain.members().front().nuclide.key());
    for (const Chain::Missing &m : chain.missing()) {
        const std::string share = NumberText(100 * m.branching, 3) + " % of its decays";
        if (m.branching >= kMissingMemberRefused)
            return parent + "'s chain counts " + m.key + " (" + m.half_life + ", " + share +
                   ") and what follows it, but the data have no lines of " + m.key + ": --chain parent takes " +
                   parent + " alone, and " + m.key + "'s lines can be given beside it as a source file (--source)";
        if (warnings && m.branching >= kMissingMemberWarned)
            warnings->push_back(parent + "'s chain leaves out " + m.key + " (" + m.half_life + ", " + share +
                                ") and what follows it: the data have no lines of " + m.key);
    }
    return "";
}

namespace {

// The activity of the last of a linear chain of decay constants (1/s), of branchings b[k] from
// member k to k + 1, after t seconds, from a pure first member of activity a0: Bateman's
// solution, A_n = a0 (prod b) (prod_{k>1} lambda_k) sum_i e^(-lambda_i t) / prod_{j!=i} (lambda_j -
// lambda_i).
double Bateman(const std::vector<double> &lambda, const std::vector<double> &b, double a0, double t)
{
    const std::size_t n = lambda.size();
    double factor = a0;
    for (std::size_t k = 0; k + 1 < n; ++k)
        factor *= b[k] * lambda[k + 1];
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double denominator = 1;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i) {
                double d = lambda[j] - lambda[i];
                if (std::fabs(d) < 1e-12 * lambda[i])
                    d = 1e-12 * lambda[i];  // two equal constants: the limit, near enough
                denominator *= d;
            }
        sum += std::exp(-lambda[i] * t) / denominator;
    }
    return std::max(0.0, factor * sum);
}

}  // namespace

std::vector<double> Chain::Activities(double activity, double seconds, ChainMode mode) const
{
    std::vector<double> out(members_.size(), 0.0);
    const double parent = activity * members_[0].nuclide.Remaining(seconds);
    out[0] = parent;
    if (mode == ChainMode::kParent)
        return out;
    if (mode == ChainMode::kEquilibrium) {
        for (std::size_t k = 1; k < members_.size(); ++k)
            out[k] = parent * members_[k].ratio;
        return out;
    }
    // Grown in: along every path from the parent to each member, Bateman's linear chain.
    struct Path {
        std::size_t last;
        std::vector<double> lambda, b;
    };
    std::vector<Path> paths = {{0, {std::log(2.0) / members_[0].nuclide.half_life()}, {}}};
    for (std::size_t p = 0; p < paths.size(); ++p) {
        const Path path = paths[p];
        if (path.last > 0)
            out[path.last] += Bateman(path.lambda, path.b, activity, seconds);
        for (std::size_t k = 1; k < members_.size(); ++k)
            for (const auto &[j, b] : members_[k].from)
                if (static_cast<std::size_t>(j) == path.last) {
                    Path next = path;
                    next.last = k;
                    next.lambda.push_back(std::log(2.0) / members_[k].nuclide.half_life());
                    next.b.push_back(b);
                    paths.push_back(next);
                }
    }
    return out;
}

double AirKermaRateConstant(const Nuclide &nuclide, double cutoff, ChainMode mode, const Lookup &lookup)
{
    CheckCutoff(cutoff);
    if (mode == ChainMode::kIngrowth)
        throw Error("a chain grown in has an age, not a constant: equilibrium or parent");
    const Chain chain(nuclide);
    if (mode != ChainMode::kParent) {
        const std::string fault = ChainFault(chain, nullptr);
        if (!fault.empty())
            throw Error(fault);
    }
    const std::vector<double> activity = chain.Activities(1e6, 0, mode);
    std::vector<SpectrumLine> lines;
    for (std::size_t k = 0; k < (mode == ChainMode::kParent ? 1 : chain.members().size()); ++k)
        for (const SpectrumLine &y : chain.members()[k].yields)
            if (y.energy >= cutoff && y.weight * activity[k] > 0)
                lines.push_back({y.energy, y.weight * activity[k]});
    if (lines.empty())
        return 0;
    return PointSource(std::move(lines)).Rates(100, {}, lookup).unshielded;
}

double MeanBetaEnergy(const Nuclide &nuclide)
{
    for (int i = 0; i < kBetaEmitterCount; ++i)
        if (nuclide.key() == kBetaEmitters[i].key)
            return kBetaEmitters[i].mean_beta;
    return 0;
}

std::vector<Nuclide> SearchNuclides(std::string_view word)
{
    std::vector<Nuclide> found;
    if (word.size() > kLongestNuclideName)
        return found;  // longer than any key or element's name
    const std::string wanted = NormalizedName(word), canonical = Canonical(word);
    for (int i = 0; i < kNuclideCount; ++i)
        if (NormalizedName(kNuclideData[i].key).find(wanted) != std::string::npos ||
            NormalizedName(kNuclideData[i].element).find(wanted) != std::string::npos ||
            canonical == NormalizedName(kNuclideData[i].key))
            found.push_back(Nuclide(i));
    return found;
}

double ParseDuration(std::string_view text)
{
    constexpr double kYear = 365.25 * 86400;
    static const std::pair<std::string_view, double> kUnits[] = {
        {"s", 1},         {"sec", 1},         {"second", 1},       {"seconds", 1},    {"min", 60},
        {"minute", 60},   {"minutes", 60},    {"h", 3600},         {"hour", 3600},    {"hours", 3600},
        {"d", 86400},     {"day", 86400},     {"days", 86400},     {"w", 7 * 86400},  {"week", 7 * 86400},
        {"weeks", 7 * 86400}, {"y", kYear},   {"a", kYear},        {"year", kYear},   {"years", kYear}};
    double value = 0;
    const NumberRead read = ReadDecimal(text.data(), text.data() + text.size(), &value);
    std::string_view unit = read.status == NumberStatus::kNone ? text : text.substr(read.end - text.data());
    while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\t'))
        unit.remove_prefix(1);
    for (const auto &[name, seconds] : kUnits)
        if (unit == name && read.status == NumberStatus::kOk && !DurationFault(value * seconds))
            return value * seconds + 0.0;  // -0 is 0
    for (std::string_view month : {"mo", "month", "months", "m"})
        if (unit == month)
            throw Error("bad time " + Quoted(text) + ": months are of no one length (28 to 31 days): give days (90d), "
                        "weeks (13w) or years (0.25y)");
    throw Error("bad time " + Quoted(text) + ": a number of zero or more with its unit, s, min, h, d, w (7 days) or y "
                "(or a: 365.25 days)");
}

const char *DurationFault(double seconds)
{
    if (!(seconds >= 0))
        return "a time is a number of zero or more";
    if (!std::isfinite(seconds))
        return "beyond the range of numbers";
    return nullptr;
}

const char *CutoffFault(double kev)
{
    if (!(kev >= 0) || !std::isfinite(kev))
        return "a cutoff is an energy of zero or more";
    return nullptr;
}

void CheckCutoff(double kev)
{
    if (const char *fault = CutoffFault(kev))
        throw Error("bad cutoff " + NumberText(kev) + " keV: " + fault);
}

}  // namespace att
