// The quadrature of a shaped source.
#include "quadrature.h"

#include <algorithm>
#include <cmath>

namespace att {

namespace {

// The 8-point Gauss-Legendre rule on [-1, 1].
constexpr double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                              0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
constexpr double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                                0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

}  // namespace

std::vector<std::pair<double, double>> Rule(double low, double high, int panels)
{
    std::vector<std::pair<double, double>> rule;
    const double width = (high - low) / panels;
    for (int k = 0; k < panels; ++k) {
        const double middle = low + (k + 0.5) * width;
        for (int i = 0; i < 8; ++i)
            rule.push_back({middle + 0.5 * width * kNodes[i], 0.5 * width * kWeights[i]});
    }
    return rule;
}

Coordinates CoordinatesAbout(const ShapeForm &form, const Shape &s, const Point3 &q, bool mirrored)
{
    const auto [centre, bound] = form.Bound(s);
    Point3 axis = Minus(centre, q);
    const double apart = Norm(axis);
    axis = apart > 0 ? Point3{axis.x / apart, axis.y / apart, axis.z / apart} : Point3{0, 0, 1};
    const bool cone = apart > bound * (1 + 1e-9);
    const double lowest = cone ? std::sqrt(std::max(0.0, 1 - (bound / apart) * (bound / apart))) : -1.0;
    // Two directions across the axis: the first in the plane y = 0 where the axis is (as it is
    // for a point with y = 0), the second along y where it can be, so that the mirror image of a
    // direction in y is its angle's negative.
    Point3 across = std::fabs(axis.y) < 1 - 1e-12 ? Point3{axis.z, 0, -axis.x} : Point3{1, 0, 0};
    const double a = Norm(across);
    across = {across.x / a, across.y / a, across.z / a};
    const Point3 other = {axis.y * across.z - axis.z * across.y, axis.z * across.x - axis.x * across.z,
                          axis.x * across.y - axis.y * across.x};
    Coordinates c;
    // Within a cone the cosine runs as the square of the first coordinate from the cone's edge: a
    // sphere's chord grows as the root of the distance from its edge, which the square makes
    // smooth. Over every direction it runs from -1 to 1, so that the plane across the axis (where
    // a point on a sphere's surface sees it begin) is a boundary of every panel's halving.
    c.ranges = {{cone ? 0.0 : -1.0, 1}, {0, mirrored ? M_PI : 2 * M_PI}, {0, 1}};
    c.mirror = mirrored ? 2 : 1;
    c.at = [&form, s, q, axis, across, other, lowest, cone](const double *v, Point3 *p) {
        const double cosine = cone ? lowest + (1 - lowest) * v[0] * v[0] : v[0];
        const double sine = std::sqrt(std::max(0.0, 1 - cosine * cosine));
        const double ca = sine * std::cos(v[1]), cb = sine * std::sin(v[1]);
        const Point3 u = {cosine * axis.x + ca * across.x + cb * other.x, cosine * axis.y + ca * across.y + cb * other.y,
                          cosine * axis.z + ca * across.z + cb * other.z};
        double near = 0, far = 0;
        if (!form.Chord(s, q, u, &near, &far)) {
            *p = {q.x + u.x, q.y + u.y, q.z + u.z};
            return 0.0;
        }
        const double r = near + v[2] * (far - near);
        *p = {q.x + r * u.x, q.y + r * u.y, q.z + r * u.z};
        return (cone ? 2 * (1 - lowest) * v[0] : 1.0) * r * r * (far - near);
    };
    return c;
}

}  // namespace att
