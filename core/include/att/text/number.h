// Numbers to and from text, exactly and in the C locale: the one place where the core, the
// programs and the bindings turn a double into digits or digits into a double. Where the standard
// library has the floating-point std::from_chars and std::to_chars, they do the work; elsewhere
// (some WebAssembly toolchains) strtod and snprintf give the same results.
#ifndef ATT_NUMBER_H
#define ATT_NUMBER_H

#include <string>

namespace att {

enum class NumberStatus {
    kOk,
    kNone,        // the text does not begin with a number
    kOutOfRange,  // a number, but beyond the doubles: the value is +-inf, or +-0 if too small
};

struct NumberRead {
    const char *end;  // just past the number's characters (first when there is none)
    NumberStatus status;
};

// The decimal number at the start of [first, last): an optional minus sign, then digits with an
// optional decimal point and an optional exponent (e or E, a sign, digits), or inf, infinity or
// nan in any case. No plus sign, no leading blanks, no hexadecimal. The nearest double is stored
// in *value. A result below the normal range of the doubles that is not zero is a number (kOk).
NumberRead ReadDecimal(const char *first, const char *last, double *value);

// Room enough for any text the writers below make with a precision of at most 17 digits.
constexpr int kNumberTextSize = 32;

// The shortest text that reads back as the same double, in fixed or scientific notation, whichever
// is shorter (as std::to_chars without a format). first must have kNumberTextSize bytes.
char *WriteShortest(char *first, double value);

// printf's %.<precision>g, 1 <= precision <= 17. first must have kNumberTextSize bytes.
char *WriteGeneral(char *first, double value, int precision);

// printf's %.<decimals>f. first must have kFixedTextSize bytes for decimals <= 6.
constexpr int kFixedTextSize = 320;
char *WriteFixed(char *first, double value, int decimals);

// WriteShortest as a string: how a message shows a number.
std::string NumberText(double value);

// WriteGeneral as a string: a computed number in a message, to the digits that matter there.
std::string NumberText(double value, int precision);

}  // namespace att

#endif
