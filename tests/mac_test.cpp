// The core's operations: token grammar, composition state, interpolation and its failures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "atomic_table.h"
#include <att/physics/mac.h>

namespace {

const double kHydrogen = 1 / 0.99212;
const double kOxygen = 8 / 0.50002;

class Core : public ::testing::Test {
protected:
    void SetUp() override { ResetAtomicTable(); }
    void TearDown() override { ResetAtomicTable(); }

    static void Compose(const std::vector<const char *> &tokens)
    {
        for (const char *token : tokens)
            SetAtomicTable(token);
    }
};

// mu/rho as a program prints it, six decimals.
std::string Printed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lf", value);
    return text;
}

TEST(AtomicNumber, SymbolsAreExactAndCaseSensitive)
{
    const struct {
        const char *symbol;
        int z;
    } cases[] = {
        {"H", 1}, {"He", 2}, {"Fe", 26}, {"Pb", 82}, {"Pa", 91}, {"U", 92},
        {"he", 0}, {"HE", 0}, {"Uu", 0}, {"X", 0}, {"", 0}, {"Np", 0}, {"Uub", 0}, {"Fe ", 0},
        {" H", 0}, {"H ", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AtomicNumber(c.symbol), c.z) << '"' << c.symbol << '"';
}

TEST_F(Core, ElementsAreListedInOrderOfFirstMention)
{
    Compose({"H:2", "O:1"});
    ASSERT_EQ(count, 2);
    EXPECT_EQ(stack[0], 0);
    EXPECT_EQ(stack[1], 7);
    EXPECT_EQ(weight, 2 * kHydrogen + kOxygen);
    EXPECT_EQ(AtomicTable[0].mass, 2 * kHydrogen);
    EXPECT_EQ(AtomicTable[7].mass, kOxygen);
}

TEST_F(Core, RepeatedElementIsListedOnce)
{
    Compose({"H:1", "H:1"});
    ASSERT_EQ(count, 1);
    EXPECT_EQ(AtomicTable[0].mass, 2 * kHydrogen);
    EXPECT_EQ(weight, 2 * kHydrogen);
}

TEST_F(Core, ZeroAmountListsTheElementWithoutMass)
{
    Compose({"H:0"});
    EXPECT_EQ(count, 1);
    EXPECT_EQ(weight, 0.0);
    // H:2 after it: hydrogen still listed once, with the mass of H:2 alone and its mu/rho.
    SetAtomicTable("H:2");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(weight, 2 * kHydrogen);
    EXPECT_EQ(AtomicTable[0].mass, 2 * kHydrogen);
    const double after_zero = MAC(100);
    ResetAtomicTable();
    SetAtomicTable("H:2");
    EXPECT_EQ(MAC(100), after_zero);
}

TEST_F(Core, AcceptedTokenForms)
{
    const struct {
        const char *token;
        int index;
        double moles;
    } cases[] = {
        {"Fe:1", 25, 1},        {" \t Fe:1", 25, 1},    {"Fe:1.5e-1xyz", 25, 0.15},
        {"H:2xyz", 0, 2},       {"H:2 O:1", 0, 2},      {"Si:1e-3", 13, 1e-3},
        {"U:0", 91, 0},         {"H:-0", 0, 0},         {"H:0x10", 0, 16},
        {"H:.5", 0, 0.5},       {"H:+2", 0, 2},
    };
    for (const auto &c : cases) {
        ResetAtomicTable();
        SetAtomicTable(c.token);
        ASSERT_EQ(count, 1) << c.token;
        EXPECT_EQ(stack[0], c.index) << c.token;
        EXPECT_EQ(weight, c.moles * AtomicTable[c.index].atomic_weight) << c.token;
    }
}

TEST_F(Core, MalformedTokensAreBad)
{
    const char *cases[] = {
        "Fe: 1", "Fe:\t1", "Fe:", ":1", "Fe1", "fe:1", "Xx:1", "Uub:1", "H:-1", "H", "Fe",
        "H:abc", "H:inf", "H:nan", "H:1e999", "H:-inf", "Fe :1", "H::1", "U:1e307",
    };
    for (const char *token : cases)
        EXPECT_EXIT(SetAtomicTable(token), ::testing::ExitedWithCode(1),
                    "^bad \"element:mol\" description\\.\n$")
            << token;
}

TEST_F(Core, CompositionWhoseMassOverflowsIsBad)
{
    SetAtomicTable("U:5e305");
    EXPECT_EXIT(SetAtomicTable("U:5e305"), ::testing::ExitedWithCode(1),
                "^bad \"element:mol\" description\\.\n$");
}

TEST_F(Core, EmptyTokensAreMissing)
{
    for (const char *token : {"", " ", "  \t "})
        EXPECT_EXIT(SetAtomicTable(token), ::testing::ExitedWithCode(1),
                    "^missing \"element:mol\" description\\.\n$")
            << '"' << token << '"';
}

TEST_F(Core, WorkedValues)
{
    const struct {
        std::vector<const char *> tokens;
        double energy;
        const char *mu_rho;
    } cases[] = {
        {{"H:2", "O:1"}, 100, "0.170688"},
        {{"H:2", "O:1"}, 1, "4077.190628"},
        {{"H:2", "O:1"}, 1000, "0.070723"},
        {{"Pb:1"}, 88.0045, "7.682999"},  // at the K edge: the value above it
        {{"Pb:1"}, 88, "1.910253"},       // just below
        {{"Pb:1"}, 100, "5.549001"},
        {{"H:1"}, 1, "7.216997"},         // the first point itself
        {{"H:1"}, 0.5, "24.248166"},      // extrapolated below 1 keV
        {{"H:1"}, 30000, "0.015481"},     // and above 20 MeV
        {{"Mo:1"}, 19.9997, "80.544997"}, // inside a close pair: mean of the logarithms
        {{"Fe:1"}, 7.112, "407.599877"},
        {{"Na:1"}, 1.0721, "6434.999228"},
    };
    for (const auto &c : cases) {
        ResetAtomicTable();
        Compose(c.tokens);
        EXPECT_EQ(Printed(MAC(c.energy)), c.mu_rho) << c.tokens[0] << " at " << c.energy;
    }
}

TEST_F(Core, ResetEmptiesTheComposition)
{
    ResetAtomicTable();
    Compose({"Fe:1", "H:2"});
    ResetAtomicTable();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(weight, 0.0);
    for (const AtomicEntry &entry : AtomicTable)
        EXPECT_EQ(entry.mass, 0.0);
    SetAtomicTable("O:1");
    EXPECT_EQ(Printed(MAC(100)), "0.155100");
}

TEST_F(Core, EvaluatingNothingFails)
{
    EXPECT_EXIT(MAC(100), ::testing::ExitedWithCode(1), "^no \"element:mol\" description\\.\n$");
    SetAtomicTable("H:0");
    EXPECT_EXIT(MAC(100), ::testing::ExitedWithCode(1), "^no \"element:mol\" description\\.\n$");
}

TEST_F(Core, HugeAmountsGiveTheSameMuRho)
{
    SetAtomicTable("U:1");
    SetAtomicTable("H:3");
    const double plain = MAC(1);
    ResetAtomicTable();
    SetAtomicTable("U:1e305");
    SetAtomicTable("H:3e305");
    EXPECT_NEAR(MAC(1), plain, plain * 1e-14);
}

}  // namespace

