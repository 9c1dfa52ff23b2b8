// What the barriers' steps share: a number of a step as the steps print it, a number that is the
// whole text, and the thickness at which a falling transmission meets a goal. Internal to rooms.
#ifndef ATT_ROOM_STEPS_H
#define ATT_ROOM_STEPS_H

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <att/text/number.h>

namespace att {

// A number of a step, to 4 digits.
inline std::string Step(double value)
{
    return NumberText(value, 4);
}

// A number that is the whole text, as the tool reads numbers everywhere (ReadDecimal).
inline std::optional<double> WholeNumber(std::string_view text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    const NumberRead read = ReadDecimal(text.data(), end, &value);
    if (read.status != NumberStatus::kOk || read.end != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The thickness (mm) at which through(x), falling with x, comes down to the goal: 0 where no
// thickness is needed, else the thicker end of a bracket narrowed to `relative` (the end that
// meets the goal); none where `most` mm do not.
template <typename Through>
std::optional<double> ThicknessMeeting(Through through, double goal, double relative, double most)
{
    if (through(0) <= goal)
        return 0.0;
    double low = 0, high = 1;
    while (through(high) > goal) {
        high *= 2;
        if (high > most)
            return std::nullopt;
    }
    for (int i = 0; i < 200 && high - low > relative * high; ++i) {
        const double middle = 0.5 * (low + high);
        (through(middle) > goal ? low : high) = middle;
    }
    return high;
}

}  // namespace att

#endif
