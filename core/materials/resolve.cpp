// The resolver of a user's text: a mixture, a named material or an alias, an element, a formula
// (with a dopant group), or attform's element tokens, with what it noticed on the way.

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
