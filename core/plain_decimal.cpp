#include "plain_decimal.h"

#include <charconv>
#include <system_error>

bool PlainDecimal(const char *first, const char *last, double *value)
{
    // std::from_chars also reads "inf", "nan" and "infinity": only a digit or a point may lead.
    const char *p = first < last && *first == '-' ? first + 1 : first;
    if (p == last || !((*p >= '0' && *p <= '9') || *p == '.'))
        return false;
    // Correctly rounded, like strtod; out-of-range values are refused rather than clamped.
    const std::from_chars_result result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}
