// The library of named materials: NIST SRD 126 Table 2, the PNNL-15870 Rev. 2 compendium and
// NIST's STAR list, one entry for each material, looked up by key, name or alias.
#ifndef ATT_LIBRARY_H
#define ATT_LIBRARY_H

#include <string>
#include <string_view>
#include <vector>

#include <att/materials/material.h>

namespace att {

struct LibraryEntry {
    std::string_view key;     // "sodium-iodide-0-2-wt-thalium-doped"
    std::string_view name;    // "Sodium Iodide - 0.2 wt% Thalium Doped"
    std::string_view source;  // "PNNL-15870 Rev. 2, No. 320"
    double density;           // g/cm3
    int index;                // in Library()

    // The other names it is known by: "NaI(Tl)", ...
    int aliases() const;
    std::string_view alias(int i) const;

    // The material, named by its key and described by its name, with its density.
    Material MakeMaterial() const;
};

// Every entry: Table 2's first, then PNNL-15870's, then the STAR list's.
const std::vector<LibraryEntry> &Library();

// Dry air near sea level (air-dry): the medium in which air kerma is counted.
const Material &DryAir();

// The form in which names are compared: lower case, without blanks, "-", "_", "," and
// parentheses ("Air (dry)" and "air-dry" are both "airdry").
std::string NormalizedName(std::string_view text);

// What a text names in the library. A key comes before a name, a name before an alias.
struct LibraryMatch {
    const LibraryEntry *entry = nullptr;  // null when the text names none, or several alike
    bool exact_case = false;              // written as the key, name or alias is, case and all
    std::vector<const LibraryEntry *> candidates;  // the several entries an alias names
};
LibraryMatch LookupLibrary(std::string_view text);

// The entries whose key, name or one of whose aliases holds the word, compared as names are.
std::vector<const LibraryEntry *> SearchLibrary(std::string_view word);

// Keys a user may have meant by a text that names nothing: those that hold it, or that it is a
// letter or two away from; at most `most`.
std::vector<std::string_view> SuggestMaterials(std::string_view text, std::size_t most = 4);

}  // namespace att

#endif
