// A material: its elements with their shares of the mass, a name, and a density that may be
// unknown; made from a named material of the library, an element, a chemical formula, element
// tokens, a mixture by mass, or an attmix composition file (composition.h).
#ifndef ATT_MATERIAL_H
#define ATT_MATERIAL_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/physics/element.h>

namespace att {

class CompiledCurves;

// An element of a material and its mass, in a unit common to the material's constituents (g per
// formula unit, or a weight fraction).
struct Constituent {
    int z;
    double mass;
};

class Material {
public:
    // Throws Error if a constituent is not an element, a mass is negative or not finite, the
    // masses sum to zero or overflow, or the density is not a positive number.
    Material(std::string name, std::string description, std::vector<Constituent> constituents,
             std::optional<double> density = std::nullopt);

    const std::string &name() const { return name_; }                // "water", "H2O", "Pb"
    const std::string &description() const { return description_; }  // "Water, Liquid"
    const std::optional<double> &density() const { return density_; }  // g/cm3

    // Gives the material a density, g/cm3; throws Error unless it is a positive finite number.
    void SetDensity(double density);


    // The constituents in the order the mixture rule sums them, as made.
    const std::vector<Constituent> &constituents() const { return constituents_; }

    // Each element's share of the mass, by atomic number; the shares sum to 1.
    std::vector<std::pair<int, double>> MassFractions() const;

    // <Z/A> = sum of w Z/A over the elements, mol/g.
    double ZOverA() const;

    // A coefficient (cm2/g): the mass-weighted mean of the elements' coefficients (the mixture
    // rule). Throws Error as ElementCoefficient does.
    double MassCoefficient(Coefficient coefficient, double energy, const Lookup &lookup = {}) const;
    double MuRho(double energy, const Lookup &lookup = {}) const
    {
        return MassCoefficient(Coefficient::kMuRho, energy, lookup);
    }
    double MuEnRho(double energy, const Lookup &lookup = {}) const
    {
        return MassCoefficient(Coefficient::kMuEnRho, energy, lookup);
    }

    // All the interactions at once, by the partials model (cm2/g); throws Error as
    // MassCoefficient does.
    Interactions InteractionsAt(double energy, const Lookup &lookup = {}) const;

    // The absorption edges of its elements within the tables, by increasing energy.
    std::vector<Edge> Edges() const;

    // Its coefficients compiled into curves, built on use and shared by its copies (internal to
    // the core: quantity.h's Evaluator takes its values from them).
    CompiledCurves &compiled() const { return *compiled_; }

private:
    std::string name_;
    std::string description_;
    std::vector<Constituent> constituents_;
    double total_;                   // the sum of the masses
    std::vector<double> fractions_;  // each constituent's mass / total_, in the same order
    std::optional<double> density_;
    std::shared_ptr<CompiledCurves> compiled_;
};

// An element as a material, with the density of the elemental medium.
Material ElementMaterial(const Element &element);

// A chemical formula as a material (formula.h), without density; throws Error.
Material FormulaMaterial(std::string_view formula);

// Element tokens with the meaning they have in attform ("H:2", "O:1": atoms per formula unit),
// applied last first as attform applies them, so that the mixture rule sums the same terms in
// the same order; without density. Throws Error naming a bad token.
Material TokenMaterial(const std::vector<std::string> &tokens, std::string name);

// A warning where element tokens look like mass fractions (two or more, each below 1, summing to
// 1 within 0.02: "H:0.102 C:0.184 ..."), which they are not: they count atoms. Empty otherwise.
std::string MassFractionWarning(const std::vector<std::string> &tokens);

// The named material of the library that the text names (its key, name or an alias, compared in
// any case and without separators; see library.h); null if none.
const Material *FindNamedMaterial(std::string_view key);

// The named materials, in the order of the library.
const std::vector<Material> &NamedMaterials();

// Materials mixed by mass: weight w of each (need not sum to 1); without density. Throws Error if
// a weight is negative or not finite, or they sum to zero.
Material MixMaterials(const std::vector<std::pair<double, Material>> &parts, std::string name);

// What became of a text that could be read more than one way.
struct Resolution {
    std::vector<std::string> notes;     // how it was read: "\"NaI\" is the named material ..."
    std::vector<std::string> warnings;  // what was probably meant: "\"PB\" is read as a chemical
                                        // formula; Lead is written Pb"
};

// A user's text as a material, the one reading shared by every front end:
// - parts joined by "+", each a weight (a number, or a percentage "70%" - all or none of them)
//   and a material: "0.9 water + 0.1 NaCl" is a mixture by mass;
// - blank-separated element tokens "H:2 O:1" (when the text holds a colon);
// - otherwise a named material of the library written as its key, name or an alias is (NaI, a
//   formula too, is the named material), then an element by symbol or name, then a chemical
//   formula (case-sensitive: "CO" is carbon monoxide, with a warning that cobalt is Co), then a
//   named material in another case ("WATER"). A formula that ends in a dopant without a count,
//   "NaI(Tl)" where the library has no such name, is refused with how to give a doping level.
// Surrounding blanks are ignored. Throws Error naming the text, what is wrong and its column; an
// alias of several materials is refused, naming them. What the reading chose and what it warns
// of go to *resolution.
Material Resolve(std::string_view text, Resolution *resolution = nullptr);

}  // namespace att

#endif
