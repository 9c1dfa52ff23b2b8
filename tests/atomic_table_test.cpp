// The transcription of the NIST element table: counts and invariants over the whole table, spot
// values typed from the published table, and a digest of everything.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

#include "atomic_table.h"

namespace {

const int kPoints[92] = {
    36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 39, 39, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38,
    38, 38, 38, 38, 41, 41, 47, 47, 47, 46, 46, 46, 46, 45, 45, 46, 46, 46, 46, 45, 45, 46, 46,
    46, 45, 45, 45, 46, 49, 48, 48, 52, 55, 54, 54, 53, 57, 60, 60, 59, 59, 59, 58, 59, 59, 58,
    58, 58, 58, 58, 59, 59, 58, 59, 59, 59, 59, 58, 58, 58, 57, 60, 60, 61, 65, 64, 63, 66, 66,
};

const double kStandardEnergies[36] = {
    1, 1.5, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30, 40, 50, 60, 80, 100, 150,
    200, 300, 400, 500, 600, 800, 1000, 1250, 1500, 2000, 3000, 4000, 5000, 6000, 8000, 10000, 15000, 20000,
};

int EdgePairs(const AtomicEntry &entry)
{
    int pairs = 0;
    for (int i = 1; i < entry.npoint; ++i)
        pairs += entry.point[i][0] == entry.point[i - 1][0];
    return pairs;
}

TEST(AtomicTable, PointCountsAndInvariants)
{
    int total = 0;
    for (int z = 1; z <= 92; ++z) {
        const AtomicEntry &entry = AtomicTable[z - 1];
        SCOPED_TRACE("Z = " + std::to_string(z));
        EXPECT_EQ(entry.npoint, kPoints[z - 1]);
        total += entry.npoint;
        EXPECT_EQ(entry.mass, 0.0);
        EXPECT_EQ(entry.point[0][0], 1.0);
        EXPECT_EQ(entry.point[entry.npoint - 1][0], 20000.0);
        std::set<double> energies;
        for (int i = 0; i < entry.npoint; ++i) {
            energies.insert(entry.point[i][0]);
            if (i > 0) {
                EXPECT_GE(entry.point[i][0], entry.point[i - 1][0]) << "point " << i;
            }
            if (i > 1) {
                EXPECT_NE(entry.point[i][0], entry.point[i - 2][0]) << "three points at one energy";
            }
        }
        for (double e : kStandardEnergies)
            EXPECT_EQ(energies.count(e), 1u) << e << " keV";
        const int pairs = EdgePairs(entry);
        if (z <= 10) {
            EXPECT_EQ(pairs, 0);
        } else {
            EXPECT_GE(pairs, 1);
            EXPECT_LE(pairs, 12);
        }
        if (z == 91 || z == 92) {
            EXPECT_EQ(pairs, 12);
        }
    }
    EXPECT_EQ(total, 4479);
}

TEST(AtomicTable, CloseEnergiesAreTheFourKnownPairs)
{
    std::set<std::pair<int, double>> found;
    for (int z = 1; z <= 92; ++z) {
        const AtomicEntry &entry = AtomicTable[z - 1];
        for (int i = 1; i < entry.npoint; ++i) {
            const double w = entry.point[i][0] - entry.point[i - 1][0];
            if (w > 0 && w < 0.001)
                found.insert({z, entry.point[i - 1][0]});
        }
    }
    const std::set<std::pair<int, double>> expected = {
        {42, 19.9995}, {83, 3.9991}, {87, 2.9999}, {91, 5.0}};
    EXPECT_EQ(found, expected);
}

TEST(AtomicTable, AtomicWeightsAreZOverZA)
{
    EXPECT_EQ(AtomicTable[0].atomic_weight, 1.0079425875902108);
    EXPECT_EQ(AtomicTable[7].atomic_weight, 15.999360025598975);
    EXPECT_EQ(AtomicTable[25].atomic_weight, 26 / 0.46556);
    EXPECT_EQ(AtomicTable[91].atomic_weight, 92 / 0.38651);
}

TEST(AtomicTable, TellingPoints)
{
    // (Z, index, energy keV, stored ln mu/rho): values typed from the published table.
    const struct {
        int z, index;
        double energy, log;
    } cases[] = {
        {1, 0, 1, 1.976439},           {1, 16, 100, -1.222816},      {1, 35, 20000, -3.838308},
        {8, 16, 100, -1.863685},       {11, 0, 1, 6.483413},         {11, 1, 1.03542, 6.390241},
        {11, 2, 1.0721, 6.296925},     {11, 3, 1.0721, 8.769507},    {11, 4, 1.5, 8.069029},
        {92, 0, 1, 8.798757},          {92, 65, 20000, -2.731524},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AtomicTable[c.z - 1].point[c.index][0], c.energy) << c.z << "/" << c.index;
        EXPECT_EQ(AtomicTable[c.z - 1].point[c.index][1], c.log) << c.z << "/" << c.index;
    }
    // Edges found by energy: below-edge value, then above-edge value.
    const struct {
        int z;
        double energy, below, above;
    } edges[] = {
        {26, 7.112, 3.973870, 6.010286},
        {42, 19.9995, 2.571084, 4.388878},
        {82, 88.0045, 0.647103, 2.039010},
    };
    for (const auto &e : edges) {
        const AtomicEntry &entry = AtomicTable[e.z - 1];
        int i = 0;
        while (i < entry.npoint && entry.point[i][0] != e.energy)
            ++i;
        ASSERT_LT(i + 1, entry.npoint) << e.z;
        EXPECT_EQ(entry.point[i][1], e.below) << e.z;
        EXPECT_EQ(entry.point[i + 1][0], e.energy) << e.z;
        EXPECT_EQ(entry.point[i + 1][1], e.above) << e.z;
    }
    EXPECT_EQ(AtomicTable[41].point[20][0], 20.0);
    EXPECT_EQ(AtomicTable[41].point[20][1], 4.388754);
}

TEST(AtomicTable, Digest)
{
    // FNV-1a over every count, energy and logarithm. A change to the table changes this number:
    // regenerate with tools/gen_atomic_table.py and update it only on purpose.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](const void *data, std::size_t size) {
        const unsigned char *bytes = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const AtomicEntry &entry : AtomicTable) {
        mix(&entry.atomic_weight, sizeof entry.atomic_weight);
        mix(&entry.npoint, sizeof entry.npoint);
        mix(entry.point, sizeof(double) * 2 * entry.npoint);
    }
    EXPECT_EQ(hash, 15741705036527179978u);
}

}  // namespace
