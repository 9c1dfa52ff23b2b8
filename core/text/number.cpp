#include <att/text/number.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "number_portable.h"

#if ATT_FLOAT_CHARCONV
#include <charconv>
#include <system_error>
#endif

namespace att {

namespace portable {

// What snprintf wrote into a buffer of `size` bytes: its return is the length it wanted, which
// may be more than the buffer holds (or negative on an error).
char *Written(char *first, int wanted, int size)
{
    return first + std::min(std::max(wanted, 0), size - 1);
}


namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether [p, last) begins with the word, in any case.
bool StartsWithWord(const char *p, const char *last, const char *word)
{
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - p) < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Lower(p[i]) != word[i])
            return false;
    return true;
}

// The end of the number that std::from_chars would read at first, or first if none.
const char *NumberEnd(const char *first, const char *last)
{
    const char *p = first + (first < last && *first == '-');
    if (StartsWithWord(p, last, "infinity"))
        return p + 8;
    if (StartsWithWord(p, last, "inf"))
        return p + 3;
    if (StartsWithWord(p, last, "nan")) {
        p += 3;
        if (p < last && *p == '(') {
            const char *q = p + 1;
            while (q < last && (IsDigit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_'))
                ++q;
            if (q < last && *q == ')')
                return q + 1;
        }
        return p;
    }
    bool digits = false;
    for (; p < last && IsDigit(*p); ++p)
        digits = true;
    if (p < last && *p == '.')
        for (++p; p < last && IsDigit(*p); ++p)
            digits = true;
    if (!digits)
        return first;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        q += q < last && (*q == '-' || *q == '+');
        if (q < last && IsDigit(*q)) {
            while (q < last && IsDigit(*q))
                ++q;
            p = q;
        }
    }
    return p;
}

// Digits and decimal exponent of the shortest %e form that reads back as the value (finite,
// not zero): value = 0.d1d2d3... x 10^(exponent + 1), as d1.d2d3... x 10^exponent.
void ShortestDigits(double value, std::string *digits, int *exponent)
{
    char text[40];
    const auto fits = [&](int precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
        return std::strtod(text, nullptr) == value;
    };
    // A number typed by a user has few digits, one computed 16 or 17: look for the few only when
    // 15 are enough.
    if (fits(15)) {
        int precision = 1;
        while (precision < 15 && !fits(precision))
            ++precision;
        if (precision == 15)
            fits(15);
    } else if (!fits(16)) {
        fits(17);
    }
    // text is [-]d[.ddd]e(+|-)xx
    const char *p = text + (text[0] == '-');
    digits->clear();
    for (; *p != 'e'; ++p)
        if (IsDigit(*p))
            digits->push_back(*p);
    *exponent = std::atoi(p + 1);
    while (digits->size() > 1 && digits->back() == '0')
        digits->pop_back();
}

}  // namespace

NumberRead ReadDecimal(const char *first, const char *last, double *value)
{
    const char *end = NumberEnd(first, last);
    if (end == first)
        return {first, NumberStatus::kNone};
    const std::string text(first, end);
    errno = 0;
    const double read = std::strtod(text.c_str(), nullptr);
    *value = read;
    // strtod says ERANGE for results below the normal range too; only zero and infinity from a
    // number that is neither lie beyond the doubles.
    if (errno == ERANGE && (read == 0 || std::isinf(read)))
        return {end, NumberStatus::kOutOfRange};
    return {end, NumberStatus::kOk};
}

char *WriteShortest(char *first, double value)
{
    if (value == 0 || !std::isfinite(value)) {
        const char *text = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                           : std::isinf(value) ? (value < 0 ? "-inf" : "inf")
                                               : (std::signbit(value) ? "-0" : "0");
        const std::size_t n = std::strlen(text);
        std::memcpy(first, text, n);
        return first + n;
    }
    std::string digits;
    int exponent;
    ShortestDigits(value, &digits, &exponent);
    const int n = static_cast<int>(digits.size());
    std::string scientific = digits.substr(0, 1);
    if (n > 1)
        scientific += "." + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += tail;
    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number: its exact digits, which are as many (as std::to_chars writes it).
        char whole[kFixedTextSize];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    } else {
        fixed = "0." + std::string(-exponent - 1, '0') + digits;
    }
    const std::string &shorter = scientific.size() < fixed.size() ? scientific : fixed;
    char *p = first;
    if (value < 0)
        *p++ = '-';
    std::memcpy(p, shorter.data(), shorter.size());
    return p + shorter.size();
}

