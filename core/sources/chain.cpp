// The chain of a nuclide: its descendants down to the first that outlives it (or 180 days), their
// equilibrium ratios and branchings, their activities by Bateman's equations, and what the data lack.
#include <att/sources/nuclide.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <att/text/error.h>
#include <att/text/number.h>
#include <att/sources/source.h>

#include "nuclide_table.h"
#include "text.h"

namespace att {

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

namespace {

// Whether the parent's file is given in equilibrium with the descendant `key`: counted in its lines.
bool InFile(const std::string &equilibrium, const std::string &key)
{
    std::size_t at = 0;
    while ((at = equilibrium.find(key, at)) != std::string::npos) {
        const std::size_t end = at + key.size();
        if ((at == 0 || equilibrium[at - 1] == ' ') && (end == equilibrium.size() || equilibrium[end] == ' '))
            return true;
        at = end;
    }
    return false;
}

// The daughters of a member and the fraction of its decays that reach each: a nucleus with an
// isomer split into both states by the isomeric branching. Throws Error where no share is known and
// either state would be a member.
std::vector<std::pair<std::string, double>> BranchesOf(const Nuclide &from, const Nuclide &parent)
{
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
    return branches;
}

}  // namespace

Chain::Chain(const Nuclide &parent)
{
    members_.push_back({parent, 1, 1, {}, parent.Yields(), {}});
    std::vector<Lacking> lacking;
    // Breadth first from the parent; a nucleus reached by two paths is one member with two
    // predecessors. Decay lowers the energy, so no member is its own descendant.
    for (std::size_t m = 0; m < members_.size(); ++m)
        for (const auto &[key, fraction] : BranchesOf(members_[m].nuclide, parent))
            Branch(parent, m, key, fraction, &lacking);
    Ratios(std::log(2.0) / parent.half_life());
    // The missing members and their share of the parent's decays, now that the members' are known;
    // one reached by two paths is one, its shares summed.
    for (const Lacking &l : lacking) {
        const double share = l.fraction * members_[l.from].branching;
        auto same = std::find_if(missing_.begin(), missing_.end(), [&](const Missing &x) { return x.key == l.key; });
        if (same == missing_.end())
            missing_.push_back({l.key, l.half_life, share});
        else
            same->branching += share;
    }
    SplitLines();
}

void Chain::Branch(const Nuclide &parent, std::size_t m, const std::string &key, double fraction,
                   std::vector<Lacking> *lacking)
{
    if (!(fraction > 0) || InFile(std::string(parent.equilibrium()), key))
        return;
    const std::optional<Nuclide> d = NuclideByKey(key);
    const MissingNuclideData *missing = d ? nullptr : MissingNuclide(key);
    if (!d && !missing)
        return;  // stable
    const double half_life = d ? d->half_life() : missing->half_life;
    const bool outlives = half_life >= parent.half_life();
    if (outlives || half_life > kLongestMemberHalfLife) {
        const std::string end = key + " (" + (d ? std::string(d->half_life_text()) : missing->half_life_text) +
                                ", longer than " + (outlives ? std::string(parent.key()) + "'s half-life" : "180 days") +
                                (d ? ")" : "; not in the data)");
        if (std::find(ends_.begin(), ends_.end(), end) == ends_.end())
            ends_.push_back(end);
        return;
    }
    if (missing) {
        lacking->push_back({key, missing->half_life_text, m, fraction});
        return;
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

void Chain::Ratios(double lambda_p)
{
    // In an order where every predecessor comes first: by decreasing half-life would not do (a
    // short-lived member may feed a longer one); by repeated passes.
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
}

void Chain::SplitLines()
{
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

}  // namespace att
