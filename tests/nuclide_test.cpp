// Nuclides by name and their photon lines, dose quantities per fluence, and the thickness of a
// shield that meets a dose rate: against published values and against their definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <att/beams/dose.h>
#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/library.h>
#include <att/sources/nuclide.h>
#include <att/sources/source.h>
#include <att/sources/source_report.h>

namespace {

TEST(Nuclide, NamesAsPeopleWriteThem)
{
    const struct {
        const char *text, *key;
    } kNames[] = {
        {"Co-60", "Co-60"},   {"co60", "Co-60"},     {"Co60", "Co-60"},   {"60Co", "Co-60"},
        {"cobalt-60", "Co-60"}, {"Cobalt 60", "Co-60"}, {"Tc-99m", "Tc-99m"}, {"99mTc", "Tc-99m"},
        {"tc99m", "Tc-99m"},  {"Ra-226D", "Ra-226D"}, {"caesium-137", "Cs-137"}, {"cesium-137", "Cs-137"},
        {"Mn-54", "Mn-54"},   {"54Mn", "Mn-54"},     {"Am-241", "Am-241"},
    };
    for (const auto &n : kNames)
        EXPECT_EQ(att::FindNuclide(n.text).key(), n.key) << n.text;
    const struct {
        const char *text, *message;
    } kUnknown[] = {
        {"Cs137m", "unknown nuclide \"Cs137m\" (did you mean Cs-137?); attcalc --nuclides lists them"},
        {"cobalt", "unknown nuclide \"cobalt\"; attcalc --nuclides lists them"},
        {"Xx-12", "unknown nuclide \"Xx-12\"; attcalc --nuclides lists them"},
    };
    for (const auto &u : kUnknown) {
        try {
            att::FindNuclide(u.text);
            ADD_FAILURE() << u.text;
        } catch (const att::Error &error) {
            EXPECT_STREQ(error.what(), u.message);
        }
    }
    EXPECT_EQ(att::SearchNuclides("").size(), 229u);
}

TEST(Nuclide, PhotonLinesOnly)
{
    // Am-241: its alpha lines are left out, its 59.54 keV gamma and neptunium X-rays kept.
    const att::Nuclide am = att::FindNuclide("Am-241");
    bool gamma = false;
    for (const att::NuclideLine &l : am.lines()) {
        EXPECT_GE(l.energy, 1);
        EXPECT_NE(l.kind, "a");
        gamma = gamma || (std::fabs(l.energy - 59.5409) < 1e-3 && std::fabs(l.yield - 0.3592) < 1e-3);
    }
    EXPECT_TRUE(gamma);
    // Co-60's line below 1 keV (0.84 keV L X-rays) is left out and counted.
    EXPECT_NEAR(att::FindNuclide("Co-60").below_data(), 2e-6, 1e-12);
    // Half-lives: Co-60 5.2711 a, Tc-99m 6.0067 h.
    EXPECT_NEAR(att::FindNuclide("Co-60").half_life() / (365.25 * 86400), 5.2711, 0.001);
    EXPECT_NEAR(att::FindNuclide("Tc-99m").half_life() / 3600, 6.0067, 1e-4);
    EXPECT_NEAR(att::FindNuclide("Co-60").Remaining(att::ParseDuration("5.2711 y")), 0.5, 2e-4);
    EXPECT_EQ(att::ParseDuration("90min"), 5400);
}

// Air-kerma-rate constants in vacuo, uGy m2/(h MBq): Co-60 0.305 to 0.309 (the published range),
// Cs-137 0.0770 from 20 keV up (its barium K X-rays counted, the L X-rays at 4.9 keV not: with them
// 11% more).
TEST(Nuclide, AirKermaRateConstants)
{
    const att::Nuclide co = att::FindNuclide("Co-60"), cs = att::FindNuclide("Cs-137");
    EXPECT_GT(co.AirKermaRateConstant(20), 0.305);
    EXPECT_LT(co.AirKermaRateConstant(20), 0.309);
    EXPECT_NEAR(cs.AirKermaRateConstant(20), 0.0770, 0.0004);
    EXPECT_NEAR(cs.AirKermaRateConstant(0) / cs.AirKermaRateConstant(20), 1.11, 0.01);
    // The constant is the rate of a source of the nuclide's lines, by definition.
    const att::PointSource source = att::PointSource::FromYields(co.Yields(), 1e6);
    EXPECT_DOUBLE_EQ(source.Rates(100, {}).unshielded, co.AirKermaRateConstant(0));
}

// Against the exposure-rate constants of the health-physics handbooks (R cm2/(mCi h), lines above
// about 20 keV; 1 R = 8.764 mGy of air kerma): Co-60 13.2, Cs-137 3.3, I-131 2.2, F-18 5.7 (Radiological
// Health Handbook), Ir-192 4.69 (Goetsch et al. 1991, the brachytherapy value), Ra-226 with its
// daughters 8.25 behind 0.5 mm of platinum (the historical radium standard, scatter in the
// filter included: our broad beam); Tc-99m 0.033 mSv/h at 1 m from 1 GBq, all lines (Danish
// Health Authority's nuclide sheet, 2016). Each within 3%.
TEST(Nuclide, AirKermaRateConstantsAgainstHandbooks)
{
    constexpr double kPerRoentgenConstant = 1e-4 * 8.764e-3 * 1e6 / 37;  // to uGy m2/(h MBq)
    const struct {
        const char *nuclide;
        double cutoff;
        double published;
    } cases[] = {
        {"Co-60", 20, 13.2 * kPerRoentgenConstant}, {"Cs-137", 20, 3.3 * kPerRoentgenConstant},
        {"I-131", 20, 2.2 * kPerRoentgenConstant},
        {"F-18", 20, 5.7 * kPerRoentgenConstant},   {"Ir-192", 20, 4.69 * kPerRoentgenConstant},
        {"Tc-99m", 0, 0.033},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(att::FindNuclide(c.nuclide).AirKermaRateConstant(c.cutoff) / c.published, 1, 0.03) << c.nuclide;
    const att::Nuclide ra = att::FindNuclide("Ra-226D");
    const att::PointSource radium = att::PointSource::FromYields(ra.Yields(), 1e6);
    const att::Layer platinum{att::Resolve("Pt"), 0.05};
    EXPECT_NEAR(radium.Rates(100, {platinum}).broad / (8.25 * kPerRoentgenConstant), 1, 0.03);
}

// H*(10) per air kerma (ICRP 74): about 1.20 Sv/Gy at 662 keV and 1.16 at 1.25 MeV; exposure per
// air kerma 1/(33.97 J/C) in roentgens.
TEST(Dose, PerAirKerma)
{
    using att::DoseQuantity;
    const auto kerma = [](double e) {
        return att::Evaluator(att::DryAir(), {att::Quantity::kKermaPerFluence}, att::Conditions{}).Value(e);
    };
    const auto ratio = [&](DoseQuantity q, double e) {
        return *att::DosePerFluence(q, e, kerma(e)) / *att::DosePerFluence(DoseQuantity::kAirKerma, e, kerma(e));
    };
    EXPECT_NEAR(ratio(DoseQuantity::kHstar10, 661.657), 1.20, 0.01);
    EXPECT_NEAR(ratio(DoseQuantity::kHstar10, 1250), 1.16, 0.025);
    EXPECT_NEAR(ratio(DoseQuantity::kExposure, 662), 114.1, 0.1);
    // At the tabulated energies, the tabulated values; below the first, none; above the last, an error.
    EXPECT_NEAR(*att::DosePerFluence(DoseQuantity::kHstar10, 1000, 0), 5.20, 1e-12);
    EXPECT_NEAR(*att::DosePerFluence(DoseQuantity::kEffectiveAP, 10, 0), 0.0685, 1e-12);
    EXPECT_FALSE(att::DosePerFluence(DoseQuantity::kHstar10, 8, 0));
    EXPECT_THROW(att::DosePerFluence(DoseQuantity::kHstar10, 12000, 0), att::Error);
    EXPECT_EQ(att::ParseDoseRate("2.5uSv/h", std::nullopt), std::make_pair(DoseQuantity::kHstar10, 2.5));
    const auto effective = att::ParseDoseRate("1mSv/h", DoseQuantity::kEffectiveAP);
    EXPECT_EQ(effective.first, DoseQuantity::kEffectiveAP);
    EXPECT_NEAR(effective.second, 1000, 1e-9);
    EXPECT_EQ(att::ParseDoseRate("0.5mR/h", std::nullopt).first, DoseQuantity::kExposure);
    EXPECT_THROW(att::ParseDoseRate("20uGy/h", DoseQuantity::kHstar10), att::Error);
}

// The thickness for a target gives the target back, for one nuclide and a mixture, with and
// without layers before it, by the broad and the narrow beam.
TEST(PointSource, ThicknessForATarget)
{
    const att::Nuclide co = att::FindNuclide("Co-60"), cs = att::FindNuclide("Cs-137");
    std::vector<att::SpectrumLine> mixture = co.Yields(20);
    for (att::SpectrumLine &l : mixture)
        l.weight *= 1e9;
    for (const att::SpectrumLine &l : cs.Yields(20))
        mixture.push_back({l.energy, l.weight * 5e9});
    const att::PointSource sources[] = {att::PointSource::FromYields(co.Yields(20), 1e9), att::PointSource(mixture)};
    att::RateOptions options;
    options.dose = att::DoseQuantity::kHstar10;
    for (const att::PointSource &source : sources)
        for (const std::vector<att::Layer> &layers :
             {std::vector<att::Layer>{att::ParseLayer("Pb")},
              std::vector<att::Layer>{att::ParseLayer("20cm concrete"), att::ParseLayer("Pb")},
              std::vector<att::Layer>{att::ParseLayer("concrete")}})
            for (const bool broad : {true, false}) {
                const double t = source.ThicknessFor(2.5, 100, layers, {}, options, broad);
                std::vector<att::Layer> shield = layers;
                shield.back().thickness = t;
                const att::DoseRates r = source.Rates(100, shield, {}, options);
                EXPECT_NEAR(broad ? r.broad : r.narrow, 2.5, 2.5e-6) << att::StackName(layers) << " " << broad;
                shield.back().thickness = t * 1.05;
                const att::DoseRates thicker = source.Rates(100, shield, {}, options);
                EXPECT_LT(broad ? thicker.broad : thicker.narrow, 2.5);
            }
}

// Broad-beam tenth-value layers in equilibrium (the second decade) against the published
// broad-beam values for shielding design (NCRP Report 49, 1976): Co-60 in lead 4.0 cm and in
// concrete 20.6 cm (2.35 g/cm3); Cs-137 in lead 2.1 cm and in concrete 15.7 cm.
TEST(PointSource, EquilibriumTenthValueLayers)
{
    const struct {
        const char *nuclide, *material;
        double density, tvl;  // g/cm3, cm
    } kPublished[] = {
        {"Co-60", "Pb", 11.35, 4.0},
        {"Co-60", "concrete", 2.35, 20.6},
        {"Cs-137", "Pb", 11.35, 2.1},
        {"Cs-137", "concrete", 2.35, 15.7},
    };
    for (const auto &p : kPublished) {
        const att::PointSource source = att::PointSource::FromYields(att::FindNuclide(p.nuclide).Yields(20), 1e9);
        att::Layer layer = att::ParseLayer(p.material);
        layer.material.SetDensity(p.density);
        const double start = source.Rates(1000, {{layer.material, 0.0}}).broad;
        const double tvl1 = source.ThicknessFor(start / 10, 1000, {layer});
        const double tvl2 = source.ThicknessFor(start / 100, 1000, {layer});
        std::printf("%s in %s: equilibrium TVL %.3g cm, published %.3g cm\n", p.nuclide, p.material, tvl2 - tvl1, p.tvl);
        EXPECT_NEAR((tvl2 - tvl1) / p.tvl, 1, 0.05) << p.nuclide << " " << p.material;
    }
}

// The thickness for a target is the one past which every thicker shield stays at or below it,
// wherever the curve first rises (buildup near the surface of a light medium raises the rate of
// soft lines above the bare one) or a rule of layers steps: a grid of thicker shields checks it.
TEST(PointSource, NoThickerShieldExceedsTheTarget)
{
    const att::PointSource am = att::PointSource::FromYields(att::FindNuclide("Am-241").Yields(20), 1e9);
    const att::PointSource tc = att::PointSource::FromYields(att::FindNuclide("Tc-99m").Yields(0), 1e9);
    const att::PointSource soft({{60, 1e9}, {1250, 1e7}});
    struct Case {
        const att::PointSource *source;
        std::vector<const char *> layers;
        double distance, target;
        att::LayerRule rule;
    };
    const Case kCases[] = {
        {&am, {"water"}, 100, 6, att::LayerRule::kBroder},         // bare 5.81, 6.10 behind 2 cm
        {&tc, {"3mm Pb", "water"}, 200, 0.01, att::LayerRule::kBroder},
        {&soft, {"water"}, 100, 9, att::LayerRule::kBroder},
        {&soft, {"20cm concrete", "Pb"}, 100, 0.05, att::LayerRule::kLast},
        {&soft, {"2mm Al", "polyethylene"}, 50, 30, att::LayerRule::kBroder},
    };
    for (const Case &c : kCases) {
        std::vector<att::Layer> layers;
        for (const char *text : c.layers)
            layers.push_back(att::ParseLayer(text));
        att::RateOptions options;
        options.rule = c.rule;
        const double t = c.source->ThicknessFor(c.target, c.distance, layers, {}, options);
        double room = c.distance;
        for (std::size_t i = 0; i + 1 < layers.size(); ++i)
            room -= *layers[i].thickness;
        for (int k = 0; k <= 400; ++k) {
            std::vector<att::Layer> shield = layers;
            shield.back().thickness = t + (room - t) * k / 400.0;
            EXPECT_LE(c.source->Rates(c.distance, shield, {}, options).broad, c.target * (1 + 1e-9))
                << c.layers.back() << " at " << *shield.back().thickness << " cm (found " << t << " cm)";
        }
        if (t > 0) {
            std::vector<att::Layer> shield = layers;
            shield.back().thickness = t * (1 - 1e-6);
            EXPECT_GT(c.source->Rates(c.distance, shield, {}, options).broad, c.target) << c.layers.back();
        }
    }
}

// A layer of no thickness is no layer for either rule: 20 cm of concrete before a lead layer of
// none has concrete's buildup factor, not lead's at the whole depth.
TEST(PointSource, ALayerOfNoThicknessChangesNoRule)
{
    const att::PointSource co = att::PointSource::FromYields(att::FindNuclide("Co-60").Yields(20), 1e9);
    for (const att::LayerRule rule : {att::LayerRule::kBroder, att::LayerRule::kLast}) {
        att::RateOptions options;
        options.rule = rule;
        const double alone = co.Rates(100, {att::ParseLayer("20cm concrete")}, {}, options).broad;
        const double with_none =
            co.Rates(100, {att::ParseLayer("20cm concrete"), att::ParseLayer("0cm Pb")}, {}, options).broad;
        EXPECT_DOUBLE_EQ(with_none, alone) << att::LayerRuleName(rule);
    }
}

// Effective dose per fluence of each geometry at five energies, the digits ICRP 116 Table A.1
// prints (an earlier copy of the table differed in 199 of its 330 cells: LLAT at 60 keV 0.174).
TEST(Dose, EffectiveDoseAsPrinted)
{
    using att::DoseQuantity;
    const DoseQuantity kGeometries[] = {DoseQuantity::kEffectiveAP,   DoseQuantity::kEffectivePA,
                                        DoseQuantity::kEffectiveLLAT, DoseQuantity::kEffectiveRLAT,
                                        DoseQuantity::kEffectiveROT,  DoseQuantity::kEffectiveISO};
    const struct {
        double energy;  // keV
        double value[6];
    } kPrinted[] = {
        {50, {0.370, 0.208, 0.160, 0.133, 0.226, 0.180}},   {60, {0.390, 0.242, 0.177, 0.150, 0.248, 0.199}},
        {100, {0.519, 0.361, 0.259, 0.225, 0.355, 0.287}},  {662, {3.17, 2.62, 2.14, 1.98, 2.54, 2.17}},
        {1500, {6.12, 5.39, 4.68, 4.45, 5.24, 4.66}},
    };
    for (const auto &p : kPrinted)
        for (int g = 0; g < 6; ++g)
            EXPECT_NEAR(*att::DosePerFluence(kGeometries[g], p.energy, 0), p.value[g], 1e-12)
                << att::DoseQuantityName(kGeometries[g]) << " at " << p.energy << " keV";
}

// Am-242 from its own lines: its file once listed its whole chain down to Po-214 at each
// descendant's own intensity (gamma rays, and X-rays of U, Pb, Bi, Tl...), 2.5 times Co-60's
// constant. Its own photons above 20 keV are the Pu K X-rays of its 17.1 % electron capture, about
// 0.12 a decay near 105 keV: 0.12 x 105 keV x 0.0233 cm2/g (air) gives 0.0014 uGy m2/(h MBq).
TEST(Nuclide, Am242FromItsOwnLines)
{
    const att::Nuclide am = att::FindNuclide("Am-242");
    for (const att::NuclideLine &line : am.lines()) {
        const std::string origin(line.origin);
        EXPECT_TRUE(origin.rfind("Pu", 0) == 0 || origin.rfind("Cm", 0) == 0) << line.energy << " keV of " << origin;
    }
    EXPECT_LT(am.lines().size(), 20u);
    EXPECT_NEAR(am.AirKermaRateConstant(20), 0.00137, 0.00005);
}

// A chain against a hand calculation with the data's half-lives and branchings: in equilibrium,
// A_d / A_p = b lambda_d / (lambda_d - lambda_p) along the way (Th-228's Ra-224: 1 / (1 - 3.631 d /
// 1.9116 a)); grown in from the pure parent, Bateman's A_2(t) = A_1(0) b lambda_2 / (lambda_2 -
// lambda_1) (e^(-lambda_1 t) - e^(-lambda_2 t)), which tends to the equilibrium.
TEST(Chain, AgainstAHandCalculation)
{
    const auto member = [](const att::Chain &c, const char *key) {
        for (std::size_t k = 0; k < c.members().size(); ++k)
            if (c.members()[k].nuclide.key() == key)
                return k;
        ADD_FAILURE() << key << " is no member";
        return std::size_t(0);
    };
    const att::Chain thorium(att::FindNuclide("Th-228"));
    const double th = thorium.members()[0].nuclide.half_life(), ra = att::FindNuclide("Ra-224").half_life();
    EXPECT_NEAR(thorium.members()[member(thorium, "Ra-224")].ratio, 1 / (1 - ra / th), 1e-12);
    std::vector<std::string> keys;
    for (const auto &m : thorium.members())
        keys.emplace_back(m.nuclide.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Th-228", "Ra-224", "Rn-220", "Po-216", "Pb-212", "Bi-212", "Po-212",
                                              "Tl-208"}));
    // Bi-212's two branches meet no common member; Tl-208 and Po-212 share Bi-212's decays.
    const double tl = thorium.members()[member(thorium, "Tl-208")].branching,
                 po = thorium.members()[member(thorium, "Po-212")].branching;
    EXPECT_NEAR(tl + po, 1, 1e-9);
    EXPECT_NEAR(tl, 0.3593, 1e-4);

