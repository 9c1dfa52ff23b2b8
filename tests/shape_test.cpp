// Sources with a shape against the closed forms of the uncollided flux, each evaluated here by a
// means of its own (a Simpson sum of the Sievert integral, the library's exponential integral):
// a line seen from its middle, bare and behind a slab; a disk seen on its axis, bare and behind a
// slab; a sphere outside, near, on and within it. And what a shape must refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <att/text/error.h>
#include <att/sources/kernel.h>
#include <att/beams/layer.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/sources/shape.h>
#include <att/sources/source.h>
#include <att/sources/source_report.h>

namespace {

const std::vector<att::SpectrumLine> kLine = {{661.657, 1e9}};

// The bare rate of the same photons from a point at the distance (cm): S k / (4 pi h^2).
double PointRate(double h)
{
    return att::PointSource(kLine).Rates(h, {}).unshielded;
}

// The Sievert integral F(theta, b) = integral from 0 to theta of exp(-b sec t) dt, by Simpson's rule.
double Sievert(double theta, double b)
{
    const int n = 20000;
    const double step = theta / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double f = std::exp(-b / std::cos(i * step));
        sum += f * (i == 0 || i == n ? 1 : i % 2 ? 4 : 2);
    }
    return sum * step / 3;
}

double E1(double x)
{
    return -std::expint(-x);
}

TEST(Shape, LineAgainstItsClosedForms)
{
    const double length = 200, h = 50, lead = 2;
    const att::Shape line = att::ParseShape("line length=2m");
    const att::ShapedSource source(kLine, line);
    const att::Point3 at = source.PointAt(h);
    EXPECT_EQ(at.z, 100);
    const double theta = std::atan(length / 2 / h);
    // Bare: S k / (4 pi L h) (theta1 + theta2).
    const att::DoseRates bare = source.Integrate(at, {}, {}, {}, 1e-10);
    EXPECT_NEAR(bare.unshielded / (PointRate(h) * h / length * 2 * theta), 1, 1e-6);
    // Behind a slab of lead: S k / (4 pi L h) (F(theta1, mu t) + F(theta2, mu t)).
    const att::Material pb = att::Resolve("Pb");
    const double mu = pb.MuRho(661.657) * *pb.density();
    const att::DoseRates behind = source.Integrate(at, {{pb, lead}}, {}, {}, 1e-10);
    EXPECT_NEAR(behind.narrow / (PointRate(h) * h / length * 2 * Sievert(theta, mu * lead)), 1, 1e-6);
    EXPECT_GT(behind.broad, behind.narrow);
}

TEST(Shape, DiskOnItsAxisAgainstItsClosedForms)
{
    const double radius = 30, h = 40, steel = 1.5;
    const att::ShapedSource source(kLine, att::ParseShape("disk radius=30cm"));
    const double area = M_PI * radius * radius;
    const att::Point3 on_axis{0, 0, h};
    // Bare: S_A / 4 ln(1 + R^2 / h^2).
    const att::DoseRates bare = source.Integrate(on_axis, {}, {}, {}, 1e-10);
    EXPECT_NEAR(bare.unshielded / (PointRate(h) * M_PI * h * h / area * std::log(1 + radius * radius / (h * h))), 1,
                1e-6);
    // Behind a slab: S_A / 2 (E1(b) - E1(b sec theta)), b = mu t, sec theta = sqrt(1 + R^2 / h^2).
    const att::Material fe = att::Resolve("Fe");
    const double b = fe.MuRho(661.657) * *fe.density() * steel, secant = std::sqrt(1 + radius * radius / (h * h));
    const att::DoseRates behind = source.Integrate(on_axis, {{fe, steel}}, {}, {}, 1e-10);
    EXPECT_NEAR(behind.narrow / (PointRate(h) * 2 * M_PI * h * h / area * (E1(b) - E1(b * secant))), 1, 1e-6);
}

