// attcalc end to end: every option, every kind of material, units, grids and edges, output forms,
// every error with its status; and its numbers against attform and against their definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <att/request/options.h>

#include "cases.h"
#include "run_program.h"
#include "terminal.h"

namespace {

const std::string kWaterHeader = "# energy_keV\tmu_rho_cm2/g\tmuen_rho_cm2/g\tmu_1/cm\tmuen_1/cm\n";
const std::string kMuRhoHeader = "# energy_keV\tmu_rho_cm2/g\n";
const std::string kSeeHelp = " (see attcalc --help)\n";
std::string Repeat(const std::string &text, int n)
{
    std::string all;
    while (n-- > 0)
        all += text;
    return all;
}
const std::string kTwentyFiveNuls = Repeat("\\x00", 25);  // as a message quotes them


TEST(Attcalc, Cases)
{
    const std::vector<Case> cases = ReadCases(TESTS_DIR "/attcalc.cases");
    EXPECT_GT(cases.size(), 150u);
    RunCases(ATTCALC_PATH, cases, "attcalc: ");
}

// --info of a material without buildup data of its own: at each of the 25 standard energies its
// equivalent Z, between the two elements it names (NaCl: between sodium's 11 and chlorine's 17,
// among P, S and Si).
TEST(Attcalc, InfoGivesTheEquivalentZ)
{
    const RunResult r = RunProgram(ATTCALC_PATH, {"--info", "NaCl"}, "");
    ASSERT_EQ(r.status, 0);
    const std::string head = "# energy_keV\tZ_eq\tbetween\n";
    const std::size_t at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    std::istringstream rows(r.out.substr(at + head.size()));
    const std::map<std::string, int> z = {{"Si", 14}, {"P", 15}, {"S", 16}};
    int count = 0;
    for (std::string line; std::getline(rows, line); ++count) {
        std::istringstream fields(line);
        double energy, z_eq;
        std::string first, second;
        ASSERT_TRUE(fields >> energy >> z_eq >> first >> second) << line;
        ASSERT_TRUE(z.count(first) && z.count(second)) << line;
        EXPECT_GE(z_eq, z.at(first)) << line;
        EXPECT_LE(z_eq, z.at(second)) << line;
    }
    EXPECT_EQ(count, 25);
}

TEST(Attcalc, ListsTheLibrary)
{
    const RunResult r = RunProgram(ATTCALC_PATH, {"-l"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("# key\tdensity_g/cm3\tname\tsource\na150-tissue-equivalent-plastic\t1.127\t", 0), 0u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 426);
    const RunResult csv = RunProgram(ATTCALC_PATH, {"--list", "--csv"}, "");
    EXPECT_NE(csv.out.find("\nconcrete-ordinary,2.3,\"Concrete, Ordinary\",\"NIST SRD 126, Table 2\"\n"), std::string::npos);
}

// The README's table of options lists every option --help lists, and the manual page each too.
// Every option of the core's table (the one attcalc's command line and --help are built from) is
// in the README's table of options and the manual page, and each that the page carries is one its
// command builder writes.
TEST(Attcalc, EveryOptionIsDocumented)
{
    const auto read = [](const std::string &path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const std::string readme = read(TESTS_DIR "/../README.md"), manual = read(TESTS_DIR "/../attcalc/attcalc.1");
    const std::string page = read(TESTS_DIR "/../web/request.js");
    const std::size_t start = readme.find("| option | |"), end = readme.find("\n\n", start);
    ASSERT_NE(start, std::string::npos);
    const std::string table = readme.substr(start, end - start);
    // The name whole: --layer is not --layers-rule.
    const auto has = [](const std::string &text, const std::string &name) {
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            const char next = at + name.size() < text.size() ? text[at + name.size()] : ' ';
            if (!std::isalnum(static_cast<unsigned char>(next)) && next != '-')
                return true;
        }
        return false;
    };
    const std::vector<att::OptionInfo> &options = att::RequestOptions();
    ASSERT_GT(options.size(), 25u);
    const RunResult help = RunProgram(ATTCALC_PATH, {"--help"}, "");
    for (const att::OptionInfo &o : options) {
        const std::string name = std::string("--") + o.name;
        EXPECT_TRUE(has(table, name)) << name << " is not in the README's table of options";
        if (o.short_name != '\0') {
            EXPECT_TRUE(has(table, std::string("-") + o.short_name + ",")) << name << "'s short form is not in the README";
        }
        std::string escaped;
        for (char c : name)
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(escaped), std::string::npos) << name << " is not in the manual page";
        EXPECT_TRUE(has(help.out, name)) << name << " is not in --help";
        if (o.field != nullptr) {
            EXPECT_NE(page.find("'" + att::OptionName(o) + "'"), std::string::npos)
                << att::OptionName(o) << " (the page's " << o.field << ") is not in web/request.js";
        }
    }
}

TEST(Attcalc, HelpAndVersionDoNotReadStandardInput)
{
    if (!TerminalsWork())
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    for (const char *option : {"-h", "--help", "--version"}) {
        const Unattended run = RunUnattended(ATTCALC_PATH, {option, "water"});
        EXPECT_EQ(run.first_line.rfind(option == std::string("--version") ? "attcalc 1." : "usage: attcalc", 0), 0u)
            << option << ": " << run.first_line;
        EXPECT_EQ(run.status, 0) << option;
    }
}

TEST(Attcalc, ResultsAppearAsEachLineIsTyped)
{
    if (!TerminalsWork())
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    Terminal terminal(ATTCALC_PATH, {"-i", "loglog", "-o", "energy,mu_rho", "water"});
    EXPECT_EQ(terminal.ReadLine(), "# energy_keV\tmu_rho_cm2/g");
    terminal.Type("100 1MeV\n");
    EXPECT_EQ(terminal.ReadLine(), "100\t0.170687");
    EXPECT_EQ(terminal.ReadLine(), "1000\t0.0707226");
    terminal.Type("\x04");
    EXPECT_EQ(terminal.Wait(), 0);
}

TEST(Attcalc, LostOutputIsAnError)
{
    RunOptions options;
    options.stdout_path = "/dev/full";
    const RunResult r = RunProgram(ATTCALC_PATH, {"water", "662"}, options);
    EXPECT_EQ(r.err, "attcalc: cannot write the results: No space left on device\n");
    EXPECT_EQ(r.status, 1);
    const RunResult help = RunProgram(ATTCALC_PATH, {"-h"}, options);
    EXPECT_EQ(help.err, "attcalc: cannot write the help: No space left on device\n");
    EXPECT_EQ(help.status, 1);
}

TEST(Attcalc, WideRowsAreWrittenWhole)
{
    // Sixty columns of seventeen digits: far more than any fixed line buffer would hold.
    std::string columns = "mu_rho";
    for (int i = 1; i < 60; ++i)
        columns += ",mu_rho";
    const RunResult r = RunProgram(ATTCALC_PATH, {"-p", "17", "--no-header", "-o", columns, "water", "662", "1"}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    for (const char *value : {"0.085749268419619384", "4076.7598251211675"}) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        std::string field;
        int n = 0;
        while (std::getline(fields, field, '\t')) {
            EXPECT_EQ(field, value);
            ++n;
        }
        EXPECT_EQ(n, 60);
    }
    EXPECT_FALSE(std::getline(lines, line));
}

// The rows of a run at full precision, as numbers.
std::vector<std::vector<double>> Rows(const std::vector<std::string> &args, const std::string &input = "")
{
    const RunResult r = RunProgram(ATTCALC_PATH, args, input);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::vector<double> row;
        double value;
        while (fields >> value)
            row.push_back(value);
        rows.push_back(row);
    }
    return rows;
}

