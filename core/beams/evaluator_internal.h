// What an evaluator computes at an energy, for the files that compute its columns. Internal to the
// beams.
#ifndef ATT_EVALUATOR_INTERNAL_H
#define ATT_EVALUATOR_INTERNAL_H

#include <optional>
#include <vector>

#include <att/beams/quantity.h>

namespace att {

// What one layer gives at an energy.
struct Evaluator::LayerValues {
    Interactions interactions;       // when a column asks for them
    double mu_rho = 0;
    double mu_rho_no_coherent = 0;
    double mu = 0;                   // 1/cm
    std::optional<double> muen_rho;  // none above the table
    double mu_x = 0;                 // mu times the thickness (0 for a layer without one)
    double depth = 0;                // the same without coherent scattering, mean free paths
};

// What the layers give at an energy: each layer's values (on the stack for a few layers), and
// the sums over them.
struct Evaluator::Layered {
    explicit Layered(std::size_t n) : more(n > 4 ? n : 0), lv(n > 4 ? more.data() : few) {}
    LayerValues few[4];
    std::vector<LayerValues> more;
    LayerValues *lv;
    double mu_x = 0;
    double mfp = 0;  // the sum of mu x without coherent scattering, the depth of the buildup factor
    bool muen_everywhere = true;
};

}  // namespace att

#endif
