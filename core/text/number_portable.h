// The number conversions of number.h by the C library alone (strtod and snprintf), for standard
// libraries without the floating-point std::from_chars and std::to_chars. Always built, so that
// the tests can hold them to the same results. Internal to the core.
#ifndef ATT_NUMBER_PORTABLE_H
#define ATT_NUMBER_PORTABLE_H

#include <att/text/number.h>

namespace att::portable {

NumberRead ReadDecimal(const char *first, const char *last, double *value);
char *WriteShortest(char *first, double value);
char *WriteGeneral(char *first, double value, int precision);
char *WriteFixed(char *first, double value, int decimals);

}  // namespace att::portable

#endif
