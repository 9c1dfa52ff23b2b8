// The quadrature of a shaped source: panels of the 8-point Gauss-Legendre rule over each coordinate
// of a shape (its own, or about a point in or near a solid), and the nodes at which the point
// kernel is summed. Internal to the sources.
#ifndef ATT_QUADRATURE_H
#define ATT_QUADRATURE_H

#include <cstddef>
#include <utility>
#include <vector>

#include "shape_kinds.h"

namespace att {

// The nodes and weights of `panels` panels of the rule over [low, high].
std::vector<std::pair<double, double>> Rule(double low, double high, int panels);

// Coordinates about the point q for a solid shape: the direction from q (the cosine of its angle
// to an axis, and an angle about it) and the way along the ray's chord through the shape (0 to
// 1). The volume element r^2 dr dOmega cancels the kernel's 1/r^2, so that a point inside the
// source, on its surface or very near it is integrated as well as one far away. The directions
// are those of a cone about the axis to the shape's centre that holds its bounding sphere (every
// direction where q lies within it).
Coordinates CoordinatesAbout(const ShapeForm &form, const Shape &s, const Point3 &q, bool mirrored);

// Calls f(point, weight) at each node of the coordinates' quadrature, panels[i] panels of the
// rule in coordinate i; the weights sum to the integral of the Jacobian.
template <typename F>
void ForEachNode(const Coordinates &c, const std::vector<int> &panels, F f)
{
    std::vector<std::vector<std::pair<double, double>>> rules;
    for (std::size_t i = 0; i < c.ranges.size(); ++i)
        rules.push_back(Rule(c.ranges[i].first, c.ranges[i].second, panels[i]));
    const std::size_t n = rules.size();
    std::vector<std::size_t> at(n, 0);
    double v[3] = {0, 0, 0};
    Point3 p;
    for (;;) {
        double weight = c.mirror;
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = rules[i][at[i]].first;
            weight *= rules[i][at[i]].second;
        }
        const double jacobian = c.at(v, &p);
        if (jacobian > 0)
            f(p, weight * jacobian);
        std::size_t i = 0;
        while (i < n && ++at[i] == rules[i].size())
            at[i++] = 0;
        if (i == n)
            return;
    }
}

}  // namespace att

#endif
