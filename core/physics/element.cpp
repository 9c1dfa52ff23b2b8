// The elements' constants and edges, read from the generated element table.

#include <att/physics/element.h>

#include <array>
#include <string>

#include "atomic_table.h"
#include <att/text/error.h>
#include "text.h"

namespace att {

namespace {

std::array<Element, kElements> MakeElements()
{
    std::array<Element, kElements> elements{};
    for (int z = 1; z <= kElements; ++z) {
        const ElementData &data = kElementData[z - 1];
        elements[z - 1] = {z,
                           data.symbol,
                           data.name,
                           AtomicTable[z - 1].atomic_weight,
                           data.z_over_a,
                           data.mean_excitation,
                           data.density};
    }
    return elements;
}

const std::array<Element, kElements> kElementList = MakeElements();

// Spellings other than NIST's.
const struct {
    const char *name;
    int z;
} kOtherNames[] = {{"aluminium", 13}, {"caesium", 55}, {"sulphur", 16}};

}  // namespace

const Element &ElementByZ(int z)
{
    if (z < 1 || z > kElements)
        throw Error("no element of atomic number " + std::to_string(z) + " in the tables (1 to 92)");
    return kElementList[z - 1];
}

const Element *FindElement(std::string_view text)
{
    if (text.size() >= 1 && text.size() <= 2) {
        const char symbol[3] = {text[0], text.size() > 1 ? text[1] : '\0', '\0'};
        if (const int z = AtomicNumber(symbol))
            return &kElementList[z - 1];
    }
    for (const Element &element : kElementList)
        if (SameIgnoringCase(text, element.name))
            return &element;
    for (const auto &other : kOtherNames)
        if (SameIgnoringCase(text, other.name))
            return &kElementList[other.z - 1];
    return nullptr;
}

const Element &ElementNamed(std::string_view text)
{
    if (const Element *element = FindElement(text))
        return *element;
    throw Error("unknown element " + Quoted(text) + ": a symbol (Pb) or a name (lead)");
}

double ThickTargetYield(double z, double kev)
{
    const double x = 6e-4 * z * kev / 1000;
    return x / (1 + x);
}

std::vector<Edge> ElementEdges(int z)
{
    const Element &element = ElementByZ(z);
    const ElementData &data = kElementData[z - 1];
    std::vector<Edge> edges;
    for (int i = 0; i < data.edges; ++i) {
        const EdgeData &edge = kEdgeData[data.first_edge + i];
        edges.push_back({z, element.symbol, edge.shell, edge.energy});
    }
    return edges;
}

}  // namespace att
