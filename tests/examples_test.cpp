// Every example material runs through attmix and gives, at 100 keV and 1 MeV, the value that the
// mixture rule makes of its composition in data/example-materials.tsv and of the elements' mu/rho
// from attform.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "atomic_table.h"
#include "data_rows.h"
#include "run_program.h"

namespace {

const double kEnergies[] = {100, 1000};

// mu/rho of one element at each of kEnergies, from attform at a density of 10^6 so that the six
// printed decimals hold twelve digits.
std::vector<double> ElementMuRho(const std::string &symbol)
{
    const RunResult r = RunProgram(ATTFORM_PATH, {"1e6", symbol + ":1"}, "100\n1000\n");
    EXPECT_EQ(r.status, 0) << symbol;
    std::istringstream out(r.out);
    std::vector<double> mu_rho;
    double energy, mu;
    while (out >> energy >> mu)
        mu_rho.push_back(mu / 1e6);
    EXPECT_EQ(mu_rho.size(), 2u) << symbol;
    return mu_rho;
}

TEST(Examples, EveryMaterialFollowsTheMixtureRule)
{
    int materials = 0;
    for (const std::string &line : DataRows(DATA_DIR "/example-materials.tsv")) {
        std::istringstream fields(line);
        std::string name, kind, token;
        double density;
        fields >> name >> density >> kind;
        SCOPED_TRACE(name);

        // Mass fractions of the elements.
        std::vector<std::string> symbols;
        std::vector<double> shares;
        while (fields >> token) {
            const std::string symbol = token.substr(0, token.find(':'));
            const double amount = std::stod(token.substr(token.find(':') + 1));
            const int z = AtomicNumber(symbol.c_str());
            ASSERT_NE(z, 0) << token;
            symbols.push_back(symbol);
            shares.push_back(kind == "formula" ? amount * AtomicTable[z - 1].atomic_weight : amount);
        }
        double total = 0;
        for (double share : shares)
            total += share;

        std::vector<double> expected(2, 0.0);
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            const std::vector<double> mu_rho = ElementMuRho(symbols[i]);
            for (int e = 0; e < 2 && e < static_cast<int>(mu_rho.size()); ++e)
                expected[e] += shares[i] / total * mu_rho[e] * density;
        }

        const RunResult r = RunProgram(ATTMIX_PATH, {EXAMPLES_DIR "/" + name + ".txt"}, "100\n1000\n");
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream out(r.out);
        for (int e = 0; e < 2; ++e) {
            double energy = 0, mu = 0;
            ASSERT_TRUE(out >> energy >> mu);
            EXPECT_EQ(energy, kEnergies[e]);
            EXPECT_NEAR(mu, expected[e], 5e-7 + 1e-9 * expected[e]) << "at " << kEnergies[e] << " keV";
        }
        ++materials;
    }
    EXPECT_EQ(materials, 14);
}

}  // namespace
