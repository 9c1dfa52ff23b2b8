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
