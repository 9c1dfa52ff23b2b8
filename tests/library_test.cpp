// The material library: what it holds of each source, checked against the sources themselves
// read here on their own; the names users type; the rules of lookup and the traps of case.

#include <gtest/gtest.h>

#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/materials/material.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_rows.h"

namespace {

std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Mass fractions from "El:amount" tokens: by weight as they stand, by atoms times the atomic
// weight; repeated elements added; normalised.
std::map<int, double> SourceFractions(const std::string &tokens, bool atoms)
{
    std::map<int, double> mass;
    std::istringstream in(tokens);
    std::string token;
    while (in >> token) {
        const std::size_t colon = token.find(':');
        const att::Element *element = att::FindElement(token.substr(0, colon));
        if (element == nullptr)
            return {};  // beyond the tables
        const double amount = std::stod(token.substr(colon + 1));
        mass[element->z] += atoms ? amount * element->atomic_weight : amount;
    }
    double total = 0;
    for (const auto &[z, m] : mass)
        total += m;
    for (auto &[z, m] : mass)
        m /= total;
    return mass;
}

void ExpectSameMaterial(const std::string &key, const std::map<int, double> &fractions, double density,
                        const std::string &where)
{
    const att::LibraryMatch match = att::LookupLibrary(key);
    ASSERT_NE(match.entry, nullptr) << where;
    EXPECT_EQ(match.entry->key, key) << where;
    EXPECT_EQ(match.entry->density, density) << where;
    const att::Material m = match.entry->MakeMaterial();
    const auto held = m.MassFractions();
    ASSERT_EQ(held.size(), fractions.size()) << where;
    for (const auto &[z, f] : held)
        EXPECT_NEAR(f, fractions.at(z), 1e-6) << where << " Z = " << z;
}

TEST(Library, HoldsEachSourceAsPublished)
{
    // Which entries are the library's own, by source and number, and their keys.
    std::map<std::string, std::string> key_of;
    for (const std::string &line : DataRows(DATA_DIR "/material-keys.tsv")) {
        const auto f = Fields(line);
        key_of[f[0] + " " + f[1]] = f[2];
    }
    int pnnl = 0, star = 0, pnnl_rows = 0, beyond = 0;
    for (const std::string &line : DataRows(DATA_DIR "/pnnl-15870r2-materials.tsv")) {
        const auto f = Fields(line);
        ++pnnl_rows;
        const auto fractions = SourceFractions(f[6], f[5] == "atom");
        beyond += fractions.empty();
        const auto key = key_of.find("PNNL-15870 Rev. 2 " + f[0]);
        if (key == key_of.end())
            continue;  // merged into another source's entry, or left out
        ExpectSameMaterial(key->second, fractions, std::stod(f[4]), "PNNL No. " + f[0] + " " + f[1]);
        ++pnnl;
    }
    for (const std::string &line : DataRows(DATA_DIR "/nist-star-materials.tsv")) {
        const auto f = Fields(line);
        const auto key = key_of.find("NIST SRD 124 (STAR) " + f[0]);
        if (key == key_of.end())
            continue;
        ExpectSameMaterial(key->second, SourceFractions(f[3], false), std::stod(f[2]), "STAR No. " + f[0] + " " + f[1]);
        ++star;
    }
    EXPECT_EQ(pnnl_rows, 411);
    EXPECT_EQ(beyond, 20);  // plutonium and americium, beyond the tables
    EXPECT_EQ(pnnl, 315);
    EXPECT_EQ(star, 62);
    EXPECT_EQ(att::Library().size(), 48u + 315u + 62u);
    // NIST SRD 126 Table 2 first, its keys and values as they were.
    const std::vector<std::string> table2 = DataRows(DATA_DIR "/nist-materials.tsv");
    ASSERT_EQ(table2.size(), 48u);
    for (std::size_t i = 0; i < table2.size(); ++i) {
        const auto f = Fields(table2[i]);
        const att::LibraryEntry &entry = att::Library()[i];
        EXPECT_EQ(entry.key, f[0]);
        EXPECT_EQ(entry.name, f[1]);
        EXPECT_EQ(entry.density, std::stod(f[2]));
        EXPECT_EQ(entry.source, "NIST SRD 126, Table 2");
    }
}

TEST(Library, NamesUsersType)
{
    const struct {
        const char *text;
        const char *key;
        double density;
    } kNames[] = {
        {"air", "air-dry", 0.001205},
        {"Air (dry)", "air-dry", 0.001205},
        {"AIR_DRY", "air-dry", 0.001205},
        {"concrete", "concrete-ordinary", 2.3},
        {"sodium-iodide", "sodium-iodide", 3.667},
        {"NaI", "sodium-iodide", 3.667},
        {"nai", "sodium-iodide", 3.667},
        {"NaI(Tl)", "sodium-iodide-0-2-wt-thalium-doped", 3.667},
        {"CsI(Tl)", "cesium-iodide-1-wt-thalium-doped", 4.51},
        {"CsI(Na)", "cesium-iodide-1-wt-sodium-doped", 4.51},
        {"CsI", "cesium-iodide", 4.51},
        {"LaBr3(Ce)", "lanthanum-bromide-5-wt-cerium-doped", 5.08},
        {"LYSO", "lutetium-yttrium-oxyorthosilicate-lyso", 7.3},
        {"BGO", "bismuth-germanate-bgo", 7.13},
        {"GSO", "gadolinium-silicate-gso", 6.71},
        {"LuAG", "lutetium-aluminum-garnet-luag", 6.73},
        {"PMMA", "pmma", 1.19},
        {"plexiglas", "pmma", 1.19},
        {"lucite", "pmma", 1.19},
        {"kapton", "kapton-polyimide-film", 1.42},
        {"CdTe", "cadmium-telluride", 6.2},
        {"stainless-steel-304", "steel-stainless-304", 8.03},
        {"teflon", "ptfe-teflon", 2.25},
        {"mylar", "mylar", 1.38},
        {"lead glass", "glass-lead", 6.22},
        {"graphite", "graphite", 1.7},
        {"heavy water", "water-heavy", 1.1044},
        {"soft tissue", "tissue-soft-icru44", 1.06},
        {"muscle", "muscle-skeletal-icru44", 1.05},
        {"bone", "bone-cortical-icru44", 1.92},
        {"lung", "lung-tissue-icru44", 1.05},
        {"HPGe", "germanium-high-purity", 5.323},
    };
    for (const auto &n : kNames) {
        att::Resolution resolution;
        const att::Material m = att::Resolve(n.text, &resolution);
        EXPECT_EQ(m.name(), n.key) << n.text;
        EXPECT_EQ(m.density().value_or(0), n.density) << n.text;
        EXPECT_TRUE(resolution.warnings.empty()) << n.text;
    }
}

// Every key, name and alias an entry lists resolves to that entry, or is refused as naming
// several entries, this one among them.
TEST(Library, EveryListedNameResolvesToItsEntry)
{
    int texts = 0;
    for (const att::LibraryEntry &entry : att::Library()) {
        std::vector<std::string> listed = {std::string(entry.key), std::string(entry.name)};
        for (int i = 0; i < entry.aliases(); ++i)
            listed.emplace_back(entry.alias(i));
        for (const std::string &text : listed) {
            ++texts;
            try {
                EXPECT_EQ(att::Resolve(text).name(), entry.key) << text;
            } catch (const att::Error &error) {
                const std::string message = error.what();
                EXPECT_EQ(message.rfind("ambiguous material", 0), 0u) << text << ": " << message;
                EXPECT_NE(message.find(entry.key), std::string::npos) << text << ": " << message;
            }
        }
    }
    EXPECT_GT(texts, 1100);
}

TEST(Library, LookupAndItsTraps)
{
    // A formula is read as written, case and all; what it would be in another case is a warning.
    const struct {
        const char *text;
        const char *name;      // of the material read
        const char *warning;   // "" for none
    } kReadings[] = {
        {"PB", "PB", "\"PB\" is read as a chemical formula; Lead is written Pb"},
        {"CO", "CO", "\"CO\" is read as a chemical formula; Cobalt is written Co"},
        {"NI", "NI", "\"NI\" is read as a chemical formula; Nickel is written Ni"},
        {"CSI", "CSI", "\"CSI\" is read as a chemical formula; the named material cesium-iodide (Cesium Iodide) is written otherwise"},
        {"Co", "Co", ""},
        {"H2O", "H2O", ""},
        {"WATER", "water", ""},
    };
    for (const auto &r : kReadings) {
        att::Resolution resolution;
        EXPECT_EQ(att::Resolve(r.text, &resolution).name(), r.name) << r.text;
        EXPECT_EQ(resolution.warnings.empty() ? "" : resolution.warnings.front(), r.warning) << r.text;
    }
    // A name that is a formula too is the named material, and the reading says so.
    att::Resolution resolution;
    EXPECT_EQ(att::Resolve("CdTe", &resolution).density().value_or(0), 6.2);
    ASSERT_EQ(resolution.notes.size(), 1u);
    EXPECT_EQ(resolution.notes[0], "\"CdTe\" is the named material cadmium-telluride (Cadmium Telluride), not the chemical formula");

    const struct {
        const char *text;
        const char *message;
    } kMistakes[] = {
        {"ZnS[Ag]", "bad formula \"ZnS[Ag]\": a group without a count is one Ag atom per formula unit; for a "
                    "doping level, give a mixture by mass such as \"0.998 ZnS + 0.002 Ag\" at column 4"},
        {"CsI[Tl]", "bad formula \"CsI[Tl]\": a group without a count is one Tl atom per formula unit; for a "
                    "doping level, give a mixture by mass such as \"0.998 CsI + 0.002 Tl\" at column 4"},
        {"Gd2O2S(Tb)", "bad formula \"Gd2O2S(Tb)\": a group without a count is one Tb atom per formula unit; for a "
                       "doping level, give a mixture by mass such as \"0.998 Gd2O2S + 0.002 Tb\" at column 7"},
        {"soil", "ambiguous material \"soil\": it names earth-typical-western-u-s or earth-u-s-average"},
        {"watr", "unknown material \"watr\" (did you mean water?)"},
        {"stainles steel", "unknown material \"stainles steel\" (did you mean steel-stainless-304?)"},
    };
    for (const auto &m : kMistakes) {
        try {
            att::Resolve(m.text);
            ADD_FAILURE() << m.text << " accepted";
        } catch (const att::Error &error) {
            EXPECT_STREQ(error.what(), m.message);
        }
    }
    // With a count, a group is a group.
    EXPECT_NO_THROW(att::Resolve("Gd2O2S(Tb)0.01"));

    // Searching by a word of a key, name or alias.
    const auto steels = att::SearchLibrary("stainless");
    EXPECT_GE(steels.size(), 14u);
    for (const att::LibraryEntry *e : steels)
        EXPECT_NE(att::NormalizedName(std::string(e->key) + std::string(e->name)).find("stainless"), std::string::npos)
            << e->key;
    EXPECT_EQ(att::NormalizedName("Air (dry, near sea-level)"), "airdrynearsealevel");
}

}  // namespace
