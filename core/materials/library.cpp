#include <att/materials/library.h>

#include <algorithm>
#include <cstring>

#include "material_table.h"
#include "text.h"

namespace att {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '-' || c == '_' || c == ',' || c == '(' || c == ')';
}

// Without separators, case kept.
std::string Squeezed(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (!IsSeparator(c))
            out += c;
    return out;
}

std::vector<LibraryEntry> MakeLibrary()
{
    std::vector<LibraryEntry> library;
    for (int i = 0; i < kMaterialCount; ++i) {
        const MaterialData &d = kMaterialData[i];
        library.push_back({d.key, d.name, d.source, d.density, i});
    }
    return library;
}

}  // namespace

int LibraryEntry::aliases() const
{
    return kMaterialData[index].aliases;
}

std::string_view LibraryEntry::alias(int i) const
{
    return kMaterialData[index].alias[i];
}

Material LibraryEntry::MakeMaterial() const
{
    const MaterialData &d = kMaterialData[index];
    std::vector<Constituent> constituents;
    for (int k = 0; k < d.parts; ++k)
        constituents.push_back({d.part[k].z, d.part[k].fraction});
    return Material(d.key, d.name, std::move(constituents), d.density);
}

const std::vector<LibraryEntry> &Library()
{
    static const std::vector<LibraryEntry> library = MakeLibrary();
    return library;
}

const Material &DryAir()
{
    static const Material air = LookupLibrary("air-dry").entry->MakeMaterial();
    return air;
}

std::string NormalizedName(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (!IsSeparator(c))
            out += LowerCase(c);
    return out;
}

LibraryMatch LookupLibrary(std::string_view text)
{
    const std::string wanted = NormalizedName(text);
    LibraryMatch match;
    if (wanted.empty())
        return match;
    const MaterialName *first = kMaterialNames, *last = kMaterialNames + kMaterialNameCount;
    const auto range = std::equal_range(first, last, wanted, [](const auto &a, const auto &b) {
        const auto text_of = [](const auto &x) -> std::string_view {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, MaterialName>)
                return x.normalized;
            else
                return x;
        };
        return text_of(a) < text_of(b);
    });
    if (range.first == range.second)
        return match;
    // The best rank present; the entries that hold the text at that rank.
    const int rank = range.first->rank;
    const std::string squeezed = Squeezed(text);
    for (const MaterialName *n = range.first; n != range.second; ++n) {
        const LibraryEntry *entry = &Library()[n->entry];
        if (n->rank == rank && std::find(match.candidates.begin(), match.candidates.end(), entry) ==
                                   match.candidates.end())
            match.candidates.push_back(entry);
    }
    if (match.candidates.size() == 1) {
        match.entry = match.candidates.front();
        match.candidates.clear();
        for (const MaterialName *n = range.first; n != range.second; ++n)
            match.exact_case = match.exact_case || (n->entry == match.entry->index && Squeezed(n->text) == squeezed);
    }
    return match;
}

std::vector<const LibraryEntry *> SearchLibrary(std::string_view word)
{
    const std::string wanted = NormalizedName(word);
    std::vector<const LibraryEntry *> found;
    for (const LibraryEntry &entry : Library()) {
        bool holds = NormalizedName(entry.key).find(wanted) != std::string::npos ||
                     NormalizedName(entry.name).find(wanted) != std::string::npos;
        for (int i = 0; i < entry.aliases(); ++i)
            holds = holds || NormalizedName(entry.alias(i)).find(wanted) != std::string::npos;
        if (holds)
            found.push_back(&entry);
    }
    return found;
}

std::vector<std::string_view> SuggestMaterials(std::string_view text, std::size_t most)
{
    const std::string wanted = NormalizedName(text);
    std::vector<std::string_view> keys;
    const auto add = [&keys, most](std::string_view key) {
        if (keys.size() < most && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    };
    if (wanted.size() >= 3)
        for (const LibraryEntry *entry : SearchLibrary(text))
            add(entry->key);
    // Typing mistakes: a letter or two away from a key, a name or an alias.
    if (keys.empty() && wanted.size() >= 4)
        for (int i = 0; i < kMaterialNameCount; ++i)
            if (EditDistance(wanted, kMaterialNames[i].normalized, wanted.size() >= 8 ? 2 : 1) <= (wanted.size() >= 8 ? 2 : 1))
                add(kMaterialData[kMaterialNames[i].entry].key);
    return keys;
}

}  // namespace att
