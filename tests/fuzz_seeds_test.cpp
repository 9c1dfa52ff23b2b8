// The attcalc fuzzer's seeds: each is a command line the fuzzer lets through (a seed it drops tests
// nothing), and each reaches the code it was written for, as its output shows: the thickness
// solver, the nuclide reader, the dose conversion. A seed added to the corpus that the fuzzer
// would drop fails here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "attcalc_args.h"
#include "run_program.h"

namespace {

struct Seed {
    std::vector<std::string> args;  // the program's name first
    std::string input;
};

Seed ReadSeed(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t split = bytes.find('\x01');
    const std::string arguments = bytes.substr(0, split);
    Seed seed{{"attcalc"}, split == std::string::npos ? "" : bytes.substr(split + 1)};
    for (std::size_t start = 0; start <= arguments.size() && seed.args.size() < 24;) {
        const std::size_t end = std::min(arguments.find('\0', start), arguments.size());
        seed.args.push_back(arguments.substr(start, end - start));
        start = end + 1;
    }
    return seed;
}

TEST(FuzzSeeds, EachIsRunAndReachesItsCode)
{
    // What a seed's output must hold to have reached the code it is for.
    const std::map<std::string, std::string> kReaches = {
        {"nuclide-target", "# thickness_broad "},       // the thickness solver, a dose rate with "/"
        {"nuclide-hvl", "# tvle_broad "},               // the solver for half- and tenth-value layers
        {"nuclide-mixture", "# effective-ISO_rate_broad "},  // nuclides, decay, air, the dose conversion
        {"dose-columns", "effective_dose_per_fluence"},
        {"point-source", "# air_kerma_rate_broad "},    // a source read from standard input
        {"nuclides-list", "Co-60"},
    };
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR "/attcalc")) {
        const std::string name = entry.path().filename().string();
        const Seed seed = ReadSeed(entry.path());
        EXPECT_TRUE(fuzz::Harmless(seed.args)) << name << ": the fuzzer drops it";
        const auto reach = kReaches.find(name);
        if (reach == kReaches.end())
            continue;
        ++seen;
        RunOptions options;
        options.stdin_text = seed.input;
        const RunResult r =
            RunProgram(ATTCALC_PATH, std::vector<std::string>(seed.args.begin() + 1, seed.args.end()), options);
        EXPECT_NE(r.out.find(reach->second), std::string::npos) << name << ": " << r.err;
    }
    EXPECT_EQ(seen, static_cast<int>(kReaches.size()));
}

// Files stay out, whatever the spelling of the option; units with "/" go through.
TEST(FuzzSeeds, FilesStayOut)
{
    const struct {
        std::vector<std::string> args;
        bool harmless;
    } kCases[] = {
        {{"attcalc", "--target", "2.5uSv/h", "-d", "1g/cm3"}, true},
        {{"attcalc", "--source", "-"}, true},
        {{"attcalc", "--source=-"}, true},
        {{"attcalc", "-f", "-"}, true},
        {{"attcalc", "--source", "/etc/passwd"}, false},
        {{"attcalc", "--sou=x"}, false},
        {{"attcalc", "--spectr", "x"}, false},  // --spectrum abbreviated
        {{"attcalc", "-ef", "x"}, false},
        {{"attcalc", "-fx"}, false},
        {{"attcalc", "--file", "y"}, false},
        {{"attcalc", "-g", "1:1e9:100000"}, false},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(fuzz::Harmless(c.args), c.harmless) << c.args[1];
}

}  // namespace
