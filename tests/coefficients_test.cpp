// Coefficients of the elements by Table 3: the tables given back at their own energies, both of
// its interpolation rules, the edge convention, the range of the tables and extrapolation. (The
// interactions model has interactions_test.cpp.)

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "atomic_table.h"
#include <att/physics/coefficients.h>
#include <att/physics/element.h>
#include "data_rows.h"
#include <att/text/error.h>
#include <att/physics/mac.h>
#include <att/materials/material.h>
#include "table_text.h"

namespace {

// Table 3 by log-log interpolation, and by attform's linear rule.
att::Lookup LogLog()
{
    att::Lookup lookup;
    lookup.interpolation = att::Interpolation::kLogLog;
    return lookup;
}

using att::EdgeSide;
using att::Interpolation;
using att::Lookup;
using att::Coefficient;

struct Row {
    int z;
    double kev;
    std::string mu, muen;
};

std::vector<Row> TableRows()
{
    std::vector<Row> rows;
    for (const std::string &line : DataRows(DATA_DIR "/nist-xray-mass-attenuation-elements.tsv")) {
        std::istringstream fields(line);
        std::string z, symbol, mev, mu, muen;
        fields >> z >> symbol >> mev >> mu >> muen;
        rows.push_back({std::stoi(z), TableKev(mev), mu, muen});
    }
    return rows;
}

TEST(Coefficients, EveryTableRowIsGivenBackToItsFourDigits)
{
    // At an edge energy the row below the edge comes first: the below-edge query gives it, the
    // energy itself the row above.
    const std::vector<Row> rows = TableRows();
    ASSERT_EQ(rows.size(), 4479u);
    int edges = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        const bool below = i + 1 < rows.size() && rows[i + 1].z == row.z && rows[i + 1].kev == row.kev;
        // Linear interpolation takes the pairs closer than 0.001 keV as one point (attform).
        auto close = [&](std::size_t k) {
            return k < rows.size() && rows[k].z == row.z && rows[k].kev != row.kev &&
                   std::fabs(rows[k].kev - row.kev) < 0.001;
        };
        const bool in_close_pair = close(i + 1) || (i > 0 && close(i - 1));
        edges += below;
        Lookup lookup;
        lookup.side = below ? EdgeSide::kBelow : EdgeSide::kAbove;
        for (Interpolation interpolation :
             {Interpolation::kLogLog, Interpolation::kLinear, Interpolation::kPartials}) {
            lookup.interpolation = interpolation;
            const std::string label = "Z = " + std::to_string(row.z) + " at " +
                                      std::to_string(row.kev) + " keV, " +
                                      att::InterpolationName(interpolation) + (below ? ", below" : "");
            if (interpolation == Interpolation::kLinear && in_close_pair)
                continue;
            // mu_en/rho at a table energy is the table's own number, in every model.
            EXPECT_EQ(att::ElementCoefficient(row.z, Coefficient::kMuEnRho, row.kev, lookup),
                      std::strtod(row.muen.c_str(), nullptr))
                << label;
            // Linear mu/rho at every table energy is attform's, checked through attform itself.
            if (interpolation == Interpolation::kLogLog) {
                EXPECT_EQ(FourDigits(att::ElementCoefficient(row.z, Coefficient::kMuRho, row.kev, lookup)),
                          FourDigits(std::strtod(row.mu.c_str(), nullptr)))
                    << label;
            }
        }
    }
    EXPECT_EQ(edges, 469);
}

TEST(Coefficients, LogLogIsLinearInTheLogarithms)
{
    // Iron between 10 and 15 keV, mu/rho 170.6 and 57.08 cm2/g: a power law through both points.
    const double slope = std::log(57.08 / 170.6) / std::log(15.0 / 10.0);
    for (double e : {10.5, 12.0, std::sqrt(150.0), 14.999})
        EXPECT_NEAR(att::ElementCoefficient(26, Coefficient::kMuRho, e, LogLog()), 170.6 * std::pow(e / 10, slope),
                    1e-5 * 170.6)
            << e;
    // Extrapolated from the end intervals: hydrogen 1 and 1.5 keV, 15 and 20 MeV.
    Lookup beyond = LogLog();
    beyond.extrapolate = true;
    const double low = std::log(2.148 / 7.217) / std::log(1.5);
    EXPECT_NEAR(att::ElementCoefficient(1, Coefficient::kMuRho, 0.5, beyond), 7.217 * std::pow(0.5, low),
                1e-5 * 24);
    const double high = std::log(0.02153 / 0.02539) / std::log(20.0 / 15.0);
    EXPECT_NEAR(att::ElementCoefficient(1, Coefficient::kMuRho, 40000, beyond),
                0.02153 * std::pow(2.0, high), 1e-6 * 0.02);
}

