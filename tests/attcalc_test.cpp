// attcalc end to end: every option, every kind of material, units, grids and edges, output forms,
// every error with its status; and its numbers against attform and against their definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

const std::vector<Case> kCases = {
    // each kind of material
    {{"-i", "loglog", "water", "662"}, "", kWaterHeader + "662\t0.085676\t0.0325686\t0.085676\t0.0325686\n", "", 0},
    {{"-i", "loglog", "-o", "energy,mu_rho", "WATER", "100"}, "", kMuRhoHeader + "100\t0.170687\n", "", 0},
    {{"-i", "loglog", "-o", "energy,mu_rho", "H2O", "100"}, "", kMuRhoHeader + "100\t0.170688\n", "", 0},
    {{"-i", "loglog", "-o", "energy,mu_rho", "H:2 O:1", "100"}, "", kMuRhoHeader + "100\t0.170688\n", "", 0},
    {{"-i", "loglog", "-o", "mu_rho,muen_rho", "Pb", "88.0045", "1000"}, "",
     "# mu_rho_cm2/g\tmuen_rho_cm2/g\n7.683\t2.16\n0.07102\t0.03654\n", "", 0},
    {{"-i", "loglog", "-o", "mu", "lead", "1000"}, "", "# mu_1/cm\n0.806077\n", "", 0},
    {{"-i", "loglog", "-o", "mu_rho", "0.9 water + 0.1 NaCl", "60"}, "", "# mu_rho_cm2/g\n0.220839\n", "", 0},
    {{"-i", "loglog", "-o", "mu_rho", "90% water + 10% NaCl", "60"}, "", "# mu_rho_cm2/g\n0.220839\n", "", 0},
    {{"-i", "loglog", "-o", "mu_rho", "CuSO4·5H2O", "60"}, "", "# mu_rho_cm2/g\n0.580614\n", "", 0},
    {{"-i", "loglog", "-o", "mu_rho", "CuSO4*5H2O", "60"}, "", "# mu_rho_cm2/g\n0.580614\n", "", 0},
    {{"-i", "loglog", "-f", "FILE", "-o", "energy,mu"}, "100\n1000\n", "# energy_keV\tmu_1/cm\n100\t3.03053\n1000\t0.141594\n",
     "", 0, "2.0\n3 H:2 O:1\n1 Pb:1\nend\n"},
    {{"-i", "loglog", "-f", "-", "-o", "energy,mu"}, "2.0\n3 H:2 O:1\n1 Pb:1\nend\n100\n",
     "# energy_keV\tmu_1/cm\n100\t3.03053\n", "", 0},
    {{"-i", "loglog", "-f", "-", "-o", "mu", "1000"}, "2.0\n3 H:2 O:1\n1 Pb:1\nend\n100\n", "# mu_1/cm\n0.141594\n", "", 0},
    // units: 1.25MeV, 1250 and 1250000eV are one energy; -u sets the default and the column
    {{"-i", "loglog", "-o", "energy,mu_rho", "water", "1.25MeV", "1250", "1250000eV", "1250keV"}, "",
     kMuRhoHeader + "1250\t0.0632285\n1250\t0.0632285\n1250\t0.0632285\n1250\t0.0632285\n",
     "", 0},
    {{"-i", "loglog", "-u", "MeV", "-o", "energy,mu_rho", "water", "1.25", "662keV"}, "",
     "# energy_MeV\tmu_rho_cm2/g\n1.25\t0.0632285\n0.662\t0.085676\n", "", 0},
    {{"-i", "loglog", "-u", "eV", "-o", "energy,mu_rho", "water", "662keV", "8048"}, "",
     "# energy_eV\tmu_rho_cm2/g\n662000\t0.085676\n8048\t10.1886\n", "", 0},
    // grids, edges
    {{"-i", "loglog", "-g", "1:1000:4", "-o", "energy", "--no-header", "water"}, "", "1\n10\n100\n1000\n", "", 0},
    {{"-i", "loglog", "-g", "100:10:2", "-o", "energy", "--no-header", "water"}, "", "100\n10\n", "", 0},
    {{"-i", "loglog", "-g", "5:5:1", "-o", "energy", "--no-header", "water"}, "", "5\n", "", 0},
    {{"-i", "loglog", "-g", "1MeV:2MeV:2", "-u", "eV", "-o", "energy", "--no-header", "water"}, "", "1e+06\n2e+06\n", "", 0},
    {{"-i", "loglog", "-g", "80:100:3", "-e", "-o", "energy,mu_rho", "Pb"}, "",
     kMuRhoHeader + "80\t2.419\n88.0045\t1.91\n88.0045\t7.683\n89.4427\t7.37231\n100\t5.549\n", "", 0},
    {{"-i", "loglog", "-g", "80:88.0045:2", "-e", "-o", "energy,mu_rho", "--no-header", "Pb"}, "",
     "80\t2.419\n88.0045\t1.91\n88.0045\t7.683\n", "", 0},
    {{"-g", "20:30:2", "-e", "-o", "energy", "--no-header", "water"}, "", "20\n30\n", "", 0},
    // output forms
    {{"-i", "loglog", "--csv", "-o", "energy,mu_rho", "water", "100"}, "", "energy_keV,mu_rho_cm2/g\n100,0.170687\n", "", 0},
    {{"-i", "loglog", "--csv", "--no-header", "-o", "energy,mu_rho", "water", "100"}, "", "100,0.170687\n", "", 0},
    {{"-i", "loglog", "-p", "3", "-o", "energy,mu_rho", "water", "100"}, "", kMuRhoHeader + "100\t0.171\n", "", 0},
    {{"-i", "loglog", "--precision=17", "-o", "mu_rho", "--no-header", "water", "1"}, "", "4077.1945122120828\n", "", 0},
    // density, thickness, interpolation, extrapolation
    {{"-i", "loglog", "-d", "2", "-o", "mu", "H2O", "100"}, "", "# mu_1/cm\n0.341375\n", "", 0},
    {{"-i", "loglog", "--density", "2", "-o", "mu", "water", "100"}, "", "# mu_1/cm\n0.341375\n", "", 0},
    {{"-i", "loglog", "-x", "1cm", "-o", "transmission", "Pb", "662"}, "", "# transmission\n0.28353\n", "", 0},
    {{"-i", "loglog", "-x", "10mm", "-o", "transmission", "Pb", "662"}, "", "# transmission\n0.28353\n", "", 0},
    {{"-i", "loglog", "-x", "0.01m", "-o", "transmission", "Pb", "662"}, "", "# transmission\n0.28353\n", "", 0},
    {{"-i", "loglog", "-x", "10000um", "-o", "transmission", "Pb", "662"}, "", "# transmission\n0.28353\n", "", 0},
    {{"-i", "loglog", "-x", "1", "--no-header", "Pb", "662"}, "", "662\t0.111052\t0.0597992\t1.26044\t0.678721\t0.28353\n", "", 0},
    {{"-i", "linear", "-o", "mu_rho", "--no-header", "H2O", "100", "1", "1000"}, "", "0.170688\n4077.19\n0.0707226\n", "", 0},
    {{"--interp=loglog", "-o", "mu_rho", "--no-header", "H2O", "100"}, "", "0.170688\n", "", 0},
    {{"-i", "loglog", "--extrapolate", "-o", "energy,mu_rho", "--no-header", "water", "0.5", "30MeV"}, "",
     "0.5\t26113.4\n30000\t0.0165012\n", "", 0},
    // standard input: any number to a line, comments, units, results written before a bad line
    {{"-i", "loglog", "-o", "energy,mu_rho", "--no-header", "water"}, "662\n  # a comment\n# another\n1.25MeV\t100 \r\n\n",
     "662\t0.085676\n1250\t0.0632285\n100\t0.170687\n", "", 0},
    {{"-i", "loglog", "-o", "energy,mu_rho", "--no-header", "water"}, "662\n100 x\n1000\n", "662\t0.085676\n100\t0.170687\n",
     "line 2: bad energy \"x\": a number, optionally with eV, keV, MeV or GeV\n", 1},
    {{"-i", "loglog", "-o", "energy,mu_rho", "--no-header", "water"}, "662\n\n0.5\n",  "662\t0.085676\n",
     "line 3: \"0.5\": energy 0.5 keV is outside the tables (1 keV to 20 MeV); --extrapolate goes beyond\n", 1},
    {{"-o", "mu_rho", "--no-header", "water"}, "", "", "", 0},
    // list and info
    {{"--info", "water"}, "",
     "# water: Water, Liquid\n# source: NIST SRD 126, Table 2\n# density 1 g/cm3; <Z/A> 0.555085 mol/g\n# element\tZ\tmass_fraction\n"
     "H\t1\t0.111898\nO\t8\t0.888102\n# absorption edges from 1 keV to 100 GeV: none\n"
     "# buildup factors (ANS-6.4.3, exposure): the data of water, 15 to 15000 keV, up to 40 mean free paths\n", "", 0},
    {{"--info", "-u", "MeV", "NaCl"}, "",
     "# NaCl: chemical formula\n# density unknown; <Z/A> 0.479101 mol/g\n# element\tZ\tmass_fraction\n"
     "Na\t11\t0.393375\nCl\t17\t0.606625\n# absorption edges from 1 keV to 100 GeV\n"
     "# element\tshell\tenergy_MeV\nNa\tK\t0.0010721\nCl\tK\t0.0028224\n"
     "# buildup factors (ANS-6.4.3, exposure): of the equivalent atomic number Z_eq, between the elements with data; 0.015 to 15 MeV, up to 40 mean free paths\n"
     "# energy_MeV\tZ_eq\tbetween\n"
     "0.015\t15.1139\tP S\n"
     "0.02\t15.1605\tP S\n"
     "0.03\t15.2054\tP S\n"
     "0.04\t15.231\tP S\n"
     "0.05\t15.2462\tP S\n"
     "0.06\t15.2598\tP S\n"
     "0.08\t15.2796\tP S\n"
     "0.1\t15.2878\tP S\n"
     "0.15\t15.3093\tP S\n"
     "0.2\t15.3206\tP S\n"
     "0.3\t15.3321\tP S\n"
     "0.4\t15.3387\tP S\n"
     "0.5\t15.3433\tP S\n"
     "0.6\t15.3454\tP S\n"
     "0.8\t15.3449\tP S\n"
     "1\t15.3464\tP S\n"
     "1.5\t14.8836\tSi P\n"
     "2\t14.7185\tSi P\n"
     "3\t14.6676\tSi P\n"
     "4\t14.6559\tSi P\n"
     "5\t14.652\tSi P\n"
     "6\t14.6377\tSi P\n"
     "8\t14.6415\tSi P\n"
     "10\t14.6386\tSi P\n"
     "15\t14.6418\tSi P\n", "", 0},
    // mistakes of data: status 1
    {{"watr", "662"}, "", "", "unknown material \"watr\" (did you mean water?)\n", 1},
    {{"H2Xx", "662"}, "", "", "bad formula \"H2Xx\": unknown element \"Xx\" at column 3\n", 1},
    {{"0.9 water + NaCl", "662"}, "", "", "bad mixture \"0.9 water + NaCl\": missing weight before \"NaCl\" at column 13\n", 1},
    {{"-i", "loglog", "water", "0.5"}, "", "", "\"0.5\": energy 0.5 keV is outside the tables (1 keV to 20 MeV); --extrapolate goes beyond\n", 1},
    {{"water", "662", "-5keV"}, "", "", "unknown option \"-5\" (see attcalc --help)\n", 2},
    {{"water", "662", "abc"}, "", "", "\"abc\": bad energy \"abc\": a number, optionally with eV, keV, MeV or GeV\n", 1},
    {{"water", "662", "0"}, "", "", "\"0\": bad energy 0 keV: a photon energy is a positive number\n", 1},
    {{"-i", "loglog", "-g", "0.5:10:3", "water"}, "", "", "grid \"0.5:10:3\": energy 0.5 keV is outside the tables (1 keV to 20 MeV); --extrapolate goes beyond\n", 1},
    {{"-f", "/nonexistent/blend.txt", "662"}, "", "", "cannot open \"/nonexistent/blend.txt\": No such file or directory\n", 1},
    {{"-f", "/", "662"}, "", "", "cannot read \"/\": Is a directory\n", 1},
    {{"-f", "FILE", "662"}, "", "", "FILE:2: bad element token \"Xx:1\" (symbol:amount, such as H:2)\n", 1, "1\n1 Xx:1\n"},
    // mistakes of the command line: status 2
    {{}, "", "", "no material given" + kSeeHelp, 2},
    {{"--bogus", "water"}, "", "", "unknown option \"--bogus\"" + kSeeHelp, 2},
    {{"water", "-d"}, "", "", "option -d needs a value" + kSeeHelp, 2},
    {{"--density"}, "", "", "option -d needs a value" + kSeeHelp, 2},
    {{"-d", "abc", "water"}, "", "", "bad density \"abc\": a number, optionally with g/cm3, mg/cm3, kg/m3 or g/L (option -d)" + kSeeHelp, 2},
    {{"-d", "-1", "water"}, "", "", "bad density \"-1\": a density is a positive number (option -d)" + kSeeHelp, 2},
    {{"-x", "2in", "Pb"}, "", "", "bad thickness \"2in\": a number, optionally with um, mm, cm or m (option -x)" + kSeeHelp, 2},
    {{"-u", "mev", "Pb"}, "", "", "unknown energy unit \"mev\": eV, keV, MeV or GeV, written in that case (option -u)" + kSeeHelp, 2},
    {{"-i", "cubic", "Pb"}, "", "", "unknown interpolation \"cubic\": partials, loglog or linear (option -i)" + kSeeHelp, 2},
    {{"-p", "0", "Pb"}, "", "", "bad precision \"0\": 1 to 17 digits (option -p)" + kSeeHelp, 2},
    {{"-p", "18", "Pb"}, "", "", "bad precision \"18\": 1 to 17 digits (option -p)" + kSeeHelp, 2},
    {{"-o", "energy,mass", "Pb"}, "", "",
     "unknown quantity \"mass\": energy, mu_rho, muen_rho, coherent, incoherent, photoelectric, pair_nuclear, "
     "pair_electron, mu_rho_no_coherent, mu, muen, kerma_per_fluence, transmission, attenuated, energy_absorbed, "
     "mu_x, depth_mfp, transmission_N, thickness, buildup, transmission_broad, hvl, tvl or mfp (option -o)" + kSeeHelp, 2},
    {{"-g", "1:10", "Pb"}, "", "", "bad grid \"1:10\": FROM:TO:N, such as 1:20000:200" + kSeeHelp, 2},
    {{"-g", "1:10:0", "Pb"}, "", "", "bad count \"0\" in the grid \"1:10:0\": 1 to 100000000 energies" + kSeeHelp, 2},
    {{"-g", "1:x:3", "Pb"}, "", "", "bad energy \"x\": a number, optionally with eV, keV, MeV or GeV in the grid \"1:x:3\"" + kSeeHelp, 2},
    {{"-g", "1:10:3", "Pb", "5"}, "", "", "give energies or a grid (-g), not both" + kSeeHelp, 2},
    {{"-e", "Pb", "5"}, "", "", "-e lists the edges inside a grid: give -g FROM:TO:N" + kSeeHelp, 2},
    {{"-o", "mu", "H2O", "5"}, "", "",
     "no density known for \"H2O\": mu needs one (g/cm3); give it with -d RHO" + kSeeHelp, 2},
    {{"-x", "1", "H2O", "5"}, "", "",
     "no density known for \"H2O\": transmission needs one (g/cm3); give it with -d RHO" + kSeeHelp, 2},
    {{"-o", "transmission", "Pb", "5"}, "", "", "transmission needs a thickness; give it with -x T" + kSeeHelp, 2},
    {{"-l", "water", "662"}, "", "", "-l takes at most one word to look for, no material or energies" + kSeeHelp, 2},
    // layer stacks, the thickness for a transmission, dose per fluence
    {{"-i", "loglog", "-L", "2mm Pb", "-L", "10cm concrete-ordinary", "662"}, "",
     "# energy_keV\ttransmission\tmu_x\ttransmission_1\ttransmission_2\n662\t0.126991\t2.06364\t0.777177\t0.1634\n", "", 0},
    {{"-i", "loglog", "-L", "2mm Pb", "-o", "transmission", "662"}, "", "# transmission\n0.777177\n", "", 0},
    {{"-i", "loglog", "-L", "2mm Pb", "662"}, "",
     "# energy_keV\ttransmission\tmu_x\ttransmission_1\n662\t0.777177\t0.252088\t0.777177\n", "", 0},
    {{"-i", "loglog", "-t", "0.001", "-o", "energy,thickness", "Pb", "662", "1250"}, "",
     "# energy_keV\tthickness_cm\n662\t5.48044\n1250\t10.3576\n", "", 0},
    {{"-i", "loglog", "-o", "energy,kerma_per_fluence", "air", "662", "1250"}, "",
     "# energy_keV\tkerma_per_fluence_pGy*cm2\n662\t3.10611\n1250\t5.3382\n", "", 0},
    {{"-L", "1cm SiO2@2.2", "-o", "transmission", "100"}, "", "# transmission\n0.690406\n", "", 0},
    {{"-L", "1m Pb", "-L", "water", "-t", "0.5", "662"}, "", "# energy_keV\tthickness_cm\n",
     "\"662\": the layers before the last let less than 0.5 through at 662 keV (124.98933710010019 mean free paths)\n", 1},
    {{"-L", "Pb", "-L", "1cm water", "-t", "0.5", "662"}, "", "",
     "layer \"Pb\" has no thickness: give one, as \"2mm Pb\" (only the last layer may go without, for -t to find)" + kSeeHelp, 2},
    {{"-L", "1cm SiO2", "662"}, "", "",
     "no density known for \"SiO2\" in the layer \"1cm SiO2\": give it after the material, as \"1cm SiO2@2.2\" for "
     "2.2 g/cm3 (option -L)" + kSeeHelp, 2},
    {{"-L", "2mm Pb", "-x", "1", "662"}, "", "",
     "-x is of one MATERIAL; with -L each layer has its material, thickness and density" + kSeeHelp, 2},
    {{"-L", "2mm Pb", "-L", "1cm water", "-o", "mu_rho", "662"}, "", "",
     "mu_rho is a property of one material, and there are 2 layers: ask for it of each material alone" + kSeeHelp, 2},
    {{"-t", "1.5", "Pb", "662"}, "", "", "bad transmission \"1.5\": a fraction above 0 and below 1 (option -t)" + kSeeHelp, 2},
    {{"-t", "0.5", "-o", "mu", "Pb", "662"}, "", "",
     "-t gives the transmission of the column thickness, and -o does not ask for it" + kSeeHelp, 2},
    // spectra
    {{"--spectrum", "-", "-x", "1mm", "Al"}, "# a beam\n30 1\n\n80keV 2\n",
     "# energy_keV\tweight_in\tweight_out\n30\t1\t0.737511\n80\t2\t1.89399\n# fluence_transmission 0.877168\n"
     "# energy_fluence_transmission 0.913919\n# air_kerma_transmission 0.832855\n# mean_energy_in 63.3333 keV\n"
     "# mean_energy_out 65.9869 keV\n", "", 0},
    {{"--spectrum", "-", "Al"}, "30 1\n80 x\n", "", "standard input:2: bad weight \"x\": a number\n", 1},
    // A weight of zero is a weight (generators print them at the ends); all zero is no spectrum.
    {{"--spectrum", "-", "Al"}, "30 1\n80 0\n",
     "# energy_keV\tweight_in\tweight_out\n30\t1\t1\n80\t0\t0\n# fluence_transmission 1\n"
     "# energy_fluence_transmission 1\n# air_kerma_transmission 1\n# mean_energy_in 30 keV\n"
     "# mean_energy_out 30 keV\n# hvl1 0.227654 cm\n# hvl2 0.227654 cm\n# homogeneity_coefficient 1\n",
     "", 0},
    {{"--spectrum", "-", "Al"}, "30 0\n80 -1\n", "", "standard input:2: bad weight \"-1\": a weight is a number of zero or more\n", 1},
    {{"--spectrum", "-", "Al"}, "30 0\n80 0\n", "", "empty spectrum: every weight is zero\n", 1},
    {{"--spectrum", "-", "Al"}, "# nothing\n", "", "standard input: empty spectrum: no line \"ENERGY WEIGHT\"\n", 1},
    {{"--spectrum", "-", "Al"}, "30MeV 1\n", "",
     "air kerma needs mu_en/rho of air at 30000 keV: mu_en/rho is tabulated up to 20 MeV only: none at 30000 keV\n", 1},
    {{"--spectrum", "FILE"}, "", "", "--spectrum needs a MATERIAL or layers (-L) to send it through" + kSeeHelp, 2, "30 1\n"},
    {{"--spectrum", "FILE", "Al", "662"}, "", "", "--spectrum takes no energies: they are the spectrum's" + kSeeHelp, 2, "30 1\n"},
    // the library: names users type, formulas that are names, the traps of case and of dopants
    {{"-i", "loglog", "NaI", "662"}, "", kWaterHeader + "662\t0.0768867\t0.0328056\t0.281944\t0.120298\n", "", 0},
    {{"-o", "mu", "NaI(Tl)", "662"}, "", "# mu_1/cm\n0.281388\n", "", 0},
    {{"-i", "loglog", "-o", "mu_rho", "PB", "100"}, "", "# mu_rho_cm2/g\n0.174235\n",
     "warning: \"PB\" is read as a chemical formula; Lead is written Pb\n", 0},
    {{"Gd2O2S(Tb)", "662"}, "", "",
     "bad formula \"Gd2O2S(Tb)\": a group without a count is one Tb atom per formula unit; for a doping level, "
     "give a mixture by mass such as \"0.998 Gd2O2S + 0.002 Tb\" at column 7\n", 1},
    {{"soil", "662"}, "", "", "ambiguous material \"soil\": it names earth-typical-western-u-s or earth-u-s-average\n", 1},
    {{"-l", "NaI(Tl)"}, "",
     "# key\tdensity_g/cm3\tname\tsource\n"
     "sodium-iodide-0-2-wt-thalium-doped\t3.667\tSodium Iodide - 0.2 wt% Thalium Doped\tPNNL-15870 Rev. 2, No. 320\n", "", 0},
    {{"-l", "--csv", "luag"}, "",
     "key,density_g/cm3,name,source\n"
     "lutetium-aluminum-garnet-luag,6.73,Lutetium Aluminum Garnet (LuAG),\"PNNL-15870 Rev. 2, No. 202\"\n", "", 0},
    {{"--info", "CdTe"}, "",
     "# cadmium-telluride: Cadmium Telluride\n"
     "# \"CdTe\" is the named material cadmium-telluride (Cadmium Telluride), not the chemical formula\n"
     "# source: NIST SRD 126, Table 2\n# also: CdTe\n# density 6.2 g/cm3; <Z/A> 0.416644 mol/g\n"
     "# element\tZ\tmass_fraction\nCd\t48\t0.468358\nTe\t52\t0.531642\n"
     "# absorption edges from 1 keV to 100 GeV\n# element\tshell\tenergy_keV\n"
     "Te\tM1\t1.006\nCd\tL3\t3.5375\nCd\tL2\t3.727\nCd\tL1\t4.018\nTe\tL3\t4.3414\nTe\tL2\t4.612\nTe\tL1\t4.9392\n"
     "Cd\tK\t26.7112\nTe\tK\t31.8138\n"
     "# buildup factors (ANS-6.4.3, exposure): of the equivalent atomic number Z_eq, between the elements with data; 15 to 15000 keV, up to 40 mean free paths\n"
     "# energy_keV\tZ_eq\tbetween\n"
     "15\t50.1611\tSn La\n"
     "20\t50.1761\tSn La\n"
     "30\t53.2439\tSn La\n"
     "40\t50.0962\tSn La\n"
     "50\t50.1697\tSn La\n"
     "60\t50.1387\tSn La\n"
     "80\t50.1461\tSn La\n"
     "100\t50.1434\tSn La\n"
     "150\t50.1701\tSn La\n"
     "200\t50.158\tSn La\n"
     "300\t50.1623\tSn La\n"
     "400\t50.154\tSn La\n"
     "500\t50.1619\tSn La\n"
     "600\t50.1481\tSn La\n"
     "800\t50.1421\tSn La\n"
     "1000\t50.1542\tSn La\n"
     "1500\t50.1471\tSn La\n"
     "2000\t50.1258\tSn La\n"
     "3000\t50.1289\tSn La\n"
     "4000\t50.1058\tSn La\n"
     "5000\t50.08\tSn La\n"
     "6000\t50.1113\tSn La\n"
     "8000\t50.0789\tSn La\n"
     "10000\t50.0816\tSn La\n"
     "15000\t50.0767\tSn La\n", "", 0},
    {{"--info", "water", "5"}, "", "", "--info takes no energies" + kSeeHelp, 2},
    // the interactions model, the default: 1 keV to 100 GeV, mu_en/rho to 20 MeV
    {{"water", "662"}, "", kWaterHeader + "662\t0.0857493\t0.0326433\t0.0857493\t0.0326433\n", "", 0},
    {{"-o", "mu_rho", "Pb", "662"}, "", "# mu_rho_cm2/g\n0.110123\n", "", 0},
    {{"-p", "4", "-o", "energy,mu_rho,muen_rho,coherent,photoelectric", "Pb", "88.0045", "1250"}, "",
     "# energy_keV\tmu_rho_cm2/g\tmuen_rho_cm2/g\tcoherent_cm2/g\tphotoelectric_cm2/g\n"
     "88\t7.683\t2.16\t0.2632\t7.321\n1250\t0.05875\t0.02988\t0.00193\t0.01168\n", "", 0},
    {{"--no-header", "-g", "10MeV:40MeV:3", "water"}, "",
     "10000\t0.0221969\t0.0156849\t0.0221969\t0.0156849\n20000\t0.0181326\t0.0138753\t0.0181326\t0.0138753\n"
     "40000\t0.0167826\t\t0.0167826\t\n", "", 0},
    {{"--no-header", "-u", "GeV", "-o", "energy,mu_rho", "Pb", "100", "0.001"}, "", "100\t0.119657\n0.001\t0.071021\n", "", 0},
    {{"-o", "muen_rho", "water", "30MeV"}, "", "# muen_rho_cm2/g\n",
     "\"30MeV\": mu_en/rho is tabulated up to 20 MeV only: none at 30000 keV\n", 1},
    {{"-i", "loglog", "--extrapolate", "-o", "muen_rho", "water", "30MeV"}, "", "# muen_rho_cm2/g\n",
     "\"30MeV\": mu_en/rho is tabulated up to 20 MeV only: none at 30000 keV\n", 1},
    {{"water", "200GeV"}, "", "",
     "\"200GeV\": energy 2e+08 keV is outside the tables (1 keV to 100 GeV); --extrapolate goes beyond\n", 1},
    {{"-i", "loglog", "-o", "coherent", "water", "100"}, "", "",
     "coherent is one of the interactions, which the partials model gives; the loglog model has the total "
     "mu/rho alone" + kSeeHelp, 2},
    // numbers beyond the doubles; every energy checked alike, whatever the columns; results that are
    // not finite
    {{"--no-header", "-x", "1e309", "-o", "transmission", "water", "662"}, "", "",
     "bad thickness \"1e309\": beyond the range of numbers (option -x)" + kSeeHelp, 2},
    {{"--no-header", "-x", "1e400mm", "-o", "transmission", "water", "662"}, "", "",
     "bad thickness \"1e400mm\": beyond the range of numbers (option -x)" + kSeeHelp, 2},
    {{"water", "1e999"}, "", "", "\"1e999\": bad energy \"1e999\": beyond the range of numbers\n", 1},
    {{"--no-header", "-o", "energy", "water"}, "nan\n-5\ninf\n0\n30000\n", "",
     "line 1: \"nan\": bad energy nan keV: a photon energy is a positive number\n", 1},
    {{"--no-header", "-o", "energy", "water"}, "5\n\n-5\n", "5\n",
     "line 3: \"-5\": bad energy -5 keV: a photon energy is a positive number\n", 1},
    {{"-d", "1e308", "-x", "0", "-o", "energy,mu,transmission", "lead", "1"}, "",
     "# energy_keV\tmu_1/cm\ttransmission\n",
     "\"1\": mu of \"Pb\" at 1 keV is not a finite number (density 1e+308 g/cm3)\n", 1},
    {{"-d", "1e-320", "-o", "hvl", "water", "662"}, "", "",
     "bad density \"1e-320\": too small to compute with (option -d)" + kSeeHelp, 2},
    // a table energy gives the table's own number; a unit gives an energy back as typed
    {{"-p", "17", "--no-header", "-o", "muen_rho", "Tm", "1"}, "", "2888\n", "", 0},
    {{"-p", "17", "-u", "eV", "--no-header", "-o", "energy", "Pb", "88004.5"}, "", "88004.5\n", "", 0},
    // endless input that is no energy, lines that are no composition: refused, not held
    {{"water"}, "", kWaterHeader,
     "line 1: bad energy \"" + kTwentyFiveNuls +
         "\xE2\x80\xA6\": longer than 1024 characters\n", 1, "", "/dev/zero"},
    {{"-f", "/dev/zero"}, "", "", "/dev/zero:1: a line longer than 1 MiB\n", 1},
    {{"-f", "-"}, "", "", "standard input:1: a line longer than 1 MiB\n", 1, "", "/dev/zero"},
    {{"\xED\xA0\x80", "1"}, "", "", "bad formula \"\\xED\\xA0\\x80\": stray character \"\\xED\" at column 1\n", 1},
    // a material of one part; micro signs; densities with units; options given once; -x with a
    // column that uses it
    {{"-i", "loglog", "-o", "mu", "100% water", "100"}, "", "# mu_1/cm\n0.170687\n", "", 0},
    {{"-i", "loglog", "-x", "10000\xCE\xBCm", "-o", "transmission", "Pb", "662"}, "", "# transmission\n0.28353\n", "", 0},
    {{"-i", "loglog", "-d", "1200kg/m3", "-o", "mu", "H2O", "100"}, "", "# mu_1/cm\n0.204825\n", "", 0},
    {{"-i", "loglog", "-d", "1.2g/cm3", "-o", "mu", "H2O", "100"}, "", "# mu_1/cm\n0.204825\n", "", 0},
    {{"-x", "1", "-x", "2", "Pb", "100"}, "", "", "option -x given twice: give it once" + kSeeHelp, 2},
    {{"-o", "mu", "--columns=mu_rho", "Pb", "100"}, "", "", "option -o given twice: give it once" + kSeeHelp, 2},
    {{"-x", "1", "-o", "mu", "Pb", "100"}, "", "",
     "-x gives a thickness to transmission, attenuated, energy_absorbed, mu_x, depth_mfp, transmission_N, buildup or "
     "transmission_broad; -o asks for none of them" + kSeeHelp, 2},
    // broad beam: buildup factors, the broad-beam thickness, point sources
    {{"-b", "exposure", "-x", "10cm", "water", "1000"}, "",
     "# energy_keV\tmu_rho_cm2/g\tmuen_rho_cm2/g\tmu_1/cm\tmuen_1/cm\ttransmission\tbuildup\ttransmission_broad\n"
     "1000\t0.0707204\t0.0310306\t0.0707204\t0.0310306\t0.493021\t1.73301\t0.854891\n", "", 0},
    {{"-b", "absorption", "-t", "0.001", "-o", "energy,thickness", "water", "1000"}, "",
     "# energy_keV\tthickness_cm\n1000\t144.466\n", "", 0},
    // layers: each layer's own buildup factor by Broder's sum, or the last layer's at the whole depth
    {{"--no-header", "-b", "exposure", "-L", "1cm Pb", "-L", "20cm water", "-g", "10:20000:3"}, "",
     "10\t0\t1589.22\t0\t5.06952e-47\t\t\n447.214\t0.0148328\t4.21092\t0.112837\t0.131453\t10.1355\t0.177494\n"
     "20000\t0.344045\t1.06698\t0.494439\t0.695829\t\t\n",
     "warning: no buildup factor at 10 keV: the data of lead run from 30 keV to 15 MeV; the broad-beam fields are left "
     "empty there\n", 0},
    {{"--no-header", "-b", "exposure", "--layers-rule", "last", "-L", "1cm Pb", "-L", "20cm water", "-g", "10:20000:3"},
     "",
     "10\t0\t1589.22\t0\t5.06952e-47\t\t\n447.214\t0.0148328\t4.21092\t0.112837\t0.131453\t14.0388\t0.24585\n"
     "20000\t0.344045\t1.06698\t0.494439\t0.695829\t\t\n",
     "warning: no buildup factor at 10 keV: the data of water run from 15 keV to 15 MeV; the broad-beam fields are left "
     "empty there\n", 0},
    {{"-b", "exposure", "--layers-rule", "first", "-L", "1cm Pb", "662"}, "", "",
     "unknown layer rule \"first\": broder (each layer's own buildup factor, Broder's sum) or last (the last layer's "
     "at the whole depth) (option --layers-rule)" + kSeeHelp, 2},
    // where the rules part by more than 2 times, the other's rate too, and a warning
    {{"--source", "-", "--activity", "1GBq", "--distance", "1m", "-L", "20cm concrete", "-L", "0.1mm Pb"},
     "1173.228 0.9985\n1332.492 0.999826\n",
     "# energy_keV\tphotons_per_s\tdepth_mfp\tbuildup\tunshielded_uGy/h\tnarrow_uGy/h\tbroad_uGy/h\n"
     "1173.23\t9.985e+08\t2.76163\t4.06435\t145.347\t9.14803\t37.3281\n"
     "1332.49\t9.99826e+08\t2.58865\t3.65237\t160.538\t12.023\t44.047\n"
     "# distance 100 cm\n# air_kerma_rate_unshielded 305.885 uGy/h\n# air_kerma_rate_narrow 21.171 uGy/h\n"
     "# air_kerma_rate_broad 81.3751 uGy/h\n# air_kerma_rate_broad_last 40.7806 uGy/h\n",
     "warning: the buildup factor of these layers is uncertain at 1173.228 keV: broder's rule gives 4.064, last's 1.939 "
     "(more than a factor of 2 apart; no rule is known to hold for such layers)\n"
     "attcalc: warning: the broad-beam rate is 81.3751 uGy/h by broder's rule of layers and 40.7806 uGy/h by last's: "
     "the layered buildup is uncertain here\n", 0},
    {{"-o", "energy,buildup", "-x", "1cm", "Pb", "20"}, "", "# energy_keV\tbuildup\n",
     "\"20\": no buildup factor at 20 keV: the data of lead run from 30 keV to 15 MeV\n", 1},
    {{"-o", "buildup", "-x", "50cm", "Pb", "662"}, "", "# buildup\n",
     "\"662\": no buildup factor at 58.71 mean free paths: the data reach 40 mean free paths; --extrapolate goes "
     "beyond\n", 1},
    {{"-b", "exposure", "Pb", "662"}, "", "",
     "-b gives the buildup factor of a thickness: give one with -x T, or -t T for the broad-beam thickness" + kSeeHelp,
     2},
    {{"-b", "exposure", "-x", "1cm", "-o", "mu", "Pb", "662"}, "", "",
     "-x gives a thickness to transmission, attenuated, energy_absorbed, mu_x, depth_mfp, transmission_N, buildup or "
     "transmission_broad; -o asks for none of them" + kSeeHelp, 2},
    {{"-b", "dose", "-x", "1cm", "Pb", "662"}, "", "",
     "unknown buildup response \"dose\": exposure (air kerma) or absorption (energy absorbed) (option -b)" + kSeeHelp,
     2},
    {{"--source", "FILE", "--activity", "1GBq", "--distance", "1m", "-L", "5cm Pb"}, "",
     "# energy_keV\tphotons_per_s\tdepth_mfp\tbuildup\tunshielded_uGy/h\tnarrow_uGy/h\tbroad_uGy/h\n"
     "1173.23\t9.985e+08\t3.37923\t2.1221\t145.347\t4.37483\t10.5097\n"
     "1332.49\t9.99826e+08\t3.08954\t2.06737\t160.538\t6.63541\t15.1087\n"
     "# distance 100 cm\n# air_kerma_rate_unshielded 305.885 uGy/h\n# air_kerma_rate_narrow 11.0102 uGy/h\n"
     "# air_kerma_rate_broad 25.6184 uGy/h\n", "", 0, "# Co-60\n1173.228 0.9985\n1332.492keV 0.999826\n"},
    {{"--csv", "--source", "-", "--distance", "50cm", "-x", "1cm", "Pb"}, "10 5\n662 1\n",
     "energy_keV,photons_per_s,depth_mfp,buildup,unshielded_uGy/h,narrow_uGy/h,broad_uGy/h\n"
     "10,5,1426.08,1.02407,4.35309e-06,0,0\n662,1,1.1742,1.33109,3.56766e-07,1.02226e-07,1.46771e-07\n\n"
     "quantity,value,unit\ndistance,50,cm\nair_kerma_rate_unshielded,4.70986e-06,uGy/h\n"
     "air_kerma_rate_narrow,1.02226e-07,uGy/h\nair_kerma_rate_broad,1.46771e-07,uGy/h\n",
     "", 0},
    // never a blank total: Am-241's neptunium L X-rays below the buildup data, behind 0.5 mm of lead
    // (where they carry nothing) and 10 um of aluminium (where they carry much, and are said)
    {{"--source", "-", "--activity", "1GBq", "--distance", "1m", "-L", "0.5mm Pb", "--no-header"},
     "13.9 0.13\n17.8 0.186\n20.8 0.048\n26.3446 0.0231\n59.5409 0.3592\n",
     "13.9\t1.3e+08\t75.2983\t1.02407\t14.0521\t3.62112e-33\t2.86047e-32\n"
     "17.8\t1.86e+08\t64.297\t1.02407\t11.8129\t3.04037e-28\t1.44163e-27\n"
     "20.8\t4.8e+07\t43.0927\t1.02407\t2.18371\t1.19068e-19\t4.31144e-19\n"
     "26.3446\t2.31e+07\t23.1783\t1.02075\t0.634856\t2.14976e-11\t5.56401e-11\n"
     "59.5409\t3.592e+08\t2.62378\t1.04972\t3.01554\t0.16505\t0.229588\n"
     "# distance 100 cm\n# air_kerma_rate_unshielded 31.6991 uGy/h\n# air_kerma_rate_narrow 0.16505 uGy/h\n"
     "# air_kerma_rate_broad 0.229588 uGy/h\n", "", 0},
    {{"--source", "-", "--activity", "1GBq", "--distance", "1m", "-L", "10um Al", "--no-header"},
     "13.9 0.13\n59.5409 0.3592\n",
     "13.9\t1.3e+08\t0.0259138\t1.00152\t14.0521\t13.6797\t13.7134\n"
     "59.5409\t3.592e+08\t0.000665067\t1.00131\t3.01554\t3.01326\t3.01749\n"
     "# distance 100 cm\n# air_kerma_rate_unshielded 17.0676 uGy/h\n# air_kerma_rate_narrow 16.6929 uGy/h\n"
     "# air_kerma_rate_broad 16.7309 uGy/h\n",
     "warning: the line at 13.9 keV lies outside the buildup data (15 keV to 15 MeV, up to 40 mean free paths) and is "
     "counted with the buildup factor at the nearest point of the data, an estimate; it carries 82% of the "
     "broad-beam rate\n", 0},
    {{"--source", "-", "--distance", "1m"}, "662 0\n", "", "empty source: every intensity is zero\n", 1},
    {{"--source", "-", "--distance", "1m"}, "662 -1\n", "",
     "standard input:1: bad intensity \"-1\": an intensity is a number of zero or more\n", 1},
    {{"--source", "-", "--distance", "1m"}, "662\n", "",
     "standard input:1: a line of a source is an energy and its intensity, such as \"661.657keV 0.851\"; this has 1 "
     "words\n", 1},
    {{"--source", "-", "--distance", "1m"}, "", "", "standard input: empty source: no line \"ENERGY INTENSITY\"\n", 1},
    {{"--source", "FILE"}, "", "", "--source needs the distance from the source: --distance R, such as 1m" + kSeeHelp, 2,
     "662 1\n"},
    {{"--source", "FILE", "--distance", "0"}, "", "",
     "bad distance \"0\": a length above zero, in um, mm, cm (the default) or m (option --distance)" + kSeeHelp, 2,
     "662 1\n"},
    {{"--source", "FILE", "--distance", "10cm", "-L", "20cm water"}, "", "",
     "the layers (20 cm) are thicker than the distance (10 cm) from the source\n", 1, "662 1\n"},
    {{"--source", "FILE", "--distance", "1m", "Pb"}, "", "",
     "a MATERIAL shields the source with its thickness: give it with -x T, or layers with -L" + kSeeHelp, 2,
     "662 1\n"},
    {{"--source", "FILE", "--distance", "1m", "-b", "absorption"}, "", "",
     "the air-kerma rate takes the exposure buildup factor: -b absorption does not apply to --source" + kSeeHelp, 2,
     "662 1\n"},
    {{"--source", "FILE", "--distance", "1m", "--activity", "1gbq"}, "", "",
     "bad activity \"1gbq\": a number, optionally with Bq, kBq, MBq, GBq, TBq, Ci, mCi or uCi (option --activity)" +
         kSeeHelp, 2, "662 1\n"},
    {{"--distance", "1m", "water", "662"}, "", "",
     "--distance is of a point source: give it with --source FILE" + kSeeHelp, 2},

    // Hostile input of spectra, sources, layers and names. Weights at the top of the doubles give
    // what weights of 1 give, not nan:
    {{"--spectrum", "-", "Al"}, "30 1e308\n60 1e308\n",
     "# energy_keV\tweight_in\tweight_out\n30\t1e+308\t1e+308\n60\t1e+308\t1e+308\n# fluence_transmission 1\n"
     "# energy_fluence_transmission 1\n# air_kerma_transmission 1\n# mean_energy_in 45 keV\n"
     "# mean_energy_out 45 keV\n# hvl1 0.313488 cm\n# hvl2 0.39384 cm\n# homogeneity_coefficient 0.795977\n",
     "", 0},
    {{"--spectrum", "-", "Al"}, "30 1\n60 1\n",
     "# energy_keV\tweight_in\tweight_out\n30\t1\t1\n60\t1\t1\n# fluence_transmission 1\n"
     "# energy_fluence_transmission 1\n# air_kerma_transmission 1\n# mean_energy_in 45 keV\n"
     "# mean_energy_out 45 keV\n# hvl1 0.313488 cm\n# hvl2 0.39384 cm\n# homogeneity_coefficient 0.795977\n",
     "", 0},
    // a shield that stops the whole spectrum: transmissions of 0, and nothing behind to describe
    {{"--spectrum", "-", "-L", "1m Pb", "Al"}, "30 1\n80 1\n",
     "# energy_keV\tweight_in\tweight_out\n30\t1\t0\n80\t1\t0\n# fluence_transmission 0\n"
     "# energy_fluence_transmission 0\n# air_kerma_transmission 0\n# mean_energy_in 55 keV\n"
     "# mean_energy_out: none\n# hvl1: none\n# hvl2: none\n# homogeneity_coefficient: none\n",
     "warning: the layers let nothing of the spectrum through (less than the smallest number), so it has no mean "
     "energy and no half-value layers behind them\n", 0},
    {{"--source", "-", "--distance", "1e-200cm"}, "662 1\n", "",
     "the air-kerma rate at 1e-200 cm is beyond the range of numbers: the source is too intense or too near\n", 1},
    {{"--source", "-", "--distance", "1m", "--activity", "1e-320Bq"}, "662 1\n", "",
     "bad activity \"1e-320Bq\": too small to compute with (option --activity)" + kSeeHelp, 2},
    // a byte-order mark before the first line, Unicode blanks between words and after a name
    {{"--spectrum", "-", "-L", "1mm Al", "--no-header"}, "\xEF\xBB\xBF" "30\xC2\xA0" "1\n",
     "30\t1\t0.737511\n# fluence_transmission 0.737511\n# energy_fluence_transmission 0.737511\n"
     "# air_kerma_transmission 0.737511\n# mean_energy_in 30 keV\n# mean_energy_out 30 keV\n", "", 0},
    {{"-f", "-", "-o", "mu"}, "\xEF\xBB\xBF" "2.0\n3 H:2 O:1\nend\n100\n", "# mu_1/cm\n0.341368\n", "", 0},
    {{"-o", "mu_rho", "--no-header", "water\xC2\xA0", "662"}, "", "0.0857493\n", "", 0},
    {{"-o", "mu_rho", "--no-header", "water\xE2\x80\x8B", "662"}, "", "0.0857493\n", "", 0},
    {{"-o", "mu_rho", "water", "662\xE2\x80\x8B"}, "", "",
     "\"662\\u200B\": bad energy \"662\\u200B\": a number, optionally with eV, keV, MeV or GeV\n", 1},
    // dopants in brackets are refused as in parentheses; names with a colon are names
    {{"--info", "NaI[Tl]"}, "", "",
     "bad formula \"NaI[Tl]\": a group without a count is one Tl atom per formula unit; for a doping level, give a "
     "mixture by mass such as \"0.998 NaI + 0.002 Tl\" at column 4\n", 1},
    {{"--info", "(Tl)NaI"}, "", "",
     "bad formula \"(Tl)NaI\": a group without a count is one Tl atom per formula unit; for a doping level, give a "
     "mixture by mass such as \"0.998 NaI + 0.002 Tl\" at column 1\n", 1},
    {{"-o", "mu_rho", "--no-header", "LaBr3:Ce", "662"}, "", "0.0741323\n", "", 0},
    // a thickness with its unit apart, and a negative one
    {{"-L", "1 cm Pb", "-o", "transmission", "--no-header", "662"}, "", "0.286535\n", "", 0},
    {{"-L", "-1cm Pb", "662"}, "", "",
     "-L: bad layer \"-1cm Pb\": bad thickness \"-1cm\": a thickness is a number of zero or more\n", 1},
    // a transmission below the normal doubles, and layers before the last beyond the buildup data
    {{"-t", "1e-320", "-o", "thickness", "--no-header", "Pb", "662"}, "", "589.512\n", "", 0},
    {{"-b", "exposure", "-L", "60cm Pb", "-L", "water", "-t", "1e-30", "-o", "thickness", "1MeV"}, "", "# thickness_cm\n",
     "\"1MeV\": the layers before the last are 46.33 mean free paths deep at 1000 keV, beyond the 40 mean free paths "
     "of the buildup factors' data; --extrapolate goes beyond\n", 1},
};

TEST(Attcalc, Cases)
{
    RunCases(ATTCALC_PATH, kCases, "attcalc: ");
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
    for (const char *value : {"0.0857492684195926", "4076.7598251211675"}) {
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
