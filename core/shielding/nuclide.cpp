#include <att/nuclide.h>

#include <cctype>
#include <cmath>
#include <string>

#include <att/dose.h>
#include <att/error.h>
#include <att/library.h>
#include <att/number.h>
#include <att/source.h>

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
    const std::string list = Listed(guesses, "or");
    throw Error("unknown nuclide " + Quoted(text) + (list.empty() ? "" : " (did you mean " + list + "?)") +
                "; attcalc --nuclides lists them");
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
    static const std::pair<std::string_view, double> kUnits[] = {
        {"s", 1}, {"min", 60}, {"h", 3600}, {"d", 86400}, {"y", 365.25 * 86400}, {"a", 365.25 * 86400}};
    double value = 0;
    const NumberRead read = ReadDecimal(text.data(), text.data() + text.size(), &value);
    std::string_view unit = read.status == NumberStatus::kNone ? text : text.substr(read.end - text.data());
    while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\t'))
        unit.remove_prefix(1);
    for (const auto &[name, seconds] : kUnits)
        if (unit == name && read.status == NumberStatus::kOk && !DurationFault(value * seconds))
            return value * seconds + 0.0;  // -0 is 0
    throw Error("bad time " + Quoted(text) + ": a number of zero or more with its unit, s, min, h, d, y or a");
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

}  // namespace att
