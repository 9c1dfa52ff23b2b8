// attform end to end: the built program run with arguments and standard input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "data_rows.h"
#include "run_program.h"
#include "table_text.h"
#include "terminal.h"

namespace {

const std::string kUsage = "usage : attform density chemical_formula\n";
const std::string kBadDensity = "bad density.\n";
const std::string kBadToken = "bad \"element:mol\" description.\n";
const std::string kMissingToken = "missing \"element:mol\" description.\n";
const std::string kNoToken = "no \"element:mol\" description.\n";
const std::string kH100 = "100.000000\t0.294400\n";  // H:1 at 100 keV

const std::vector<Case> kCases = {
    {{"1", "H:2", "O:1"}, "100\n", "100.000000\t0.170688\n", "", 0},
    {{"1", "H:2", "O:1"}, "1 1000", "1.000000\t4077.190628\n1000.000000\t0.070723\n", "", 0},
    {{"11.35", "Pb:1"}, "662\n", "662.000000\t1.274208\n", "", 0},
    {{"1", "Pb:1"}, "88.0045\n88\n100\n", "88.004500\t7.682999\n88.000000\t1.910253\n100.000000\t5.549001\n", "", 0},
    {{"1", "H:1"}, "0.5\n1\n30000\n", "0.500000\t24.248166\n1.000000\t7.216997\n30000.000000\t0.015481\n", "", 0},
    {{"1", "Mo:1"}, "19.9997\n", "19.999700\t80.544997\n", "", 0},
    // the density scales mu/rho; a unit after it is ignored
    {{"2.5g/cm3", "H:2", "O:1"}, "100\n", "100.000000\t0.426719\n", "", 0},
    // one argument holding two tokens contributes only its first
    {{"1", "H:2 O:1"}, "100\n", kH100, "", 0},
    // any white space separates energies; Windows line ends included
    {{"1", "H:1"}, "100\r\n\t 100\r\n", kH100 + kH100, "", 0},
    // energies in every form the C library reads
    {{"1", "H:1"}, "+100 1e2 0x64 100.", kH100 + kH100 + kH100 + kH100, "", 0},
    // reading stops at the first item that is not a number; what came before stands
    {{"1", "H:1"}, "100 abc 100\n", kH100, "", 0},
    {{"1", "H:1"}, "100ergs 100\n", kH100, "", 0},
    {{"1", "H:1"}, "", "", "", 0},
    {{"1", "H:1"}, " \n\n", "", "", 0},
    // usage and density
    {{}, "", "", kUsage, 1},
    {{"1"}, "100\n", "", kUsage, 1},
    {{"0", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"-1", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"-0", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"abc", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"inf", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"nan", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"1e999", "H:1"}, "100\n", "", kBadDensity, 1},
    {{"1e-300", "H:1"}, "100\n", "100.000000\t0.000000\n", "", 0},
    // tokens: checked before any energy, last argument first
    {{"1", "H:2", "Xx:1"}, "100\n", "", kBadToken, 1},
    {{"1", "Xx:1", ""}, "100\n", "", kMissingToken, 1},
    {{"1", "", "Xx:1"}, "100\n", "", kBadToken, 1},
    {{"1", "H:inf"}, "100\n", "", kBadToken, 1},
    {{"1", "H:-1"}, "", "", kBadToken, 1},
    // a composition without mass fails at the first energy, and only then
    {{"1", "H:0"}, "100\n", "", kNoToken, 1},
    {{"1", "H:0"}, "", "", "", 0},
};

TEST(Attform, Cases)
{
    RunCases(ATTFORM_PATH, kCases);
}

TEST(Attform, HelpAndVersion)
{
    for (const char *option : {"-h", "--help", "--version"}) {
        const RunResult r = RunProgram(ATTFORM_PATH, {option}, "100\n");
        EXPECT_EQ(r.out.rfind(option == std::string("--version") ? "attform 1." : kUsage, 0), 0u)
            << option << ": " << r.out;
        EXPECT_EQ(r.err, "") << option;
        EXPECT_EQ(r.status, 0) << option;
    }
}

TEST(Attform, ResultAppearsAsSoonAsAnEnergyIsTyped)
{
    if (!TerminalsWork())
        GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
    Terminal terminal(ATTFORM_PATH, {"1", "H:2", "O:1"});
    terminal.Type("100\n");
    EXPECT_EQ(terminal.ReadLine(), "100.000000\t0.170688");
    terminal.Type("1000\n");
    EXPECT_EQ(terminal.ReadLine(), "1000.000000\t0.070723");
    terminal.Type("\x04");  // end of input
    EXPECT_EQ(terminal.Wait(), 0);
}

TEST(Attform, EveryTableEnergyGivesTheTabulatedValue)
{
    struct Row {
        std::string kev, mu;
    };
    std::map<std::string, std::vector<Row>> table;
    std::vector<std::string> order;
    for (const std::string &line : DataRows(DATA_DIR "/nist-xray-mass-attenuation-elements.tsv")) {
        std::istringstream fields(line);
        std::string z, symbol, mev, mu;
        fields >> z >> symbol >> mev >> mu;  // then mu_en/rho
        if (table.find(symbol) == table.end())
            order.push_back(symbol);
        table[symbol].push_back({MevToKev(mev), mu});
    }
    ASSERT_EQ(order.size(), 92u);

    // The lower energy of each pair closer than 0.001 keV gives the mean of the pair's logarithms.
    const std::map<std::string, std::string> close = {
        {"Mo", "19.9995"}, {"Bi", "3.99910"}, {"Fr", "2.99990"}, {"Pa", "5.00000"}};
    int checked = 0;
    for (const std::string &symbol : order) {
        const std::vector<Row> &rows = table[symbol];
        std::string input;
        for (const Row &row : rows)
            input += row.kev + "\n";
        const RunResult r = RunProgram(ATTFORM_PATH, {"1", symbol + ":1"}, input);
        ASSERT_EQ(r.status, 0) << symbol;
        std::istringstream out(r.out);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            double energy = 0, mu = 0;
            ASSERT_TRUE(out >> energy >> mu) << symbol << " line " << i;
            // at an edge, both rows give the value above it
            const Row &expected =
                i + 1 < rows.size() && rows[i + 1].kev == rows[i].kev ? rows[i + 1] : rows[i];
            auto c = close.find(symbol);
            if (c != close.end() && c->second == rows[i].kev)
                continue;
            EXPECT_EQ(FourDigits(mu), FourDigits(std::strtod(expected.mu.c_str(), nullptr)))
                << symbol << " at " << rows[i].kev << " keV";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 4479 - 7);  // the lower energies of Mo, Bi and Fr are edges: two rows each
}

}  // namespace
