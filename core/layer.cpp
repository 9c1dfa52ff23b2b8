#include <att/layer.h>

#include <att/error.h>
#include <att/units.h>

#include "text.h"

namespace att {

Layer ParseLayer(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    std::size_t blank = first;
    while (blank < text.size() && !IsBlank(text[blank]))
        ++blank;
    // A thickness first, if the first word begins with a number.
    std::optional<double> thickness;
    std::string_view rest = text.substr(first);
    const bool starts_with_number = first < text.size() && (std::isdigit(static_cast<unsigned char>(text[first])) ||
                                                             text[first] == '.' || text[first] == '+');
    if (starts_with_number && blank < text.size()) {
        try {
            thickness = ParseThickness(text.substr(first, blank - first));
        } catch (const Error &error) {
            throw Error("bad layer " + Quoted(text) + ": " + error.what());
        }
        rest = text.substr(blank);
    } else if (starts_with_number) {
        throw Error("bad layer " + Quoted(text) + ": a thickness and a material, such as \"2mm Pb\"");
    }
    // A density after the last "@".
    std::optional<double> density;
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        try {
            density = ParseDensity(rest.substr(at + 1));
        } catch (const Error &error) {
            throw Error("bad layer " + Quoted(text) + ": " + error.what());
        }
        rest = rest.substr(0, at);
    }
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && IsBlank(rest.back()))
        rest.remove_suffix(1);
    Material material = Resolve(rest);
    if (density)
        material.SetDensity(*density);
    if (!material.density())
        throw Error("no density known for " + Quoted(material.name()) + " in the layer " + Quoted(text) +
                        ": give it after the material, as \"" +
                        (thickness ? std::string(text.substr(first, blank - first)) + " " : std::string()) +
                        material.name() + "@2.2\" for 2.2 g/cm3",
                    ErrorKind::kNoDensity);
    return {std::move(material), thickness};
}

std::string StackName(const std::vector<Layer> &layers)
{
    std::string name;
    for (const Layer &layer : layers)
        name += (name.empty() ? "" : ", ") + layer.material.name();
    return std::to_string(layers.size()) + (layers.size() == 1 ? " layer: " : " layers: ") + name;
}

}  // namespace att
