// Broad-beam shielding: the buildup factors against the report's own tables, the interpolation in
// energy and the equivalent atomic number tried by leaving data out, the identities of depth zero
// and of layers, the broad-beam thickness, and the air-kerma rate of a point source by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>
#include <att/sources/source.h>
#include <att/text/units.h>

#include "buildup_table.h"
#include "data_rows.h"
#include "monotone_cubic.h"

namespace {

using att::BuildupFactors;
using att::BuildupResponse;
using att::Quantity;

std::vector<std::string> Fields(const std::string &row)
{
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

BuildupResponse ResponseOf(const std::string &name)
{
    return att::ParseBuildupResponse(name);
}

// The material a medium of the report stands for.
att::Material MediumMaterial(const att::GpMedium &medium)
{
    if (medium.z != 0)
        return att::ElementMaterial(att::ElementByZ(medium.z));
    const std::string name = medium.name;
    return att::Resolve(name == "Water" ? "water" : name == "Air" ? "air-dry" : "concrete-ordinary-nbs-04");
}

// The response a medium of the table is of.
BuildupResponse Response(const att::GpMedium &m)
{
    return m.response == att::GpResponse::kExposure ? BuildupResponse::kExposure : BuildupResponse::kAbsorption;
}

const att::GpMedium &Medium(const std::string &name, BuildupResponse response)
{
    for (int i = 0; i < att::kGpMediaCount; ++i)
        if (att::kGpMedia[i].name == name && (att::kGpMedia[i].response == att::GpResponse::kExposure) == (response == BuildupResponse::kExposure))
            return att::kGpMedia[i];
    throw std::runtime_error("no medium " + name);
}

// The report's tabulated B: (medium, response) -> energy keV -> depth -> B.
using Tabulated = std::map<std::pair<std::string, std::string>, std::map<double, std::map<double, double>>>;

const Tabulated &TabulatedB()
{
    static const Tabulated tabulated = [] {
        Tabulated t;
        for (const std::string &row : DataRows(DATA_DIR "/ans643-buildup-tabulated.tsv")) {
            const std::vector<std::string> f = Fields(row);
            // Cells not read, or read in doubt; and the one column the report printed twice (its
            // argon absorption at 0.15 MeV repeats the exposure column).
            if (f.size() < 10 || f[6].empty() || f[9] == "uncertain" || f[9] == "as_printed_suspect" ||
                (f[0] == "Argon" && f[1] == "absorption" && f[3] == "0.15"))
                continue;
            const double kev = std::round(std::stod(f[3]) * 1e6) / 1e3;
            t[{f[0], f[1]}][kev][std::stod(f[4])] = std::stod(f[6]);
        }
        return t;
    }();
    return tabulated;
}

struct Summary {
    double median, p90, p99, worst;
};

Summary Summarize(std::vector<double> d)
{
    std::sort(d.begin(), d.end());
    const auto at = [&d](double q) { return d[static_cast<std::size_t>(q * (d.size() - 1))]; };
    return {at(0.5), at(0.9), at(0.99), d.back()};
}

std::string Percent(const Summary &s)
{
    char text[128];
    std::snprintf(text, sizeof text, "median %.2f%% p90 %.2f%% p99 %.2f%% worst %.2f%%", 100 * s.median, 100 * s.p90,
                  100 * s.p99, 100 * s.worst);
    return text;
}

TEST(Buildup, GpFitsGiveTheTabulatedValues)
{
    // The report fits each medium's table to within a few percent; its worst points are at the
    // deepest penetrations of the light media at low energy.
    ASSERT_FALSE(TabulatedB().empty());
    std::size_t points = 0;
    std::vector<double> all;
    for (const auto &[key, energies] : TabulatedB()) {
        const BuildupResponse response = ResponseOf(key.second);
        const BuildupFactors b(MediumMaterial(Medium(key.first, response)), response);
        EXPECT_FALSE(b.medium().empty()) << key.first;
        std::vector<double> d;
        for (const auto &[kev, depths] : energies)
            for (const auto &[x, tabulated] : depths) {
                const double deviation = std::fabs(b.At(kev, x) / tabulated - 1);
                d.push_back(deviation);
                all.push_back(deviation);
                if (deviation > 0.08) {
                    EXPECT_GE(x, 30) << key.first << " " << key.second << " " << kev << " keV " << x << " mfp";
                    EXPECT_LT(deviation, 0.3) << key.first << " " << key.second << " " << kev << " keV " << x;
                }
            }
        const Summary s = Summarize(d);
        std::printf("%-10s %-10s %3zu points: %s\n", key.first.c_str(), key.second.c_str(), d.size(),
                    Percent(s).c_str());
        EXPECT_LT(s.median, 0.015) << key.first << " " << key.second;
        EXPECT_LT(s.p99, 0.07) << key.first << " " << key.second;
        points += d.size();
    }
    std::printf("all %zu points: %s\n", points, Percent(Summarize(all)).c_str());
    EXPECT_GT(points, 15000u);
}

// ln B at depth x between the energies of a table, each left out in turn, against the report's
// tabulated B there: the monotone cubic the core uses, and the straight line in log-log.
TEST(Buildup, EnergyInterpolationLeftOneOut)
{
    std::vector<double> cubic, line;
    for (const auto &[key, energies] : TabulatedB()) {
        const att::GpMedium &m = Medium(key.first, ResponseOf(key.second));
        for (int k = 1; k + 1 < m.size; ++k) {
            const auto found = energies.find(m.rows[k].energy);
            if (found == energies.end())
                continue;
            std::vector<double> kev;
            std::vector<att::GpCoefficients> rows;
            for (int i = 0; i < m.size; ++i)
                if (i != k) {
                    kev.push_back(m.rows[i].energy);
                    rows.push_back({m.rows[i].b, m.rows[i].c, m.rows[i].a, m.rows[i].xk, m.rows[i].d});
                }
            const BuildupFactors without("", Response(m), kev, rows);
            const double e = m.rows[k].energy;
            const double t = std::log(e / kev[k - 1]) / std::log(kev[k] / kev[k - 1]);
            for (const auto &[x, tabulated] : found->second) {
                cubic.push_back(std::fabs(without.At(e, x) / tabulated - 1));
                const double low = std::log(att::GpBuildup(rows[k - 1], x));
                const double high = std::log(att::GpBuildup(rows[k], x));
                line.push_back(std::fabs(std::exp(low + t * (high - low)) / tabulated - 1));
            }
        }
    }
    const Summary c = Summarize(cubic), l = Summarize(line);
    std::printf("leave one energy out, %zu points\n  monotone cubic in ln E: %s\n  log-log line:           %s\n",
                cubic.size(), Percent(c).c_str(), Percent(l).c_str());
    EXPECT_GT(cubic.size(), 13000u);
    EXPECT_LT(c.median, 0.6 * l.median);
    EXPECT_LT(c.p90, 0.6 * l.p90);
    EXPECT_LT(c.median, 0.012);
}

att::GpCoefficients CoefficientsAt(int z, double energy)
{
    const att::GpMedium &m = Medium(att::kGpMedia[0].name, BuildupResponse::kExposure);
    for (int i = 0; i < att::kGpMediaCount; ++i)
        if (att::kGpMedia[i].z == z && att::kGpMedia[i].response == m.response)
            for (int k = 0; k < att::kGpMedia[i].size; ++k)
                if (att::kGpMedia[i].rows[k].energy == energy) {
                    const att::GpRow &r = att::kGpMedia[i].rows[k];
                    return {r.b, r.c, r.a, r.xk, r.d};
                }
    throw std::runtime_error("no row");
}

// Each element of the data taken as unknown: its equivalent Z from the others, against its own
// B at the standard energies. Good for the light and middle elements; the heavy ones, whose
// neighbours have absorption edges of their own in between, only roughly. Interpolating ln B in
// ln Z between the two elements does better than interpolating their GP coefficients.
TEST(Buildup, EquivalentZLeftOneElementOut)
{
    const double depths[] = {1, 5, 10, 20, 40};
    std::vector<double> all, middle, by_coefficients;
    for (int i = 0; i < att::kGpMediaCount; ++i) {
        const att::GpMedium &m = att::kGpMedia[i];
        if (m.z == 0 || m.z == 4 || m.z == 92 || m.response != att::GpResponse::kExposure)
            continue;
        const att::Material element = att::ElementMaterial(att::ElementByZ(m.z));
        const BuildupFactors own(element, BuildupResponse::kExposure);
        const BuildupFactors guessed = BuildupFactors::ByEquivalentZ(element, BuildupResponse::kExposure, m.z);
        std::vector<double> d;
        for (const BuildupFactors::Equivalent &eq : guessed.equivalents()) {
            if (eq.energy < own.min_energy())
                continue;
            EXPECT_TRUE(eq.z1 != m.z && eq.z2 != m.z);
            const att::GpCoefficients p1 = CoefficientsAt(eq.z1, eq.energy), p2 = CoefficientsAt(eq.z2, eq.energy);
            const double f = eq.z1 == eq.z2 ? 0 : std::log(eq.z / eq.z1) / std::log(double(eq.z2) / eq.z1);
            const auto mix = [f](double a, double b) { return a + f * (b - a); };
            const att::GpCoefficients p{mix(p1.b, p2.b), mix(p1.c, p2.c), mix(p1.a, p2.a), mix(p1.xk, p2.xk),
                                        mix(p1.d, p2.d)};
            for (double x : depths) {
                d.push_back(std::fabs(guessed.At(eq.energy, x) / own.At(eq.energy, x) - 1));
                by_coefficients.push_back(std::fabs(att::GpBuildup(p, x) / own.At(eq.energy, x) - 1));
            }
        }
        const Summary s = Summarize(d);
        std::printf("Z %2d %-10s %s\n", m.z, m.name, Percent(s).c_str());
        all.insert(all.end(), d.begin(), d.end());
        if (m.z >= 12 && m.z <= 20)
            middle.insert(middle.end(), d.begin(), d.end());
    }
    const Summary a = Summarize(all), mid = Summarize(middle), c = Summarize(by_coefficients);
    std::printf("all: %s\nMg to Ca: %s\nall, the coefficients interpolated instead: %s\n", Percent(a).c_str(),
                Percent(mid).c_str(), Percent(c).c_str());
    EXPECT_LT(a.median, 0.02);
    EXPECT_LT(a.median, c.median);
    EXPECT_LT(a.p90, 0.7 * c.p90);
    EXPECT_LT(mid.median, 0.01);
    EXPECT_LT(mid.p90, 0.1);
    EXPECT_LT(mid.worst, 0.3);

    // Water as if it had no data of its own.
    const att::Material water = att::Resolve("water");
    const BuildupFactors own(water, BuildupResponse::kExposure);
    const BuildupFactors guessed = BuildupFactors::ByEquivalentZ(water, BuildupResponse::kExposure);
    std::vector<double> d;
    for (const BuildupFactors::Equivalent &eq : guessed.equivalents()) {
        EXPECT_GT(eq.z, 6.5);
        EXPECT_LT(eq.z, 8);
        for (double x : depths)
            d.push_back(std::fabs(guessed.At(eq.energy, x) / own.At(eq.energy, x) - 1));
    }
    std::printf("water by its equivalent Z: %s\n", Percent(Summarize(d)).c_str());
    EXPECT_LT(Summarize(d).median, 0.05);
}

TEST(Buildup, WhichDataAMaterialTakes)
{
    const struct {
        const char *text;
        const char *medium;  // empty: by equivalent Z
    } cases[] = {
        {"Pb", "lead"}, {"S", "sulfur"}, {"water", "water"}, {"H2O", "water"}, {"air", "air"},
        {"concrete-ordinary-nbs-04", "concrete"}, {"concrete", ""}, {"Ti", ""}, {"polyethylene", ""},
        {"concrete-barite", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildupFactors(att::Resolve(c.text), BuildupResponse::kExposure).medium(), c.medium) << c.text;
    // Lead's and uranium's data start at 30 keV; an equivalent Z of a lead compound there too.
    EXPECT_EQ(BuildupFactors(att::Resolve("Pb"), BuildupResponse::kExposure).min_energy(), 30);
    EXPECT_EQ(BuildupFactors(att::Resolve("PbO"), BuildupResponse::kExposure).min_energy(), 15);
}

TEST(Buildup, Identities)
{
    for (int i = 0; i < att::kGpMediaCount; ++i) {
        const att::GpMedium &m = att::kGpMedia[i];
        for (int k = 0; k < m.size; ++k) {
            const att::GpCoefficients p{m.rows[k].b, m.rows[k].c, m.rows[k].a, m.rows[k].xk, m.rows[k].d};
            ASSERT_EQ(att::GpBuildup(p, 0), 1);
            // B(1) = b by the form of the fit; B -> 1 as x -> 0.
            EXPECT_NEAR(att::GpBuildup(p, 1), p.b, 1e-12 * p.b) << m.name << " " << m.rows[k].energy;
            EXPECT_NEAR(att::GpBuildup(p, 1e-9), 1, 1e-7) << m.name << " " << m.rows[k].energy;
        }
    }
    // K = 1 and beside it: the series and the formula meet.
    for (double d : {0.0, 1e-10, -1e-10, 1e-7, -1e-7}) {
        const att::GpCoefficients p{2.0, 1.0 + d, 0.0, 14.0, 0.0};
        EXPECT_NEAR(att::GpBuildup(p, 10), 11 + 45 * d, 1e-9) << d;
    }
    // A one-layer stack is the material; a medium split in two layers is the medium (the last
    // layer's buildup factor at the whole depth).
    const att::Material lead = att::Resolve("Pb"), water = att::Resolve("water");
    for (double e : {30.0, 88.0045, 100.0, 662.0, 1250.0, 10000.0}) {
        att::Conditions c;
        c.thickness = 0.05;
        const double alone = att::Evaluator(lead, {Quantity::kBuildup}, c).Value(e);
        EXPECT_EQ(att::Evaluator({att::Layer{lead, 0.05}}, {Quantity::kBuildup}, {}).Value(e), alone) << e;
        EXPECT_NEAR(att::Evaluator({att::Layer{lead, 0.02}, att::Layer{lead, 0.03}}, {Quantity::kBuildup}, {}).Value(e),
                    alone, 1e-12 * alone)
            << e;
        c.thickness = 20;
        const double w = att::Evaluator(water, {Quantity::kTransmissionBroad}, c).Value(e);
        EXPECT_NEAR(att::Evaluator({att::Layer{water, 5.0}, att::Layer{water, 15.0}}, {Quantity::kTransmissionBroad}, {})
                        .Value(e),
                    w, 1e-12 * w)
            << e;
        c.thickness = 0;
        EXPECT_EQ(att::Evaluator(water, {Quantity::kBuildup}, c).Value(e), 1) << e;
    }
}

TEST(Buildup, StepsAtAnAbsorptionEdge)
{
    // Lead's data have 88 and 89 keV on either side of its K edge at 88.0045 keV: each side of the
    // edge takes the data nearest on its side, unchanged (no curve is drawn across the edge, nor
    // beyond the data on either side of it), and a table energy its own fit.
    const BuildupFactors lead(att::Resolve("Pb"), BuildupResponse::kExposure);
    const att::GpMedium &m = Medium("Lead", BuildupResponse::kExposure);
    for (double x : {1.0, 5.0, 20.0}) {
        double at88 = 0, at89 = 0;
        for (int k = 0; k < m.size; ++k) {
            const att::GpCoefficients p{m.rows[k].b, m.rows[k].c, m.rows[k].a, m.rows[k].xk, m.rows[k].d};
            if (m.rows[k].energy == 88)
                at88 = att::GpBuildup(p, x);
            if (m.rows[k].energy == 89)
                at89 = att::GpBuildup(p, x);
        }
        EXPECT_EQ(lead.At(88, x), at88);
        EXPECT_EQ(lead.At(89, x), at89);
        const double below = lead.At(88.0045, x, att::EdgeSide::kBelow);
        const double above = lead.At(88.0045, x, att::EdgeSide::kAbove);
        EXPECT_EQ(below, at88) << x;
        EXPECT_EQ(above, at89) << x;
        EXPECT_EQ(lead.At(88.002, x), at88) << x;
        EXPECT_EQ(lead.At(88.5, x), at89) << x;
        EXPECT_GT(above, 1.5 * below) << x;
    }
}

TEST(Buildup, BroadBeamThicknessGivesItsTransmissionBack)
{
    const att::Material water = att::Resolve("water"), lead = att::Resolve("Pb");
    for (double e : {20.0, 60.0, 100.0, 662.0, 1250.0, 6000.0})
        for (double t : {0.9, 0.1, 1e-3, 1e-6}) {
            att::Conditions c;
            c.transmission = t;
            c.broad = true;
            const std::vector<att::Layer> layers = {{lead, 0.1}, {water, std::nullopt}};
            double x = 0;
            try {
                x = att::Evaluator(layers, {Quantity::kThickness}, c).Value(e);
            } catch (const att::Error &error) {
                // Too deep for the data, or the lead alone lets less through.
                EXPECT_TRUE(error.kind() == att::ErrorKind::kDepthOutOfRange ||
                            std::string(error.what()).find("before the last") != std::string::npos)
                    << e << " " << t << " " << error.what();
                continue;
            }
            const std::vector<att::Layer> found = {{lead, 0.1}, {water, x}};
            const double back = att::Evaluator(found, {Quantity::kTransmissionBroad}, {}).Value(e);
            EXPECT_NEAR(back, t, 1e-9 * t) << e << " " << t;
            // Every thicker shield lets less through.
            for (double more : {1.01, 1.1, 2.0}) {
                const std::vector<att::Layer> thicker = {{lead, 0.1}, {water, x * more}};
                try {
                    EXPECT_LT(att::Evaluator(thicker, {Quantity::kTransmissionBroad}, {}).Value(e), t) << e << " " << t;
                } catch (const att::Error &error) {
                    EXPECT_EQ(error.kind(), att::ErrorKind::kDepthOutOfRange);
                }
            }
            // More than the narrow beam's, as the scattered photons count too; where the lead alone
            // lets less than T through by the narrow beam, there is no narrow-beam thickness.
            c.broad = false;
            const double lead_alone = att::Evaluator({{lead, 0.1}}, {Quantity::kTransmission}, {}).Value(e);
            if (lead_alone > t) {
                EXPECT_GT(x, att::Evaluator(layers, {Quantity::kThickness}, c).Value(e)) << e << " " << t;
            } else {
                EXPECT_THROW(att::Evaluator(layers, {Quantity::kThickness}, c).Value(e), att::Error) << e << " " << t;
            }
        }
}

TEST(PointSource, AirKermaRateByHand)
{
    // Cs-137, 1 GBq, 1 m, bare: S E (mu_en/rho)_air / (4 pi R^2) = 8.51e8 x 661.657 keV x
    // 0.0293548 cm2/g / (4 pi 1e4 cm2) = 1.31533e5 keV/(g s) = 2.1074e-8 Gy/s = 75.866 uGy/h.
    const att::PointSource cs137 =
        att::PointSource::FromYields({{661.657, 0.851}}, att::ParseActivity("1GBq"));
    const double muen = att::Resolve("air").MuEnRho(661.657);
    EXPECT_NEAR(muen, 0.0293548, 1e-7);
    const att::DoseRates bare = cs137.AirKerma(100, {});
    const double by_hand = 8.51e8 * 661.657 * muen / (4 * M_PI * 1e4) * 1.602176634e-13 * 3600 * 1e6;
    EXPECT_NEAR(bare.unshielded, by_hand, 1e-12 * by_hand);
    EXPECT_NEAR(bare.unshielded, 75.866, 0.001);
    EXPECT_EQ(bare.narrow, bare.unshielded);
    EXPECT_EQ(bare.broad, bare.unshielded);

    // Co-60, 1 GBq, 1 m: the published air-kerma rate constant, 0.305 to 0.309 uGy m2/(h MBq).
    const att::PointSource co60 = att::PointSource::FromYields(
        att::ReadLinesFile(EXAMPLES_DIR "/source-co60.txt", att::EnergyUnit::kKeV, att::kSourceLines), 1e9);
    const att::DoseRates open = co60.AirKerma(100, {});
    EXPECT_GT(open.unshielded, 300);
    EXPECT_LT(open.unshielded, 312);
    // Behind 5 cm of lead, each line by the narrow and the broad beam as the quantities give them.
    const att::Material lead = att::Resolve("Pb");
    const att::DoseRates shielded = co60.AirKerma(100, {{lead, 5.0}});
    double narrow = 0, broad = 0;
    for (std::size_t i = 0; i < co60.lines().size(); ++i) {
        const double e = co60.lines()[i].energy;
        att::Conditions c;
        c.thickness = 5.0;
        std::optional<double> v[2];
        att::Evaluator(lead, {Quantity::kTransmission, Quantity::kTransmissionBroad}, c).At(e, att::EdgeSide::kAbove, v);
        narrow += open.lines[i].unshielded * *v[0];
        broad += open.lines[i].unshielded * *v[1];
        EXPECT_GT(shielded.lines[i].buildup, 1.5);
    }
    EXPECT_NEAR(shielded.narrow, narrow, 1e-12 * narrow);
    EXPECT_NEAR(shielded.broad, broad, 1e-12 * broad);
    EXPECT_GT(shielded.broad, 2 * shielded.narrow);
}

// Whether the two rules of layers give buildup factors more than 2 times apart.
bool RulesPart(const std::vector<att::Layer> &layers, double energy)
{
    att::Conditions last;
    last.layer_rule = att::LayerRule::kLast;
    const double broder = att::Evaluator(layers, {Quantity::kBuildup}, {}).Value(energy);
    const double other = att::Evaluator(layers, {Quantity::kBuildup}, last).Value(energy);
    return broder > 2 * other || other > 2 * broder;
}

// Layers of different materials by Broder's rule: nothing changes for a layer of no thickness, a
// thin layer changes little, one material split is the material, and the broad beam never lets
// through less than the narrow.
TEST(LayeredBuildup, ContinuousInEveryThickness)
{
    const auto layer = [](const char *text) { return att::ParseLayer(text); };
    const std::vector<std::vector<att::Layer>> shields = {
        {layer("20cm concrete"), layer("0.1mm Pb")}, {layer("5cm Pb"), layer("1mm polyethylene")},
        {layer("5cm Pb"), layer("20cm concrete")},   {layer("20cm concrete"), layer("5cm Pb")},
        {layer("30cm water"), layer("5cm Fe")},      {layer("1cm steel-stainless-304"), layer("5cm Pb"),
                                                      layer("2cm steel-stainless-304")},
    };
    const std::vector<att::Layer> thin = {layer("0um Pb"), layer("1um Pb"), layer("1um polyethylene")};
    // The broad and the narrow transmission; none where the layers lie beyond the data.
    const auto beams = [](const std::vector<att::Layer> &layers, double e) -> std::optional<std::pair<double, double>> {
        std::optional<double> v[2];
        att::Evaluator(layers, {Quantity::kTransmissionBroad, Quantity::kTransmission}, {}, att::Absent::kEmpty)
            .At(e, att::EdgeSide::kAbove, v);
        if (!v[0])
            return std::nullopt;
        EXPECT_GE(*v[0], *v[1]) << att::StackName(layers) << " at " << e << " keV: broad below narrow";
        return std::make_pair(*v[0], *v[1]);
    };
    double worst_thin = 0;  // of the gamma-ray energies, where 1 um stops next to nothing
    for (const std::vector<att::Layer> &shield : shields)
        for (double e : {100.0, 300.0, 661.657, 1250.0, 3000.0}) {
            const auto base = beams(shield, e);
            if (!base)
                continue;
            for (std::size_t at = 0; at <= shield.size(); ++at)
                for (const att::Layer &extra : thin) {
                    std::vector<att::Layer> more = shield;
                    more.insert(more.begin() + at, extra);
                    const auto with = beams(more, e);
                    ASSERT_TRUE(with) << att::StackName(more) << " at " << e;
                    const double change = std::fabs(with->first / base->first - 1);
                    const double stopped = 1 - with->second / base->second;  // by the thin layer
                    if (*extra.thickness == 0) {
                        EXPECT_LT(change, 1e-14) << att::StackName(more) << " at " << e;
                    }
                    // Among gamma rays, no more than 0.1%. Below, 1 um of lead stops 0.6% at 100 keV,
                    // and Broder's sum takes a thin lead layer behind 18 mean free paths of water and
                    // iron at lead's B there (its K fluorescence), 2.5 times the rate: the rules part
                    // and the warning says so.
                    if (e > 600) {
                        worst_thin = std::max(worst_thin, change);
                    } else if (change > 1e-3 + stopped) {
                        EXPECT_TRUE(RulesPart(more, e)) << att::StackName(more) << " at " << e;
                    }
                }
        }
    std::printf("a layer of 1 um added anywhere changes the broad-beam transmission above 600 keV by at most %.2g\n",
                worst_thin);
    EXPECT_LT(worst_thin, 1e-3);

    // One material split into layers is the material, by either rule.
    for (const att::LayerRule rule : {att::LayerRule::kBroder, att::LayerRule::kLast})
        for (double e : {100.0, 300.0, 661.657, 1250.0, 10000.0}) {
            att::Conditions c;
            c.layer_rule = rule;
            const double one = att::Evaluator({layer("2mm Pb")}, {Quantity::kBuildup}, c).Value(e);
            const double three =
                att::Evaluator({layer("0.5mm Pb"), layer("0.7mm Pb"), layer("0.8mm Pb")}, {Quantity::kBuildup}, c).Value(e);
            EXPECT_NEAR(three, one, 1e-12 * one) << e;
        }
}

// The worked shields of the documentation: Co-60, 1 GBq at 1 m. A foil or a film changes the
// broad-beam rate as much as the photons it stops, not by a factor of 2 as the last-layer rule
// made it; where the rules part by more than 2 times, both rates are given and said.
TEST(LayeredBuildup, PointSourceBehindLayers)
{
    const att::PointSource co60 = att::PointSource::FromYields(
        att::ReadLinesFile(EXAMPLES_DIR "/source-co60.txt", att::EnergyUnit::kKeV, att::kSourceLines), 1e9);
    const auto rates = [&co60](std::vector<const char *> texts, att::LayerRule rule = att::LayerRule::kBroder) {
        std::vector<att::Layer> layers;
        for (const char *text : texts)
            layers.push_back(att::ParseLayer(text));
        return co60.AirKerma(100, layers, {}, rule);
    };
    const struct {
        std::vector<const char *> base, more;
    } kPairs[] = {{{"20cm concrete"}, {"20cm concrete", "0.1mm Pb"}}, {{"5cm Pb"}, {"5cm Pb", "1mm polyethylene"}}};
    for (const auto &p : kPairs) {
        const att::DoseRates a = rates(p.base), b = rates(p.more);
        EXPECT_LT(b.narrow, a.narrow);
        EXPECT_NEAR(b.broad / a.broad, b.narrow / a.narrow, 0.01);
        const att::DoseRates last = rates(p.more, att::LayerRule::kLast);
        EXPECT_GT(std::fabs(last.broad / a.broad - 1), 0.4);  // the jump this rule makes
        // The rules part by more than 2 times here: the other rule's rate comes with it.
        ASSERT_TRUE(b.broad_other);
        EXPECT_EQ(*b.broad_other, last.broad);
    }
    // A single layer is as it was; two different layers give the other rule's rate where they part.
    EXPECT_NEAR(rates({"5cm Pb"}).broad, 25.6184, 1e-4);
    const att::DoseRates parted = rates({"20cm concrete", "0.1mm Pb"}, att::LayerRule::kLast);
    ASSERT_TRUE(parted.broad_other);
    EXPECT_NEAR(*parted.broad_other, rates({"20cm concrete", "0.1mm Pb"}).broad, 1e-9);
    EXPECT_TRUE(std::any_of(parted.warnings.begin(), parted.warnings.end(), [](const std::string &w) {
        return w.find("the layered buildup is uncertain") != std::string::npos;
    }));
}

// Lines outside the buildup data count in the total at the nearest point of the data: Am-241
// behind 0.5 mm of lead, whose neptunium L X-rays lie below the 30 keV where lead's data begin.
TEST(PointSource, NeverABlankTotal)
{
    const att::PointSource am241 = att::PointSource::FromYields(
        {{13.9, 0.13}, {17.8, 0.186}, {20.8, 0.048}, {26.3446, 0.0231}, {59.5409, 0.3592}}, 1e9);
    const att::DoseRates r = am241.AirKerma(100, {att::ParseLayer("0.5mm Pb")});
    EXPECT_GT(r.broad, r.narrow);
    EXPECT_LT(r.broad, 2 * r.narrow);
    EXPECT_TRUE(r.lines[0].nearest && r.lines[3].nearest && !r.lines[4].nearest);
    EXPECT_TRUE(r.warnings.empty());  // the lines taken at the nearest data carry 2.4e-10 of it
    // Unshielded lines below the data count with B = 1; a thin shield lets them carry much.
    const att::DoseRates thin = am241.AirKerma(100, {att::ParseLayer("1um Pb")});
    ASSERT_EQ(thin.warnings.size(), 1u);
    EXPECT_EQ(thin.warnings[0].rfind("the lines at 13.9 keV, 17.8 keV, 20.8 keV and 26.3446 keV lie outside the "
                                     "buildup data", 0),
              0u)
        << thin.warnings[0];
}

// Near water, air and concrete, B follows the composition without a jump: each medium's own data
// where the composition is its own, corrected equivalent-Z factors nearby, the plain equivalent Z
// beyond kBlendReach. Against today's B of each medium, a per cent of an admixture moves B by
// what the admixture does to the absorption, and by no more than a few per cent where it does
// little.
TEST(Buildup, NearAMediumContinuousInComposition)
{
    const double energies[] = {15, 20, 30, 40, 50, 60, 80, 100, 150, 200, 300, 400, 500,
                               600, 800, 1000, 1500, 2000, 3000, 4000, 5000, 6000, 8000, 10000, 15000};
    const double depths[] = {0.5, 1, 2, 5, 10, 20};
    // The concrete of the data is the standard's (NBS 04), not the library's ordinary concrete.
    const char *const kConcrete = "concrete-ordinary-nbs-04";
    const struct {
        const char *medium, *admixture;
        double bound;  // of |B / B_medium - 1| at 1% by mass, now; 0: no bound (the physics moves)
    } kCases[] = {
        {"water", "SiO2", 0.1},   {"water", "Fe", 0},      {"water", "Pb", 0},      {"water", "CaCO3", 0.25},
        {"water", "H2O", 1e-9},   {"air", "SiO2", 0.1},    {"air", "Fe", 0},        {"air", "Pb", 0},
        {"air", "CaCO3", 0.25},   {"air", "H2O", 0.01},    {kConcrete, "SiO2", 0.01}, {kConcrete, "Fe", 0.15},
        {kConcrete, "Pb", 0},    {kConcrete, "CaCO3", 0.02}, {kConcrete, "H2O", 0.04},
    };
    for (const auto &c : kCases) {
        const att::Material medium = att::Resolve(c.medium);
        const att::Material mix = att::Resolve(std::string("0.99 ") + c.medium + " + 0.01 " + c.admixture);
        const BuildupFactors own(medium, BuildupResponse::kExposure), now(mix, BuildupResponse::kExposure);
        const BuildupFactors before = BuildupFactors::ByEquivalentZ(mix, BuildupResponse::kExposure);
        double worst = 0, worst_before = 0;
        for (double e : energies)
            for (double x : depths) {
                const double b = own.At(e, x);
                worst = std::max(worst, std::fabs(now.At(e, x) / b - 1));
                worst_before = std::max(worst_before, std::fabs(before.At(e, x) / b - 1));
            }
        std::printf("%-8s + 1%% %-5s: B within %6.2f%% of the medium's (by its equivalent Z alone: %6.2f%%)\n",
                    c.medium, c.admixture, 100 * worst, 100 * worst_before);
        if (c.bound > 0) {
            EXPECT_LT(worst, c.bound) << c.medium << " + " << c.admixture;
        }
        EXPECT_TRUE(now.near_medium() == own.medium() || now.medium() == own.medium())
            << c.medium << " + " << c.admixture;
    }
    // At the edge of the reach the correction has faded: B is the equivalent Z's on both sides.
    const att::Material water = att::Resolve("water"), iron = att::Resolve("Fe");
    for (double share : {0.0999, 0.1001}) {
        const att::Material mix = att::MixMaterials({{1 - share, water}, {share, iron}}, "mix");
        const BuildupFactors near(mix, BuildupResponse::kExposure);
        const BuildupFactors plain = BuildupFactors::ByEquivalentZ(mix, BuildupResponse::kExposure);
        for (double e : {30.0, 100.0, 1000.0})
            EXPECT_NEAR(near.At(e, 10) / plain.At(e, 10), 1, 2e-3) << share << " " << e;
    }
}

// Deeper than the data, a row of a table takes B at the data's end, as a point source's line does,
// and the rows are named once all are computed; --extrapolate carries the fit on instead.
TEST(Buildup, RowsDeeperThanTheDataTakeItsEnd)
{
    const att::Material lead = att::Resolve("Pb");
    att::Conditions c;
    c.thickness = 50;
    const att::Evaluator e(lead, {Quantity::kBuildup}, c);
    const BuildupFactors b(lead, BuildupResponse::kExposure);
    EXPECT_DOUBLE_EQ(e.Value(662), b.At(662, att::kMaxBuildupDepth));
    EXPECT_DOUBLE_EQ(e.Value(500), b.At(500, att::kMaxBuildupDepth));
    EXPECT_LT(e.Value(5000), b.At(5000, att::kMaxBuildupDepth));  // 34 mean free paths: within the data
    EXPECT_EQ(e.TakeDeeperRows().value_or(""),
              "the rows at 662 keV and 500 keV lie deeper than the buildup factors' data (40 mean free paths): their "
              "broad-beam fields take B at 40 mean free paths, an estimate below the truth (--extrapolate carries the "
              "fit to 100 mean free paths)");
    EXPECT_FALSE(e.TakeDeeperRows());
    c.lookup.extrapolate = true;
    EXPECT_GT(att::Evaluator(lead, {Quantity::kBuildup}, c).Value(662), b.At(662, att::kMaxBuildupDepth));
}

TEST(Buildup, Errors)
{
    const att::Material lead = att::Resolve("Pb"), water = att::Resolve("water");
    const BuildupFactors b(lead, BuildupResponse::kExposure);
    const auto fails = [](std::function<void()> f, att::ErrorKind kind, const std::string &message) {
        try {
            f();
            ADD_FAILURE() << "no error: " << message;
        } catch (const att::Error &error) {
            EXPECT_EQ(error.what(), message);
            EXPECT_EQ(error.kind(), kind) << message;
        }
    };
    using K = att::ErrorKind;
    const att::PointSource one({{662, 1e6}});
    const struct {
        std::function<void()> call;
        K kind;
        const char *message;
    } cases[] = {
        {[&] { b.At(20, 1); }, K::kBeyondData, "no buildup factor at 20 keV: the data of lead run from 30 keV to 15 MeV"},
        {[&] { b.At(15001, 1); }, K::kBeyondData,
         "no buildup factor at 15001 keV: the data of lead run from 30 keV to 15 MeV"},
        {[&] { b.At(662, 40.5); }, K::kDepthOutOfRange,
         "no buildup factor at 40.5 mean free paths: the data reach 40 mean free paths"},
        {[&] { b.At(662, 100.5, att::EdgeSide::kAbove, true); }, K::kBeyondData,
         "no buildup factor at 100.5 mean free paths: the fit is carried no further than 100 mean free paths"},
        {[&] { b.At(662, -1); }, K::kInput, "bad depth -1 mean free paths: a depth is a number of zero or more"},
        {[&] { b.At(662, NAN); }, K::kInput, "bad depth nan mean free paths: a depth is a number of zero or more"},
        {[] { att::ParseBuildupResponse("dose"); }, K::kInput,
         "unknown buildup response \"dose\": exposure (air kerma) or absorption (energy absorbed)"},
        {[] { BuildupFactors("mine", BuildupResponse::kExposure, {100}, {{2, 1, 0, 14, 0}}); }, K::kInput,
         "a buildup table needs coefficients at two energies or more"},
        {[&] {
             att::Conditions c;
             c.thickness = 1;
             c.lookup.interpolation = att::Interpolation::kLogLog;
             att::Evaluator(water, {Quantity::kBuildup}, c);
         },
         K::kInput,
         "buildup counts mu without coherent scattering, which the partials model gives; the loglog model has the "
         "total mu/rho alone"},
        {[&] {
             att::Conditions c;
             c.transmission = 1e-30;
             c.broad = true;
             att::Evaluator(water, {Quantity::kThickness}, c).Value(662);
         },
         K::kDepthOutOfRange, "a broad-beam transmission of 1e-30 at 662 keV needs more than 40 mean free paths"},
        {[&] {
             att::Conditions c;
             c.transmission = 0.5;
             c.broad = true;
             att::Evaluator({att::Layer{lead, 5.0}, att::Layer{water, std::nullopt}}, {Quantity::kThickness}, c)
                 .Value(662);
         },
         K::kInput, "the layers before the last let less than 0.5 through at 662 keV by the broad beam "
                    "(5.871 mean free paths)"},
        {[] { att::ParseActivity("1 GBq Co-60"); }, K::kInput,
         "bad activity \"1 GBq Co-60\": a number, optionally with Bq, kBq, MBq, GBq, TBq, Ci, mCi or uCi"},
        {[] { att::ParseActivity("-1Ci"); }, K::kInput, "bad activity \"-1Ci\": an activity is a positive number"},
        {[] { att::ParseActivity("1gbq"); }, K::kInput,
         "bad activity \"1gbq\": a number, optionally with Bq, kBq, MBq, GBq, TBq, Ci, mCi or uCi"},
        {[] { att::PointSource({}); }, K::kInput, "empty source: it needs at least one energy and its intensity"},
        {[] { att::PointSource({{662, 0}}); }, K::kInput, "empty source: every intensity is zero"},
        {[] { att::PointSource({{662, -1}}); }, K::kInput,
         "bad intensity -1 at 662 keV in the source: an intensity is a number of zero or more"},
        {[] { att::PointSource({{662, 1e308}, {1332, 1e308}}).AirKerma(1e-3, {}); }, K::kInput,
         "the air-kerma rate at 0.001 cm is beyond the range of numbers: the source is too intense or too near"},
        {[] { att::PointSource::FromYields({{662, 1}}, 1e-320); }, K::kInput,
         "bad activity 1e-320 Bq: too small to compute with"},
        {[&] { one.AirKerma(0, {}); }, K::kInput, "bad distance 0 cm: a distance is a positive number"},
        {[&] { one.AirKerma(10, {{lead, 20.0}}); }, K::kInput,
         "the layers (20 cm) are thicker than the distance (10 cm) from the source"},
        {[&] { att::PointSource({{30000, 1}}).AirKerma(100, {}); }, K::kBeyondData,
         "mu_en/rho is tabulated up to 20 MeV only: none at 30000 keV"},
    };
    for (const auto &c : cases)
        fails(c.call, c.kind, c.message);
    // Above 1 Ci is 3.7e10 Bq exactly; the micro signs.
    EXPECT_EQ(att::ParseActivity("1Ci"), 3.7e10);
    EXPECT_EQ(att::ParseActivity("2\xC2\xB5" "Ci"), 2 * 3.7e4);
    EXPECT_EQ(att::ParseActivity("37GBq"), 3.7e10);
}

TEST(Buildup, TablesLeaveAbsentValuesEmptyAndSaySo)
{
    // A table of default columns leaves the buildup factor empty where the data have none, and
    // warns once; asked for by name, it is an error; extrapolated beyond 40 mean free paths, a
    // warning.
    const att::Material water = att::Resolve("water");
    att::Conditions c;
    c.thickness = 10;
    const att::Evaluator table(water, {Quantity::kBuildup}, c, att::Absent::kEmpty);
    std::optional<double> v;
    table.At(10, att::EdgeSide::kAbove, &v);
    EXPECT_FALSE(v);
    table.At(20000, att::EdgeSide::kAbove, &v);
    EXPECT_FALSE(v);
    table.At(662, att::EdgeSide::kAbove, &v);
    EXPECT_TRUE(v);
    const std::vector<std::string> warnings = table.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "no buildup factor at 10 keV: the data of water run from 15 keV to 15 MeV; the "
                           "broad-beam fields are left empty there");
    EXPECT_TRUE(table.TakeWarnings().empty());

    c.thickness = 500;
    c.lookup.extrapolate = true;
    const att::Evaluator deep(water, {Quantity::kBuildup}, c);
    EXPECT_GT(deep.Value(662), 1);
    ASSERT_EQ(deep.TakeWarnings().size(), 1u);
}

// Carried beyond its data, a fit may run away either way (K^x growing faster than e^x at low
// energies in potassium, iron, copper; the tanh term turning B down in water at 1 MeV, 257 at 49.5
// mean free paths and 88 at 98.9 before): the broad-beam transmission B e^(-x) never rises with
// depth from the data's end to the fit's and B itself never falls there, for any medium with data
// and any of its energies; B is continuous at 40 mean free paths. (Within their data the
// standard's fits fall by up to 5 % in molybdenum and tin above their K edges, where their K X-rays
// are: those are the standard's values and stay.)
TEST(Buildup, CarriedBeyondItsDataNeverLetsMoreThrough)
{
    int rising = 0, falling = 0;
    for (const char *medium : {"H2O", "air", "concrete", "Be", "C", "Al", "K", "Fe", "Cu", "Mo", "Sn", "W", "Pb", "U"}) {
        const att::BuildupFactors b(att::Resolve(medium), att::BuildupResponse::kExposure);
        for (int i = 0; i <= 60; ++i) {
            const double energy = b.min_energy() * std::pow(b.max_energy() / b.min_energy(), i / 60.0);
            const double at_end = b.At(energy, att::kMaxBuildupDepth);
            EXPECT_NEAR(b.At(energy, att::kMaxBuildupDepth * (1 + 1e-12), att::EdgeSide::kAbove, true) / at_end, 1, 1e-9)
                << medium << " " << energy;
            double last = at_end * std::exp(-att::kMaxBuildupDepth), last_b = at_end;
            for (double x = att::kMaxBuildupDepth + 0.25; x <= att::kDeepestBuildupDepth; x += 0.25) {
                const double buildup = b.At(energy, x, att::EdgeSide::kAbove, true);
                if (buildup < last_b * (1 - 1e-12))
                    ++falling;
                EXPECT_GE(buildup, last_b * (1 - 1e-12)) << medium << " " << energy << " keV at " << x;
                last_b = buildup;
                const double broad = buildup * std::exp(-x);
                if (broad > last * (1 + 1e-12))
                    ++rising;
                EXPECT_LE(broad, last * (1 + 1e-12)) << medium << " " << energy << " keV at " << x;
                last = broad;
            }
        }
    }
    EXPECT_EQ(rising, 0);
    EXPECT_EQ(falling, 0);
}

}  // namespace
