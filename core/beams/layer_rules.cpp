// The rules of the buildup factor of layers: the larger of Broder's and the last layer's, Broder's
// sum of each layer's own, or the last layer's at the whole depth; their names and words.
#include <att/beams/buildup.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <att/text/error.h>
#include <att/text/number.h>

#include "text.h"

namespace att {

const char *LayerRuleWords(LayerRule rule)
{
    switch (rule) {
    case LayerRule::kBroder: return "Broder's rule";
    case LayerRule::kLast: return "the last layer's";
    case LayerRule::kLarger: return "the larger of Broder's and the last layer's";
    case LayerRule::kSmaller: return "the smaller of them";
    }
    return "";
}

std::string RulesApart(double rate, double other_rate, LayerRule rule, const std::string &unit)
{
    const double apart = std::fabs(rate - other_rate) / std::max(rate, other_rate);
    return "the rules of layers part by " + NumberText(100 * apart, 2) + " % here: " + NumberText(rate, 6) + " " +
           unit + " by " + LayerRuleWords(rule) + ", " + NumberText(other_rate, 6) + " " + unit + " by " +
           LayerRuleWords(OtherRule(rule)) + ": the layered buildup is uncertain";
}

LayerRule ParseLayerRule(std::string_view name)
{
    if (name == "broder")
        return LayerRule::kBroder;
    if (name == "last")
        return LayerRule::kLast;
    if (name == "larger")
        return LayerRule::kLarger;
    throw Error("unknown layer rule " + Quoted(name) + ": larger (the larger of the two others), broder (each "
                "layer's own buildup factor, Broder's sum) or last (the last layer's at the whole depth)");
}

const char *LayerRuleName(LayerRule rule)
{
    switch (rule) {
    case LayerRule::kBroder: return "broder";
    case LayerRule::kLast: return "last";
    case LayerRule::kLarger: return "larger";
    case LayerRule::kSmaller: return "smaller";
    }
    return "larger";
}

double LayeredBuildup(const std::vector<const BuildupFactors *> &factors, const std::vector<double> &depths,
                      double energy, EdgeSide side, bool deeper, LayerRule rule, bool nearest)
{
    const auto b = [&](std::size_t i, double depth) {
        if (depth == 0)
            return 1.0;
        return nearest ? factors[i]->AtNearest(energy, depth, side) : factors[i]->At(energy, depth, side, deeper);
    };
    return RuleBuildup(b, depths, rule);
}

}  // namespace att
