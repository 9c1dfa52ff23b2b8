// Element constants and absorption edges.

#include <gtest/gtest.h>

#include <string>

#include "atomic_table.h"
#include <att/physics/element.h>
#include <att/text/error.h>

namespace {

TEST(Element, FoundBySymbolExactlyAndByNameInAnyCase)
{
    const struct {
        const char *text;
        int z;  // 0: none
    } cases[] = {
        {"Pb", 82},   {"lead", 82},     {"LEAD", 82},    {"Lead", 82},  {"H", 1},
        {"U", 92},    {"Co", 27},       {"Aluminum", 13}, {"aluminium", 13}, {"caesium", 55},
        {"Sulphur", 16}, {"CO", 0},     {"pb", 0},       {"Np", 0},     {"Neptunium", 0},
        {"", 0},      {"Xx", 0},        {"lead ", 0},    {"Pb2", 0},
    };
    for (const auto &c : cases) {
        const att::Element *element = att::FindElement(c.text);
        EXPECT_EQ(element == nullptr ? 0 : element->z, c.z) << '"' << c.text << '"';
    }
}

TEST(Element, ConstantsOfTableOne)
{
    const att::Element &h = att::ElementByZ(1);
    EXPECT_STREQ(h.symbol, "H");
    EXPECT_STREQ(h.name, "Hydrogen");
    EXPECT_EQ(h.atomic_weight, 1.0079425875902108);  // the atomic weight of attform, 1 / 0.99212
    EXPECT_EQ(h.z_over_a, 0.99212);
    EXPECT_EQ(h.mean_excitation, 19.2);
    EXPECT_EQ(h.density, 8.375e-5);
    const att::Element &pb = att::ElementByZ(82);
    EXPECT_STREQ(pb.name, "Lead");
    EXPECT_EQ(pb.atomic_weight, 82 / 0.39575);
    EXPECT_EQ(pb.mean_excitation, 823.0);
    EXPECT_EQ(pb.density, 11.35);
    EXPECT_EQ(att::ElementByZ(92).density, 18.95);
    for (int z = 1; z <= 92; ++z) {
        EXPECT_EQ(att::ElementByZ(z).z, z);
        EXPECT_EQ(att::ElementByZ(z).atomic_weight, AtomicTable[z - 1].atomic_weight);
    }
    for (int z : {0, 93, -1})
        EXPECT_THROW(att::ElementByZ(z), att::Error) << z;
}

TEST(Element, EdgesAreThePairsOfTheTableNamedByShell)
{
    int total = 0;
    for (int z = 1; z <= 92; ++z) {
        const std::vector<att::Edge> edges = att::ElementEdges(z);
        const AtomicEntry &entry = AtomicTable[z - 1];
        int pairs = 0;
        for (int i = 1; i < entry.npoint; ++i)
            pairs += entry.point[i][0] == entry.point[i - 1][0];
        EXPECT_EQ(static_cast<int>(edges.size()), pairs) << "Z = " << z;
        if (!edges.empty()) {
            EXPECT_STREQ(edges.front().shell, "K") << "Z = " << z;
        }
        for (std::size_t i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(edges[i].z, z);
            if (i > 0) {
                EXPECT_LT(edges[i].energy, edges[i - 1].energy) << "Z = " << z;
            }
            int at = 0;  // the edge energy stands on two points
            for (int k = 0; k < entry.npoint; ++k)
                at += entry.point[k][0] == edges[i].energy;
            EXPECT_EQ(at, 2) << "Z = " << z << " " << edges[i].shell;
        }
        total += static_cast<int>(edges.size());
    }
    EXPECT_EQ(total, 469);

    // Binding energies of lead and uranium shells (keV), as every X-ray data book lists them.
    const struct {
        int z;
        std::size_t index;
        const char *shell;
        double energy;
    } known[] = {
        {82, 0, "K", 88.0045}, {82, 1, "L1", 15.8608}, {82, 3, "L3", 13.0352},
        {82, 8, "M5", 2.484},  {92, 11, "N3", 1.0449},  {11, 0, "K", 1.0721},
        {29, 1, "L1", 1.0961}, {26, 0, "K", 7.112},
    };
    for (const auto &k : known) {
        const std::vector<att::Edge> edges = att::ElementEdges(k.z);
        ASSERT_LT(k.index, edges.size());
        EXPECT_STREQ(edges[k.index].shell, k.shell);
        EXPECT_EQ(edges[k.index].energy, k.energy);
    }
    EXPECT_TRUE(att::ElementEdges(10).empty());
}

}  // namespace
