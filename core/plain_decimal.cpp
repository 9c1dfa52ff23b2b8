#include "plain_decimal.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Powers of ten that a double holds exactly.
const double kExactPowerOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
const int kLargestExactPower = 22;
const std::uint64_t kLargestExactInteger = std::uint64_t(1) << 53;

}  // namespace

bool PlainDecimal(const char *first, const char *last, double *value)
{
    // The form: [-] digits [. digits] [(e|E) [+|-] digits], with at least one mantissa digit.
    const char *p = first;
    const bool negative = p < last && *p == '-';
    p += negative;
    std::uint64_t mantissa = 0;  // the significant digits, while they fit
    int digits = 0;              // how many mantissa digits, leading zeros not counted
    int scale = 0;               // decimal exponent adjustment of the digits read
    bool any = false;
    for (; p < last && IsDigit(*p); ++p, any = true) {
        if (mantissa != 0 || *p != '0') {
            if (++digits <= 19)
                mantissa = mantissa * 10 + (*p - '0');
            else
                ++scale;
        }
    }
    if (p < last && *p == '.') {
        for (++p; p < last && IsDigit(*p); ++p, any = true) {
            if (mantissa != 0 || *p != '0') {
                if (++digits <= 19) {
                    mantissa = mantissa * 10 + (*p - '0');
                    --scale;
                }
            } else {
                --scale;
            }
        }
    }
    if (!any)
        return false;
    int exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < last && *p == '-';
        p += p < last && (*p == '-' || *p == '+');
        if (p == last || !IsDigit(*p))
            return false;
        for (; p < last && IsDigit(*p); ++p)
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        if (down)
            exponent = -exponent;
    }
    if (p != last)
        return false;

    // Digits and power of ten both exact: one IEEE operation rounds the decimal correctly.
    const int power = scale + exponent;
    if (digits <= 19 && mantissa <= kLargestExactInteger && power >= -kLargestExactPower &&
        power <= kLargestExactPower) {
        const double m = static_cast<double>(mantissa);
        const double v = power < 0 ? m / kExactPowerOfTen[-power] : m * kExactPowerOfTen[power];
        *value = negative ? -v : v;
        return true;
    }
    // Otherwise the correctly rounded conversion; out-of-range values are refused, not clamped.
    const std::from_chars_result result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}
