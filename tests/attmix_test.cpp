// attmix end to end: composition files and standard input through the built program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.h"
#include "run_program.h"
#include "terminal.h"

namespace {

const std::string kUsage = "usage : attmix blend.txt\n";
const std::string kNotFound = "file not found.\n";
const std::string kBadDensity = "bad density.\n";
const std::string kNoFormula = "missing chemical formula.\n";
const std::string kNoComposition = "missing chemical composition.\n";
const std::string kBadWeight = "bad component weight.\n";
const std::string kBadToken = "bad \"element:mol\" description.\n";
const std::string kNoToken = "no \"element:mol\" description.\n";

const std::string kWater100 = "100.000000\t0.170688\n";
const std::string kMix100 = "100.000000\t3.030532\n";   // 3 parts water, 1 part lead, density 2
const std::string kMix1000 = "1000.000000\t0.141594\n";
const std::string kMixture = "2.0\n3 H:2 O:1\n1 Pb:1\n";

const std::vector<Case> kCases = {
    {{"FILE"}, "100\n", kWater100, "", 0, "1.0\n1 H:2 O:1\n"},
    {{"FILE"}, "100\n1000\n", kMix100 + kMix1000, "", 0, kMixture},
    {{"FILE"}, "100 1000", kMix100 + kMix1000, "", 0, "2.0\n0.75 H:2 O:1\n0.25 Pb:1\n"},
    {{"FILE"}, "100\n1000\n", kMix100 + kMix1000, "", 0, "  2.0 g/cm3\n  3\tH:2   O:1   \n1 Pb:1"},
    {{"FILE"}, "100\r\n1000\r\n", kMix100 + kMix1000, "", 0, "2.0\r\n3 H:2 O:1\r\n1 Pb:1\r\n"},
    // a zero weight stays in the list and adds nothing
    {{"FILE"}, "100\n", kMix100, "", 0, "2.0\n3 H:2 O:1\n0 U:1\n1 Pb:1\n"},
    // the list ends at a line without a number or with a negative one; nothing after it counts
    {{"FILE"}, "100\n", kMix100, "", 0, "2.0\n3 H:2 O:1\n1 Pb:1\nend\n1 U:1\n"},
    {{"FILE"}, "100\n", kMix100, "", 0, "2.0\n3 H:2 O:1\n1 Pb:1\n-1 U:1\n1 U:1\n"},
    {{"FILE"}, "100\n", kMix100, "", 0, "2.0\n3 H:2 O:1\n1 Pb:1\n\n1 U:1\n"},
    {{"FILE"}, "100\n", kMix100, "", 0, "2.0\n3 H:2 O:1\n1 Pb:1\n-inf U:1\n"},
    // standard input: the composition, then the energies on the same stream
    {{"-"}, kMixture + "end\n100\n1000\n", kMix100 + kMix1000, "", 0},
    {{"-"}, kMixture + "-1\n100 1000", kMix100 + kMix1000, "", 0},
    {{"-"}, kMixture + "\n100\n", kMix100, "", 0},
    {{"-"}, kMixture + "-1 100\n1000\n", kMix1000, "", 0},
    {{"-stdin"}, kMixture + "end\n100\n", kMix100, "", 0},
    {{"-"}, kMixture, "", "", 0},
    {{"-"}, "2.0\n3 H:2 O:1\n1 Pb:1", "", "", 0},
    {{"-"}, "2.0\r\n3 H:2 O:1\r\n1 Pb:1\r\nend\r\n100\r\n", kMix100, "", 0},
    // the energy stream stops at the first item that is not a number
    {{"FILE"}, "100 stop 1000\n", kMix100, "", 0, kMixture},
    // tokens are examined at the first energy, before any result
    {{"FILE"}, "", "", "", 0, "1\n1 Hx:2\n"},
    {{"FILE"}, "100\n", "", kBadToken, 1, "1\n1 Hx:2\n"},
    {{"FILE"}, "100\n", "", kBadToken, 1, "1\n1 H:2\n0 Hx:2\n"},
    {{"FILE"}, "100\n", "", kNoToken, 1, "1\n1 H:0\n"},
    // arguments and source
    {{}, "", "", kUsage, 1},
    {{"FILE", "FILE"}, "100\n", "", kUsage, 1, kMixture},
    {{"/nonexistent/blend.txt"}, "100\n", "", kNotFound, 1},
    {{"/"}, "100\n", "", kNotFound, 1},
    // density line
    {{"FILE"}, "100\n", "", kBadDensity, 1},
    {{"FILE"}, "100\n", "", kBadDensity, 1, "abc\n1 H:1\n"},
    {{"FILE"}, "100\n", "", kBadDensity, 1, "\n1 H:1\n"},
    {{"FILE"}, "100\n", "", kBadDensity, 1, "0\n1 H:1\n"},
    {{"FILE"}, "100\n", "", kBadDensity, 1, "-1\n1 H:1\n"},
    {{"FILE"}, "100\n", "", kBadDensity, 1, "inf\n1 H:1\n"},
    {{"FILE"}, "100\n", "", kBadDensity, 1, "nan\n1 H:1\n"},
    {{"-"}, "", "", kBadDensity, 1},
    // endless bytes: the density line can hold no number, and is refused without holding it
    {{"-"}, "", "", kBadDensity, 1, "", "/dev/zero"},
    // component lines
    {{"FILE"}, "100\n", "", kNoFormula, 1, "1\n1\n"},
    {{"FILE"}, "100\n", "", kNoFormula, 1, "1\n1 H:1\n2 \t \r\n"},
    {{"FILE"}, "100\n", "", kNoComposition, 1, "1\n"},
    {{"FILE"}, "100\n", "", kNoComposition, 1, "1\nend\n1 H:1\n"},
    {{"FILE"}, "100\n", "", kNoComposition, 1, "1\n-2 H:1\n"},
    {{"FILE"}, "100\n", "", kNoComposition, 1, "1\n0 H:1\n0 O:1\n"},
    {{"FILE"}, "100\n", "", kBadWeight, 1, "1\n1 H:1\ninf O:1\n"},
    {{"FILE"}, "100\n", "", kBadWeight, 1, "1\nnan O:1\n"},
    {{"FILE"}, "100\n", "", kBadWeight, 1, "1\n1e999 O:1\n"},
    {{"FILE"}, "100\n", "", kBadWeight, 1, "1\n1e308 H:1\n1e308 O:1\n"},
};

TEST(Attmix, Cases)
{
    RunCases(ATTMIX_PATH, kCases);
}

TEST(Attmix, HelpAndVersionDoNotReadStandardInput)
{
    if (!TerminalsWork())
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    // At a terminal where nobody types: the program answers and ends by itself.
    for (const char *option : {"-h", "--help", "--version"}) {
        const Unattended run = RunUnattended(ATTMIX_PATH, {option});
        EXPECT_EQ(run.first_line.rfind(option == std::string("--version") ? "attmix 1." : "usage : attmix", 0), 0u)
            << option << ": " << run.first_line;
        EXPECT_EQ(run.status, 0) << option;
    }
}

TEST(Attmix, WeightsAreRelative)
{
    const std::string energies = "1\n10\n88.0045\n88\n100\n662\n1000\n20000\n";
    const RunResult parts = RunProgram(ATTMIX_PATH, {WriteTempFile("parts", kMixture)}, energies);
    const RunResult shares = RunProgram(
        ATTMIX_PATH, {WriteTempFile("shares", "2.0\n0.75 H:2 O:1\n0.25 Pb:1\n")}, energies);
    EXPECT_EQ(parts.status, 0);
    EXPECT_EQ(parts.out, shares.out);
    EXPECT_EQ(std::count(parts.out.begin(), parts.out.end(), '\n'), 8);
}

TEST(Attmix, LongLineIsOneComponent)
{
    // 10,000 characters: zero-amount hydrogen tokens, then the oxygen that gives the line its mass.
    std::string line = "1.00";
    while (line.size() < 10000 - 4)
        line += " H:0";
    line += " O:1";
    ASSERT_EQ(line.size(), 10000u);
    for (const std::string &args : {std::string("FILE"), std::string("-")}) {
        const std::string file = "1\n" + line + "\n";
        const RunResult r =
            args == "-" ? RunProgram(ATTMIX_PATH, {"-"}, file + "end\n100\n")
                        : RunProgram(ATTMIX_PATH, {WriteTempFile("long", file)}, "100\n");
        EXPECT_EQ(r.out, "100.000000\t0.155100\n") << args;
        EXPECT_EQ(r.err, "") << args;
    }
}

TEST(Attmix, LineLongerThanAMebibyteIsAnAllocationError)
{
    // A component line holds its tokens; one longer than 1 MiB is refused before it is held,
    // with the message of memory that cannot be had. A density line of any length is read from its
    // start, and a line that ends the list is passed, however long.
    const std::string long_line = "1 H:2 O:1" + std::string(2 << 20, ' ') + "\n";
    EXPECT_EQ(RunProgram(ATTMIX_PATH, {"-"}, "1\n" + long_line + "100\n").err, "memory allocation error.\n");
    const std::string blanks(2 << 20, ' ');
    const RunResult r = RunProgram(ATTMIX_PATH, {"-"}, "1.0" + blanks + "\n1 H:2 O:1\nend" + blanks + "\n100\n");
    EXPECT_EQ(r.out, kWater100);
    EXPECT_EQ(r.status, 0);
}

TEST(Attmix, LineLargerThanMemoryIsAnAllocationError)
{
    const std::string line = "1 H:1" + std::string(40 << 20, ' ') + "\n";
    RunOptions options;
    options.stdin_path = WriteTempFile("huge", "1\n" + line);
#ifdef ATT_SANITIZE
    options.env = {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=16"};
#else
    options.address_space_limit = 48L << 20;
#endif
    RunResult r = RunProgram(ATTMIX_PATH, {"-"}, options);
#ifdef ATT_SANITIZE
    // The sanitizer's allocator warns on its own lines, starting "==pid==".
    if (r.err.compare(0, 2, "==") == 0 && r.err.find('\n') != std::string::npos)
        r.err.erase(0, r.err.find('\n') + 1);
#endif
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "memory allocation error.\n");
    EXPECT_EQ(r.status, 1);
}

}  // namespace
