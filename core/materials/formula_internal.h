// The formula parser for a formula that is part of a longer text. Internal to the core.
#ifndef ATT_FORMULA_INTERNAL_H
#define ATT_FORMULA_INTERNAL_H

#include <cstddef>
#include <string_view>
#include <vector>

#include <att/materials/formula.h>

namespace att {

// As ParseFormula, for a formula found at byte offset base of the text reported; throws
// TextError with offsets in that text.
std::vector<AtomCount> ParseFormulaAt(std::string_view formula, std::size_t base);

class Material;
// The material of a formula's atoms, named by the formula: each element's mass is its atoms x its
// atomic weight.
Material AtomsMaterial(std::string_view formula, const std::vector<AtomCount> &atoms);

}  // namespace att

#endif