// A sphere of no material of its own, seen from outside at d from its centre: shells of radius a
// give q a / (2 d) ln((d + a) / (d - a)) each, and together
// q / (2 d) ((R^2 - d^2) / 2 ln((d + R) / (d - R)) + R d).
// The bare flux of a uniform sphere at d from its centre, q R at the centre, q R / 2 on its
// surface, and inside it along a radius of its own material q (1 - exp(-mu R)) / mu at the centre:
// outside, near (integrated about the point), on the surface and inside.
TEST(Shape, SphereAgainstItsClosedForms)
{
    const double radius = 20;
    const att::ShapedSource source(kLine, att::ParseShape("sphere radius=20cm"));
    const double q = kLine[0].weight / (4.0 / 3.0 * M_PI * radius * radius * radius);
    const auto flux = [&](double d) {
        if (d == 0 || d == radius)
            return q * radius / (d == 0 ? 1 : 2);
        return q / (2 * d) *
               ((radius * radius - d * d) / 2 * std::log((d + radius) / std::fabs(d - radius)) + radius * d);
    };
    // The rate per unit flux, from the point source: S k / (4 pi d^2) for a flux S / (4 pi d^2).
    const double per_flux = PointRate(1) * 4 * M_PI / kLine[0].weight;
    for (double d : {35.0, 20.5, 20.0, 12.0, 0.0})
        for (const att::Point3 &p : {att::Point3{d, 0, 0}, att::Point3{0, d * 0.6, d * 0.8}}) {
            const att::DoseRates bare = source.Integrate(p, {}, {}, {}, 1e-10);
            EXPECT_NEAR(bare.unshielded / (per_flux * flux(d)), 1, 1e-6) << p.x << " " << p.y << " " << p.z;
        }
    const att::Material water = att::Resolve("water");
    const double mu = water.MuRho(661.657) * *water.density();
    const att::ShapedSource full(kLine, att::ParseShape("sphere radius=20cm"), water);
    const att::DoseRates centre = full.Integrate({0, 0, 0}, {}, {}, {}, 1e-10);
    EXPECT_NEAR(centre.narrow / (per_flux * q * -std::expm1(-mu * radius) / mu), 1, 1e-6);
}

// A drum far away is a point; its own waste and its steel wall take their share near it.
TEST(Shape, ADrumFromFarAndNear)
{
    const att::Shape drum = att::ParseShape("cylinder radius=28.6cm height=88cm");
    const att::ShapedSource empty(kLine, drum);
    const att::Point3 far = empty.PointAt(1e5);
    EXPECT_NEAR(empty.Integrate(far, {}).unshielded / PointRate(far.x), 1, 1e-3);
    att::Material waste = att::Resolve("concrete");
    waste.SetDensity(1.5);
    const att::ShapedSource full(kLine, drum, waste, att::Layer{att::Resolve("Fe"), 0.15});
    const att::DoseRates bare = empty.Rates(100, {}), shielded = full.Rates(100 - 0.15, {});
    EXPECT_LT(shielded.narrow, 0.6 * bare.narrow);
    EXPECT_GT(shielded.broad, shielded.narrow);
}

TEST(Shape, WhatAShapeRefuses)
{
    const struct {
        const char *text;
        const char *message;
    } kBad[] = {
        {"cube x=1m", "unknown shape \"cube\": line, disk, rectangle, sphere, cylinder or box"},
        {"cylinder radius=1m", "a cylinder has radius and height"},
        {"sphere radius=-5cm", "radius is a length above zero"},
        {"sphere radius=5cm radius=6cm", "radius given twice"},
        {"disk r=5cm", "\"r=5cm\" is none of its sizes"},
        {"", "no shape given"},
    };
    for (const auto &bad : kBad) {
        try {
            att::ParseShape(bad.text);
            ADD_FAILURE() << bad.text << " was taken";
        } catch (const att::Error &error) {
            EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
        }
    }
    const att::ShapedSource sphere(kLine, att::ParseShape("sphere radius=10cm"), att::Resolve("water"));
    EXPECT_THROW(sphere.Integrate({5, 0, 0}, {{att::Resolve("Pb"), 1}}), att::Error);  // inside, behind a slab
    EXPECT_THROW(att::ShapedSource(kLine, att::ParseShape("disk radius=1m")).Integrate({10, 0, 0}, {}),
                 att::Error);  // on a source without thickness
    EXPECT_THROW(sphere.Rates(5, {{att::Resolve("Pb"), 6}}), att::Error);  // slabs thicker than the room
    EXPECT_THROW(att::ShapedSource(kLine, att::ParseShape("disk radius=1m"), att::Resolve("water")), att::Error);
    // Sizes each a number whose length, area or volume is not.
    for (const char *text : {"sphere radius=1e308cm", "sphere radius=1e-300cm"}) {
        try {
            att::ShapedSource(kLine, att::ParseShape(text));
            ADD_FAILURE() << text << " was taken";
        } catch (const att::Error &error) {
            EXPECT_NE(std::string(error.what()).find("to compute with"), std::string::npos) << error.what();
        }
    }
}

