#include <att/text/plain_decimal.h>

#include <att/text/number.h>

#include <cstdint>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool PlainDecimal(const char *first, const char *last, double *value)
{
    // The form: [-] digits [. digits] [(e|E) [+|-] digits], with at least one mantissa digit.
    // std::from_chars reads more forms (inf, nan), which "%lf" reads its own way.
    const char *p = first + (first < last && *first == '-');
    bool digits = false;
    std::uint64_t integer = 0;  // while the number is a whole one of at most 15 digits
    for (; p < last && IsDigit(*p); ++p) {
        integer = integer * 10 + (*p - '0');
        digits = true;
    }
    // A whole number below 10^15, the usual amount of a token, converts exactly as it stands.
    if (p == last && digits && last - first <= 15 && *first != '-') {
        *value = static_cast<double>(integer);
        return true;
    }
    if (p < last && *p == '.')
        for (++p; p < last && IsDigit(*p); ++p)
            digits = true;
    if (!digits)
        return false;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        p += p < last && (*p == '-' || *p == '+');
        if (p == last || !IsDigit(*p))
            return false;
        while (p < last && IsDigit(*p))
            ++p;
    }
    if (p != last)
        return false;
    // Correctly rounded, as the C library's conversion; out-of-range values are refused, not
    // clamped, and left to the C library.
    const att::NumberRead read = att::ReadDecimal(first, last, value);
    return read.status == att::NumberStatus::kOk && read.end == last;
}
