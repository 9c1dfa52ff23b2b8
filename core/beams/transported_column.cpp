// The columns of the transported buildup factor: the transport a layer above runs, asked once an
// energy, and checked against the point kernel's.
#include <att/beams/quantity.h>

#include <cmath>

#include <att/text/error.h>
#include <att/text/number.h>

#include "evaluator_internal.h"

namespace att {

std::optional<double> Evaluator::TransportColumn(Quantity q, double energy, EdgeSide side, const Layered &layered) const
{
    const std::size_t n = layers_.size();
    const LayerValues *lv = layered.lv;
    const TransportedBuildup &t = TransportAt(energy);
    if (!t.too_few.empty()) {
        Say(kSaidTransportFew, "at " + NumberText(energy) + " keV " + t.too_few + "; its fields are left empty there");
        return std::nullopt;
    }
    if (q == Quantity::kBuildupTransportRelErr)
        return t.rel_err;
    // Where the point kernel has B here, a warning if the two disagree.
    try {
        std::vector<double> depths(n);
        for (std::size_t i = 0; i < n; ++i)
            depths[i] = lv[i].depth;
        const double kernel = StackBuildup(depths, energy, side, false);
        if (TransportDisagrees(t.buildup, t.rel_err, kernel))
            Say(kSaidTransport, "at " + NumberText(energy) + " keV the transported buildup factor " +
                                    NumberText(t.buildup, 4) + " +- " +
                                    NumberText(t.buildup * t.rel_err, 2) + " differs from the point "
                                    "kernel's " + NumberText(kernel, 4) +
                                    " by more than 3 standard errors plus 10 %: the transport follows this "
                                    "shield's photons, the kernel takes an infinite medium's buildup factors");
    } catch (const Error &) {
    }
    return t.buildup;
}

const TransportedBuildup &Evaluator::TransportAt(double energy) const
{
    if (transported_ && transported_->first == energy)
        return transported_->second;
    std::vector<Layer> layers;
    for (const Layer &layer : layers_)
        if (*layer.thickness > 0)
            layers.push_back(layer);
    // (Photons of an edge's energy are absorbed by the shell above it either way.)
    transported_.emplace(energy, layers.empty() ? TransportedBuildup{} : conditions_.transport->Buildup(layers, energy));
    return transported_->second;
}

bool TransportDisagrees(double transported, double rel_err, double kernel)
{
    return std::fabs(transported - kernel) > 3 * rel_err * transported + 0.1 * kernel;
}

}  // namespace att
