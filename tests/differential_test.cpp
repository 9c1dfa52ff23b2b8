// Both programs against their plain C-library twins (scanf, printf and getline over the same
// core): for generated arguments, composition files and energy streams, the same bytes on standard
// output and standard error and the same exit status.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

std::mt19937_64 random_bits(1212);

int Uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random_bits);
}

template <std::size_t N>
const char *Pick(const char *const (&choices)[N])
{
    return choices[Uniform(0, N - 1)];
}

// Mostly one of the usual choices, now and then an odd one.
template <std::size_t N, std::size_t M>
const char *Mostly(const char *const (&usual)[N], const char *const (&odd)[M])
{
    return Uniform(0, 9) ? Pick(usual) : Pick(odd);
}

std::string Energy()
{
    static const char *const kOdd[] = {
        "0", "-1", "1e-9", "88.0045", "88", "19.9997", "20000", "30000", "1e6", "-1e6", "inf",
        "nan", "-nan", "1e999", "0x1p4", "+100", "1.5.5", "100ergs", "1e", "1e+", ".5", "-.5e1",
        "x", "end", "4.9e-324", "123456789012345678901234567890",
    };
    char text[64];
    switch (Uniform(0, 3)) {
    case 0:
        return Pick(kOdd);
    case 1:
        std::snprintf(text, sizeof text, "%.17g", std::exp(std::uniform_real_distribution<double>(-2, 11)(random_bits)));
        return text;
    default:
        std::snprintf(text, sizeof text, "%.6g", std::exp(std::uniform_real_distribution<double>(0, 10)(random_bits)));
        return text;
    }
}

std::string Energies()
{
    static const char *const kSpace[] = {" ", "\n", "\t", "\r\n", "\n\n", " \v\f "};
    std::string text;
    for (int i = Uniform(0, 30); i > 0; --i)
        text += Energy() + Pick(kSpace);
    return text;
}

std::string Token()
{
    static const char *const kSymbol[] = {"H", "C", "N", "O", "Na", "Si", "Ca", "Fe", "Mo", "Bi",
                                          "Pb", "U", "Pa", "Fr"};
    static const char *const kOddSymbol[] = {"Xx", "h", "Uub", "", "H "};
    static const char *const kAmount[] = {"1", "2", "0.5", "0", "1e-3", "3xyz", "0x2", "+2", ".25",
                                          "-0", "1e300", "7.25e-1"};
    static const char *const kOddAmount[] = {" 1", "-1", "inf", "nan", "", "1e999", "x"};
    std::string token = Uniform(0, 9) ? "" : " ";
    token += Mostly(kSymbol, kOddSymbol);
    token += Uniform(0, 30) ? ":" : "";
    token += Uniform(0, 3) ? Mostly(kAmount, kOddAmount) : Pick(kAmount);
    return token;
}

void ExpectSame(const std::string &program, const std::vector<std::string> &args,
                const std::string &input, const std::string &label)
{
    const RunResult fast = RunProgram(program == "attform" ? ATTFORM_PATH : ATTMIX_PATH, args, input);
    const RunResult plain =
        RunProgram(program == "attform" ? ATTFORM_STDIO_PATH : ATTMIX_STDIO_PATH, args, input);
    EXPECT_EQ(fast.out, plain.out) << label;
    EXPECT_EQ(fast.err, plain.err) << label;
    EXPECT_EQ(fast.status, plain.status) << label;
}

TEST(Differential, AttformAgreesWithThePlainLoop)
{
    static const char *const kDensity[] = {"1", "11.35", "7.9", "2.5g/cm3", "1e-300", "0x1p1"};
    static const char *const kOddDensity[] = {"0", "-1", "abc", "inf", ""};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> args;
        if (Uniform(0, 30))
            args.push_back(Mostly(kDensity, kOddDensity));
        for (int i = Uniform(0, 30) ? Uniform(1, 4) : 0; i > 0; --i)
            args.push_back(Token());
        const std::string input = Energies();
        std::string label = "attform";
        for (const std::string &a : args)
            label += " '" + a + "'";
        ExpectSame("attform", args, input, label + " < '" + input + "'");
        if (HasFailure())
            return;
    }
}

TEST(Differential, AttmixAgreesWithThePlainLoop)
{
    static const char *const kDensity[] = {"1.0", "2.3", " 7.9 g/cm3", "1e-3"};
    static const char *const kOddDensity[] = {"0", "abc", ""};
    static const char *const kWeight[] = {"1", "3", "0.25", "0", "1e-9", " 2", "5"};
    static const char *const kOddWeight[] = {"inf", "nan", "1e308"};
    static const char *const kEnd[] = {"end", "-1", "", "-0.5 H:1", "x 1 H:1"};
    static const char *const kLineEnd[] = {"\n", "\r\n"};
    for (int round = 0; round < 300; ++round) {
        std::string file = std::string(Mostly(kDensity, kOddDensity)) + Pick(kLineEnd);
        for (int c = Uniform(0, 20) ? Uniform(1, 5) : 0; c > 0; --c) {
            file += Mostly(kWeight, kOddWeight);
            for (int t = Uniform(0, 30) ? Uniform(1, 3) : 0; t > 0; --t)
                file += std::string(Uniform(0, 3) ? " " : "\t ") + Token();
            file += Pick(kLineEnd);
        }
        if (Uniform(0, 3))
            file += std::string(Pick(kEnd)) + Pick(kLineEnd);
        const std::string energies = Energies();
        if (Uniform(0, 1)) {
            ExpectSame("attmix", {"-"}, file + energies, "attmix - < '" + file + energies + "'");
        } else {
            const std::string path = WriteTempFile("blend" + std::to_string(round), file);
            ExpectSame("attmix", {path}, energies, "attmix '" + file + "' < '" + energies + "'");
        }
        if (HasFailure())
            return;
    }
}

}  // namespace
