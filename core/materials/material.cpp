// Materials: construction from every kind of description, the mixture rule, and the resolver of
// a user's text.

#include <att/materials/material.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "atomic_table.h"
#include "compiled.h"
#include "coefficients_internal.h"
#include "element_token.h"
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/text/units.h>
#include "formula_internal.h"
#include "interpolation.h"
#include "text.h"

namespace att {

namespace {

std::string_view Trim(std::string_view text, std::size_t *offset = nullptr)
{
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    if (offset != nullptr)
        *offset += first;
    return text.substr(first, last - first);
}

// The material of a formula's atoms: each element's mass is its atoms x its atomic weight.
Material AtomsMaterial(std::string_view formula, const std::vector<AtomCount> &atoms)
{
    std::vector<Constituent> constituents;
    for (const AtomCount &a : atoms)
        constituents.push_back({a.z, a.atoms * AtomicTable[a.z - 1].atomic_weight});
    return Material(std::string(formula), "chemical formula", std::move(constituents));
}

std::vector<Material> MakeNamedMaterials()
{
    std::vector<Material> materials;
    for (const LibraryEntry &entry : Library())
        materials.push_back(entry.MakeMaterial());
    return materials;
}

// A token of the resolver: attform's token whose amount is the whole rest of the token.
bool WholeToken(const std::string &token)
{
    const std::size_t colon = token.find(':');
    double amount;
    int used = 0;
    return colon != std::string::npos &&
           std::sscanf(token.c_str() + colon + 1, "%lf%n", &amount, &used) == 1 &&
           colon + 1 + used == token.size();
}

// Element tokens separated by blanks, in the text at offset base of the text reported.
Material ResolveTokens(std::string_view text, std::size_t base, std::string name, Resolution *resolution)
{
    std::vector<std::string> tokens;
    for (const Word &word : Words(text, IsBlank)) {
        std::string token(word.text);
        int z;
        double moles;
        if (ParseElementToken(token.c_str(), &z, &moles) != TokenStatus::kOk || !WholeToken(token))
            throw TextError{Quoted(token) + " is not symbol:amount (such as H:2)", base + word.offset};
        tokens.push_back(std::move(token));
    }
    const std::string warning = MassFractionWarning(tokens);
    if (resolution != nullptr && !warning.empty())
        resolution->warnings.push_back(warning);
    return TokenMaterial(tokens, std::move(name));
}

bool IsLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

// Whether a text that is no formula was meant as a name: it begins with a small letter, holds a
// hyphen, or two small letters in a row, which no formula does.
bool LooksLikeName(std::string_view text)
{
    if (text.empty() || IsLowerLetter(text[0]) || text.find('-') != std::string_view::npos)
        return true;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (IsLowerLetter(text[i - 1]) && IsLowerLetter(text[i]))
            return true;
    return false;
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const std::vector<std::string_view> &names)
{
    return Listed(names, "or");
}

// The element whose symbol the text is, but for the case of its letters ("PB", "pb"); null if none.
const Element *ElementIgnoringCase(std::string_view text)
{
    if (text.empty() || text.size() > 2)
        return nullptr;
    std::string symbol(1, text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 'a' + 'A') : text[0]);
    if (text.size() == 2)
        symbol += LowerCase(text[1]);
    return FindElement(symbol);
}

std::string UnknownMaterial(std::string_view text)
{
    std::vector<std::string_view> guesses;
    if (const Element *element = ElementIgnoringCase(text))
        guesses.push_back(element->symbol);
    for (std::string_view key : SuggestMaterials(text, 4 - guesses.size()))
        guesses.push_back(key);
    return "unknown material " + Quoted(text) + (guesses.empty() ? "" : " (did you mean " + Alternatives(guesses) + "?)");
}

// A group of one element without a count, "NaI(Tl)", "NaI[Tl]", "(Tl)NaI": the way dopants are
// written, which a formula reads as one atom per formula unit. The offset of the first such group,
// or npos.
std::size_t DopantGroup(std::string_view text)
{
    for (std::size_t open = 0; open < text.size(); ++open) {
        if (text[open] != '(' && text[open] != '[')
            continue;
        const char close = text[open] == '(' ? ')' : ']';
        std::size_t end = open + 1;
        if (end < text.size() && text[end] >= 'A' && text[end] <= 'Z')
            ++end;
        else
            continue;
        if (end < text.size() && IsLowerLetter(text[end]))
            ++end;
        if (end >= text.size() || text[end] != close)
            continue;
        const bool counted = end + 1 < text.size() && (std::isdigit(static_cast<unsigned char>(text[end + 1])) ||
                                                       text[end + 1] == '.');
        if (!counted)
            return open;
    }
    return std::string_view::npos;
}

// One material that is not a mixture, at offset base of the text reported.
Material ResolveSingle(std::string_view text, std::size_t base, Resolution *resolution)
{
    const LibraryMatch match = LookupLibrary(text);
    if (text.find(':') != std::string_view::npos) {
        // Element tokens, unless the text names a material whose name holds a colon ("LaBr3:Ce").
        if (match.entry != nullptr)
            return match.entry->MakeMaterial();
        if (match.candidates.empty())
            return ResolveTokens(text, base, std::string(text), resolution);
    }
    std::optional<std::vector<AtomCount>> atoms;
    std::optional<TextError> formula_error;
    // What is no formula by its look ("water") is not read as one.
    const bool may_be_formula = !LooksLikeName(text);
    if (may_be_formula) {
        try {
            atoms = ParseFormulaAt(text, base);
        } catch (const TextError &error) {
            formula_error = error;
        }
    }
    // A key, name or alias as written names its material, even where it is a formula too (NaI).
    if (match.entry != nullptr && match.exact_case) {
        if (atoms && resolution != nullptr)
            resolution->notes.push_back(Quoted(text) + " is the named material " + std::string(match.entry->key) +
                                        " (" + std::string(match.entry->name) + "), not the chemical formula");
        return match.entry->MakeMaterial();
    }
    if (const Element *element = FindElement(text))
        return ElementMaterial(*element);
    if (atoms) {
        const std::size_t dopant = DopantGroup(text);
        if (dopant != std::string_view::npos) {
            const std::size_t close = text.find(text[dopant] == '(' ? ')' : ']', dopant);
            const std::string host = std::string(text.substr(0, dopant)) + std::string(text.substr(close + 1));
            const std::string dopant_symbol(text.substr(dopant + 1, close - dopant - 1));
            throw TextError{"a group without a count is one " + dopant_symbol + " atom per formula unit; "
                            "for a doping level, give a mixture by mass such as \"0.998 " + host + " + 0.002 " +
                            dopant_symbol + "\"",
                            base + dopant};
        }
        // A formula is read as written; what it would be with its letters in another case is said.
        if (resolution != nullptr) {
            const Element *element = ElementIgnoringCase(text);
            if (match.entry != nullptr)
                resolution->warnings.push_back(Quoted(text) + " is read as a chemical formula; the named material " +
                                               std::string(match.entry->key) + " (" + std::string(match.entry->name) +
                                               ") is written otherwise");
            else if (element != nullptr)
                resolution->warnings.push_back(Quoted(text) + " is read as a chemical formula; " + element->name +
                                               " is written " + element->symbol);
        }
        try {
            return AtomsMaterial(text, *atoms);
        } catch (const Error &) {
            throw TextError{"count too large", base};  // the formula's mass overflows
        }
    }
    if (match.entry != nullptr)
        return match.entry->MakeMaterial();  // a name in another case: "WATER", "Air (dry)"
    if (!match.candidates.empty()) {
        std::vector<std::string_view> keys;
        for (const LibraryEntry *entry : match.candidates)
            keys.push_back(entry->key);
        throw TextError{"ambiguous material " + Quoted(text) + ": it names " + Alternatives(keys), base};
    }
    if (!may_be_formula)
        throw TextError{UnknownMaterial(text), base};
    throw *formula_error;
}

// A weight at the start of a mixture part: a number, or a percentage. Moves i past it.
double Weight(std::string_view part, std::size_t &i, bool *percent, std::size_t base)
{
    double value = 0;
    const NumberRead read = ReadDecimal(part.data(), part.data() + part.size(), &value);
    if (read.status == NumberStatus::kNone)
        throw TextError{"missing weight before " + Quoted(part), base};
    i = read.end - part.data();
    *percent = i < part.size() && part[i] == '%';
    i += *percent;
    if (read.status != NumberStatus::kOk || !(value >= 0) || !std::isfinite(value) ||
        (i < part.size() && !IsBlank(part[i])))
        throw TextError{"bad weight " + Quoted(part.substr(0, part.find_first_of(" \t"))), base};
    return value;
}

// Whether a text begins with a percentage: "100% water" is a mixture of one part.
bool StartsWithPercentage(std::string_view text)
{
    double value;
    const NumberRead read = ReadDecimal(text.data(), text.data() + text.size(), &value);
    return read.status != NumberStatus::kNone && read.end < text.data() + text.size() && *read.end == '%';
}

// The parts of a mixture; offsets count in the whole text, which may have blanks around the name.
Material ResolveMixture(std::string_view text, std::string_view name, Resolution *resolution)
{
    std::vector<std::pair<double, Material>> parts;
    std::size_t start = 0;
    int percentages = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        const std::size_t end = plus == std::string_view::npos ? text.size() : plus;
        std::size_t at = start;
        const std::string_view part = Trim(text.substr(start, end - start), &at);
        if (part.empty())
            throw TextError{"empty part", at};
        std::size_t i = 0;
        bool percent = false;
        const double weight = Weight(part, i, &percent, at);
        percentages += percent;
        std::size_t material_at = at + i;
        const std::string_view material = Trim(part.substr(i), &material_at);
        if (material.empty())
            throw TextError{"no material after the weight", at};
        if (percentages != 0 && percentages != static_cast<int>(parts.size()) + 1)
            throw TextError{"give every weight as a percentage, or none", at};
        parts.emplace_back(weight, ResolveSingle(material, material_at, resolution));
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    double total = 0;
    for (const auto &part : parts)
        total += part.first;
    if (!(total > 0) || !std::isfinite(total))
        throw TextError{total > 0 ? "the weights overflow" : "the weights sum to zero", 0};
    if (parts.size() == 1)
        return parts[0].second;  // all of one material is that material, density and all
    return MixMaterials(parts, std::string(name));
}

}  // namespace

