// The fast path of number reading shared by the core and the energy stream.
#ifndef ATT_PLAIN_DECIMAL_H
#define ATT_PLAIN_DECIMAL_H

// White space as "%lf" skips it, and as ends a number, in the C locale.
inline bool IsNumberSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// If the whole of [first, last) is a number in plain decimal form (an optional minus sign, digits
// with at most one decimal point, an optional exponent with digits) whose value is a finite double
// in range, stores the nearest double in *value and returns true. The value is then exactly what
// the C library's "%lf" reads from that text; every other text returns false and is left to it.
bool PlainDecimal(const char *first, const char *last, double *value);

#endif