    const att::Chain barium(att::FindNuclide("Ba-140"));
    const double l1 = std::log(2.0) / barium.members()[0].nuclide.half_life(),
                 l2 = std::log(2.0) / barium.members()[1].nuclide.half_life();
    for (const double days : {0.5, 3.0, 10.0, 40.0}) {
        const double t = days * 86400;
        const std::vector<double> a = barium.Activities(1e9, t, att::ChainMode::kIngrowth);
        EXPECT_NEAR(a[0], 1e9 * std::exp(-l1 * t), 1e-6 * a[0]);
        EXPECT_NEAR(a[1], 1e9 * l2 / (l2 - l1) * (std::exp(-l1 * t) - std::exp(-l2 * t)), 1e-9 * a[1]) << days;
    }
    const std::vector<double> old = barium.Activities(1e9, 200 * 86400, att::ChainMode::kIngrowth),
                              equilibrium = barium.Activities(1e9, 200 * 86400, att::ChainMode::kEquilibrium),
                              parent = barium.Activities(1e9, 200 * 86400, att::ChainMode::kParent);
    EXPECT_NEAR(old[1] / equilibrium[1], 1, 1e-6);
    EXPECT_EQ(parent[1], 0);
    // Every member of Th-228's chain grown in for ten years is in equilibrium with it.
    const std::vector<double> aged = thorium.Activities(1e9, 10 * 365.25 * 86400, att::ChainMode::kIngrowth),
                              settled = thorium.Activities(1e9, 10 * 365.25 * 86400, att::ChainMode::kEquilibrium);
    for (std::size_t k = 0; k < aged.size(); ++k)
        EXPECT_NEAR(aged[k] / settled[k], 1, 1e-6) << keys[k];
}

