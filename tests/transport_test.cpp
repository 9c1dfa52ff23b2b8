// The transport calculation against the buildup factors of the standard
// (data/ans643-buildup-tabulated.tsv: water, exposure, point isotropic source in the infinite
// medium), with few histories: within four standard errors and 3 %. And the same seed gives the
// same answer.

#include <gtest/gtest.h>

#include <cmath>

#include <att/error.h>
#include <att/library.h>
#include <att/transport.h>

namespace {

TEST(Transport, WaterAgainstTheStandardsTable)
{
    const att::Material water = att::Resolve("water");
    const struct {
        double energy, depth, buildup;
    } kTable[] = {
        {500, 1, 2.44}, {500, 2, 4.88}, {1000, 1, 2.08}, {1000, 2, 3.62}, {3000, 1, 1.71}, {3000, 2, 2.46}, {3000, 5, 4.8},
    };
    for (const auto &row : kTable) {
        const att::TransportBuildup t = att::TransportPointBuildup(water, row.energy, row.depth, 20000, 7);
        EXPECT_NEAR(t.buildup, row.buildup, 4 * t.rel_err * t.buildup + 0.03 * row.buildup)
            << row.energy << " keV, " << row.depth << " mfp: " << t.buildup << " +- " << t.rel_err * t.buildup;
        EXPECT_LT(t.rel_err, 0.05);
    }
}

TEST(Transport, TheSeedGivesTheAnswer)
{
    const att::Material lead = att::Resolve("Pb");
    const att::TransportBuildup a = att::TransportPointBuildup(lead, 1000, 2, 2000, 3);
    const att::TransportBuildup b = att::TransportPointBuildup(lead, 1000, 2, 2000, 3);
    const att::TransportBuildup c = att::TransportPointBuildup(lead, 1000, 2, 2000, 4);
    EXPECT_EQ(a.buildup, b.buildup);
    EXPECT_NE(a.buildup, c.buildup);
    EXPECT_THROW(att::TransportPointBuildup(lead, 1000, 0, 100), att::Error);
    EXPECT_THROW(att::TransportPointBuildup(lead, 1000, 1, 0), att::Error);
    EXPECT_THROW(att::TransportPointBuildup(lead, 3, 1, 100), att::Error);
}

}  // namespace
