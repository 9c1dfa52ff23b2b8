// A layer of a shield or filter: a material and its thickness, as a user writes it ("2mm Pb",
// "10cm concrete", "1cm SiO2@2.2"). A stack is the layers in beam order.
#ifndef ATT_LAYER_H
#define ATT_LAYER_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/materials/material.h>

namespace att {

struct Layer {
    Material material;                // with its density
    std::optional<double> thickness;  // cm; none for a layer whose thickness is to be found
};

// "THICKNESS MATERIAL" or "THICKNESS MATERIAL@DENSITY": a thickness with its unit (um, mm, cm, m),
// blanks, then any text Resolve reads, with a density after "@" where the material has none of
// its own (or to replace it). "MATERIAL" alone is a layer without thickness, whatever its first
// word ("50% water + 50% Pb@5"). What the material's reading calls for saying (element tokens that
// look like mass fractions) is added to `warnings`. Throws Error naming the text, and saying how
// to give a density that is missing.
Layer ParseLayer(std::string_view text, std::vector<std::string> *warnings = nullptr);

// "MATERIAL" or "MATERIAL@DENSITY", a layer's material as ParseLayer reads it, on its own (a
// source's fill). What its reading calls for saying is added to `warnings`. Throws Error naming
// the text.
Material ParseMaterial(std::string_view text, std::vector<std::string> *warnings = nullptr);

// Layers in beam order as a stack takes them: at least one, each with a density and a thickness of
// zero or more, only the last allowed to go without (for the thickness that lets a transmission
// through). Throws Error (of kind kNoDensity for a density missing).
void CheckLayers(const std::vector<Layer> &layers);

// A stack's name in messages: the materials' names joined by " + ", "2 layers: Pb, concrete".
std::string StackName(const std::vector<Layer> &layers);

}  // namespace att

#endif