Material::Material(std::string name, std::string description, std::vector<Constituent> constituents,
                   std::optional<double> density)
    : name_(std::move(name)), description_(std::move(description)), total_(0),
      compiled_(std::make_shared<CompiledCurves>())
{
    for (const Constituent &c : constituents) {
        if (c.z < 1 || c.z > kElements)
            throw Error("no element of atomic number " + std::to_string(c.z) + " in the tables");
        if (!(c.mass >= 0))
            throw Error(Quoted(name_) + ": the mass of an element is not a number of zero or more");
        if (std::isinf(c.mass))
            throw Error(Quoted(name_) + ": the masses of its elements overflow");
        auto same = std::find_if(constituents_.begin(), constituents_.end(),
                                 [&c](const Constituent &d) { return d.z == c.z; });
        if (same == constituents_.end())
            constituents_.push_back(c);
        else
            same->mass += c.mass;
        total_ += c.mass;
    }
    if (!std::isfinite(total_))
        throw Error(Quoted(name_) + ": the masses of its elements overflow");
    // An element without mass adds nothing to any sum.
    constituents_.erase(std::remove_if(constituents_.begin(), constituents_.end(),
                                       [](const Constituent &c) { return c.mass == 0; }),
                        constituents_.end());
    if (total_ == 0)
        throw Error(Quoted(name_) + " has no mass: every amount is zero");
    for (const Constituent &c : constituents_)
        fractions_.push_back(c.mass / total_);
    if (density)
        SetDensity(*density);
}

