// The interactions model: every XCOM row given back, each interaction held between its
// neighbours, the leave-one-out figures that chose the monotone cubic, and how XCOM's totals meet
// Table 3's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/material.h>

#include "atomic_table.h"
#include "curves.h"
#include "data_rows.h"
#include "monotone_cubic.h"
#include "table_text.h"

namespace {

using att::Coefficient;
using att::EdgeSide;
using att::Lookup;

constexpr Coefficient kColumns[] = {Coefficient::kCoherent, Coefficient::kIncoherent,
                                    Coefficient::kPhotoelectric, Coefficient::kPairNuclear,
                                    Coefficient::kPairElectron};

struct XcomRow {
    int z;
    double kev;
    double parts[kInteractions];
    double total, without_coherent;
    double rounding;  // half a unit of the last digit of each part and of the total, summed
};

double HalfUnit(double printed)
{
    return printed == 0 ? 0 : 0.5 * std::pow(10.0, std::floor(std::log10(printed)) - 3);
}

std::vector<XcomRow> XcomRows()
{
    std::vector<XcomRow> rows;
    for (const std::string &line : DataRows(DATA_DIR "/nist-xcom-elements.tsv")) {
        std::istringstream fields(line);
        std::string z, symbol, mev, value[7];
        fields >> z >> symbol >> mev;
        for (std::string &v : value)
            fields >> v;
        XcomRow row{std::stoi(z), TableKev(mev), {}, std::stod(value[5]), std::stod(value[6]), 0};
        for (int k = 0; k < kInteractions; ++k) {
            row.parts[k] = std::stod(value[k]);
            row.rounding += HalfUnit(row.parts[k]);
        }
        rows.push_back(row);
    }
    return rows;
}

// A part of a sorted list of deviations.
double Quantile(std::vector<double> sizes, double q)
{
    std::sort(sizes.begin(), sizes.end());
    return sizes[std::min(sizes.size() - 1, static_cast<std::size_t>(q * sizes.size()))];
}

std::string Figures(const std::vector<double> &deviations)
{
    std::vector<double> sizes;
    for (double d : deviations)
        sizes.push_back(std::fabs(d));
    char text[160];
    std::snprintf(text, sizeof text, "%zu points: median %.4f%%, p90 %.4f%%, p99 %.4f%%, worst %.3f%%",
                  sizes.size(), 100 * Quantile(sizes, 0.5), 100 * Quantile(sizes, 0.9),
                  100 * Quantile(sizes, 0.99), 100 * Quantile(sizes, 1.0));
    return text;
}

TEST(Interactions, EveryXcomRowIsGivenBack)
{
    // At an edge energy the row below the edge comes first: the below-edge query gives it.
    const std::vector<XcomRow> rows = XcomRows();
    ASSERT_EQ(rows.size(), 8527u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const XcomRow &row = rows[i];
        Lookup lookup;
        const bool below = i + 1 < rows.size() && rows[i + 1].z == row.z && rows[i + 1].kev == row.kev;
        lookup.side = below ? EdgeSide::kBelow : EdgeSide::kAbove;
        const std::string where = "Z = " + std::to_string(row.z) + " at " + std::to_string(row.kev) + " keV";
        for (int k = 0; k < kInteractions; ++k)
            ASSERT_EQ(att::ElementCoefficient(row.z, kColumns[k], row.kev, lookup), row.parts[k]) << where;
        EXPECT_LE(std::fabs(att::ElementCoefficient(row.z, Coefficient::kMuRho, row.kev, lookup) - row.total),
                  row.rounding + HalfUnit(row.total))
            << where;
        EXPECT_LE(std::fabs(att::ElementCoefficient(row.z, Coefficient::kMuRhoNoCoherent, row.kev, lookup) -
                            row.without_coherent),
                  row.rounding + HalfUnit(row.without_coherent))
            << where;
    }
}

TEST(Interactions, EachStaysBetweenItsNeighboursAndTheySumToMuRho)
{
    Lookup lookup;
    for (int z = 1; z <= 92; ++z) {
        const att::InteractionCurves &c = att::Curves(z).interactions;
        const att::Material element(std::to_string(z), "", {{z, 1.0}});
        for (int k = 0; k + 1 < c.n; ++k) {
            const double x0 = c.energy[k], x1 = c.energy[k + 1];
            if (x0 == x1)
                continue;  // an edge
            for (int step = 1; step < 24; ++step) {
                const double e = x0 * std::pow(x1 / x0, step / 24.0);
                const att::Interactions i = element.InteractionsAt(e, lookup);
                const double parts[] = {i.coherent, i.incoherent, i.photoelectric, i.pair_nuclear, i.pair_electron};
                for (int column = 0; column < kInteractions; ++column) {
                    const double v0 = c.value[k][column], v1 = c.value[k + 1][column];
                    const double slack = 1e-12 * std::max(v0, v1);
                    ASSERT_GE(parts[column], std::min(v0, v1) - slack) << "Z = " << z << " column " << column << " at " << e;
                    ASSERT_LE(parts[column], std::max(v0, v1) + slack) << "Z = " << z << " column " << column << " at " << e;
                }
                ASSERT_EQ(element.MuRho(e, lookup), i.Total());
                ASSERT_EQ(element.MassCoefficient(Coefficient::kMuRhoNoCoherent, e, lookup), i.WithoutCoherent());
            }
        }
    }
    // The same in a mixture, where each interaction is the mass-weighted mean.
    const att::Material mix = att::Resolve("0.3 Pb + 0.7 water");
    const att::Material lead = att::Resolve("Pb"), water = att::Resolve("water");
    for (double e : {5.0, 88.0045, 662.0, 1500.0, 3e5}) {
        const att::Interactions m = mix.InteractionsAt(e), p = lead.InteractionsAt(e), w = water.InteractionsAt(e);
        EXPECT_NEAR(m.photoelectric, 0.3 * p.photoelectric + 0.7 * w.photoelectric, 1e-14 * m.photoelectric);
        EXPECT_NEAR(m.pair_nuclear, 0.3 * p.pair_nuclear + 0.7 * w.pair_nuclear, 1e-14 * m.Total());
        EXPECT_EQ(mix.MuRho(e), m.Total());
    }
}

TEST(Interactions, TheIndexFindsTheIntervalsOfABinarySearch)
{
    std::mt19937_64 bits(3);
    std::uniform_real_distribution<double> log_energy(std::log(0.5), std::log(2e8));
    for (int z = 1; z <= 92; ++z) {
        const att::InteractionCurves &c = att::Curves(z).interactions;
        std::vector<double> energies;
        for (int i = 0; i < 2000; ++i)
            energies.push_back(std::exp(log_energy(bits)));
        for (int i = 0; i < c.n; ++i)
            energies.insert(energies.end(), {c.energy[i], std::nextafter(c.energy[i], 0.0),
                                             std::nextafter(c.energy[i], 1e300)});
        for (double e : energies) {
            const int expected = static_cast<int>(std::upper_bound(c.energy + 1, c.energy + c.n - 1, e) - c.energy) - 1;
            ASSERT_EQ(att::IntervalOf(c, e, EdgeSide::kAbove), expected) << "Z = " << z << " at " << e;
        }
    }
}

TEST(Interactions, PairProductionRisesFromItsThreshold)
{
    // Zero up to 1022 keV (nuclear field) and 2044 keV (electron field), then rising from zero
    // without a jump to the first tabulated value.
    Lookup lookup;
    for (int z : {1, 8, 82, 92}) {
        EXPECT_EQ(att::ElementCoefficient(z, Coefficient::kPairNuclear, 1022, lookup), 0);
        EXPECT_EQ(att::ElementCoefficient(z, Coefficient::kPairElectron, 2044, lookup), 0);
        double previous = 0;
        for (double e = 1022.001; e <= 1250; e += 0.5) {
            const double v = att::ElementCoefficient(z, Coefficient::kPairNuclear, e, lookup);
            ASSERT_GT(v, previous) << z << " " << e;
            previous = v;
        }
        EXPECT_LT(att::ElementCoefficient(z, Coefficient::kPairNuclear, 1022.001, lookup), 1e-12);
        EXPECT_NEAR(att::ElementCoefficient(z, Coefficient::kPairNuclear, std::nextafter(1250.0, 0.0), lookup),
                    att::ElementCoefficient(z, Coefficient::kPairNuclear, 1250, lookup), 1e-12);
    }
}

TEST(Interactions, RangeAndModels)
{
    Lookup lookup;
    EXPECT_GT(att::ElementCoefficient(82, Coefficient::kMuRho, 1e8, lookup), 0.119);
    EXPECT_THROW(att::ElementCoefficient(82, Coefficient::kMuRho, 1.0000001e8, lookup), att::Error);
    EXPECT_THROW(att::ElementCoefficient(82, Coefficient::kMuEnRho, 20001, lookup), att::Error);
    lookup.extrapolate = true;
    EXPECT_GT(att::ElementCoefficient(82, Coefficient::kMuRho, 0.5, lookup),
              att::ElementCoefficient(82, Coefficient::kMuRho, 1, lookup));
    EXPECT_EQ(att::ElementCoefficient(82, Coefficient::kPairNuclear, 0.5, lookup), 0);
    lookup.interpolation = att::Interpolation::kLogLog;
    try {
        att::ElementCoefficient(82, Coefficient::kCoherent, 100, lookup);
        ADD_FAILURE();
    } catch (const att::Error &error) {
        EXPECT_STREQ(error.what(), "the interactions come from the partials model only; the loglog model "
                                   "has the total mu/rho alone");
    }
}

// Drops each interior point of each edge segment, makes the curves of the rest with the core's
// own code, and compares the sum at the dropped energy with the printed total.
TEST(Interactions, LeaveOneOutAgainstTheTotal)
{
    const std::vector<XcomRow> rows = XcomRows();
    std::vector<double> cubic, line, cubic_below_20_mev;
    std::size_t first = 0;
    while (first < rows.size()) {
        std::size_t end = first;
        while (end < rows.size() && rows[end].z == rows[first].z)
            ++end;
        std::vector<double> energy;
        std::vector<std::array<double, kInteractions>> value;
        for (std::size_t i = first; i < end; ++i) {
            energy.push_back(rows[i].kev);
            value.push_back({});
            std::copy(rows[i].parts, rows[i].parts + kInteractions, value.back().begin());
        }
        const int n = static_cast<int>(energy.size());
        for (const auto &[a, b] : att::EdgeSegments(energy.data(), n)) {
            for (int k = a + 1; k < b; ++k) {
                std::vector<double> e(energy);
                std::vector<std::array<double, kInteractions>> v(value);
                e.erase(e.begin() + k);
                v.erase(v.begin() + k);
                const att::InteractionCurves c = att::MakeInteractionCurves(
                    e.data(), reinterpret_cast<const double(*)[kInteractions]>(v.data()), n - 1);
                double parts[kInteractions];
                att::EvaluateInteractions(c, energy[k], std::log(energy[k]), EdgeSide::kAbove, parts);
                const XcomRow &row = rows[first + k];
                const double sum = parts[0] + parts[1] + parts[2] + parts[3] + parts[4];
                cubic.push_back(sum / row.total - 1);
                if (energy[k] <= 20000)
                    cubic_below_20_mev.push_back(cubic.back());
                // The straight line of the total in log-log, for comparison.
                const XcomRow &lo = rows[first + k - 1], &hi = rows[first + k + 1];
                const double t = std::log(energy[k] / lo.kev) / std::log(hi.kev / lo.kev);
                line.push_back(std::exp(std::log(lo.total) + t * std::log(hi.total / lo.total)) / row.total - 1);
            }
        }
        first = end;
    }
    std::printf("leave one out, XCOM total, monotone cubic per interaction: %s\n", Figures(cubic).c_str());
    std::printf("  the same up to 20 MeV: %s\n", Figures(cubic_below_20_mev).c_str());
    std::printf("  straight log-log line of the total: %s\n", Figures(line).c_str());
    std::vector<double> sizes;
    for (double d : cubic)
        sizes.push_back(std::fabs(d));
    EXPECT_EQ(sizes.size(), 7405u);
    EXPECT_LT(Quantile(sizes, 0.5), 0.0003);
    EXPECT_LT(Quantile(sizes, 0.9), 0.0015);
    EXPECT_LT(Quantile(sizes, 0.99), 0.01);
}

TEST(Interactions, LeaveOneOutOfMuEnRho)
{
    std::vector<double> cubic, line;
    for (int z = 1; z <= 92; ++z) {
        const AtomicEntry &entry = AtomicTable[z - 1];
        const ElementData &data = kElementData[z - 1];
        std::vector<double> energy(entry.npoint);
        for (int i = 0; i < entry.npoint; ++i)
            energy[i] = entry.point[i][0];
        for (const auto &[a, b] : att::EdgeSegments(energy.data(), entry.npoint)) {
            for (int k = a + 1; k < b; ++k) {
                std::vector<double> x, y;
                for (int i = a; i <= b; ++i)
                    if (i != k) {
                        x.push_back(data.log_energy[i]);
                        y.push_back(std::log(data.muen[i]));
                    }
                std::vector<double> slope(x.size());
                att::SteffenSlopes(x.data(), y.data(), static_cast<int>(x.size()), slope.data());
                const int lo = k - a - 1;  // the interval of the reduced segment that holds point k
                const double at = data.log_energy[k];
                cubic.push_back(std::exp(att::Hermite(x[lo], x[lo + 1], y[lo], y[lo + 1], slope[lo], slope[lo + 1], at)) /
                                    data.muen[k] - 1);
                const double t = (at - x[lo]) / (x[lo + 1] - x[lo]);
                line.push_back(std::exp(y[lo] + t * (y[lo + 1] - y[lo])) / data.muen[k] - 1);
            }
        }
    }
    std::printf("leave one out, Table 3 mu_en/rho, monotone cubic: %s\n", Figures(cubic).c_str());
    std::printf("  straight log-log line: %s\n", Figures(line).c_str());
    std::vector<double> sizes;
    for (double d : cubic)
        sizes.push_back(std::fabs(d));
    EXPECT_LT(Quantile(sizes, 0.5), 0.0015);
    EXPECT_LT(Quantile(sizes, 0.9), 0.015);
}

TEST(Interactions, XcomMeetsTable3)
{
    // At each Table 3 row: Table 3's mu/rho against the interactions model at the same energy and
    // side of an edge. Beyond the rounding of both (half a unit of the fourth digit each) they
    // differ mostly just above edges, where XCOM's photoelectric cross sections were revised.
    std::vector<std::string> lines = DataRows(DATA_DIR "/nist-xray-mass-attenuation-elements.tsv");
    int beyond = 0, beyond_one_percent = 0, near_an_edge = 0;
    std::vector<double> deviations;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string z, symbol, mev, mu, next_z, next_symbol, next_mev;
        fields >> z >> symbol >> mev >> mu;
        if (i + 1 < lines.size())
            std::istringstream(lines[i + 1]) >> next_z >> next_symbol >> next_mev;
        const bool below = next_z == z && next_mev == mev;
        const bool above = i > 0 && lines[i - 1].find(z + "\t" + symbol + "\t" + mev + "\t") == 0;
        Lookup lookup;
        lookup.side = below ? EdgeSide::kBelow : EdgeSide::kAbove;
        const double kev = TableKev(mev), table3 = std::stod(mu);
        const double xcom = att::ElementCoefficient(std::stoi(z), Coefficient::kMuRho, kev, lookup);
        deviations.push_back(xcom / table3 - 1);
        beyond += std::fabs(xcom - table3) > 2 * HalfUnit(table3) + HalfUnit(xcom);
        if (std::fabs(xcom / table3 - 1) > 0.01) {
            ++beyond_one_percent;
            for (const att::Edge &edge : att::ElementEdges(std::stoi(z)))
                if (std::fabs(kev / edge.energy - 1) <= 0.1) {
                    ++near_an_edge;
                    break;
                }
        }
        if (z == "24" && above && mev == "5.98920E-03") {
            EXPECT_NEAR(xcom, 515.9, 0.05);  // Cr just above its K edge: Table 3 has 597.7
        }
    }
    std::printf("XCOM's mu/rho at Table 3's %zu rows: %s; beyond the rounding of both at %d rows, beyond "
                "1%% at %d, %d of them within 10%% of an edge energy\n",
                lines.size(), Figures(deviations).c_str(), beyond, beyond_one_percent, near_an_edge);
    EXPECT_LT(beyond, 1000);
}

}  // namespace
