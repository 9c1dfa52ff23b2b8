// The formula parser and the resolver on any bytes: each either gives a material whose mass
// fractions sum to 1, or an att::Error whose message names the text and a column inside it.
// Anything else (another exception, a crash, a wrong sum) is a failure.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <att/error.h>
#include <att/formula.h>
#include <att/material.h>

namespace {

void CheckMaterial(const att::Material &m)
{
    double sum = 0;
    for (const auto &[z, fraction] : m.MassFractions()) {
        if (z < 1 || z > 92 || !(fraction > 0) || !(fraction <= 1))
            std::abort();
        sum += fraction;
    }
    if (std::fabs(sum - 1) > 1e-12)
        std::abort();
    const double mu_rho = m.MuRho(100);
    if (!(mu_rho > 0) || !std::isfinite(mu_rho))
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
        CheckMaterial(att::FormulaMaterial(text));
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
