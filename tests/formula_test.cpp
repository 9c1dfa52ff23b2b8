// Chemical formulas: their atoms and mass fractions, and every kind of mistake.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/formula.h>
#include <att/materials/material.h>

namespace {

struct Expanded {
    const char *formula;
    std::vector<std::pair<const char *, double>> atoms;  // written out by hand
};

// Mass fractions from atoms written out by hand and the atomic weights: A x n / sum of A x n.
std::map<int, double> ByHand(const Expanded &e)
{
    std::map<int, double> mass;
    double total = 0;
    for (const auto &[symbol, n] : e.atoms) {
        const att::Element *element = att::FindElement(symbol);
        EXPECT_NE(element, nullptr) << symbol;
        mass[element->z] += n * element->atomic_weight;
        total += n * element->atomic_weight;
    }
    for (auto &m : mass)
        m.second /= total;
    return mass;
}

const Expanded kFormulas[] = {
    {"H2O", {{"H", 2}, {"O", 1}}},
    {"D2O", {}},  // no such element: see the error cases
    {"CO", {{"C", 1}, {"O", 1}}},
    {"Co", {{"Co", 1}}},
    {"NaCl", {{"Na", 1}, {"Cl", 1}}},
    {"CaCO3", {{"Ca", 1}, {"C", 1}, {"O", 3}}},
    {"Al2O3", {{"Al", 2}, {"O", 3}}},
    {"SiO2", {{"Si", 1}, {"O", 2}}},
    {"CH4", {{"C", 1}, {"H", 4}}},
    {"C2H5OH", {{"C", 2}, {"H", 6}, {"O", 1}}},
    {"C6H12O6", {{"C", 6}, {"H", 12}, {"O", 6}}},
    {"H2SO4", {{"H", 2}, {"S", 1}, {"O", 4}}},
    {"PbWO4", {{"Pb", 1}, {"W", 1}, {"O", 4}}},
    {"Gd2O2S", {{"Gd", 2}, {"O", 2}, {"S", 1}}},
    {"Bi4Ge3O12", {{"Bi", 4}, {"Ge", 3}, {"O", 12}}},
    {"Lu2SiO5", {{"Lu", 2}, {"Si", 1}, {"O", 5}}},
    {"CsI", {{"Cs", 1}, {"I", 1}}},
    {"CdTe", {{"Cd", 1}, {"Te", 1}}},
    {"U3O8", {{"U", 3}, {"O", 8}}},
    {"HHeLiBeBCNOFNe", {{"H", 1}, {"He", 1}, {"Li", 1}, {"Be", 1}, {"B", 1}, {"C", 1}, {"N", 1},
                        {"O", 1}, {"F", 1}, {"Ne", 1}}},
    // decimal counts
    {"Fe0.7Cr0.18Ni0.1", {{"Fe", 0.7}, {"Cr", 0.18}, {"Ni", 0.1}}},
    {"Fe0.7Cr0.18Ni0.1Mn0.02", {{"Fe", 0.7}, {"Cr", 0.18}, {"Ni", 0.1}, {"Mn", 0.02}}},
    {"Si0.5O1.0", {{"Si", 0.5}, {"O", 1}}},
    {"H2.5", {{"H", 2.5}}},
    {"La0.7Sr0.3MnO3", {{"La", 0.7}, {"Sr", 0.3}, {"Mn", 1}, {"O", 3}}},
    // groups, nested, in both kinds of brackets
    {"Ca5(PO4)3OH", {{"Ca", 5}, {"P", 3}, {"O", 13}, {"H", 1}}},
    {"Ca3(PO4)2", {{"Ca", 3}, {"P", 2}, {"O", 8}}},
    {"Ca3[Fe(CN)6]2", {{"Ca", 3}, {"Fe", 2}, {"C", 12}, {"N", 12}}},
    {"K4[Fe(CN)6]", {{"K", 4}, {"Fe", 1}, {"C", 6}, {"N", 6}}},
    {"(CH2)10", {{"C", 10}, {"H", 20}}},
    {"((CH3)3C)2O", {{"C", 8}, {"H", 18}, {"O", 1}}},
    {"Mg(OH)2", {{"Mg", 1}, {"O", 2}, {"H", 2}}},
    {"(NH4)2SO4", {{"N", 2}, {"H", 8}, {"S", 1}, {"O", 4}}},
    {"Al2(SO4)3", {{"Al", 2}, {"S", 3}, {"O", 12}}},
    {"(C8H8)0.5", {{"C", 4}, {"H", 4}}},
    // hydrates, with every separator
    {"CuSO4·5H2O", {{"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}}},
    {"CuSO4*5H2O", {{"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}}},
    {"CaSO4·0.5H2O", {{"Ca", 1}, {"S", 1}, {"O", 4.5}, {"H", 1}}},
    {"CaSO4•2H2O", {{"Ca", 1}, {"S", 1}, {"O", 6}, {"H", 4}}},
    {"Na2CO3⋅10H2O", {{"Na", 2}, {"C", 1}, {"O", 13}, {"H", 20}}},
    {"MgSO4∙7H2O", {{"Mg", 1}, {"S", 1}, {"O", 11}, {"H", 14}}},
    {"KAl(SO4)2·12H2O", {{"K", 1}, {"Al", 1}, {"S", 2}, {"O", 20}, {"H", 24}}},
    {"Na2B4O7*10H2O", {{"Na", 2}, {"B", 4}, {"O", 17}, {"H", 20}}},
    {"3CdSO4·8H2O", {{"Cd", 3}, {"S", 3}, {"O", 20}, {"H", 16}}},
    {"CaCl2·2H2O·H2O", {{"Ca", 1}, {"Cl", 2}, {"H", 6}, {"O", 3}}},
};

TEST(Formula, MassFractionsAreThoseOfTheAtomsWrittenOut)
{
    int checked = 0;
    for (const Expanded &e : kFormulas) {
        if (e.atoms.empty())
            continue;
        SCOPED_TRACE(e.formula);
        const att::Material material = att::FormulaMaterial(e.formula);
        const std::map<int, double> expected = ByHand(e);
        const std::vector<std::pair<int, double>> fractions = material.MassFractions();
        ASSERT_EQ(fractions.size(), expected.size());
        double sum = 0;
        for (const auto &[z, fraction] : fractions) {
            ASSERT_EQ(expected.count(z), 1u) << "Z = " << z;
            EXPECT_NEAR(fraction, expected.at(z), 1e-14) << "Z = " << z;
            sum += fraction;
        }
        EXPECT_NEAR(sum, 1, 1e-15);
        EXPECT_FALSE(material.density().has_value());
        ++checked;
    }
    EXPECT_GE(checked, 30);
}

TEST(Formula, AtomsInOrderOfFirstAppearance)
{
    const std::vector<att::AtomCount> atoms = att::ParseFormula("Ca5(PO4)3OH");
    ASSERT_EQ(atoms.size(), 4u);
    const int z[] = {20, 15, 8, 1};
    const double n[] = {5, 3, 13, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(atoms[i].z, z[i]);
        EXPECT_EQ(atoms[i].atoms, n[i]);
    }
}

TEST(Formula, EveryMistakeIsNamedWithItsColumn)
{
    const struct {
        const char *formula;
        const char *message;
    } cases[] = {
        {"", "bad formula \"\": empty formula at column 1"},
        {"H2Xx", "bad formula \"H2Xx\": unknown element \"Xx\" at column 3"},
        {"D2O", "bad formula \"D2O\": unknown element \"D\" at column 1"},
        {"Np", "bad formula \"Np\": unknown element \"Np\" at column 1"},
        {"Uub", "bad formula \"Uub\": unknown element \"Uu\" at column 1"},
        {"Ca5(PO4", "bad formula \"Ca5(PO4\": unbalanced \"(\" at column 4"},
        {"Ca5PO4)3", "bad formula \"Ca5PO4)3\": unbalanced \")\" at column 7"},
        {"((H)", "bad formula \"((H)\": unbalanced \"(\" at column 1"},
        {"K4[Fe(CN)6", "bad formula \"K4[Fe(CN)6\": unbalanced \"[\" at column 3"},
        {"Ca(OH]2", "bad formula \"Ca(OH]2\": \"]\" where \")\" was expected at column 6"},
        {"Ca()2", "bad formula \"Ca()2\": empty group at column 3"},
        {"[]", "bad formula \"[]\": empty group at column 1"},
        {"H0", "bad formula \"H0\": count of zero at column 2"},
        {"H2O0.0", "bad formula \"H2O0.0\": count of zero at column 4"},
        {"(OH)0", "bad formula \"(OH)0\": count of zero at column 5"},
        {"CuSO4·0H2O", "bad formula \"CuSO4·0H2O\": count of zero at column 7"},
        {"H2O$", "bad formula \"H2O$\": stray character \"$\" at column 4"},
        {"H2 O", "bad formula \"H2 O\": stray character \" \" at column 3"},
        {"H2.O", "bad formula \"H2.O\": stray character \".\" at column 3"},
        {"H-2", "bad formula \"H-2\": stray character \"-\" at column 2"},
        {"H2O\x01", "bad formula \"H2O\\x01\": stray character \"\\x01\" at column 4"},
        {"H2O\xff", "bad formula \"H2O\\xFF\": stray character \"\\xFF\" at column 4"},
        {"CuSO4·5H₂O", "bad formula \"CuSO4·5H₂O\": stray character \"₂\" at column 9"},
        {"h2o", "bad formula \"h2o\": \"h\": element symbols begin with a capital letter at column 1"},
        {"H2o", "bad formula \"H2o\": \"o\": element symbols begin with a capital letter at column 3"},
        {"(2H)", "bad formula \"(2H)\": count without an element at column 2"},
        {"5", "bad formula \"5\": no element after the count at column 1"},
        {"CuSO4·", "bad formula \"CuSO4·\": nothing after \"·\" at column 6"},
        {"*H2O", "bad formula \"*H2O\": nothing before \"*\" at column 1"},
        {"CuSO4··H2O", "bad formula \"CuSO4··H2O\": nothing before \"·\" at column 7"},
        {"(H2O·H2O)", "bad formula \"(H2O·H2O)\": unbalanced \"(\" at column 1"},
        {"H1e5", "bad formula \"H1e5\": \"e\": element symbols begin with a capital letter at column 3"},
        {"(((H1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000)1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000)100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000)",
         nullptr},
    };
    for (const auto &c : cases) {
        try {
            att::FormulaMaterial(c.formula);
            ADD_FAILURE() << c.formula << " accepted";
        } catch (const att::Error &error) {
            if (c.message != nullptr)
                EXPECT_STREQ(error.what(), c.message);
            else
                EXPECT_NE(std::string(error.what()).find("count too large"), std::string::npos)
                    << error.what();
        }
    }
}

TEST(Formula, CountsTooLargeAreRefused)
{
    for (const std::string &formula : {"H" + std::string(400, '9'), "U" + std::string(308, '9'),
                                      "(H" + std::string(200, '9') + ")" + std::string(200, '9')}) {
        try {
            att::FormulaMaterial(formula);
            ADD_FAILURE() << formula << " accepted";
        } catch (const att::Error &error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.find("count too large at column") != std::string::npos ||
                        message.find("the masses of its elements overflow") != std::string::npos)
                << message;
        }
    }
}

TEST(Formula, CountsTooSmallAreRefused)
{
    // Below the normal doubles a count has lost its digits (a subnormal 1e-321 keeps three): the
    // fractions would be silently wrong. Beyond the doubles it is zero. A product of counts that
    // falls there is refused too.
    const std::string zeros = std::string(320, '0');
    const struct {
        std::string formula;
        int column;
    } kCases[] = {
        {"H0." + std::string(400, '0') + "1", 2},
        {"H0." + zeros + "1O0." + zeros + "1", 2},
        {"(H0." + std::string(200, '0') + "1)0." + std::string(200, '0') + "1", 207},
    };
    for (const auto &c : kCases) {
        try {
            att::FormulaMaterial(c.formula);
            ADD_FAILURE() << c.formula << " accepted";
        } catch (const att::Error &error) {
            EXPECT_NE(std::string(error.what()).find(": count too small at column " + std::to_string(c.column)),
                      std::string::npos)
                << error.what();
        }
    }
    // The smallest normal count is still a count.
    EXPECT_NO_THROW(att::FormulaMaterial("H0." + std::string(300, '0') + "1O"));
}

TEST(Formula, DeepNestingCostsNoStack)
{
    const std::string deep = std::string(200000, '(') + "H" + std::string(200000, ')');
    EXPECT_EQ(att::ParseFormula(deep).at(0).atoms, 1);
    EXPECT_THROW(att::ParseFormula(std::string(200000, '(') + "H"), att::Error);
}

}  // namespace
