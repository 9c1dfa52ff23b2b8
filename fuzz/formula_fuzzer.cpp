// The formula parser and the resolver on any bytes: each either gives a material whose mass
// fractions sum to 1, or an att::Error whose message names the text and a column inside it. A
// flat formula (symbols with decimal counts) has its fractions recomputed from the text itself in
// long double, whose range reaches far beyond the doubles', and they must agree. Anything else
// (another exception, a crash, a wrong sum or fraction) is a failure.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <att/physics/element.h>

#include <att/text/error.h>
#include <att/materials/formula.h>
#include <att/materials/material.h>

namespace {

void CheckMaterial(const att::Material &m)
{
    double sum = 0;
    for (const auto &[z, fraction] : m.MassFractions()) {
        // A share far below the normal doubles may come out zero: a trace, not a mistake.
        if (z < 1 || z > 92 || !(fraction >= 0) || !(fraction <= 1))
            std::abort();
        sum += fraction;
    }
    if (std::fabs(sum - 1) > 1e-12)
        std::abort();
    const double mu_rho = m.MuRho(100);
    if (!(mu_rho > 0) || !std::isfinite(mu_rho))
        std::abort();
}

// The mass fractions of a formula of symbols and decimal counts only ("H2O", "Fe0.7Cr0.18"),
// from the text, in long double; empty for any other text.
std::vector<std::pair<int, long double>> ExactFractions(const std::string &text)
{
    std::vector<std::pair<int, long double>> mass;
    long double total = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < 'A' || text[i] > 'Z')
            return {};
        std::size_t end = i + 1;
        if (end < text.size() && text[end] >= 'a' && text[end] <= 'z')
            ++end;
        const att::Element *element = att::FindElement(text.substr(i, end - i));
        if (element == nullptr || end - i != std::string(element->symbol).size())
            return {};
        std::size_t digits = end;
        while (digits < text.size() && ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.'))
            ++digits;
        const long double count = digits > end ? std::strtold(text.substr(end, digits - end).c_str(), nullptr) : 1;
        const long double m = count * static_cast<long double>(element->atomic_weight);
        bool found = false;
        for (auto &[z, sum] : mass)
            if (z == element->z) {
                sum += m;
                found = true;
            }
        if (!found)
            mass.push_back({element->z, m});
        total += m;
        i = digits;
    }
    for (auto &[z, m] : mass)
        m /= total;
    return mass;
}

void CheckExactFractions(const att::Material &m, const std::string &text)
{
    const auto exact = ExactFractions(text);
    if (exact.empty())
        return;
    for (const auto &[z, fraction] : m.MassFractions())
        for (const auto &[ez, e] : exact)
            if (ez == z && std::fabs(static_cast<long double>(fraction) - e) >
                               1e-12L * e + std::numeric_limits<double>::min())
                std::abort();
}

// A message that ends "at column C" names a column of the text, 1 to its length + 1. (The text
// itself, quoted in the message, may hold those words too.)
void CheckColumn(const std::string &message, const std::string &text)
{
    const std::size_t at = message.rfind(" at column ");
    if (at == std::string::npos)
        return;
    char *end = nullptr;
    const long column = std::strtol(message.c_str() + at + 11, &end, 10);
    if (*end != '\0' || end == message.c_str() + at + 11)
        return;  // not the end of the message
    if (column < 1 || column > static_cast<long>(text.size()) + 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    try {
        for (const att::AtomCount &a : att::ParseFormula(text))
            if (a.z < 1 || a.z > 92 || !(a.atoms > 0) || !std::isfinite(a.atoms))
                std::abort();
        const att::Material m = att::FormulaMaterial(text);
        CheckMaterial(m);
        CheckExactFractions(m, text);
    } catch (const att::Error &error) {
        const std::string message = error.what();
        if (message.empty())
            std::abort();
        CheckColumn(message, text);
    }
    try {
        CheckMaterial(att::Resolve(text));
    } catch (const att::Error &error) {
        CheckColumn(error.what(), text);
    }
    return 0;
}
