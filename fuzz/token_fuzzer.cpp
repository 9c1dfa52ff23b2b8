// Number and element-token parsing against the C library's "%lf":
// - ScanNumber on the first white-space-free token of the input, against sscanf "%lf%n";
// - SetAtomicTable on the input as one token: what it accepts must carry the amount that sscanf
//   reads after the colon, and a well-formed token whose amount sscanf reads must be accepted.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "atomic_table.h"
#include "energy_io.h"
#include "exit_trap.h"
#include <att/physics/mac.h>
#include <att/text/plain_decimal.h>

namespace {

void CheckScanNumber(std::string text)
{
    std::size_t end = 0;
    while (end < text.size() && !IsNumberSpace(text[end]))
        ++end;
    if (end == 0)
        return;
    const std::string token = text.substr(0, end);
    std::string buffer = token + ' ';
    double value = 0, want = 0;
    int taken = 0;
    const bool wanted = std::sscanf(token.c_str(), "%lf%n", &want, &taken) == 1;
    const std::size_t got = ScanNumber(&buffer[0], &buffer[end], &value);
    if (got != (wanted ? static_cast<std::size_t>(taken) : 0u) ||
        (wanted && std::memcmp(&value, &want, sizeof value) != 0) || buffer != token + ' ')
        std::abort();
}

void CheckToken(const std::string &token)
{
    ResetAtomicTable();
    const int status = Trapped([&] { SetAtomicTable(token.c_str()); });

    // The token split as attform reads it: blanks, a symbol of one or two characters before a
    // colon, and the amount after the colon.
    std::size_t p = 0;
    while (p < token.size() && (token[p] == ' ' || token[p] == '\t'))
        ++p;
    std::size_t colon = token.find(':', p);
    const bool shaped = colon != std::string::npos && (colon == p + 1 || colon == p + 2);
    const int z = shaped ? AtomicNumber(token.substr(p, colon - p).c_str()) : 0;
    const char *amount = shaped ? token.c_str() + colon + 1 : "";
    double want = 0;
    const bool readable = shaped && *amount != ' ' && *amount != '\t' &&
                          std::sscanf(amount, "%lf", &want) == 1;

    if (status == -1) {  // accepted
        if (z == 0 || !readable || count != 1 || stack[0] != z - 1)
            std::abort();
        const double grams = want * AtomicTable[z - 1].atomic_weight;
        if (std::memcmp(&weight, &grams, sizeof grams) != 0 && !(weight == 0 && grams == 0))
            std::abort();
    } else if (z != 0 && readable && want >= 0 &&
               std::isfinite(want * AtomicTable[z - 1].atomic_weight)) {
        std::abort();  // refused a token that the C library reads as a good amount
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    CheckScanNumber(text);
    CheckToken(text.substr(0, text.find('\0')));
    return 0;
}
