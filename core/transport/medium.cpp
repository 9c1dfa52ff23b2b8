// The media and responses of the transport, tabulated once a run.
#include "medium.h"

#include <att/beams/quantity.h>
#include <att/materials/library.h>
#include <att/physics/element.h>

namespace att::mc {

Medium::Medium(const Material &material, double low, double high, const std::vector<std::unique_ptr<Atom>> &atoms,
       bool coherent, bool binding)
{
    const double density = *material.density();
    log_low_ = std::log(low);
    step_ = (std::log(high) - log_low_) / (kGridPoints - 1);
    double electrons = 0, z_electrons = 0;
    for (const auto &[z, fraction] : material.MassFractions()) {
        const double per_gram = fraction * ElementMaterial(ElementByZ(z)).ZOverA();
        electrons += per_gram;
        z_electrons += per_gram * z;
        Part part;
        for (const auto &a : atoms)
            if (a->z() == z)
                part.atom = a.get();
        const Material element = ElementMaterial(ElementByZ(z));
        for (int i = 0; i < kGridPoints; ++i) {
            const Interactions in = element.InteractionsAt(Energy(i));
            part.coherent.push_back(coherent ? density * fraction * in.coherent : 0);
            part.incoherent.push_back(density * fraction *
                                      (binding ? in.incoherent : per_gram / fraction * KleinNishina(Energy(i))));
            part.photo.push_back(density * fraction * in.photoelectric);
        }
        parts_.push_back(std::move(part));
    }
    z_ = electrons > 0 ? z_electrons / electrons : 1;
    for (int i = 0; i < kGridPoints; ++i) {
        const Interactions in = material.InteractionsAt(Energy(i));
        coherent_.push_back(coherent ? density * in.coherent : 0);
        incoherent_.push_back(binding ? density * in.incoherent : density * electrons * KleinNishina(Energy(i)));
        photo_.push_back(density * in.photoelectric);
        pair_.push_back(density * (in.pair_nuclear + in.pair_electron));
    }
}

Response::Response(DoseQuantity quantity, double low, double high)
{
    Conditions conditions;
    const Evaluator air(DryAir(), {Quantity::kKermaPerFluence}, conditions);
    log_low_ = std::log(low);
    step_ = (std::log(high) - log_low_) / (kGridPoints - 1);
    for (int i = 0; i < kGridPoints; ++i) {
        const double e = i == kGridPoints - 1 ? high : std::exp(log_low_ + i * step_);
        values_.push_back(DosePerFluence(quantity, e, air.Value(e)).value_or(0));
    }
}

}  // namespace att::mc
