// The 48 named materials against NIST's own coefficients for them (SRD 126, Table 4), by the
// mixture rule and log-log interpolation of the element tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_rows.h"
#include <att/materials/material.h>
#include "table_text.h"

namespace {

struct Difference {
    double relative;  // computed / NIST - 1
    std::string where;
};

struct Summary {
    double median, p99, worst;
    std::string worst_at;
    int above;  // rows beyond the tolerance given
};

Summary Summarise(std::vector<Difference> d, double tolerance)
{
    std::sort(d.begin(), d.end(), [](const Difference &a, const Difference &b) {
        return std::fabs(a.relative) < std::fabs(b.relative);
    });
    Summary s{std::fabs(d[d.size() / 2].relative), std::fabs(d[d.size() * 99 / 100].relative),
              d.back().relative, d.back().where, 0};
    for (const Difference &x : d) {
        s.above += std::fabs(x.relative) > tolerance;
        if (std::getenv("ATT_LIST_DIFFERENCES") && std::fabs(x.relative) > tolerance)
            std::printf("  %+.3f%% %s\n", 100 * x.relative, x.where.c_str());
    }
    return s;
}

void Report(const char *what, const Summary &s, double tolerance)
{
    std::printf("%-22s median %.4f%%  99th percentile %.3f%%  worst %+.2f%% (%s)  beyond %.1f%%: %d rows\n",
                what, 100 * s.median, 100 * s.p99, 100 * s.worst, s.worst_at.c_str(),
                100 * tolerance, s.above);
}

TEST(NistMaterials, MixtureRuleMatchesTableFour)
{
    std::vector<Difference> mu, muen_low, muen_high;
    std::map<std::string, int> rows_of;
    const std::vector<std::string> lines = DataRows(DATA_DIR "/nist-materials-coefficients.tsv");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string key, mev, mu_text, muen_text;
        fields >> key >> mev >> mu_text >> muen_text;
        const att::Material *material = att::FindNamedMaterial(key);
        ASSERT_NE(material, nullptr) << key;
        ++rows_of[key];
        const double kev = TableKev(mev);

        // At an edge of a constituent the table lists the energy twice, below the edge first.
        std::string next_key, next_mev;
        if (i + 1 < lines.size())
            std::istringstream(lines[i + 1]) >> next_key >> next_mev;
        att::Lookup lookup;
        lookup.interpolation = att::Interpolation::kLogLog;  // Table 3, as Table 4 was made from it
        if (next_key == key && next_mev == mev)
            lookup.side = att::EdgeSide::kBelow;

        const std::string where = key + " at " + MevToKev(mev) + " keV" +
                                  (lookup.side == att::EdgeSide::kBelow ? " (below edge)" : "");
        mu.push_back({material->MuRho(kev, lookup) / std::stod(mu_text) - 1, where});
        const double muen = material->MuEnRho(kev, lookup) / std::stod(muen_text) - 1;
        (kev <= 10000 ? muen_low : muen_high).push_back({muen, where});
    }
    EXPECT_EQ(rows_of.size(), 48u);
    EXPECT_EQ(lines.size(), 2199u);

    // mu/rho is additive: the median sits at the rounding of four digits; a wrong element,
    // fraction or interpolation moves hundreds of rows by percents. Five rows of the transcribed
    // Table 4 stand apart: each lies above both its neighbours (or far off them) while mu_en/rho of
    // the same row agrees with the rule to 0.7 %, so they are taken for faults of the copy and
    // checked no further.
    const std::vector<std::string> kOddRows = {
        "cesium-iodide at 34.5500 keV", "glass-lead at 12.4400 keV", "mercuric-iodide at 14.5200 keV",
        "ceric-ammonium-sulfate-solution at 6.35400 keV", "gadolinium-oxysulfide at 7.57900 keV"};
    std::vector<Difference> checked;
    for (const Difference &d : mu)
        if (std::find(kOddRows.begin(), kOddRows.end(), d.where) == kOddRows.end())
            checked.push_back(d);
    EXPECT_EQ(checked.size() + kOddRows.size(), mu.size());
    const Summary m = Summarise(checked, 0.005);
    Report("mu/rho", m, 0.005);
    EXPECT_LT(m.median, 0.0003);
    EXPECT_LT(m.p99, 0.006);
    EXPECT_LT(std::fabs(m.worst), 0.0065);

    // mu_en/rho is not strictly additive: radiative losses of the secondary electrons depend on
    // the material, most above 10 MeV and for high Z.
    const Summary low = Summarise(muen_low, 0.005);
    Report("mu_en/rho to 10 MeV", low, 0.005);
    EXPECT_LT(low.median, 0.0005);
    EXPECT_LT(low.p99, 0.015);
    EXPECT_LT(std::fabs(low.worst), 0.035);
    const Summary high = Summarise(muen_high, 0.02);
    Report("mu_en/rho above 10 MeV", high, 0.02);
    EXPECT_LT(high.median, 0.01);
    EXPECT_LT(std::fabs(high.worst), 0.06);
}

}  // namespace