TEST(Coefficients, LinearIsTheInterpolationOfAttform)
{
    // A one-element material gives the same bits as MAC of the same token, everywhere.
    Lookup linear;
    linear.interpolation = Interpolation::kLinear;
    linear.extrapolate = true;
    for (int z = 1; z <= 92; ++z) {
        const AtomicEntry &entry = AtomicTable[z - 1];
        const std::string token = std::string(att::ElementByZ(z).symbol) + ":1";
        const att::Material material = att::TokenMaterial({token}, token);
        ResetAtomicTable();
        SetAtomicTable(token.c_str());
        std::vector<double> energies = {1e-3, 0.5, 19.9997, 3.9995, 2.99995, 5.0005, 30000, 1e6};
        for (int i = 0; i + 1 < entry.npoint; ++i)
            energies.insert(energies.end(), {entry.point[i][0], std::nextafter(entry.point[i][0], 0.0),
                                             (entry.point[i][0] + entry.point[i + 1][0]) / 2});
        for (double e : energies)
            ASSERT_EQ(material.MuRho(e, linear), MAC(e)) << token << " at " << e;
    }
    ResetAtomicTable();
}

TEST(Coefficients, BelowAnEdgeIsTheValueBeforeTheStep)
{
    Lookup below = LogLog();
    below.side = EdgeSide::kBelow;
    // Lead's K edge: 1.910 below, 7.683 above.
    EXPECT_EQ(FourDigits(att::ElementCoefficient(82, Coefficient::kMuRho, 88.0045, LogLog())), "7.683E+00");
    EXPECT_EQ(FourDigits(att::ElementCoefficient(82, Coefficient::kMuRho, 88.0045, below)), "1.910E+00");
    EXPECT_EQ(FourDigits(att::ElementCoefficient(82, Coefficient::kMuRho, 88.004, below)), "1.910E+00");
    // Away from an edge both sides agree.
    for (double e : {1.0, 20000.0, 100.0, 88.0, 88.1, 662.0})
        EXPECT_EQ(att::ElementCoefficient(82, Coefficient::kMuRho, e, below),
                  att::ElementCoefficient(82, Coefficient::kMuRho, e, LogLog()))
            << e;
}

TEST(Coefficients, EnergiesOutsideTheTablesNeedExtrapolation)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double energy;
        bool extrapolate;
        const char *message;  // null: accepted
    } cases[] = {
        {1, false, nullptr},
        {20000, false, nullptr},
        {std::nextafter(1.0, 0.0), false, "energy 0.9999999999999999 keV is outside the tables (1 keV to 20 MeV)"},
        {20000.5, false, "energy 20000.5 keV is outside the tables (1 keV to 20 MeV)"},
        {0.5, true, nullptr},
        {1e7, true, nullptr},  // mu/rho only: mu_en/rho is never extrapolated above 20 MeV
        {0, true, "bad energy 0 keV: a photon energy is a positive number"},
        {-1, true, "bad energy -1 keV: a photon energy is a positive number"},
        {-1, false, "bad energy -1 keV: a photon energy is a positive number"},
        {inf, true, "bad energy inf keV: a photon energy is a positive number"},
        {nan, false, "bad energy nan keV: a photon energy is a positive number"},
    };
    for (const auto &c : cases) {
        Lookup lookup = LogLog();
        lookup.extrapolate = c.extrapolate;
        for (Coefficient q : {Coefficient::kMuRho, Coefficient::kMuEnRho}) {
            if (q == Coefficient::kMuEnRho && c.energy == 1e7) {
                try {
                    att::ElementCoefficient(8, q, c.energy, lookup);
                    ADD_FAILURE() << "mu_en/rho extrapolated to 10 GeV";
                } catch (const att::Error &error) {
                    EXPECT_STREQ(error.what(), "mu_en/rho is tabulated up to 20 MeV only: none at 1e+07 keV");
                    EXPECT_EQ(error.kind(), att::ErrorKind::kBeyondData);
                }
                continue;
            }
            if (c.message == nullptr) {
                EXPECT_GT(att::ElementCoefficient(8, q, c.energy, lookup), 0) << c.energy;
                continue;
            }
            try {
                att::ElementCoefficient(8, q, c.energy, lookup);
                ADD_FAILURE() << c.energy << " accepted";
            } catch (const att::Error &error) {
                EXPECT_STREQ(error.what(), c.message);
                EXPECT_EQ(error.kind(), c.energy > 0 && std::isfinite(c.energy)
                                            ? att::ErrorKind::kEnergyOutOfRange
                                            : att::ErrorKind::kInput);
            }
        }
    }
    // An extrapolation that runs out of the doubles is refused, not given as inf or 0.
    Lookup linear;
    linear.interpolation = Interpolation::kLinear;
    linear.extrapolate = true;
    EXPECT_THROW(att::ElementCoefficient(82, Coefficient::kMuRho, 1e300, linear), att::Error);
}

TEST(Coefficients, ModelsByName)
{
    EXPECT_EQ(att::ParseInterpolation("partials"), Interpolation::kPartials);
    EXPECT_EQ(att::ParseInterpolation("loglog"), Interpolation::kLogLog);
    EXPECT_EQ(att::ParseInterpolation("linear"), Interpolation::kLinear);
    EXPECT_EQ(Lookup().interpolation, Interpolation::kPartials);
    try {
        att::ParseInterpolation("cubic");
        ADD_FAILURE();
    } catch (const att::Error &error) {
        EXPECT_STREQ(error.what(), "unknown interpolation \"cubic\": partials, loglog or linear");
    }
}

}  // namespace
