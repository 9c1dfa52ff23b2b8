// attcalc: photon attenuation of any material, by name, formula or mixture: mu/rho, mu_en/rho,
// the interactions, mu, mu_en, transmission and layers, at energies given on the command line,
// as a grid, or on standard input; spectra and point sources behind shields. Every value and
// message is the core's; these files parse the command line and print. This one reads the
// options and chooses the mode.

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <att/beams/buildup.h>
#include <att/physics/coefficients.h>
#include <att/materials/composition.h>
#include <att/physics/element.h>
#include <att/text/error.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/sources/nuclide.h>
#include <att/text/number.h>
#include <att/request/options.h>
#include <att/beams/quantity.h>
#include <att/request/request.h>
#include <att/sources/source.h>
#include <att/beams/spectrum.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "attcalc.h"
#include "energy_io.h"

using namespace attcalc;

namespace {

const char kHelp[] =
    "usage: attcalc [OPTION]... MATERIAL [ENERGY]...\n"
    "       attcalc [OPTION]... -f FILE [ENERGY]...\n"
    "       attcalc --source FILE --distance R [-L 'T MAT']...\n"
    "       attcalc --barrier KIND --workload W --distance D --goal P [OPTION]...\n"
    "       attcalc -l [WORD]\n"
    "Photon attenuation of a material: mu/rho and mu_en/rho (cm2/g), the interactions, and with\n"
    "a density mu and mu_en (1/cm), transmission, half- and tenth-value layers and mean free path\n"
    "(cm), from the NIST tables of the elements (XCOM 1 keV to 100 GeV, mu_en/rho 1 keV to 20 MeV)\n"
    "by the mixture rule. Narrow beam: photons scattered in the material are not counted, but for\n"
    "the buildup factors of -b and --source (broad beam, point isotropic source).\n"
    "\n"
    "MATERIAL is one argument: a named material by key, name or alias, in any case (water, air,\n"
    "concrete, NaI(Tl), BGO; attcalc -l lists them), an element (Pb, lead),\n"
    "a chemical formula (H2O, Ca5(PO4)3OH, CuSO4*5H2O), element tokens (\"H:2 O:1\"), or a\n"
    "mixture by mass (\"0.9 water + 0.1 NaCl\", \"70% concrete-ordinary + 30% Fe\").\n"
    "ENERGY is a number with an optional unit: 662, 662keV, 1.25MeV, 8048eV, 10GeV. Without\n"
    "energies or a grid, energies are read from standard input, any number to a line; lines that\n"
    "start with # are skipped.\n"
    "\n";

const char kHelpEnd[] =
    "\n"
    "Examples: attcalc water 662; attcalc -x 2mm Pb 1.25MeV; attcalc -g 1:20000:200 -e Pb;\n"
    "attcalc -L '2mm Pb' -L '10cm concrete' 662; attcalc -t 0.001 Pb 662;\n"
    "attcalc --spectrum examples/spectrum-kramers-w-80kv.txt -L '2.5mm Al' Al;\n"
    "attcalc -b exposure -x 10cm water 1MeV;\n"
    "attcalc --source examples/source-co60.txt --activity 1GBq --distance 1m -L '5cm Pb';\n"
    "attcalc --nuclide 'Co-60 1GBq' --distance 1m -L Pb --target 2.5uSv/h.\n"
    "See attcalc(1).\n";

[[noreturn]] void StreamFailed(StreamFailure failure, int error_number)
{
    std::fprintf(stderr, "attcalc: %s: %s\n",
                 failure == StreamFailure::kRead    ? "cannot read standard input"
                 : failure == StreamFailure::kWrite ? "cannot write the results"
                                                    : "out of memory",
                 std::strerror(error_number));
    throw Quit{1};
}

// Help and version go to standard output through stdio; a failed write is said.
[[noreturn]] void Print(const char *text)
{
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "attcalc: cannot write the help: %s\n", std::strerror(errno));
        throw Quit{1};
    }
    throw Quit{0};
}