// The daughter column names the nucleus; the chain follows the isomer the parent feeds: refined
// uranium's Th-234 feeds Pa-234m (1.16 min), which reaches the 6.7-hour ground state by its own
// 0.15 % isomeric transition. Taken as written, Pa-234's lines at full activity made it 88 times too
// hot. Each isomeric share of data/nuclide-isomer-branching.tsv that the data can give, from the
// isomer's own line as the parent's file lists it.
TEST(Chain, IsomersAsTheParentFeedsThem)
{
    const att::Chain uranium(att::FindNuclide("U-238"));
    std::vector<std::pair<std::string, double>> got;
    for (const auto &m : uranium.members())
        got.emplace_back(m.nuclide.key(), m.ratio);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].first, "Pa-234m");
    EXPECT_NEAR(got[2].second, 1, 1e-6);
    EXPECT_EQ(got[3].first, "Pa-234");
    EXPECT_NEAR(got[3].second, 0.0015, 1e-6);
    const struct {
        const char *parent, *isomer;
        double energy;  // keV: the isomeric transition, as both files list it
    } kLines[] = {{"Ce-144", "Pr-144m", 59.03}, {"Cs-137", "Ba-137m", 661.6553}, {"Fe-52", "Mn-52m", 377.749},
                  {"I-131", "Xe-131m", 163.930}, {"I-133", "Xe-133m", 233.219},   {"Zr-95", "Nb-95m", 235.69}};
    const auto yield = [](const att::Nuclide &n, double energy) {
        for (const att::NuclideLine &l : n.lines())
            if (std::fabs(l.energy - energy) < 1e-6)
                return l.yield;
        return 0.0;
    };
    for (const auto &l : kLines) {
        const att::Nuclide parent = att::FindNuclide(l.parent), isomer = att::FindNuclide(l.isomer);
        const att::Chain chain(parent);
        const double expected = std::min(1.0, yield(parent, l.energy) / yield(isomer, l.energy));
        bool found = false;
        for (const auto &m : chain.members())
            if (m.nuclide.key() == l.isomer) {
                found = true;
                EXPECT_NEAR(m.branching, expected, 0.01 * expected) << l.parent;
            }
        // An isomer that outlives its parent is no member; its share is in the table all the same.
        if (!found) {
            EXPECT_GE(isomer.half_life(), parent.half_life()) << l.parent;
        }
    }
}

