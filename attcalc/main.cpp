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

#include <att/buildup.h>
#include <att/coefficients.h>
#include <att/composition.h>
#include <att/element.h>
#include <att/error.h>
#include <att/library.h>
#include <att/material.h>
#include <att/nuclide.h>
#include <att/number.h>
#include <att/quantity.h>
#include <att/request.h>
#include <att/source.h>
#include <att/spectrum.h>
#include <att/table.h>
#include <att/units.h>

#include "attcalc.h"
#include "energy_io.h"

using namespace attcalc;

namespace {

const char kHelp[] =
    "usage: attcalc [OPTION]... MATERIAL [ENERGY]...\n"
    "       attcalc [OPTION]... -f FILE [ENERGY]...\n"
    "       attcalc --source FILE --distance R [-L 'T MAT']...\n"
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
    "\n"
    "  -f, --file FILE       an attmix composition file instead of MATERIAL (- reads standard\n"
    "                        input up to the line \"end\"; energies may follow)\n"
    "  -d, --density RHO     density, g/cm3 (the default), mg/cm3, kg/m3 or g/L (formulas and\n"
    "                        mixtures have none of their own)\n"
    "  -x, --thickness T     thickness, um, mm, cm (the default), m, in or ft: adds the transmission\n"
    "  -L, --layer 'T MAT'   a layer of a stack, in beam order, instead of MATERIAL: a thickness\n"
    "                        and a material ('2mm Pb', '10cm concrete', '1cm SiO2@2.2' with a\n"
    "                        density); adds the stack's transmission, mu_x and each layer's\n"
    "  -t, --transmission T  a fraction 0 < T < 1: adds the thickness (of the last layer's\n"
    "                        material) that lets T through\n"
    "  -b, --buildup RESP    exposure (air kerma) or absorption: adds the buildup factor B and\n"
    "                        the broad-beam transmission B exp(-depth_mfp) (ANS-6.4.3: 15 keV\n"
    "                        to 15 MeV, up to 40 mean free paths); with -t, the broad-beam\n"
    "                        thickness\n"
    "      --layers-rule R   the buildup factor of layers: broder (the default: each layer's own\n"
    "                        B, summed by Broder's formula) or last (the last layer's B at the\n"
    "                        whole depth); where they differ by more than 2 times, a warning\n"
    "      --source FILE     a point source, lines \"ENERGY PHOTONS_PER_S\" (- reads standard\n"
    "                        input; a header \"energy_keV intensity_%\" gives per cent of the\n"
    "                        decays): its air-kerma rate (uGy/h) at --distance R (um, mm, cm,\n"
    "                        m, in or ft; several with commas, 15cm,1m,2m: a table and summary\n"
    "                        for each), bare and behind the layers (or MATERIAL with -x), narrow\n"
    "                        and broad beam\n"
    "      --activity A      with --source: the lines give photons per decay of a source of\n"
    "                        activity A (Bq, kBq, MBq, GBq, TBq, Ci, mCi, uCi); with --nuclide,\n"
    "                        its activity\n"
    "      --nuclide 'N [A]' a nuclide by name instead of --source (Co-60, 60Co, Tc-99m, Ra-226D\n"
    "                        with its daughters): its photon lines, at activity A or --activity;\n"
    "                        repeat it for a mixture\n"
    "      --cutoff E        leave out the lines below E (without a unit, in -u's): 20 keV by\n"
    "                        default for --nuclide, as published constants; 0 for every line\n"
    "      --chain MODE      of --nuclide: equilibrium (the default: the descendants down to the\n"
    "                        first that outlives the parent or 180 days, at their equilibrium\n"
    "                        activity), parent (the nuclide alone) or ingrowth (grown in from the\n"
    "                        pure parent; --decay T is the age)\n"
    "      --decay T         the activity after T (s, min, h, d, y), by the half-life\n"
    "      --air             count the air between the source and the point (narrow beam)\n"
    "      --dose Q          the rates of air_kerma (uGy/h, the default), hstar10 (H*(10),\n"
    "                        uSv/h), effective-AP|PA|LLAT|RLAT|ROT|ISO (uSv/h) or exposure (mR/h)\n"
    "      --target RATE     with a last layer without thickness (-L Pb): the thickness of it\n"
    "                        that brings the rate down to RATE (2.5uSv/h, 20uGy/h, 0.5mR/h), by\n"
    "                        the broad and the narrow beam: the way to a thickness. Without\n"
    "                        it, the HVL and each decade's TVL (tvl1..tvl6), and an equilibrium\n"
    "                        TVL only where two successive ones agree within 2%\n"
    "      --nuclides [WORD] list the nuclides (those whose key or element holds WORD)\n"
    "      --spectrum FILE   a spectrum, lines \"ENERGY WEIGHT\" (- reads standard input): what\n"
    "                        MATERIAL with -x, or the layers, let through of it, by fluence,\n"
    "                        energy and air kerma; with MATERIAL and no -x, its half-value layers\n"
    "  -u, --unit UNIT       eV, keV (the default), MeV or GeV: of energies without one, and of\n"
    "                        output\n"
    "  -g, --grid FROM:TO:N  N energies evenly spaced in log E from FROM to TO\n"
    "  -e, --edges           with a grid, add each absorption edge inside it as two rows, the\n"
    "                        value below the edge first\n"
    "  -o, --columns LIST    comma-separated, from energy, mu_rho, muen_rho, coherent,\n"
    "                        incoherent, photoelectric, pair_nuclear, pair_electron,\n"
    "                        mu_rho_no_coherent, mu, muen, kerma_per_fluence, transmission,\n"
    "                        attenuated, energy_absorbed, mu_x, depth_mfp, transmission_N (layer\n"
    "                        N), thickness, buildup, transmission_broad, hvl, tvl (narrow\n"
    "                        beam), mfp, hvl_broad, tvl_broad, hstar10_per_fluence,\n"
    "                        effective_dose_per_fluence (pSv cm2; the geometry of --dose or AP)\n"
    "                        mu_x is the narrow-beam exponent (transmission exp(-mu_x)),\n"
    "                        depth_mfp the depth in mean free paths without coherent scattering\n"
    "                        at which buildup factors are taken, mfp the length 1/mu in cm\n"
    "  -i, --interp MODEL    partials (the default: each interaction interpolated by itself and\n"
    "                        summed, 1 keV to 100 GeV), loglog (NIST's Table 3 to 20 MeV) or\n"
    "                        linear (in E, as attform)\n"
    "      --extrapolate     allow energies outside the tables, and buildup factors to 100 mean\n"
    "                        free paths\n"
    "      --csv             comma-separated values, header without #\n"
    "      --no-header       no header line\n"
    "  -p, --precision N     significant digits, 1 to 17 (default 6)\n"
    "  -l, --list [WORD]     list the named materials (those whose key, name or alias holds WORD)\n"
    "      --info            describe the material: density, elements, edges, buildup data; or\n"
    "                        the nuclide: half-life, chain, photon lines, air-kerma-rate constant\n"
    "  -h, --help            this help\n"
    "      --version         the version\n"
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

// The options; exits for --help, --version and a bad command line.
Settings ParseOptions(int argc, char **argv)
{
    Settings s;
    enum { kExtrapolate = 256, kCsv, kNoHeader, kInfo, kVersion, kSpectrum, kSource, kDistance, kActivity,
           kLayersRule, kNuclide, kNuclides, kCutoff, kAir, kDecay, kDose, kTarget, kChain };
    static const option kOptions[] = {
        {"file", required_argument, nullptr, 'f'},      {"density", required_argument, nullptr, 'd'},
        {"thickness", required_argument, nullptr, 'x'}, {"unit", required_argument, nullptr, 'u'},
        {"grid", required_argument, nullptr, 'g'},      {"edges", no_argument, nullptr, 'e'},
        {"columns", required_argument, nullptr, 'o'},   {"interp", required_argument, nullptr, 'i'},
        {"extrapolate", no_argument, nullptr, kExtrapolate}, {"csv", no_argument, nullptr, kCsv},
        {"no-header", no_argument, nullptr, kNoHeader}, {"precision", required_argument, nullptr, 'p'},
        {"list", no_argument, nullptr, 'l'},           {"info", no_argument, nullptr, kInfo},
        {"help", no_argument, nullptr, 'h'},           {"version", no_argument, nullptr, kVersion},
        {"layer", required_argument, nullptr, 'L'},    {"transmission", required_argument, nullptr, 't'},
        {"spectrum", required_argument, nullptr, kSpectrum}, {"buildup", required_argument, nullptr, 'b'},
        {"source", required_argument, nullptr, kSource},     {"distance", required_argument, nullptr, kDistance},
        {"activity", required_argument, nullptr, kActivity},
        {"layers-rule", required_argument, nullptr, kLayersRule},
        {"nuclide", required_argument, nullptr, kNuclide},   {"nuclides", no_argument, nullptr, kNuclides},
        {"cutoff", required_argument, nullptr, kCutoff},     {"air", no_argument, nullptr, kAir},
        {"decay", required_argument, nullptr, kDecay},       {"dose", required_argument, nullptr, kDose},
        {"target", required_argument, nullptr, kTarget},     {"chain", required_argument, nullptr, kChain},
        {nullptr, 0, nullptr, 0},
    };
    std::string seen;  // the options of one value given so far
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":f:d:x:u:g:eo:i:p:lhL:t:b:", kOptions, nullptr)) != -1;) {
        // The option as a message names it: its short form, its long form if it has no short
        // one, or the text given when unknown.
        std::string option = c > 0 && c < 256 && c != '?' && c != ':'
                                 ? std::string("-") + char(c)
                             : optopt > 0 && optopt < 256 ? std::string("-") + char(optopt)
                                                          : std::string(argv[optind - 1]);
        // The long options of a value without a short form, by the mark that stands for them in
        // `seen`.
        static const std::pair<int, std::pair<char, const char *>> kLongOnly[] = {
            {kSpectrum, {'S', "--spectrum"}}, {kSource, {'R', "--source"}},
            {kDistance, {'D', "--distance"}}, {kActivity, {'A', "--activity"}},
            {kLayersRule, {'Y', "--layers-rule"}}, {kCutoff, {'C', "--cutoff"}}, {kDecay, {'T', "--decay"}},
            {kDose, {'Q', "--dose"}}, {kTarget, {'G', "--target"}}, {kChain, {'H', "--chain"}}};
        for (const auto &[code, mark] : kLongOnly)
            if (c == code) {
                option = mark.second;
                if (seen.find(mark.first) != std::string::npos)
                    Usage("option " + option + " given twice: give it once");
                seen += mark.first;
            }
        if (std::strchr("fdxugoiptb", c) != nullptr && c > 0 && c < 256) {
            if (seen.find(char(c)) != std::string::npos)
                Usage("option " + option + " given twice: give it once");
            seen += char(c);
        }
        try {
            switch (c) {
            case 'f': s.file = optarg; break;
            case 'L': s.layers.push_back(optarg); break;
            case kSpectrum: s.spectrum = optarg; break;
            case kSource: s.source = optarg; break;
            case kDistance: s.distances = att::ParseDistances(optarg); break;
            case kActivity: s.activity = att::ParseActivity(optarg); break;
            case kLayersRule: s.conditions.layer_rule = att::ParseLayerRule(optarg); break;
            case kNuclide: s.nuclides.push_back(optarg); break;
            case kNuclides: s.list_nuclides = true; break;
            case kCutoff: s.cutoff_text = optarg; break;
            case kAir: s.air = true; break;
            case kDecay: s.decay = att::ParseDuration(optarg); break;
            case kDose:
                s.dose = att::ParseDoseQuantity(optarg);
                s.conditions.dose = *s.dose;
                break;
            case kTarget: s.target = optarg; break;
            case kChain:
                s.chain = att::ParseChainMode(optarg);
                s.chain_given = true;
                break;
            case 'b':
                s.conditions.response = att::ParseBuildupResponse(optarg);
                s.conditions.broad = true;
                s.buildup = true;
                break;
            case 't': s.conditions.transmission = att::ParseTransmission(optarg); break;
            case 'd': s.density = att::ParseDensity(optarg); break;
            case 'x': s.conditions.thickness = att::ParseThickness(optarg); break;
            case 'u': s.unit = att::ParseEnergyUnit(optarg); break;
            case 'g': s.grid = optarg; break;
            case 'e': s.edges = true; break;
            case 'o': s.columns = optarg; break;
            case 'i': s.conditions.lookup.interpolation = att::ParseInterpolation(optarg); break;
            case kExtrapolate: s.conditions.lookup.extrapolate = true; break;
            case kCsv: s.csv = true; break;
            case kNoHeader: s.header = false; break;
            case 'p': s.precision = att::ParsePrecision(optarg); break;
            case 'l': s.list = true; break;
            case kInfo: s.info = true; break;
            case 'h': Print(kHelp);
            case kVersion: Print("attcalc " ATT_VERSION "\n");
            case ':': Usage("option " + option + " needs a value");
            default: Usage("unknown option " + att::Quoted(option));
            }
        } catch (const att::Error &error) {
            Usage(std::string(error.what()) + " (option " + option + ")");
        }
    }
    // An energy without its unit is in the unit of -u, wherever -u stands.
    if (s.cutoff_text) {
        try {
            s.cutoff = att::ParseEnergy(*s.cutoff_text, s.unit);
            if (const char *fault = att::CutoffFault(*s.cutoff))
                throw att::Error("bad cutoff " + att::Quoted(*s.cutoff_text) + ": " + fault);
        } catch (const att::Error &error) {
            Usage(std::string(error.what()) + " (option --cutoff)");
        }
    }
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

// The request of the options, before the material and the energies are read.
att::Request OptionsRequest(const Settings &s)
{
    att::Request r;
    r.layers = s.layers;
    r.file = bool(s.file);
    r.density = bool(s.density);
    r.conditions = s.conditions;
    r.buildup = s.buildup;
    r.columns = s.columns;
    r.grid = s.grid;
    r.edges = s.edges;
    r.unit = s.unit;
    r.info = s.info;
    r.spectrum = bool(s.spectrum);
    r.source = bool(s.source);
    r.distance = !s.distances.empty();
    r.activity = bool(s.activity);
    r.nuclides = !s.nuclides.empty();
    for (const std::string &n : s.nuclides)
        r.nuclide_without_activity = r.nuclide_without_activity ||
                                     (!s.activity && n.find_first_of(" \t") == std::string::npos);
    r.cutoff = bool(s.cutoff);
    r.air = s.air;
    r.decay = bool(s.decay);
    r.chain = s.chain_given;
    r.dose = bool(s.dose);
    r.target = bool(s.target);
    return r;
}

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
    att::Request r = OptionsRequest(s);
    Plan([&] {
        att::CheckOptions(r);
        return 0;
    });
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
