// Materials: the resolver of a user's text, mixtures, the library, composition files.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <att/materials/composition.h>
#include <att/text/error.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>
#include "run_program.h"

namespace {

using att::Material;

std::string ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const att::Error &error) {
        return error.what();
    }
    return "(accepted)";
}

void ExpectSameFractions(const Material &a, const Material &b, double tolerance = 1e-15)
{
    const auto fa = a.MassFractions(), fb = b.MassFractions();
    ASSERT_EQ(fa.size(), fb.size()) << a.name() << " / " << b.name();
    for (std::size_t i = 0; i < fa.size(); ++i) {
        EXPECT_EQ(fa[i].first, fb[i].first);
        EXPECT_NEAR(fa[i].second, fb[i].second, tolerance) << a.name() << " Z = " << fa[i].first;
    }
}

TEST(Resolve, EveryKindOfMaterial)
{
    const struct {
        const char *text;
        const char *name;
        const char *description;
        double density;  // 0: unknown
        int elements;
    } cases[] = {
        {"water", "water", "Water, Liquid", 1.0, 2},
        {"WATER", "water", "Water, Liquid", 1.0, 2},
        {"  Bone-Cortical-ICRU44\t", "bone-cortical-icru44", "Bone, Cortical (ICRU-44)", 1.92, 9},
        {"air-dry", "air-dry", "Air, Dry (near sea level)", 0.001205, 4},
        {"Pb", "Pb", "Lead", 11.35, 1},
        {"lead", "Pb", "Lead", 11.35, 1},
        {"O", "O", "Oxygen", 1.332e-3, 1},
        {"Co", "Co", "Cobalt", 8.9, 1},
        {"CO", "CO", "chemical formula", 0, 2},
        {"H2O", "H2O", "chemical formula", 0, 2},
        {"Ca5(PO4)3OH", "Ca5(PO4)3OH", "chemical formula", 0, 4},
        {"CuSO4·5H2O", "CuSO4·5H2O", "chemical formula", 0, 4},
        {"H:2 O:1", "H:2 O:1", "element tokens", 0, 2},
        {"0.9 water + 0.1 NaCl", "0.9 water + 0.1 NaCl", "mixture by mass", 0, 4},
        {" 70% concrete-ordinary + 30% Fe ", "70% concrete-ordinary + 30% Fe", "mixture by mass", 0, 10},
        {"1 H:2 O:1 + 1 lead", "1 H:2 O:1 + 1 lead", "mixture by mass", 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Material m = att::Resolve(c.text);
        EXPECT_EQ(m.name(), c.name);
        EXPECT_EQ(m.description(), c.description);
        EXPECT_EQ(m.density().value_or(0), c.density);
        EXPECT_EQ(static_cast<int>(m.MassFractions().size()), c.elements);
    }
    // The same water, however it is written.
    ExpectSameFractions(att::Resolve("H2O"), att::Resolve("H:2 O:1"));
    ExpectSameFractions(att::Resolve("H2O"), att::Resolve("(OH2)1"));
    ExpectSameFractions(att::Resolve("H2O"), att::Resolve("water"), 5e-6);  // NIST's 6 digits
}

TEST(Resolve, MixturesAreByMassAndNormalised)
{
    const Material brine = att::Resolve("0.9 water + 0.1 NaCl");
    const Material water = att::Resolve("water"), salt = att::Resolve("NaCl");
    for (double e : {1.0, 10.0, 100.0, 662.0, 1250.0, 20000.0}) {
        EXPECT_NEAR(brine.MuRho(e), 0.9 * water.MuRho(e) + 0.1 * salt.MuRho(e), 1e-14 * brine.MuRho(e));
        EXPECT_NEAR(brine.MuEnRho(e), 0.9 * water.MuEnRho(e) + 0.1 * salt.MuEnRho(e),
                    1e-14 * brine.MuEnRho(e));
    }
    ExpectSameFractions(att::Resolve("3 water + 1 Pb"), att::Resolve("0.75 water + 0.25 Pb"));
    ExpectSameFractions(att::Resolve("75% water + 25% Pb"), att::Resolve("0.75 water + 0.25 Pb"));
    ExpectSameFractions(att::Resolve("1 water + 0 Pb"), water);
    // Each element's share: 70 % of concrete's oxygen, 30 % iron on top of concrete's iron.
    const Material mix = att::Resolve("70% concrete-ordinary + 30% Fe");
    for (const auto &[z, fraction] : mix.MassFractions()) {
        double in_concrete = 0;
        for (const auto &[cz, cf] : att::Resolve("concrete-ordinary").MassFractions())
            in_concrete += cz == z ? cf : 0;
        EXPECT_NEAR(fraction, 0.7 * in_concrete + (z == 26 ? 0.3 : 0), 1e-15) << "Z = " << z;
    }
}

TEST(Resolve, EveryMistakeIsNamed)
{
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"", "no material given"},
        {" \t ", "no material given"},
        {"watr", "unknown material \"watr\" (did you mean water?)"},
        {"Aire", "unknown material \"Aire\" (did you mean c552-air-equivalent-plastic?)"},
        {"bones", "unknown material \"bones\" (did you mean bone-cortical-icru44?)"},
        {"pb", "unknown material \"pb\" (did you mean Pb?)"},
        {"leadd glass", "unknown material \"leadd glass\" (did you mean glass-lead?)"},
        {"qwertyuiop", "unknown material \"qwertyuiop\""},
        {"H2Xx", "bad formula \"H2Xx\": unknown element \"Xx\" at column 3"},
        {"  Ca5(PO4", "bad formula \"  Ca5(PO4\": unbalanced \"(\" at column 6"},
        {"H2 O", "bad formula \"H2 O\": stray character \" \" at column 3"},
        {"H:2 Fe:", "bad element tokens \"H:2 Fe:\": \"Fe:\" is not symbol:amount (such as H:2) at column 5"},
        {"H:2 O:1x", "bad element tokens \"H:2 O:1x\": \"O:1x\" is not symbol:amount (such as H:2) at column 5"},
        {"H:0", "\"H:0\" has no mass: every amount is zero"},
        {"0.9 water + NaCl", "bad mixture \"0.9 water + NaCl\": missing weight before \"NaCl\" at column 13"},
        {"0.9 water + 0.1 watr", "bad mixture \"0.9 water + 0.1 watr\": unknown material \"watr\" (did you mean water?) at column 17"},
        {"0.9 water + 0.1 NaXl", "bad mixture \"0.9 water + 0.1 NaXl\": unknown element \"Xl\" at column 19"},
        {"0.9 water +", "bad mixture \"0.9 water +\": empty part at column 12"},
        {"+ water", "bad mixture \"+ water\": empty part at column 1"},
        {"0.9water + 0.1 NaCl", "bad mixture \"0.9water + 0.1 NaCl\": bad weight \"0.9water\" at column 1"},
        {"-1 water + 2 Pb", "bad mixture \"-1 water + 2 Pb\": bad weight \"-1\" at column 1"},
        {"0.5 + 0.5 Pb", "bad mixture \"0.5 + 0.5 Pb\": no material after the weight at column 1"},
        {"50% water + 0.5 Pb", "bad mixture \"50% water + 0.5 Pb\": give every weight as a percentage, or none at column 13"},
        {"0 water + 0 Pb", "bad mixture \"0 water + 0 Pb\": the weights sum to zero at column 1"},
        {"1e999 water + 1 Pb", "bad mixture \"1e999 water + 1 Pb\": bad weight \"1e999\" at column 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf([&] { att::Resolve(c.text); }), c.message) << '"' << c.text << '"';
}

TEST(Material, DensityAndItsAbsence)
{
    Material m = att::Resolve("H2O");
    EXPECT_FALSE(m.density());
    try {
        att::Evaluator(m, {att::Quantity::kHvl}, {});
        ADD_FAILURE();
    } catch (const att::Error &error) {
        EXPECT_EQ(error.kind(), att::ErrorKind::kNoDensity);
        EXPECT_STREQ(error.what(), "no density known for \"H2O\": hvl needs one (g/cm3)");
    }
    m.SetDensity(1.0);
    EXPECT_EQ(*m.density(), 1.0);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_THROW(m.SetDensity(bad), att::Error) << bad;
    EXPECT_EQ(ErrorOf([] { Material("x", "", {{1, -1}}); }),
              "\"x\": the mass of an element is not a number of zero or more");
    EXPECT_EQ(ErrorOf([] { Material("x", "", {{93, 1}}); }), "no element of atomic number 93 in the tables");
    EXPECT_EQ(ErrorOf([] { Material("x", "", {{1, 1e308}, {8, 1e308}}); }),
              "\"x\": the masses of its elements overflow");
}

TEST(Material, ConstantsOfAMaterial)
{
    // NIST's Table 2 gives water <Z/A> = 0.55508.
    EXPECT_NEAR(att::Resolve("water").ZOverA(), 0.55508, 1e-5);
    const std::vector<att::Edge> edges = att::Resolve("PbWO4").Edges();
    ASSERT_EQ(edges.size(), 18u);  // 9 of lead, 9 of tungsten
    EXPECT_STREQ(edges.front().symbol, "W");
    EXPECT_STREQ(edges.front().shell, "M5");
    EXPECT_STREQ(edges.back().symbol, "Pb");
    EXPECT_STREQ(edges.back().shell, "K");
    for (std::size_t i = 1; i < edges.size(); ++i)
        EXPECT_LE(edges[i - 1].energy, edges[i].energy);
    EXPECT_TRUE(att::Resolve("water").Edges().empty());
}

TEST(Library, EveryMaterialByKey)
{
    const std::vector<Material> &all = att::NamedMaterials();
    ASSERT_EQ(all.size(), 425u);
    for (const Material &m : all) {
        EXPECT_EQ(att::FindNamedMaterial(m.name()), &m);
        EXPECT_TRUE(m.density());
        double sum = 0;
        for (const auto &f : m.MassFractions())
            sum += f.second;
        EXPECT_NEAR(sum, 1, 1e-15) << m.name();
    }
    EXPECT_EQ(att::FindNamedMaterial("PMMA"), att::FindNamedMaterial("pmma"));
    EXPECT_EQ(att::FindNamedMaterial("pmm"), nullptr);
}

// A composition file, and attmix's reading of it at one energy.
struct Blend {
    std::string text;
    std::string error;  // empty: read
};

TEST(Composition, FilesMeanWhatTheyMeanToAttmix)
{
    const Material file = att::ReadCompositionFile(WriteTempFile("mix.txt", "2.0\n3 H:2 O:1\n1 Pb:1\nend\n1 U:1\n"));
    EXPECT_EQ(*file.density(), 2.0);
    ExpectSameFractions(file, att::Resolve("3 H2O + 1 Pb"));
    att::Lookup linear;
    linear.interpolation = att::Interpolation::kLinear;
    // attmix: 3.030532 at 100 keV, 0.141594 at 1 MeV.
    EXPECT_NEAR(*file.density() * file.MuRho(100, linear), 3.030532, 5e-7);
    EXPECT_NEAR(*file.density() * file.MuRho(1000, linear), 0.141594, 5e-7);

    const struct {
        const char *text;
        const char *error;  // null: read
    } cases[] = {
        {"  2.0 g/cm3\n  3\tH:2   O:1   \r\n1 Pb:1", nullptr},
        {"1\n1 H:1\n-1 Xx:1\n", nullptr},
        {"1\n1 H:1\n\n1 Xx:1\n", nullptr},
        {"1\n1 H:2xyz\n", nullptr},
        {"", "F: empty: the first line is the density"},
        {"abc\n1 H:1\n", "F:1: bad density \"abc\": the first line is the density, a number above zero (g/cm3)"},
        {"0\n1 H:1\n", "F:1: bad density \"0\": the first line is the density, a number above zero (g/cm3)"},
        {"1\n", "F: missing chemical composition: no component line after the density"},
        {"1\nend\n1 H:1\n", "F: missing chemical composition: no component line after the density"},
        {"1\n1\n", "F:2: missing chemical formula after the weight"},
        {"1\n1 H:1\ninf O:1\n", "F:3: bad component weight \"inf\""},
        {"1\n1 Xx:1\n", "F:2: bad element token \"Xx:1\" (symbol:amount, such as H:2)"},
        {"1\n1 H:0\n", "F:2: \"H:0\" has no mass: every amount is zero"},
        {"1\n0 H:1\n0 O:1\n", "F: missing chemical composition: every component weight is zero"},
        {"1\n1e308 H:1\n1e308 O:1\n", "F: bad component weight: the weights overflow"},
    };
    for (const auto &c : cases) {
        att::CompositionReader reader("F");
        std::string error;
        try {
            std::string text = c.text;
            std::size_t start = 0;
            bool more = !text.empty();
            while (more && start <= text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                if (end == text.size() && start == end)
                    break;
                more = reader.AddLine(std::string_view(text).substr(start, end - start));
                start = end + 1;
            }
            reader.Finish();
        } catch (const att::Error &e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error ? c.error : "") << '"' << c.text << '"';
    }
    EXPECT_EQ(ErrorOf([] { att::ReadCompositionFile("/nonexistent/blend.txt"); }),
              "cannot open \"/nonexistent/blend.txt\": No such file or directory");
    EXPECT_EQ(ErrorOf([] { att::ReadCompositionFile("/"); }), "cannot read \"/\": Is a directory");
}

}  // namespace
