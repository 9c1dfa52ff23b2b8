// Barriers of diagnostic X-ray rooms against the report's worked examples (data/ncrp147-worked-
// examples.tsv): the unshielded air kerma a week and the transmission to their printed digits (the
// report rounds K(0) before dividing, so B within one unit and a half of its last digit), and the
// thickness to the printed two figures where the report solved the equation, within 5% where it
// read a figure. And every fit: 1 at no thickness, falling, and inverted by the thickness.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <att/rooms/barrier.h>
#include <att/text/error.h>

#include "xray_room_table.h"

namespace {

// The value rounded to `digits` significant figures.
double Rounded(double value, int digits)
{
    const double scale = std::pow(10.0, digits - 1 - std::floor(std::log10(std::fabs(value))));
    return std::round(value * scale) / scale;
}

struct Example {
    const char *id;
    att::BarrierBeam beam;
    const char *workload;
    const char *material;
    double patients, occupancy, goal, distance;
    double kerma_per_patient;  // 0: the data's
    att::ScatterAngle scatter;
    const char *preshielding;
    double k0;                 // printed, mGy/week
    int k0_digits;
    double b;                  // printed
    int b_digits;
    double total;              // printed thickness, mm (with the preshielding)
    bool solved;               // by the equation (2 figures), or read off a figure (5%)
};

TEST(Barrier, WorkedExamplesOfTheReport)
{
    using att::BarrierBeam;
    using att::ScatterAngle;
    const Example examples[] = {
        {"5.1", BarrierBeam::kSecondary, "Cardiac Angiography", "lead", 25, 1, 0.02, 4, 0, ScatterAngle::kForward, "",
         5.9, 2, 3.4e-3, 2, 1.3, true},
        {"5.2a", BarrierBeam::kPrimary, "Chest Room", "lead", 300, 1, 0.02, 3, 0, ScatterAngle::kSide, "receptor", 40,
         2, 5e-4, 1, 2.2, true},
        {"5.2b", BarrierBeam::kSecondary, "Chest Room", "lead", 300, 1, 0.02, 2.1, 0, ScatterAngle::kSide, "", 0.18, 2,
         1.1e-1, 2, 0.42, true},
        {"5.3.1.1", BarrierBeam::kPrimary, "Rad Room (floor or other barriers)", "concrete", 125, 1, 0.02, 4.1, 0,
         ScatterAngle::kSide, "receptor", 39, 2, 5.1e-4, 2, 107, false},
        {"5.3.6a", BarrierBeam::kSecondary, "Rad Room (all barriers)", "lead", 125, 1, 0.1, 1.8, 0, ScatterAngle::kSide,
         "", 1.3, 2, 7.7e-2, 2, 0.27, false},
        {"5.5a", BarrierBeam::kSecondary, "Mammography Room", "gypsum", 150, 1, 0.02, 2.1, 0.036, ScatterAngle::kSide,
         "", 1.2, 2, 1.7e-2, 2, 9.8, false},
        // CT, CTDI method: 40 heads at 0.120 mGy and 60 bodies at 0.383 mGy per patient at 1 m, as
        // 100 patients of their mean.
        {"5.6a", BarrierBeam::kSecondary, "CT 120 kVp", "lead", 100, 1, 0.02, 3, (40 * 0.120 + 60 * 0.383) / 100,
         ScatterAngle::kSide, "", 3.1, 2, 6.5e-3, 2, 1.3, false},
    };
    for (const Example &e : examples) {
        SCOPED_TRACE(e.id);
        att::BarrierQuestion q;
        q.beam = e.beam;
        q.workload = e.workload;
        q.patients = e.patients;
        q.occupancy = e.occupancy;
        q.goal = e.goal;
        q.distance = e.distance;
        if (e.kerma_per_patient > 0)
            q.kerma_per_patient = e.kerma_per_patient;
        q.scatter = e.scatter;
        q.preshielding = e.preshielding;
        q.materials = {e.material};
        const att::BarrierAnswer a = att::SolveBarrier(q);
        EXPECT_EQ(Rounded(a.kerma_unshielded, e.k0_digits), e.k0);
        const double unit = std::pow(10.0, std::floor(std::log10(e.b)) - (e.b_digits - 1));
        EXPECT_NEAR(a.transmission, e.b, 1.5 * unit);
        ASSERT_EQ(a.thicknesses.size(), 1u);
        if (e.solved)
            EXPECT_EQ(Rounded(a.thicknesses[0].total, 2), Rounded(e.total, 2));
        else
            EXPECT_NEAR(a.thicknesses[0].total / e.total, 1, 0.05);
    }
}

// The chest room's wall behind the receptor: 0.85 mm of lead is preshielding; in concrete the
// report's own 72 mm; in gypsum (no table value) the thickness of the same transmission.
TEST(Barrier, PreshieldingInEachMaterial)
{
    att::BarrierQuestion q;
    q.workload = "chest room";
    q.patients = 300;
    q.goal = 0.02;
    q.distance = 3;
    q.preshielding = "receptor";
    q.materials = {"lead", "concrete", "gypsum"};
    const att::BarrierAnswer a = att::SolveBarrier(q);
    ASSERT_EQ(a.thicknesses.size(), 3u);
    EXPECT_EQ(a.thicknesses[0].preshielding, 0.85);
    EXPECT_NEAR(a.thicknesses[0].thickness, a.thicknesses[0].total - 0.85, 1e-12);
    EXPECT_EQ(a.thicknesses[1].preshielding, 72);
    const att::ArcherFit lead = att::FindArcherFit(att::BarrierBeam::kPrimary, "Chest Room", "lead");
    EXPECT_NEAR(att::ArcherTransmission(a.thicknesses[2].fit, a.thicknesses[2].preshielding),
                att::ArcherTransmission(lead, 0.85), 1e-12);
    // The same in the words of a thickness and material.
    q.preshielding = "0.85mm lead";
    EXPECT_NEAR(att::SolveBarrier(q).thicknesses[2].preshielding, a.thicknesses[2].preshielding, 1e-12);
}

TEST(Barrier, EveryFitFallsFromOneAndInverts)
{
    for (int i = 0; i < kArcherFitCount; ++i) {
        const ArcherFitData &d = kArcherFits[i];
        const att::ArcherFit fit{d.key, d.material, d.alpha, d.beta, d.gamma, d.source};
        SCOPED_TRACE(std::string(d.beam) + " " + d.key + " " + d.material);
        EXPECT_NEAR(att::ArcherTransmission(fit, 0), 1, 1e-12);
        // Out to where B falls to 1e-6, each step lower than the one before.
        const double far = att::ArcherThickness(fit, 1e-6);
        double before = 1;
        for (int k = 1; k <= 50; ++k) {
            const double x = far * k / 50, b = att::ArcherTransmission(fit, x);
            EXPECT_LT(b, before);
            EXPECT_NEAR(att::ArcherThickness(fit, b) / x, 1, 1e-9);
            before = b;
        }
    }
}

TEST(Barrier, WhatABarrierRefuses)
{
    const auto refused = [](att::BarrierQuestion q, const std::string &message) {
        try {
            att::SolveBarrier(q);
            ADD_FAILURE() << "taken: " << message;
        } catch (const att::Error &error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    };
    att::BarrierQuestion q;
    q.workload = "Rad Room (chest bucky)";
    q.patients = 125;
    q.goal = 0.1;
    q.distance = 2.5;
    q.occupancy = 0.2;
    att::BarrierQuestion bad = q;
    bad.workload = "rad rom chest bucky";
    refused(bad, "did you mean \"Rad Room (chest bucky)\"");
    bad = q;
    bad.materials = {"tungsten"};
    refused(bad, "no transmission fit of \"tungsten\"");
    bad = q;
    bad.goal = 0;
    refused(bad, "bad design goal 0 mGy/week");
    bad = q;
    bad.workload = "Cardiac Angiography";
    refused(bad, "no primary air kerma per patient at 1 m is given for \"Cardiac Angiography\"");
    bad = q;
    bad.beam = att::BarrierBeam::kSecondary;
    bad.preshielding = "receptor";
    refused(bad, "preshielding is of a primary barrier");
    bad = q;
    bad.patients.reset();
    refused(bad, "give the patients a week");
    // A transmission above 1: no barrier, said.
    att::BarrierQuestion open = q;
    open.distance = 100;
    const att::BarrierAnswer a = att::SolveBarrier(open);
    EXPECT_GT(a.transmission, 1);
    EXPECT_EQ(a.thicknesses[0].thickness, 0);
    ASSERT_EQ(a.warnings.size(), 1u);
    EXPECT_NE(a.warnings[0].find("no barrier is needed"), std::string::npos);
    EXPECT_EQ(att::ParseFraction("1/40", "occupancy"), 0.025);
    EXPECT_THROW(att::ParseFraction("3/2", "occupancy"), att::Error);
    EXPECT_THROW(att::ParseFraction("1/0", "occupancy"), att::Error);
}

}  // namespace

namespace {

// The report's R&F room floor (5.4.2): the fluoroscopy tube's secondary radiation (K(0) = 1
// mGy/week) and the primary beams of the radiographic workload (60 patients) and of the R&F
// room's radiographic tube (20), at 4.1 m behind the receptor's 72 mm of concrete: 69 mm of
// concrete by the report's complete calculation, which read its transmissions off figures (68.0
// here, where each transmission at 72 and 144 mm is the file's recomputed one).
TEST(Barrier, SeveralSourcesOnOneBarrier)
{
    att::BarrierQuestion fluoro;
    fluoro.beam = att::BarrierBeam::kSecondary;
    fluoro.workload = "Fluoroscopy Tube (R&F room)";
    fluoro.kerma_per_patient = 1;
    fluoro.patients = 1;
    fluoro.distance = 1;
    fluoro.goal = 0.02;
    fluoro.materials = {"concrete"};
    att::BarrierQuestion rad = fluoro;
    rad.beam = att::BarrierBeam::kPrimary;
    rad.workload = "Rad Room (floor or other barriers)";
    rad.kerma_per_patient.reset();
    rad.patients = 60;
    rad.distance = 4.1;
    rad.preshielding = "receptor";
    att::BarrierQuestion tube = rad;
    tube.workload = "Rad Tube (R&F room)";
    tube.patients = 20;
    const att::BarrierAnswer a = att::SolveBarrierOfSources({fluoro, rad, tube});
    EXPECT_NEAR(a.kerma_unshielded, 1 + 5.2 * 60 / (4.1 * 4.1) + 5.9 * 20 / (4.1 * 4.1), 1e-12);
    ASSERT_EQ(a.thicknesses.size(), 1u);
    EXPECT_NEAR(a.thicknesses[0].thickness / 69, 1, 0.05);
    EXPECT_GT(a.thicknesses[0].thickness, att::SolveBarrier(rad).thicknesses[0].thickness);
    // One source alone is SolveBarrier's.
    EXPECT_EQ(att::SolveBarrierOfSources({rad}).thicknesses[0].thickness, att::SolveBarrier(rad).thicknesses[0].thickness);
    att::BarrierQuestion other = rad;
    other.goal = 0.1;
    EXPECT_THROW(att::SolveBarrierOfSources({rad, other}), att::Error);
}

}  // namespace

namespace {

// Beside the fits, a spectrum's own barrier: of one line by the narrow beam ln(1/B) / mu exactly,
// and by the broad beam thicker; lead only where a library material stands for the barrier's.
TEST(Barrier, ASpectrumBesideTheFits)
{
    const std::vector<att::SpectrumLine> line = {{100, 1}};
    const double mu = 5.549 * 11.35;  // lead at 100 keV, 1/cm
    EXPECT_NEAR(att::SpectrumBarrierThickness(line, "lead", 1e-3, false), std::log(1e3) / mu * 10, 2e-3);
    EXPECT_GT(att::SpectrumBarrierThickness(line, "lead", 1e-3, true),
              att::SpectrumBarrierThickness(line, "lead", 1e-3, false));
    EXPECT_THROW(att::SpectrumBarrierThickness(line, "gypsum", 1e-3, false), att::Error);
    att::BarrierQuestion q;
    q.workload = "100kVp";
    q.kerma_per_patient = 1;
    q.patients = 1;
    q.distance = 1;
    q.goal = 1e-3;
    q.materials = {"lead", "wood"};
    q.spectrum = line;
    const att::BarrierAnswer a = att::SolveBarrier(q);
    EXPECT_TRUE(a.thicknesses[0].spectrum_narrow && a.thicknesses[0].spectrum_broad);
    EXPECT_FALSE(a.thicknesses[1].spectrum_narrow);
}

}  // namespace