namespace {

// mu/rho of one element by the interpolation rule written the plain way: scan upward from the
// second point for the last one at or below the energy, then interpolate ln mu/rho in E.
double ByTheRule(const AtomicEntry &entry, double e)
{
    const double(*x)[2] = entry.point;
    const int n = entry.npoint;
    int lo = 0;
    if (!(e < x[1][0])) {
        lo = 1;
        while (lo + 1 <= n - 2 && e >= x[lo + 1][0])
            ++lo;
    }
    const double w = x[lo + 1][0] - x[lo][0];
    const double f = w < 0.001 ? (x[lo][1] + x[lo + 1][1]) * 0.5
                               : ((x[lo + 1][0] - e) * x[lo][1] + (e - x[lo][0]) * x[lo + 1][1]) / w;
    return std::exp(f);
}

TEST_F(Core, IntervalsFollowTheRuleAtEveryPointAndBetween)
{
    for (int z = 1; z <= 92; ++z) {
        ResetAtomicTable();
        const AtomicEntry &entry = AtomicTable[z - 1];
        // Compose the element by index, whatever its symbol.
        stack[0] = z - 1;
        count = 1;
        AtomicTable[z - 1].mass = entry.atomic_weight;
        weight = entry.atomic_weight;
        std::vector<double> energies = {-1e9, -1, 0, 0.5, 30000, 1e9, 32768, INFINITY, -INFINITY};
        // Both sides of every boundary of the search index: 32 to an octave from 1 keV.
        for (int bucket = 0; bucket <= 15 * 32; ++bucket) {
            const double lowest = std::ldexp(1 + (bucket % 32) / 32.0, bucket / 32);
            energies.insert(energies.end(), {lowest, std::nextafter(lowest, 0.0)});
        }
        for (int i = 0; i < entry.npoint; ++i) {
            const double x = entry.point[i][0];
            energies.insert(energies.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e9)});
            if (i + 1 < entry.npoint)
                energies.push_back((x + entry.point[i + 1][0]) / 2);
        }
        for (double e : energies) {
            const double got = MAC(e), want = entry.mass * ByTheRule(entry, e) / weight;
            ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
                << "Z = " << z << " at " << e << ": " << got << " instead of " << want;
        }
    }
}

}  // namespace