// A member's lines that its parent's file lists already are not added again: Mo-99's file carries
// Tc-99m's 140.511 keV line, so the chain adds next to nothing; Cs-137's carries all of Ba-137m's.
TEST(Chain, NoLineCountedTwice)
{
    const att::Chain cs(att::FindNuclide("Cs-137"));
    ASSERT_EQ(cs.members().size(), 2u);
    EXPECT_TRUE(cs.members()[1].yields.empty());
    const auto rate = [](const char *nuclide, att::ChainMode mode) {
        att::NuclideOptions options;
        options.chain = mode;
        return att::NuclidesSource({{nuclide, 1e9}}, options).source.Rates(100, {}).unshielded;
    };
    EXPECT_NEAR(rate("Mo-99", att::ChainMode::kEquilibrium) / rate("Mo-99", att::ChainMode::kParent), 1, 1e-4);
    EXPECT_NEAR(rate("Cs-137", att::ChainMode::kEquilibrium) / rate("Cs-137", att::ChainMode::kParent), 1, 1e-12);
    // Given both, the daughter is said to count twice.
    const att::NuclideSource both = att::NuclidesSource({{"Mo-99", 1e9}, {"Tc-99m", 1e9}}, {});
    ASSERT_FALSE(both.warnings.empty());
    EXPECT_NE(both.warnings[0].find("Tc-99m is counted in the chain of Mo-99"), std::string::npos);
}