void Material::SetDensity(double density)
{
    if (const char *fault = DensityFault(density))
        throw Error("bad density " + NumberText(density) + " g/cm3: " + fault);
    density_ = density;
}

std::vector<std::pair<int, double>> Material::MassFractions() const
{
    std::vector<std::pair<int, double>> fractions;
    for (const Constituent &c : constituents_)
        fractions.emplace_back(c.z, c.mass / total_);
    std::sort(fractions.begin(), fractions.end());
    return fractions;
}

double Material::ZOverA() const
{
    double sum = 0;
    for (const auto &[z, fraction] : MassFractions())
        sum += fraction * kElementData[z - 1].z_over_a;
    return sum;
}

double Material::MassCoefficient(Coefficient coefficient, double energy, const Lookup &lookup) const
{
    CheckEnergy(energy, lookup);
    CheckModelHas(coefficient, lookup);
    if (coefficient == Coefficient::kMuEnRho)
        CheckMuEnEnergy(energy);
    if (lookup.interpolation == Interpolation::kPartials && coefficient != Coefficient::kMuEnRho)
        return InteractionsAt(energy, lookup).Of(coefficient);
    const double log_energy =
        lookup.interpolation != Interpolation::kLinear ? std::log(energy) : 0.0;
    const Constituent *c = constituents_.data();
    const int n = static_cast<int>(constituents_.size());
    const auto mass = [c](int i) { return c[i].mass; };
    const double value =
        coefficient == Coefficient::kMuEnRho
            ? MassWeightedMean(n, total_, mass,
                               [&](int i) { return MuEnTable3(c[i].z, energy, log_energy, lookup); })
            : MassWeightedMean(n, total_, mass, [&](int i) {
                  return std::exp(LogMuRhoTable3(c[i].z, energy, log_energy, lookup));
              });
    return FiniteCoefficient(value, energy);
}