namespace {

// %.*g of a nonzero finite number to at most 15 digits without the C library, where double
// arithmetic decides the rounding: the number times a power of ten up to 1e22 is had exactly
// (or within 1e-15) as hi + lo, and its nearest whole number is the digits. Null where that is not
// certain (a tie within 1e-12, a power beyond 1e22): the C library writes those. The C library of
// some platforms (WebAssembly's) does this in software long double, a hundred times slower.
char *FastGeneral(char *first, double value, int precision)
{
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!(value != 0) || !std::isfinite(value) || precision < 1 || precision > 15)
        return nullptr;
    const double a = std::fabs(value);
    int k = static_cast<int>(std::floor(std::log10(a)));  // the exponent, perhaps off by one
    double n = 0;
    for (int attempt = 0;; ++attempt) {
        const int m = precision - 1 - k;
        if (attempt == 3 || m > 22 || m < -22)
            return nullptr;
        double hi, lo;
        if (m >= 0) {
            hi = a * kPow10[m];
            lo = std::fma(a, kPow10[m], -hi);
        } else {
            hi = a / kPow10[-m];
            lo = std::fma(-hi, kPow10[-m], a) / kPow10[-m];
        }
        n = std::floor(hi);
        const double fraction = (hi - n) + lo;
        if (std::fabs(fraction - 0.5) < 1e-12)
            return nullptr;
        if (fraction > 0.5)
            n += 1;
        if (n >= kPow10[precision])
            ++k;
        else if (n < kPow10[precision - 1])
            --k;
        else
            break;
    }
    char digits[16];
    auto whole = static_cast<unsigned long long>(n);
    for (int i = precision - 1; i >= 0; --i, whole /= 10)
        digits[i] = static_cast<char>('0' + whole % 10);
    int used = precision;  // the digits without trailing zeros
    while (used > 1 && digits[used - 1] == '0')
        --used;
    char *p = first;
    if (value < 0)
        *p++ = '-';
    if (k < -4 || k >= precision) {
        *p++ = digits[0];
        if (used > 1) {
            *p++ = '.';
            for (int i = 1; i < used; ++i)
                *p++ = digits[i];
        }
        return Written(p, std::snprintf(p, 8, "e%c%02d", k < 0 ? '-' : '+', k < 0 ? -k : k), 8);
    }
    if (k < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > k; --i)
            *p++ = '0';
        for (int i = 0; i < used; ++i)
            *p++ = digits[i];
        return p;
    }
    for (int i = 0; i <= k; ++i)
        *p++ = digits[i];
    if (used > k + 1) {
        *p++ = '.';
        for (int i = k + 1; i < used; ++i)
            *p++ = digits[i];
    }
    return p;
}

}  // namespace

char *WriteGeneral(char *first, double value, int precision)
{
    precision = std::min(std::max(precision, 1), 17);
    if (char *end = FastGeneral(first, value, precision))
        return end;
    return Written(first, std::snprintf(first, kNumberTextSize, "%.*g", precision, value), kNumberTextSize);
}

char *WriteFixed(char *first, double value, int decimals)
{
    return Written(first, std::snprintf(first, kFixedTextSize, "%.*f", decimals, value), kFixedTextSize);
}

}  // namespace portable

#if ATT_FLOAT_CHARCONV

NumberRead ReadDecimal(const char *first, const char *last, double *value)
{
    double read = 0;
    const std::from_chars_result result = std::from_chars(first, last, read);
    if (result.ec == std::errc::invalid_argument)
        return {first, NumberStatus::kNone};
    if (result.ec == std::errc::result_out_of_range)
        return portable::ReadDecimal(first, result.ptr, value);  // +-inf or +-0, as strtod says
    *value = read;
    return {result.ptr, NumberStatus::kOk};
}

char *WriteShortest(char *first, double value)
{
    return std::to_chars(first, first + kNumberTextSize, value).ptr;
}

char *WriteGeneral(char *first, double value, int precision)
{
    precision = std::min(std::max(precision, 1), 17);
    return std::to_chars(first, first + kNumberTextSize, value, std::chars_format::general, precision)
        .ptr;
}

char *WriteFixed(char *first, double value, int decimals)
{
    return std::to_chars(first, first + kFixedTextSize, value, std::chars_format::fixed, decimals).ptr;
}

#else

NumberRead ReadDecimal(const char *first, const char *last, double *value)
{
    return portable::ReadDecimal(first, last, value);
}

char *WriteShortest(char *first, double value)
{
    return portable::WriteShortest(first, value);
}

char *WriteGeneral(char *first, double value, int precision)
{
    return portable::WriteGeneral(first, value, precision);
}

char *WriteFixed(char *first, double value, int decimals)
{
    return portable::WriteFixed(first, value, decimals);
}

#endif

std::string NumberText(double value)
{
    char text[kNumberTextSize];
    return std::string(text, WriteShortest(text, value));
}

std::string NumberText(double value, int precision)
{
    char text[kNumberTextSize];
    return std::string(text, WriteGeneral(text, value, precision));
}

}  // namespace att