// A chain member whose lines the data lack is never dropped in silence: refused from 1 % of the
// decays (naming it, its share and how to proceed), warned of from 0.01 %. Over the whole library,
// the refused nuclides are exactly those the README lists; --chain parent takes each of them.
TEST(Chain, MissingMembersRefusedOrWarned)
{
    std::vector<std::string> refused;
    for (const att::Nuclide &n : att::SearchNuclides("")) {
        att::NuclideOptions options;
        try {
            att::NuclidesSource({{std::string(n.key()), 1e9}}, options);
        } catch (const att::Error &error) {
            if (std::string(error.what()).find("the data have no lines of") != std::string::npos)
                refused.emplace_back(n.key());
        }
    }
    EXPECT_EQ(refused, (std::vector<std::string>{"Ac-227", "Te-132"}));
    try {
        att::NuclidesSource({{"Ac-227", 1e9}}, {});
        ADD_FAILURE();
    } catch (const att::Error &error) {
        const std::string what = error.what();
        EXPECT_NE(what.find("Th-227 (18.697 d, 98.6 % of its decays)"), std::string::npos) << what;
        EXPECT_NE(what.find("--chain parent"), std::string::npos) << what;
    }
    att::NuclideOptions parent;
    parent.chain = att::ChainMode::kParent;
    EXPECT_GT(att::NuclidesSource({{"Ac-227", 1e9}}, parent).source.Rates(100, {}).unshielded, 0);
    const std::vector<std::string> np = att::NuclidesSource({{"Np-236", 1e9}}, {}).warnings;
    EXPECT_TRUE(std::any_of(np.begin(), np.end(), [](const std::string &w) {
        return w.find("leaves out Pa-232 (1.32 d, 0.16 % of its decays)") != std::string::npos;
    }));
}

