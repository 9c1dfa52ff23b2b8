// The broad beam of an Evaluator: the buildup factor of its layers by their rule, and the depth at
// which the broad beam lets a transmission through.
#include <att/beams/quantity.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <att/beams/buildup.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "roots.h"
#include "text.h"

namespace att {

void Evaluator::SayDeeper(double energy, double mfp) const
{
    if (mfp > kMaxBuildupDepth)
        Say(kSaidDeeper, "buildup factors beyond " + MeanFreePaths(kMaxBuildupDepth) +
                             " are the fit carried on beyond its data (" + MeanFreePaths(mfp) + " at " +
                             NumberText(energy) + " keV)");
}

std::optional<std::string> Evaluator::TakeDeeperRows() const
{
    if (deeper_rows_.empty())
        return std::nullopt;
    // A row's several broad-beam columns add its energy once each: once it is said.
    deeper_rows_.erase(std::unique(deeper_rows_.begin(), deeper_rows_.end()), deeper_rows_.end());
    std::vector<std::string> energies;
    for (std::size_t i = 0; i < deeper_rows_.size() && i < 8; ++i)
        energies.push_back(NumberText(deeper_rows_[i]) + " keV");
    if (deeper_rows_.size() > 8)
        energies.push_back(std::to_string(deeper_rows_.size() - 8) + " more");
    const bool one = deeper_rows_.size() == 1;
    deeper_rows_.clear();
    return std::string(one ? "the row at " : "the rows at ") + Listed(energies, "and") + (one ? " lies" : " lie") +
           " deeper than the buildup factors' data (" + MeanFreePaths(kMaxBuildupDepth) + "): " +
           (one ? "its" : "their") + " broad-beam fields take B at " + MeanFreePaths(kMaxBuildupDepth) +
           ", an estimate below the truth (--extrapolate carries the fit to " +
           MeanFreePaths(kDeepestBuildupDepth) + ")";
}

double Evaluator::StackBuildup(const std::vector<double> &depths, double energy, EdgeSide side, bool nearest) const
{
    std::vector<const BuildupFactors *> factors;
    for (const BuildupFactors &b : buildup_)
        factors.push_back(&b);
    const bool deeper = conditions_.lookup.extrapolate;
    const LayerRule rule = conditions_.layer_rule;
    const double b = LayeredBuildup(factors, depths, energy, side, deeper, rule, nearest);
    // (The lines of a source, which must count at the nearest data, leave the rules to their
    // source: it says them once for its rate.)
    if (depths.size() > 1 && absent_ != Absent::kNearest && !(said_ & kSaidRules)) {
        const LayerRule other = OtherRule(rule);
        const double o = LayeredBuildup(factors, depths, energy, side, deeper, other, nearest);
        if (b > 2 * o || o > 2 * b)
            Say(kSaidRules, "the buildup factor of these layers is uncertain at " + NumberText(energy) +
                                " keV: " + NumberText(b, 4) + " by " + LayerRuleWords(rule) + ", " +
                                NumberText(o, 4) + " by " + LayerRuleWords(other) +
                                " (more than a factor of 2 apart; no rule is known to hold for such layers)");
    }
    return b;
}

double Evaluator::BroadDepth(double energy, EdgeSide side, std::vector<double> depths, double transmission) const
{
    double before = 0;
    for (std::size_t i = 0; i + 1 < depths.size(); ++i)
        before += depths[i];
    // B(X) exp(-X) falls with the depth X but near the surface, where the scattered photons of a
    // light medium can raise it above 1 first, and a fit may dip by a few thousandths: the depth
    // sought is the deepest at which ln B(X) - X = ln T, beyond which every thicker shield lets
    // less through. Found by stepping back from the end of the data (100 mean free paths when
    // the fit may go beyond them) to the first depth that lets more through, then bisecting.
    const double log_t = std::log(transmission);
    const bool deeper = conditions_.lookup.extrapolate;
    const auto excess = [&](double depth) {
        depths.back() = depth - before;
        return std::log(StackBuildup(depths, energy, side, false)) - depth - log_t;
    };
    const double limit = deeper ? kDeepestBuildupDepth : kMaxBuildupDepth;
    const std::string t = NumberText(transmission);
    if (before > limit)
        throw Error("the layers before the last are " + MeanFreePaths(before) + " deep at " + NumberText(energy) +
                        " keV, beyond the " + MeanFreePaths(limit) +
                        (deeper ? " to which the buildup factors' fit is carried" : " of the buildup factors' data"),
                    deeper ? ErrorKind::kBeyondData : ErrorKind::kDepthOutOfRange);
    if (before <= limit && excess(limit) > 0)
        throw Error("a broad-beam transmission of " + t + " at " + NumberText(energy) + " keV needs more than " +
                        MeanFreePaths(limit),
                    deeper ? ErrorKind::kBeyondData : ErrorKind::kDepthOutOfRange);
    constexpr double kStep = 0.1;  // mean free paths
    double low = limit, high = limit;
    for (;;) {
        if (low <= before)
            throw Error("the layers before the last let less than " + t + " through at " + NumberText(energy) +
                        " keV by the broad beam (" + MeanFreePaths(before) + ")");
        high = low;
        low = std::max(before, low - kStep);
        if (excess(low) > 0)
            break;
    }
    const double depth = Bisect([&](double x) { return excess(x) > 0; }, low, high, 1e-15);
    SayDeeper(energy, depth);
    return depth;
}

}  // namespace att