Interactions Material::InteractionsAt(double energy, const Lookup &lookup) const
{
    CheckEnergy(energy, lookup);
    CheckModelHas(Coefficient::kCoherent, lookup);
    const double log_energy = std::log(energy);
    double sum[kInteractions] = {0, 0, 0, 0, 0};
    for (std::size_t k = 0; k < constituents_.size(); ++k) {
        double parts[kInteractions];
        ElementInteractions(constituents_[k].z, energy, log_energy, lookup, parts);
        const double fraction = fractions_[k];
        for (int column = 0; column < kInteractions; ++column)
            sum[column] += fraction * parts[column];
    }
    Interactions i{sum[0], sum[1], sum[2], sum[3], sum[4]};
    FiniteCoefficient(i.Total(), energy);
    return i;
}

std::vector<Edge> Material::Edges() const
{
    std::vector<Edge> edges;
    for (const auto &[z, fraction] : MassFractions())
        for (const Edge &edge : ElementEdges(z))
            edges.push_back(edge);
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge &a, const Edge &b) { return a.energy < b.energy; });
    return edges;
}

Material ElementMaterial(const Element &element)
{
    return Material(element.symbol, element.name, {{element.z, element.atomic_weight}},
                    element.density);
}

Material FormulaMaterial(std::string_view formula)
{
    return AtomsMaterial(formula, ParseFormula(formula));
}

