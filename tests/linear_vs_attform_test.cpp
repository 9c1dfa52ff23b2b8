// The material API's linear interpolation against attform itself: for random element tokens,
// densities and energies, density x mu/rho printed as attform prints it is attform's output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/material.h>
#include "run_program.h"

namespace {

std::mt19937_64 random_bits(8);

int Uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random_bits);
}

double LogUniform(double low, double high)
{
    return std::exp(std::uniform_real_distribution<double>(std::log(low), std::log(high))(random_bits));
}

std::string Text(const char *format, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TEST(LinearInterpolation, PrintsWhatAttformPrints)
{
    static const char *const kAmounts[] = {"1", "2", "0.5", "3", "1e-3", "12", "0.25", "7", "0"};
    int compared = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> tokens;
        std::vector<int> elements;
        for (int i = Uniform(1, 6); i > 0; --i) {
            const int z = Uniform(0, 3) ? Uniform(1, 92) : Uniform(1, 10);
            elements.push_back(z);
            tokens.push_back(std::string(att::ElementByZ(z).symbol) + ":" +
                             (Uniform(0, 1) ? kAmounts[Uniform(0, 8)] : Text("%.6g", LogUniform(1e-3, 100))));
        }
        const double density = LogUniform(1e-4, 30);
        std::vector<double> energies;
        for (int i = 0; i < 200; ++i) {
            switch (Uniform(0, 5)) {
            case 0:  // beyond the tables, positive
                energies.push_back(Uniform(0, 1) ? LogUniform(1e-3, 1) : LogUniform(20000, 1e9));
                break;
            case 1: {  // at or next to an edge of a constituent
                const std::vector<att::Edge> edges =
                    att::ElementEdges(elements[Uniform(0, elements.size() - 1)]);
                const double e = edges.empty() ? 100.0 : edges[Uniform(0, edges.size() - 1)].energy;
                energies.push_back(Uniform(0, 1) ? e : std::nextafter(e, Uniform(0, 1) ? 0.0 : 1e9));
                break;
            }
            default:
                energies.push_back(std::stod(Text("%.6g", LogUniform(1, 20000))));
            }
        }
        std::string input;
        for (double e : energies)
            input += Text("%.17g", e) + "\n";

        std::vector<std::string> args = {Text("%.17g", density)};
        args.insert(args.end(), tokens.begin(), tokens.end());
        const RunResult r = RunProgram(ATTFORM_PATH, args, input);
        std::string label = "attform";
        for (const std::string &a : args)
            label += " " + a;

        bool has_mass = true;
        att::Material material("", "", {{1, 1}});
        try {
            material = att::TokenMaterial(tokens, "tokens");
            material.SetDensity(density);
        } catch (const att::Error &) {
            has_mass = false;  // every amount zero: attform fails at the first energy
        }
        if (!has_mass) {
            EXPECT_EQ(r.status, 1) << label;
            continue;
        }
        ASSERT_EQ(r.status, 0) << label << ": " << r.err;
        std::istringstream lines(r.out);
        att::Lookup linear;
        linear.interpolation = att::Interpolation::kLinear;
        linear.extrapolate = true;
        for (double e : energies) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line)) << label;
            // An extrapolation past the doubles: attform prints inf or nan (nan also when a token
            // of amount zero meets an infinite value), the core refuses it or, without the
            // zero-amount element, may still give a number.
            const bool attform_has_no_number =
                line.find("inf") != std::string::npos || line.find("nan") != std::string::npos;
            double mu_rho;
            try {
                mu_rho = material.MuRho(e, linear);
            } catch (const att::Error &) {
                EXPECT_TRUE(attform_has_no_number) << label << ": " << line;
                ++refused;
                continue;
            }
            if (attform_has_no_number) {
                ++refused;
                continue;
            }
            EXPECT_EQ(Text("%lf", e) + "\t" + Text("%lf", density * mu_rho), line) << label;
            ++compared;
        }
        if (HasFailure())
            return;
    }
    std::printf("%d energies compared, %d left out as extrapolations past the doubles\n", compared, refused);
    EXPECT_GT(compared, 50000);
}

}  // namespace
