// The chemical formula parser: one pass over the text with an explicit stack of open groups, so
// that any nesting depth costs memory, not the call stack.

#include <att/materials/formula.h>

#include <cmath>
#include <limits>
#include <string>

#include "atomic_table.h"
#include <att/text/error.h>
#include <att/text/number.h>
#include "formula_internal.h"
#include "text.h"

namespace att {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// Bytes of the separators between the parts of a hydrate: "*", and the middle dots U+00B7,
// U+2022, U+2219 and U+22C5 in UTF-8. Returns the separator's length at text[i], 0 if none.
std::size_t SeparatorAt(std::string_view text, std::size_t i)
{
    static const std::string_view kSeparators[] = {"*", "\xC2\xB7", "\xE2\x80\xA2", "\xE2\x88\x99",
                                                   "\xE2\x8B\x85"};
    for (std::string_view separator : kSeparators)
        if (text.substr(i, separator.size()) == separator)
            return separator.size();
    return 0;
}

// Adds atoms of element z to the list; returns false if the sum overflows.
bool Add(std::vector<AtomCount> &atoms, int z, double count)
{
    for (AtomCount &a : atoms)
        if (a.z == z) {
            a.atoms += count;
            return std::isfinite(a.atoms);
        }
    atoms.push_back({z, count});
    return std::isfinite(count);
}

// Counts below the normal range of the doubles have lost digits: refused, as are products of
// counts that fall there.
constexpr double kSmallestCount = std::numeric_limits<double>::min();

// Adds count x each of the atoms to the list; the offset (in the text reported) names the count
// if a product overflows or falls below the normal doubles.
void Merge(std::vector<AtomCount> &into, const std::vector<AtomCount> &atoms, double count,
           std::size_t offset)
{
    for (const AtomCount &a : atoms) {
        const double product = a.atoms * count;
        if (product < kSmallestCount)
            throw TextError{"count too small", offset};
        if (!Add(into, a.z, product))
            throw TextError{"count too large", offset};
    }
}

class Parser {
public:
    Parser(std::string_view text, std::size_t base) : text_(text), base_(base) {}

    std::vector<AtomCount> Parse()
    {
        std::vector<AtomCount> total;
        std::size_t i = 0;
        for (;;) {
            // One part: an optional leading count, then elements and groups up to a separator.
            const std::size_t start = i;
            double multiplier = 1;
            if (i < text_.size() && IsDigit(text_[i]))
                multiplier = Count(i);
            std::vector<AtomCount> part = Items(i);
            if (part.empty()) {
                if (start < i)
                    Fail("no element after the count", start);
                if (i < text_.size())
                    Fail("nothing before " + Quoted(text_.substr(i, SeparatorAt(text_, i))), i);
                Fail("empty formula", start);
            }
            Merge(total, part, multiplier, base_ + start);
            if (i == text_.size())
                return total;
            const std::size_t separator = i;
            i += SeparatorAt(text_, i);
            if (i == text_.size())
                Fail("nothing after " + Quoted(text_.substr(separator, i - separator)), separator);
        }
    }

private:
    struct Group {
        std::vector<AtomCount> atoms;
        char close;          // ')' or ']'
        std::size_t opened;  // offset of the opening bracket
    };

    [[noreturn]] void Fail(const std::string &what, std::size_t offset) const
    {
        throw TextError{what, base_ + offset};
    }

    // A count at text[i] (digits, optionally a point and more digits); moves i past it.
    double Count(std::size_t &i) const
    {
        const std::size_t start = i;
        while (i < text_.size() && IsDigit(text_[i]))
            ++i;
        if (i + 1 < text_.size() && text_[i] == '.' && IsDigit(text_[i + 1])) {
            ++i;
            while (i < text_.size() && IsDigit(text_[i]))
                ++i;
        }
        double value = 0;
        const NumberRead read = ReadDecimal(text_.data() + start, text_.data() + i, &value);
        if (read.status == NumberStatus::kOutOfRange)
            Fail(value == 0 ? "count too small" : "count too large", start);
        if (value == 0)
            Fail("count of zero", start);
        if (value < kSmallestCount)
            Fail("count too small", start);
        return value;
    }

    // Elements and groups from text[i] up to a separator or the end, with their counts.
    std::vector<AtomCount> Items(std::size_t &i) const
    {
        std::vector<Group> open;  // open[0] is the part itself
        open.push_back({{}, '\0', 0});
        while (i < text_.size() && SeparatorAt(text_, i) == 0) {
            const char c = text_[i];
            const std::size_t at = i;
            if (IsUpper(c)) {
                std::size_t length = i + 1 < text_.size() && IsLower(text_[i + 1]) ? 2 : 1;
                const char symbol[3] = {c, length == 2 ? text_[i + 1] : '\0', '\0'};
                const int z = AtomicNumber(symbol);
                if (z == 0)
                    Fail("unknown element \"" + std::string(symbol) + "\"", at);
                i += length;
                const std::size_t count_at = i;
                const double count = i < text_.size() && IsDigit(text_[i]) ? Count(i) : 1;
                if (!Add(open.back().atoms, z, count))
                    Fail("count too large", count_at);
            } else if (c == '(' || c == '[') {
                open.push_back({{}, c == '(' ? ')' : ']', at});
                ++i;
            } else if (c == ')' || c == ']') {
                if (open.size() == 1)
                    Fail(std::string("unbalanced \"") + c + "\"", at);
                if (c != open.back().close)
                    Fail(std::string("\"") + c + "\" where \"" + open.back().close + "\" was expected", at);
                if (open.back().atoms.empty())
                    Fail("empty group", open.back().opened);
                ++i;
                const std::size_t count_at = i;
                const double count = i < text_.size() && IsDigit(text_[i]) ? Count(i) : 1;
                Group group = std::move(open.back());
                open.pop_back();
                Merge(open.back().atoms, group.atoms, count, base_ + count_at);
            } else if (IsDigit(c)) {
                Fail("count without an element", at);
            } else if (IsLower(c)) {
                Fail(std::string("\"") + c + "\": element symbols begin with a capital letter", at);
            } else {
                Fail("stray character " + Quoted(text_.substr(i, CharacterLength(text_, i))), at);
            }
        }
        if (open.size() > 1)
            Fail(std::string("unbalanced \"") + (open.back().close == ')' ? '(' : '[') + "\"",
                 open.back().opened);
        return std::move(open.front().atoms);
    }

    std::string_view text_;
    std::size_t base_;  // offset of text_ in the text reported
};

}  // namespace

std::vector<AtomCount> ParseFormulaAt(std::string_view formula, std::size_t base)
{
    return Parser(formula, base).Parse();
}

std::vector<AtomCount> ParseFormula(std::string_view formula)
{
    try {
        return ParseFormulaAt(formula, 0);
    } catch (const TextError &error) {
        throw Error(DescribeTextError("formula", formula, error));
    }
}

}  // namespace att