// Under ingrowth, the lines a parent's file lists of a short-lived daughter take the daughter's
// activity grown in: Cs-137 1 s after separation emits 1 - 2^(-1 s / 153 s) of Ba-137m's
// equilibrium photons; after an hour all of them. Under --chain parent they stay, and it is said.
TEST(Chain, CarriedLinesGrowInWithTheDaughter)
{
    const auto rate = [](att::ChainMode mode, std::optional<double> age, std::vector<std::string> *warnings = nullptr) {
        att::NuclideOptions options;
        options.chain = mode;
        options.decay = age;
        const att::NuclideSource n = att::NuclidesSource({{"Cs-137", 1e9}}, options);
        if (warnings)
            *warnings = n.warnings;
        return n.source.Rates(100, {}).unshielded;
    };
    const double equilibrium = rate(att::ChainMode::kEquilibrium, std::nullopt);
    const double ba137m = att::FindNuclide("Ba-137m").half_life();
    EXPECT_NEAR(rate(att::ChainMode::kIngrowth, 1.0) / equilibrium, -std::expm1(-std::log(2.0) / ba137m), 1e-5);
    EXPECT_NEAR(rate(att::ChainMode::kIngrowth, 3600.0) / rate(att::ChainMode::kEquilibrium, 3600.0), 1, 1e-6);
    std::vector<std::string> warnings;
    EXPECT_DOUBLE_EQ(rate(att::ChainMode::kParent, std::nullopt, &warnings), equilibrium);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("list lines of Ba-137m (661.6553 keV"), std::string::npos) << warnings[0];
    att::NuclideOptions fresh;
    fresh.chain = att::ChainMode::kIngrowth;
    EXPECT_THROW(att::NuclidesSource({{"Cs-137", 1e9}}, fresh), att::Error);  // no photon yet
}