TEST(Attcalc, DerivedQuantitiesFollowTheirDefinitions)
{
    for (const char *material : {"water", "Pb", "bone-cortical-icru44", "concrete-ordinary"}) {
        const auto rows = Rows({"-p", "17", "-x", "0.7", "-o", "energy,mu_rho,muen_rho,mu,muen,transmission,hvl,tvl,mfp",
                                "-g", "1:20000:57", material});
        ASSERT_EQ(rows.size(), 57u) << material;
        const double density = Rows({"-p", "17", "-o", "mu", "--no-header", material, "1"})[0][0] /
                               Rows({"-p", "17", "-o", "mu_rho", "--no-header", material, "1"})[0][0];
        for (const auto &r : rows) {
            ASSERT_EQ(r.size(), 9u);
            const double mu = r[3];
            EXPECT_DOUBLE_EQ(mu, density * r[1]) << material << " at " << r[0];
            EXPECT_DOUBLE_EQ(r[4], density * r[2]) << material << " at " << r[0];
            EXPECT_DOUBLE_EQ(r[5], std::exp(-mu * 0.7)) << material << " at " << r[0];
            EXPECT_DOUBLE_EQ(r[6], std::log(2.0) / mu) << material << " at " << r[0];
            EXPECT_DOUBLE_EQ(r[7], std::log(10.0) / mu) << material << " at " << r[0];
            EXPECT_DOUBLE_EQ(r[8], 1 / mu) << material << " at " << r[0];
        }
    }
}

