// Beams and shields: layer stacks, the thickness for a transmission, dose per fluence, spectra
// and their half-value layers, held to the identities they must meet and to sums by hand.

#include <gtest/gtest.h>

#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>
#include <att/beams/spectrum.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data_rows.h"
#include "table_text.h"

namespace {

using att::Quantity;

const double kEnergies[] = {1.5, 10, 33.1694, 88.0045, 100, 662, 1250, 6000, 2e5};

double Value(const att::Evaluator &e, double energy)
{
    return e.Value(energy);
}

TEST(Stacks, IdentitiesOfLayers)
{
    const att::Material lead = att::Resolve("Pb"), concrete = att::Resolve("concrete");
    att::Conditions c;
    c.thickness = 0.2;
    for (double e : kEnergies) {
        // One layer is the material with its thickness.
        const att::Evaluator one({att::Layer{lead, 0.2}}, {Quantity::kTransmission}, {});
        EXPECT_EQ(Value(one, e), Value(att::Evaluator(lead, {Quantity::kTransmission}, c), e)) << e;
        // A stack's transmission is the product of its layers', mu_x the sum.
        const std::vector<att::Layer> layers = {{lead, 0.2}, {concrete, 10.0}};
        const att::Evaluator stack(layers, {Quantity::kTransmission, Quantity::kMuX, {Quantity::kLayerTransmission, 1},
                                            {Quantity::kLayerTransmission, 2}},
                                   {});
        std::optional<double> v[4];
        stack.At(e, att::EdgeSide::kAbove, v);
        EXPECT_NEAR(*v[0], *v[2] * *v[3], 1e-13 * *v[0] + 1e-300) << e;
        const double mu_x = 0.2 * Value(att::Evaluator(lead, {Quantity::kMu}, {}), e) +
                            10 * Value(att::Evaluator(concrete, {Quantity::kMu}, {}), e);
        EXPECT_NEAR(*v[1], mu_x, 1e-14 * mu_x) << e;
        // The thickness for a transmission gives it back, alone and behind the lead.
        for (double t : {0.5, 1e-3, 1e-9}) {
            att::Conditions ct;
            ct.transmission = t;
            const double x = Value(att::Evaluator(concrete, {Quantity::kThickness}, ct), e);
            att::Conditions cx;
            cx.thickness = x;
            EXPECT_NEAR(Value(att::Evaluator(concrete, {Quantity::kTransmission}, cx), e), t, 1e-12 * t) << e;
            const std::vector<att::Layer> behind = {{lead, 0.05}, {concrete, std::nullopt}};
            try {
                const double y = Value(att::Evaluator(behind, {Quantity::kThickness}, ct), e);
                const std::vector<att::Layer> whole = {{lead, 0.05}, {concrete, y}};
                EXPECT_NEAR(Value(att::Evaluator(whole, {Quantity::kTransmission}, {}), e), t, 1e-11 * t) << e;
            } catch (const att::Error &error) {
                // Only where 0.5 mm of lead alone lets less than t through.
                const std::vector<att::Layer> lead_alone = {{lead, 0.05}};
                EXPECT_LT(Value(att::Evaluator(lead_alone, {Quantity::kTransmission}, {}), e), t) << e;
                EXPECT_NE(std::string(error.what()).find("the layers before the last let less than"), std::string::npos);
            }
        }
        // The energy absorbed in one layer is mu_en/mu of what it stops.
        if (e <= 20000) {
            const att::Evaluator absorbed(lead, {Quantity::kEnergyAbsorbed, Quantity::kAttenuated, Quantity::kMuEn,
                                                 Quantity::kMu},
                                          c);
            std::optional<double> a[4];
            absorbed.At(e, att::EdgeSide::kAbove, a);
            EXPECT_NEAR(*a[0], *a[1] * *a[2] / *a[3], 1e-14) << e;
        }
    }
}

// mu_en/rho of an element at an energy, by log-log interpolation of its Table 3 rows by hand.
double TableMuEn(const std::string &symbol, double kev)
{
    double e0 = 0, m0 = 0;
    for (const std::string &line : DataRows(DATA_DIR "/nist-xray-mass-attenuation-elements.tsv")) {
        std::istringstream fields(line);
        std::string z, s, mev, mu, muen;
        fields >> z >> s >> mev >> mu >> muen;
        if (s != symbol)
            continue;
        const double e = TableKev(mev), m = std::stod(muen);
        if (e == kev)
            return m;
        if (e > kev && e0 > 0)
            return std::exp(std::log(m0) + std::log(kev / e0) / std::log(e / e0) * std::log(m / m0));
        e0 = e;
        m0 = m;
    }
    return 0;
}

TEST(Dose, KermaPerFluenceOfAirByHand)
{
    // Air of NIST SRD 126 Table 2 by weight: C 0.000124, N 0.755268, O 0.231781, Ar 0.012827.
    const struct {
        const char *symbol;
        double fraction;
    } kAir[] = {{"C", 0.000124}, {"N", 0.755268}, {"O", 0.231781}, {"Ar", 0.012827}};
    att::Conditions loglog;
    loglog.lookup.interpolation = att::Interpolation::kLogLog;
    const att::Material air = att::Resolve("air");
    for (double e : {662.0, 1250.0}) {
        double muen = 0, total = 0;
        for (const auto &part : kAir) {
            muen += part.fraction * TableMuEn(part.symbol, e);
            total += part.fraction;
        }
        const double by_hand = e * (muen / total) * 0.1602176634;  // pGy cm2 per keV cm2/g
        EXPECT_NEAR(Value(att::Evaluator(air, {Quantity::kKermaPerFluence}, loglog), e), by_hand, 1e-9 * by_hand) << e;
        // The default model, through the monotone cubic rather than a straight line, within 0.5 %.
        EXPECT_NEAR(Value(att::Evaluator(air, {Quantity::kKermaPerFluence}, {}), e), by_hand, 5e-3 * by_hand) << e;
        std::printf("air kerma per fluence at %g keV: %.5f pGy cm2 (Table 3 by hand), %.5f (interactions model)\n", e,
                    by_hand, Value(att::Evaluator(air, {Quantity::kKermaPerFluence}, {}), e));
    }
}

TEST(Spectra, IdentitiesOfSpectra)
{
    const att::Material aluminium = att::Resolve("Al"), copper = att::Resolve("Cu");
    const std::vector<att::Layer> filter = {{aluminium, 0.25}, {copper, 0.01}};
    using By = att::Spectrum::By;
    for (double e : {30.0, 60.0, 662.0}) {
        // One line: the half-value layer is ln 2 / mu; every transmission is the line's.
        const att::Spectrum line({{e, 3.0}});
        const double mu = Value(att::Evaluator(aluminium, {Quantity::kMu}, {}), e);
        EXPECT_NEAR(line.HalfValueLayer(aluminium, 1), std::log(2.0) / mu, 1e-9 * std::log(2.0) / mu);
        EXPECT_NEAR(line.HalfValueLayer(aluminium, 2), std::log(2.0) / mu, 1e-8 * std::log(2.0) / mu);
        const double t = Value(att::Evaluator(filter, {Quantity::kTransmission}, {}), e);
        for (By by : {By::kFluence, By::kEnergy, By::kAirKerma})
            EXPECT_NEAR(line.Transmission(filter, by), t, 1e-14) << e;
    }
    // Two lines: each transmission is the mean of the lines' weighted by what it counts.
    const att::Spectrum two({{30, 2.0}, {80, 1.0}});
    const double t30 = Value(att::Evaluator(filter, {Quantity::kTransmission}, {}), 30);
    const double t80 = Value(att::Evaluator(filter, {Quantity::kTransmission}, {}), 80);
    EXPECT_NEAR(two.Transmission(filter, By::kFluence), (2 * t30 + t80) / 3, 1e-15);
    EXPECT_NEAR(two.Transmission(filter, By::kEnergy), (60 * t30 + 80 * t80) / 140, 1e-15);
    const att::Material air = att::Resolve("air");
    const double k30 = 2 * 30 * air.MuEnRho(30), k80 = 80 * air.MuEnRho(80);
    EXPECT_NEAR(two.Transmission(filter, By::kAirKerma), (k30 * t30 + k80 * t80) / (k30 + k80), 1e-15);
    EXPECT_NEAR(two.MeanEnergy(), (2 * 30 + 80) / 3.0, 1e-13);
    // A spectrum of two or more energies hardens: its second half-value layer is the longer.
    std::mt19937 bits(17);
    for (int round = 0; round < 50; ++round) {
        std::vector<att::SpectrumLine> lines;
        for (int n = 2 + static_cast<int>(bits() % 40); n > 0; --n)
            lines.push_back({std::uniform_real_distribution<double>(8, 150)(bits),
                             std::uniform_real_distribution<double>(0.01, 10)(bits)});
        const att::Spectrum s(lines);
        EXPECT_GE(s.HalfValueLayer(aluminium, 2), s.HalfValueLayer(aluminium, 1)) << round;
    }
}

TEST(Spectra, AFilteredTubeSpectrum)
{
    // The example: tungsten at 80 kV by Kramers' law, behind 2.5 mm of aluminium.
    const att::Spectrum tube = att::ReadSpectrumFile(EXAMPLES_DIR "/spectrum-kramers-w-80kv.txt");
    EXPECT_EQ(tube.lines().size(), 75u);
    const att::Spectrum beam = tube.WithWeights(tube.Transmitted({{att::Resolve("Al"), 0.25}}));
    const double al = beam.HalfValueLayer(att::Resolve("Al"), 1), cu = beam.HalfValueLayer(att::Resolve("Cu"), 1);
    std::printf("Kramers W 80 kV behind 2.5 mm Al: HVL1 %.3f mm Al, %.4f mm Cu; HVL2 %.3f mm Al\n", 10 * al, 10 * cu,
                10 * beam.HalfValueLayer(att::Resolve("Al"), 2));
    EXPECT_NEAR(al, 0.22, 0.02);   // a diagnostic beam's first HVL is some millimetres of aluminium
    EXPECT_NEAR(cu, 0.0072, 0.001);
}

TEST(Mistakes, LayersSpectraAndQuantities)
{
    const struct {
        std::function<void()> call;
        const char *message;
    } kCases[] = {
        {[] { att::ParseLayer("2mm SiO2"); },
         "no density known for \"SiO2\" in the layer \"2mm SiO2\": give it after the material, as \"2mm SiO2@2.2\" for 2.2 g/cm3"},
        {[] { att::ParseLayer("2yd Pb"); }, "bad layer \"2yd Pb\": bad thickness \"2yd\": a number, optionally with um, mm, cm, m, in or ft"},
        {[] { att::ParseLayer("2mm"); }, "bad layer \"2mm\": a thickness and a material, such as \"2mm Pb\""},
        {[] { att::ParseLayer("2mm Pb@0"); }, "bad layer \"2mm Pb@0\": bad density \"0\": a density is a positive number"},
        {[] { att::ParseLayer("2mm Xx"); }, "bad formula \"Xx\": unknown element \"Xx\" at column 1"},
        {[] { att::Spectrum({}); }, "empty spectrum: it needs at least one energy and its weight"},
        {[] { att::Spectrum({{30, 0}, {60, 0}}); }, "empty spectrum: every weight is zero"},
        {[] { att::Spectrum({{30, -1}}); }, "bad weight -1 at 30 keV in the spectrum: a weight is a number of zero or more"},
        {[] { att::Spectrum({{30, 1}}).Transmission({}, att::Spectrum::By::kFluence, {}); }, ""},
        {[] { att::Spectrum({{3e4, 1}}).HalfValueLayer(att::Resolve("Al"), 1); },
         "air kerma needs mu_en/rho of air at 30000 keV: mu_en/rho is tabulated up to 20 MeV only: none at 30000 keV"},
        {[] { att::Spectrum({{0.5, 1}}).Transmitted({{att::Resolve("Al"), 1.0}}); },
         "energy 0.5 keV is outside the tables (1 keV to 100 GeV)"},
        {[] {
             att::SpectrumReader r("s.txt");
             r.AddLine("# a comment");
             r.AddLine("30 1 2");
         },
         "s.txt:2: a line of a spectrum is an energy and its weight, such as \"30keV 1.5e6\"; this has 3 words"},
        {[] {
             att::SpectrumReader r("s.txt");
             r.AddLine("30keV -5");
         },
         "s.txt:1: bad weight \"-5\": a weight is a number of zero or more"},
        {[] {
             att::SpectrumReader r("s.txt");
             r.AddLine("thirty 5");
         },
         "s.txt:1: bad energy \"thirty\": a number, optionally with eV, keV, MeV or GeV"},
        {[] { att::SpectrumReader("s.txt").Finish(); }, "s.txt: empty spectrum: no line \"ENERGY WEIGHT\""},
        {[] {
             att::Evaluator({{att::Resolve("Pb"), 1.0}, {att::Resolve("water"), 1.0}}, {Quantity::kMuRho}, {});
         },
         "mu_rho is a property of one material, and there are 2 layers: ask for it of each material alone"},
        {[] { att::Evaluator({{att::Resolve("Pb"), 1.0}}, {{Quantity::kLayerTransmission, 2}}, {}); },
         "no layer 2 for transmission_2: there is 1 layer"},
        {[] {
             att::Evaluator({{att::Resolve("Pb"), std::nullopt}, {att::Resolve("water"), 1.0}}, {Quantity::kTransmission}, {});
         },
         "layer 1 (Pb) has no thickness, which transmission needs"},
        {[] { att::Evaluator(att::Resolve("Pb"), {Quantity::kThickness}, {}); },
         "thickness needs the transmission T it is to let through"},
        {[] {
             att::Conditions c;
             c.transmission = 1.5;
             att::Evaluator(att::Resolve("Pb"), {Quantity::kThickness}, c);
         },
         "bad transmission 1.5: a fraction above 0 and below 1"},
    };
    for (const auto &c : kCases) {
        try {
            c.call();
            EXPECT_STREQ("", c.message) << "accepted";
        } catch (const att::Error &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