// Two classic problems against a commercial point-kernel code's printed results
// (data/point-kernel-volume-benchmarks.tsv): ANS-6.6.1 problem II.1, a water cylinder of 0.8 MeV
// photons seen across air from 20 to 500 ft, uncollided and with water's or air's buildup factor
// at the ray's whole depth (the air's too); the ESIS radwaste problem 1, a water tank of seven
// lines in an iron wall, with iron's. Exposure rates, mR/h; within 2 %, the spread of the
// attenuation data.
TEST(Shape, AgainstPublishedPointKernelResults)
{
    const auto with_density = [](const char *name, double density) {
        att::Material m = att::Resolve(name);
        m.SetDensity(density);
        return m;
    };
    const att::Material water = att::Resolve("water");
    const double radius = 182.88, height = 1066.8;
    const att::ShapedSource tank({{800, 37.5 * M_PI * radius * radius * height}},
                                 att::ParseShape("cylinder radius=182.88 height=1066.8"), water);
    const struct {
        double x, uncollided, water_buildup, air_buildup;
    } kAns[] = {{609.6, 0.03675, 0.09256, 0.09213},
                {1524, 0.007904, 0.02061, 0.02051},
                {6096, 0.0003645, 0.001185, 0.001178},
                {15240, 2.639e-05, 0.000127, 0.0001259}};
    for (const auto &c : kAns) {
        att::RateOptions o;
        o.dose = att::DoseQuantity::kExposure;
        o.air = true;
        o.buildup_medium = water;
        const att::DoseRates in_water = tank.Integrate({c.x, 0, 91.44}, {}, {}, o);
        EXPECT_NEAR(in_water.narrow / c.uncollided, 1, 0.02) << c.x << " cm";
        EXPECT_NEAR(in_water.broad / c.water_buildup, 1, 0.02) << c.x << " cm";
        o.buildup_medium = att::DryAir();
        EXPECT_NEAR(tank.Integrate({c.x, 0, 91.44}, {}, {}, o).broad / c.air_buildup, 1, 0.02) << c.x << " cm";
    }
    const double volume = M_PI * 154.0 * 154.0 * 108.3;
    const att::ShapedSource esis({{400, 4e6 * volume},
                                  {800, 7e6 * volume},
                                  {1300, 2.8e6 * volume},
                                  {1700, 8.2e6 * volume},
                                  {2200, 4e4 * volume},
                                  {2500, 3e4 * volume},
                                  {3500, 12 * volume}},
                                 att::ParseShape("cylinder radius=154 height=108.3"), water,
                                 att::Layer{with_density("Fe", 7.8), 2.54});
    att::RateOptions o;
    o.dose = att::DoseQuantity::kExposure;
    o.air = true;
    o.buildup_medium = with_density("Fe", 7.8);
    const att::DoseRates at = esis.Integrate({220, 0, 50.15}, {}, {}, o);
    EXPECT_NEAR(at.narrow / 2.196e+04, 1, 0.02);
    EXPECT_NEAR(at.broad / 6.296e+04, 1, 0.02);
    // Behind 91 cm of concrete, the published code's concrete (NBS 04, whose buildup factors the
    // data are): 10 mean free paths amplify its 0.3 % in mu to 3 % in the uncollided rate.
    const att::Material concrete = with_density("concrete-ordinary-nbs-04", 2.4);
    o.buildup_medium = concrete;
    const att::DoseRates behind = esis.Integrate({311, 0, 54.15}, {att::Layer{concrete, 91}}, {}, o);
    EXPECT_NEAR(behind.narrow / 0.1051, 1, 0.04);
    EXPECT_NEAR(behind.broad / 1.891, 1, 0.02);
}

}  // namespace