TEST(Attcalc, GridIsEvenInLogEnergy)
{
    const auto rows = Rows({"-p", "17", "-o", "energy", "-g", "1:20MeV:300", "water"});
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_EQ(rows.front()[0], 1.0);
    EXPECT_EQ(rows.back()[0], 20000.0);
    const double step = std::log(20000.0) / 299;
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(std::log(rows[i][0] / rows[i - 1][0]), step, 1e-12) << i;
}

TEST(Attcalc, LinearInterpolationPrintsAttformsDigits)
{
    // A formula and the same element tokens: attform applies its tokens last first, so they are
    // given in the reverse of the formula's order, and the mixture rule sums the same terms alike.
    std::mt19937 random_bits(5);
    static const char *const kSymbols[] = {"H", "C", "N", "O", "Na", "Al", "Si", "P", "S", "Ca",
                                           "Fe", "Cu", "Mo", "I", "Ba", "Gd", "W", "Pb", "Bi", "U"};
    std::string energies;
    for (int i = 0; i < 300; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g\n",
                      std::exp(std::uniform_real_distribution<double>(0, std::log(20000.0))(random_bits)));
        energies += text;
    }
    for (int round = 0; round < 40; ++round) {
        std::string formula;
        std::vector<std::string> tokens;
        for (int i = std::uniform_int_distribution<int>(1, 4)(random_bits); i > 0; --i) {
            const char *symbol = kSymbols[std::uniform_int_distribution<int>(0, 19)(random_bits)];
            const int count = std::uniform_int_distribution<int>(1, 12)(random_bits);
            formula += symbol + std::to_string(count);
            tokens.insert(tokens.begin(), std::string(symbol) + ":" + std::to_string(count));
        }
        std::vector<std::string> args = {"1"};
        args.insert(args.end(), tokens.begin(), tokens.end());
        const RunResult attform = RunProgram(ATTFORM_PATH, args, energies);
        const auto rows = Rows({"-i", "linear", "-p", "17", "-o", "energy,mu_rho", "--no-header", formula}, energies);
        std::istringstream expected(attform.out);
        for (const auto &row : rows) {
            std::string line;
            ASSERT_TRUE(std::getline(expected, line));
            char ours[1024];
            std::snprintf(ours, sizeof ours, "%lf\t%lf", row[0], row[1]);
            EXPECT_EQ(ours, line) << formula;
        }
    }
}

}  // namespace
