#include <att/beams/layer.h>

#include <cctype>
#include <cmath>

#include <att/text/error.h>
#include <att/text/number.h>
#include <att/text/units.h>

#include "text.h"

namespace att {

namespace {

// The material of a text (a layer's, or a material's: `what` says which) and its density after the
// last "@", if any.
Material LayerMaterial(std::string_view typed, std::string_view rest, std::vector<std::string> *warnings,
                       const char *what = "layer")
{
    std::optional<double> density;
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        try {
            density = ParseDensity(rest.substr(at + 1));
        } catch (const Error &error) {
            throw Error(std::string("bad ") + what + " " + Quoted(typed) + ": " + error.what());
        }
        rest = rest.substr(0, at);
    }
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && IsBlank(rest.back()))
        rest.remove_suffix(1);
    Resolution resolution;
    Material material = Resolve(rest, &resolution);
    if (warnings != nullptr)
        warnings->insert(warnings->end(), resolution.warnings.begin(), resolution.warnings.end());
    if (density)
        material.SetDensity(*density);
    return material;
}

// The whole text as the material of a layer without thickness, with its density.
Layer Open(std::string_view typed, std::string_view text, std::vector<std::string> *warnings)
{
    std::vector<std::string> said;
    Material material = LayerMaterial(typed, text, &said);
    if (!material.density())
        throw Error("no density");
    if (warnings != nullptr)
        warnings->insert(warnings->end(), said.begin(), said.end());
    return {std::move(material), std::nullopt};
}

}  // namespace

Material ParseMaterial(std::string_view typed, std::vector<std::string> *warnings)
{
    const std::string plain = WithAsciiBlanks(typed);
    return LayerMaterial(typed, plain, warnings, "material");
}

Layer ParseLayer(std::string_view typed, std::vector<std::string> *warnings)
{
    const std::string plain = WithAsciiBlanks(typed);
    const std::string_view text = plain;
    const auto word_at = [&text](std::size_t from, std::size_t *end) {
        while (from < text.size() && IsBlank(text[from]))
            ++from;
        *end = from;
        while (*end < text.size() && !IsBlank(text[*end]))
            ++*end;
        return from;
    };
    std::size_t blank;
    const std::size_t first = word_at(0, &blank);
    // A thickness first, if the first word begins with a number; its unit may stand apart
    // ("1 cm Pb").
    std::optional<double> thickness;
    std::string_view rest = text.substr(first);
    const char lead = first < text.size() ? text[first] : '\0';
    const bool starts_with_number = std::isdigit(static_cast<unsigned char>(lead)) || lead == '.' || lead == '+' ||
                                    lead == '-';
    if (starts_with_number && blank < text.size()) {
        std::string number(text.substr(first, blank - first));
        std::size_t unit_end;
        const std::size_t unit = word_at(blank, &unit_end);
        double value;
        const NumberRead read = ReadDecimal(number.data(), number.data() + number.size(), &value);
        if (read.status == NumberStatus::kOk && read.end == number.data() + number.size() && unit_end < text.size() &&
            IsLengthUnit(text.substr(unit, unit_end - unit))) {
            number += text.substr(unit, unit_end - unit);
            blank = unit_end;
        }
        try {
            thickness = ParseThickness(number);
        } catch (const Error &error) {
            // A layer without a thickness is a material, whatever its first word ("50% water +
            // 50% Pb@5"); if the whole is none, the first word was a bad thickness.
            try {
                return Open(typed, text, warnings);
            } catch (const Error &) {
                throw Error("bad layer " + Quoted(typed) + ": " + error.what());
            }
        }
        rest = text.substr(blank);
    } else if (starts_with_number) {
        try {
            return Open(typed, text, warnings);
        } catch (const Error &) {
            throw Error("bad layer " + Quoted(typed) + ": a thickness and a material, such as \"2mm Pb\"");
        }
    }
    Material material = LayerMaterial(typed, rest, warnings);
    if (!material.density())
        throw Error("no density known for " + Quoted(material.name()) + " in the layer " + Quoted(typed) +
                        ": give it after the material, as \"" +
                        (thickness ? std::string(text.substr(first, blank - first)) + " " : std::string()) +
                        material.name() + "@2.2\" for 2.2 g/cm3",
                    ErrorKind::kNoDensity);
    return {std::move(material), thickness};
}

void CheckLayers(const std::vector<Layer> &layers)
{
    if (layers.empty())
        throw Error("no layers given: a stack needs at least one");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer &layer = layers[i];
        const std::string which = "layer " + std::to_string(i + 1) + " (" + layer.material.name() + ")";
        if (!layer.material.density())
            throw Error("no density known for " + Quoted(layer.material.name()) + " in " + which +
                            ": a layer needs one (g/cm3)",
                        ErrorKind::kNoDensity);
        if (layer.thickness && (!(*layer.thickness >= 0) || !std::isfinite(*layer.thickness)))
            throw Error("bad thickness " + NumberText(*layer.thickness) + " cm of " + which +
                        ": a thickness is a number of zero or more");
        if (!layer.thickness && i + 1 < layers.size())
            throw Error(which + " has no thickness: only the last layer may go without one, for the thickness "
                                "that lets a transmission through");
    }
}

std::string StackName(const std::vector<Layer> &layers)
{
    std::string name;
    for (const Layer &layer : layers)
        name += (name.empty() ? "" : ", ") + layer.material.name();
    return std::to_string(layers.size()) + (layers.size() == 1 ? " layer: " : " layers: ") + name;
}

}  // namespace att