Material TokenMaterial(const std::vector<std::string> &tokens, std::string name)
{
    std::vector<Constituent> constituents;
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        int z = 0;
        double moles = 0;
        switch (ParseElementToken(token->c_str(), &z, &moles)) {
        case TokenStatus::kMissing:
            throw Error("missing element token (symbol:amount, such as H:2)");
        case TokenStatus::kBad:
            throw Error("bad element token " + Quoted(*token) + " (symbol:amount, such as H:2)");
        case TokenStatus::kOk:
            constituents.push_back({z, moles * AtomicTable[z - 1].atomic_weight});
        }
    }
    return Material(std::move(name), "element tokens", std::move(constituents));
}

std::string MassFractionWarning(const std::vector<std::string> &tokens)
{
    if (tokens.size() < 2)
        return "";
    double sum = 0;
    std::string mixture;
    for (const std::string &token : tokens) {
        int z = 0;
        double amount = 0;
        if (ParseElementToken(token.c_str(), &z, &amount) != TokenStatus::kOk || !(amount > 0 && amount < 1))
            return "";
        sum += amount;
        mixture += std::string(mixture.empty() ? "" : " + ") + token.substr(token.find(':') + 1) + " " +
                   token.substr(0, token.find(':'));
    }
    if (std::fabs(sum - 1) > 0.02)
        return "";
    std::string text;
    for (const std::string &token : tokens)
        text += (text.empty() ? "" : " ") + token;
    return "the amounts of " + Quoted(text) + " sum to " + NumberText(sum, 4) +
           ", as mass fractions do, but element tokens count atoms (H:2 O:1); for mass fractions give a mixture "
           "by mass: " + Quoted(mixture);
}

const std::vector<Material> &NamedMaterials()
{
    static const std::vector<Material> materials = MakeNamedMaterials();
    return materials;
}

const Material *FindNamedMaterial(std::string_view key)
{
    const LibraryMatch match = LookupLibrary(key);
    return match.entry != nullptr ? &NamedMaterials()[match.entry->index] : nullptr;
}

Material MixMaterials(const std::vector<std::pair<double, Material>> &parts, std::string name)
{
    double total = 0;
    for (const auto &[weight, material] : parts) {
        if (!(weight >= 0) || !std::isfinite(weight))
            throw Error("bad weight " + NumberText(weight) + " of " + Quoted(material.name()) +
                        ": a weight is a number of zero or more");
        total += weight;
    }
    if (!(total > 0) || !std::isfinite(total))
        throw Error(total > 0 ? "the weights of the mixture overflow"
                              : "the weights of the mixture sum to zero");
    std::vector<Constituent> constituents;
    for (const auto &[weight, material] : parts) {
        double mass = 0;
        for (const Constituent &c : material.constituents())
            mass += c.mass;
        for (const Constituent &c : material.constituents())
            constituents.push_back({c.z, weight / total * (c.mass / mass)});
    }
    return Material(std::move(name), "mixture by mass", std::move(constituents));
}

Material Resolve(std::string_view typed, Resolution *resolution)
{
    // Blanks that show as nothing or as spaces are spaces; messages quote the text as typed, at
    // the same byte offsets.
    const std::string plain = WithAsciiBlanks(typed);
    const std::string_view text = plain;
    std::size_t base = 0;
    const std::string_view trimmed = Trim(text, &base);
    if (trimmed.empty())
        throw Error("no material given");
    const bool mixture = trimmed.find('+') != std::string_view::npos || StartsWithPercentage(trimmed);
    try {
        if (mixture)
            return ResolveMixture(text, trimmed, resolution);
        return ResolveSingle(trimmed, base, resolution);
    } catch (const TextError &error) {
        if ((error.what.rfind("unknown material", 0) == 0 || error.what.rfind("ambiguous material", 0) == 0) &&
            !mixture)
            throw Error(error.what);
        const char *kind = mixture ? "mixture" : trimmed.find(':') != std::string_view::npos
                                                     ? "element tokens"
                                                     : "formula";
        throw Error(DescribeTextError(kind, typed, error));
    }
}

}  // namespace att