// The options, from the core's table of them; exits for --help, --version and a bad command
// line.
Settings ParseOptions(int argc, char **argv)
{
    Settings s;
    const std::vector<att::OptionInfo> &table = att::RequestOptions();
    // getopt's tables: an option with a short name returns it, one without returns 256 and more.
    std::vector<option> longs;
    std::string shorts = ":";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const att::OptionInfo &o = table[i];
        const int code = o.short_name != '\0' ? o.short_name : 256 + static_cast<int>(i);
        longs.push_back({o.name, o.takes_value() ? required_argument : no_argument, nullptr, code});
        if (o.short_name != '\0')
            shorts += std::string(1, o.short_name) + (o.takes_value() ? ":" : "");
    }
    longs.push_back({nullptr, 0, nullptr, 0});
    std::vector<const att::OptionInfo *> seen;  // the options of one value given so far
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
        const att::OptionInfo *o = nullptr;
        for (std::size_t i = 0; i < table.size() && c != '?' && c != ':'; ++i)
            if (c == (table[i].short_name != '\0' ? table[i].short_name : 256 + static_cast<int>(i)))
                o = &table[i];
        if (o == nullptr) {
            // The option as a message names it: its short form, or the text given when unknown.
            const std::string given = optopt > 0 && optopt < 256 ? std::string("-") + char(optopt)
                                                                 : std::string(argv[optind - 1]);
            if (c == ':') {
                const att::OptionInfo *missing = att::FindOption(given);
                Usage("option " + (missing ? att::OptionName(*missing) : given) + " needs a value");
            }
            Usage("unknown option " + att::Quoted(given));
        }
        const std::string option = att::OptionName(*o);
        if (o->takes_value() && !o->repeatable) {
            if (std::find(seen.begin(), seen.end(), o) != seen.end())
                Usage("option " + option + " given twice: give it once");
            seen.push_back(o);
        }
        if (std::string_view(o->name) == "help")
            Print((std::string(kHelp) + att::OptionsHelp() + kHelpEnd).c_str());
        if (std::string_view(o->name) == "version")
            Print("attcalc " ATT_VERSION "\n");
        try {
            o->set(s, o->takes_value() ? optarg : "");
        } catch (const att::Error &error) {
            Usage(std::string(error.what()) + " (option " + option + ")");
        }
    }
    // An energy without its unit is in the unit of -u, wherever -u stands.
    Plan([&] { return att::PlanCutoff(s); });
    return s;
}

// Standard input, read in blocks, released however the program ends.
class StandardInput {
public:
    StandardInput() { OpenInput(&input_, 0); }
    ~StandardInput() { CloseInput(&input_); }
    Input *get() { return &input_; }

private:
    Input input_;
};

int Run(int argc, char **argv)
{
    SetStreamFailureHandler(StreamFailed);
    optind = 0;  // getopt from the start, whoever ran it before
    const Settings s = ParseOptions(argc, argv);
    if (s.list_nuclides) {
        if (optind + 1 < argc || s.list)
            Usage("--nuclides takes at most one word to look for");
        ListNuclides(s, optind < argc ? argv[optind] : nullptr);
        FlushResults();
        return 0;
    }
    if (s.list) {
        if (optind + 1 < argc || s.file)
            Usage("-l takes at most one word to look for, no material or energies");
        ListMaterials(s, optind < argc ? argv[optind] : nullptr);
        FlushResults();
        return 0;
    }

    StandardInput standard_input;
    att::Request r = s;
    Plan([&] {
        att::CheckOptions(r);
        return 0;
    });
    if (s.room)
        return RunRoom(argc, argv, s);
    if (s.barrier)
        return RunBarrier(argc, argv, s, standard_input.get());
    if (s.source || !s.nuclides.empty())
        return RunSource(argc, argv, s, std::move(r), standard_input.get());
    if (s.spectrum)
        return RunSpectrum(argc, argv, s, std::move(r), standard_input.get());
    return RunTable(argc, argv, s, std::move(r), standard_input.get());
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        return Run(argc, argv);
    } catch (const Quit &quit) {
        return quit.status;
    }
}