// The kernel of an integration interpolates the buildup factors in tables of its own: its rays
// agree with the kernel's own evaluation, by each rule of layers, with one buildup medium and the
// air, deeper than the data and for lines below it.
TEST(Shape, TabulatedKernelAgreesWithTheKernel)
{
    const std::vector<att::SpectrumLine> lines = {{12, 1e6}, {59.54, 1e8}, {661.657, 1e9}, {1332.5, 1e9}, {6000, 1e7}};
    const std::vector<att::Material> media = {att::Resolve("water"), att::Resolve("Fe"), att::Resolve("Pb")};
    att::RateOptions last, medium;
    last.rule = att::LayerRule::kLast;
    medium.buildup_medium = att::Resolve("concrete");
    medium.air = true;
    att::Lookup deeper;
    deeper.extrapolate = true;
    for (const auto &[options, lookup] : {std::pair{att::RateOptions{}, att::Lookup{}}, std::pair{last, att::Lookup{}},
                                          std::pair{medium, att::Lookup{}}, std::pair{att::RateOptions{}, deeper}}) {
        const att::PointKernel exact(lines, media, lookup, options);
        att::PointKernel tabulated(lines, media, lookup, options);
        tabulated.Tabulate();
        for (const std::vector<double> &paths :
             {std::vector<double>{0.3, 0, 0}, {10, 1, 0.5}, {50, 0.2, 0}, {0, 0, 3}, {200, 30, 0}, {1e-4, 1e-3, 1e-4}}) {
            const att::DoseRates a = exact.Along(400, paths), b = tabulated.Along(400, paths);
            EXPECT_NEAR(b.narrow / a.narrow, 1, 1e-12);
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_NEAR(b.lines[i].broad, a.lines[i].broad, 1e-6 * a.lines[i].broad)
                    << lines[i].energy << " keV, " << paths[0] << " " << paths[1] << " " << paths[2];
            EXPECT_EQ(a.broad_other.has_value(), b.broad_other.has_value());
        }
    }
}

namespace {

// A shaped source of many lines follows a bounded number: those within half a per cent of each
// other's energy merge, photons and energy kept, never across an absorption edge; a source of a
// thousand lines or fewer is followed as given.
TEST(Shape, ManyLinesMergedWithinTheDataResolution)
{
    std::vector<att::SpectrumLine> lines;
    double photons = 0, energy = 0;
    for (int i = 0; i < 100000; ++i) {
        const double e = 20 * std::pow(10.0, 2.2 * ((i * 7919) % 100000) / 100000.0);
        lines.push_back({e, 1.0 + i % 7});
        photons += lines.back().weight;
        energy += e * lines.back().weight;
    }
    std::vector<std::string> labels;
    const std::vector<att::SpectrumLine> merged = att::MergeLines(lines, &labels);
    EXPECT_LT(merged.size(), 2000u);
    EXPECT_TRUE(labels.empty());
    double p = 0, e = 0;
    for (const att::SpectrumLine &l : merged) {
        p += l.weight;
        e += l.energy * l.weight;
    }
    EXPECT_NEAR(p / photons, 1, 1e-12);
    EXPECT_NEAR(e / energy, 1, 1e-12);
    // Lead's K edge at 88.0 keV: lines on its two sides stay apart.
    const std::vector<att::SpectrumLine> around = att::MergeLines(
        [&] {
            std::vector<att::SpectrumLine> v(1001, {87.99, 1});
            v.back() = {88.01, 1};
            return v;
        }(),
        &labels);
    ASSERT_EQ(around.size(), 2u);
    EXPECT_NEAR(around[0].energy, 87.99, 1e-9);
    EXPECT_NEAR(around[1].energy, 88.01, 1e-9);
    const std::vector<att::SpectrumLine> few(lines.begin(), lines.begin() + 1000);
    EXPECT_EQ(att::MergeLines(few, &labels).size(), 1000u);
}

}  // namespace