// Where the betas' bremsstrahlung in a shield would carry a tenth of the lines' energy or more, the
// rates are said to be a lower bound; the gamma emitters are not warned of.
TEST(NuclideSource, BremsstrahlungOfBetasWarned)
{
    const auto warned = [](const char *nuclide) {
        for (const std::string &w : att::NuclidesSource({{nuclide, 1e9}}, {}).warnings)
            if (w.find("bremsstrahlung") != std::string::npos)
                return true;
        return false;
    };
    for (const char *n : {"Sr-90", "Y-90", "Ru-106", "Ho-166", "Re-188", "U-238", "Kr-85"})
        EXPECT_TRUE(warned(n)) << n;
    for (const char *n : {"Cs-137", "Co-60", "I-131", "Lu-177", "F-18", "Tc-99m"})
        EXPECT_FALSE(warned(n)) << n;
}

// The default cutoff that leaves out more than half of the bare air kerma is said (Fe-55: all of
// it); a cutoff the user chose is not second-guessed.
TEST(NuclideSource, DefaultCutoffThatLeavesOutMostIsSaid)
{
    const std::vector<std::string> fe = att::NuclidesSource({{"Fe-55", 1e9}}, {}).warnings;
    ASSERT_EQ(fe.size(), 1u);
    EXPECT_NE(fe[0].find("carry 100 % of the unshielded air kerma"), std::string::npos) << fe[0];
    EXPECT_TRUE(att::NuclidesSource({{"Co-60", 1e9}}, {}).warnings.empty());
    att::NuclideOptions chosen;
    chosen.cutoff = 20;
    EXPECT_TRUE(att::NuclidesSource({{"Fe-55", 1e9}}, chosen).warnings.empty());
}

