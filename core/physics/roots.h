// The one root finder of the core: bisection of a bracket, for the thicknesses that let a fraction
// through (half-value layers, the broad-beam thickness). Internal to the core.
#ifndef ATT_ROOTS_H
#define ATT_ROOTS_H

namespace att {

// Narrows [low, high] around the point where beyond(x) turns from true (the point lies above x)
// to false, until the bracket is within `relative` of high or cannot be halved any more; returns
// its middle. beyond(low) is true and beyond(high) false.
template <typename Beyond>
double Bisect(Beyond beyond, double low, double high, double relative)
{
    for (int i = 0; i < 2000 && high - low > relative * high; ++i) {
        const double middle = 0.5 * (low + high);
        if (middle <= low || middle >= high)
            break;
        (beyond(middle) ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

}  // namespace att

#endif
