// Chemical formulas: H2O, Al2O3, Fe0.7Cr0.18Ni0.1, Ca5(PO4)3OH, Ca3[Fe(CN)6]2, CuSO4·5H2O.
#ifndef ATT_FORMULA_H
#define ATT_FORMULA_H

#include <string_view>
#include <vector>

namespace att {

struct AtomCount {
    int z;
    double atoms;  // per formula unit
};

// The atoms of each element in a formula, in order of first appearance. A formula is a sequence
// of element symbols (one capital letter and at most one small one, as written: "Co" is cobalt,
// "CO" carbon and oxygen) and groups in () or [], each followed by an optional count (digits,
// with a decimal point if need be, not zero). Parts joined by a middle dot (·, also • ∙ ⋅) or
// "*" are added, each with an optional leading count: CuSO4·5H2O. Throws Error naming the formula,
// what is wrong and its column.
std::vector<AtomCount> ParseFormula(std::string_view formula);

}  // namespace att

#endif