// The constant is the one a source counts: Th-228 with its chain 0.1635, alone 0.000225 (730 times
// less); one cutoff by default (20 keV) and one check of it.
TEST(Nuclide, ChainConstantIsTheSourcesConstant)
{
    const att::Nuclide th = att::FindNuclide("Th-228");
    const double chain = att::AirKermaRateConstant(th);
    EXPECT_NEAR(chain, 0.1635, 0.0005);
    EXPECT_NEAR(att::AirKermaRateConstant(th, att::kDefaultCutoff, att::ChainMode::kParent), 0.000225, 0.000001);
    EXPECT_DOUBLE_EQ(chain, att::NuclidesSource({{"Th-228", 1e6}}, {}).source.Rates(100, {}).unshielded);
    for (double bad : {-5.0, std::nan(""), HUGE_VAL})
        EXPECT_THROW(att::AirKermaRateConstant(th, bad), att::Error) << bad;
    EXPECT_THROW(att::AirKermaRateConstant(att::FindNuclide("Ac-227")), att::Error);
}

// Tenth-value layers that shield: decade by decade, as the spectrum of Ir-192 hardens in lead they
// grow (1.15, 1.59, 1.79, 2.01, 2.35, 2.75 cm) and none is an equilibrium one, while in concrete
// they settle (13.5, 13.3 cm). The thickness for a reduction is the sum of the decades' TVLs, which
// --target gives, not TVL1 + n TVL2.
TEST(PointSource, TenthValueLayersDecadeByDecade)
{
    att::NuclideOptions options;
    const att::PointSource ir = att::NuclidesSource({{"Ir-192", 1e12}}, options).source;
    const auto summary = [&](const char *layer, double distance, std::optional<double> target) {
        att::SourceQuestion q;
        q.distance = distance;
        q.layers = {att::ParseLayer(layer)};
        q.target = target;
        std::map<std::string, std::optional<double>> values;
        for (const att::SummaryItem &item : att::ReportSource(ir, q, {}).summary)
            values[item.name] = item.value;
        return values;
    };
    auto lead = summary("Pb", 100, std::nullopt);
    const double published[] = {1.148, 1.590, 1.791, 2.014, 2.346, 2.752};
    double through4 = 0;
    for (int decade = 1; decade <= 6; ++decade) {
        const std::optional<double> tvl = lead["tvl" + std::to_string(decade) + "_broad"];
        ASSERT_TRUE(tvl) << decade;
        EXPECT_NEAR(*tvl, published[decade - 1], 0.01) << decade;
        if (decade <= 4)
            through4 += *tvl;
    }
    EXPECT_FALSE(lead["tvle_broad"]);
    auto concrete = summary("concrete", 500, std::nullopt);
    ASSERT_TRUE(concrete["tvle_broad"]);
    EXPECT_NEAR(*concrete["tvle_broad"], 13.49, 0.05);
    // Four decades by the TVLs and by the target come to the same thickness.
    const double start = ir.Rates(100, {{att::Resolve("Pb"), 0.0}}).broad;
    auto target = summary("Pb", 100, start * 1e-4);
    EXPECT_NEAR(*target["thickness_broad"], through4, 1e-6 * through4);
    EXPECT_GT(through4, lead["tvl1_broad"].value() + 3 * lead["tvl2_broad"].value() + 0.5);
}

}  // namespace
