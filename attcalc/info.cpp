// attcalc -l and --info: the named materials, and the description of a material.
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
#include <att/beams/quantity.h>
#include <att/request/request.h>
#include <att/sources/source.h>
#include <att/beams/spectrum.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "attcalc.h"
#include "energy_io.h"

namespace attcalc {

// The named materials, or those whose key, name or an alias holds the word.
void ListMaterials(const Settings &s, const char *word)
{
    const auto field = [&s](std::string_view text) { return s.csv ? att::CsvField(text) : std::string(text); };
    if (s.header)
        WriteRow({s.csv ? "key" : "# key", "density_g/cm3", "name", "source"}, s.csv);
    std::vector<const att::LibraryEntry *> entries;
    if (word != nullptr) {
        entries = att::SearchLibrary(word);
    } else {
        for (const att::LibraryEntry &entry : att::Library())
            entries.push_back(&entry);
    }
    for (const att::LibraryEntry *e : entries)
        WriteRow({std::string(e->key), Number(e->density, s.precision), field(e->name), field(e->source)}, s.csv);
}

// Which buildup factors the material takes: a medium's own, or those of its equivalent atomic
// number at each standard energy.
void DescribeBuildup(const att::Material &m, const Settings &s)
{
    const att::BuildupFactors b(m, s.conditions.response);
    const std::string range = Number(att::EnergyFromKeV(b.min_energy(), s.unit), s.precision) + " to " +
                              Number(att::EnergyFromKeV(b.max_energy(), s.unit), s.precision) + " " +
                              att::EnergyUnitName(s.unit) + ", up to " + att::MeanFreePaths(att::kMaxBuildupDepth);
    if (!b.medium().empty()) {
        Write("# buildup factors (ANS-6.4.3, " + std::string(att::BuildupResponseName(b.response())) +
              "): the data of " + b.medium() + ", " + range + "\n");
        return;
    }
    Write("# buildup factors (ANS-6.4.3, " + std::string(att::BuildupResponseName(b.response())) +
          "): of the equivalent atomic number Z_eq, between the elements with data; " + range + "\n");
    if (!b.near_medium().empty())
        Write("# near " + b.near_medium() + ": ln B corrected by " + Number(b.near_weight(), 3) + " of " +
              b.near_medium() + "'s own data over its equivalent Z's\n");
    Write(std::string("# energy_") + att::EnergyUnitName(s.unit) + "\tZ_eq\tbetween\n");
    for (const att::BuildupFactors::Equivalent &e : b.equivalents())
        Write(Number(att::EnergyFromKeV(e.energy, s.unit), s.precision) + "\t" + Number(e.z, s.precision) + "\t" +
              att::ElementByZ(e.z1).symbol +
              (e.z1 == e.z2 ? std::string(" alone") : std::string(" ") + att::ElementByZ(e.z2).symbol) + "\n");
}

void DescribeMaterial(const att::Material &m, const att::Resolution &resolution, const Settings &s)
{
    Write("# " + m.name() + (m.description().empty() ? "" : ": " + m.description()) + "\n");
    for (const std::string &note : resolution.notes)
        Write("# " + note + "\n");
    const att::LibraryMatch match = att::LookupLibrary(m.name());
    if (match.entry != nullptr && match.entry->key == m.name()) {
        Write("# source: " + std::string(match.entry->source) + "\n");
        std::string aliases;
        for (int i = 0; i < match.entry->aliases(); ++i)
            aliases += (aliases.empty() ? "" : "; ") + std::string(match.entry->alias(i));
        if (!aliases.empty())
            Write("# also: " + aliases + "\n");
    }
    Write("# density " + (m.density() ? Number(*m.density(), s.precision) + " g/cm3" : std::string("unknown")) +
          "; <Z/A> " + Number(m.ZOverA(), s.precision) + " mol/g\n");
    Write("# element\tZ\tmass_fraction\n");
    for (const auto &[z, fraction] : m.MassFractions())
        Write(std::string(att::ElementByZ(z).symbol) + "\t" + std::to_string(z) + "\t" +
              Number(fraction, s.precision) + "\n");
    const std::vector<att::Edge> edges = m.Edges();
    Write(std::string("# absorption edges from 1 keV to 100 GeV") + (edges.empty() ? ": none\n" : "\n"));
    if (!edges.empty())
        Write(std::string("# element\tshell\tenergy_") + att::EnergyUnitName(s.unit) + "\n");
    for (const att::Edge &edge : edges)
        Write(std::string(edge.symbol) + "\t" + edge.shell + "\t" +
              Number(att::EnergyFromKeV(edge.energy, s.unit), s.precision) + "\n");
    DescribeBuildup(m, s);
}

// The air-kerma-rate constant of a nuclide with its chain, as a source counts it by default, or "-"
// where the chain cannot be counted.
std::string ChainConstant(const att::Nuclide &n, double cutoff, const Settings &s)
{
    try {
        return Number(att::AirKermaRateConstant(n, cutoff, att::ChainMode::kEquilibrium, s.conditions.lookup),
                      s.precision);
    } catch (const att::Error &) {
        return "-";
    }
}

// The nuclides, or those whose key or element holds the word: key, half-life, photon lines and the
// air-kerma-rate constants of the lines from 20 keV up, with the chain as a source counts it ("-"
// where it cannot be counted) and of the nuclide's own file.
void ListNuclides(const Settings &s, const char *word)
{
    const auto field = [&s](std::string_view text) { return s.csv ? att::CsvField(text) : std::string(text); };
    if (s.header)
        WriteRow({s.csv ? "key" : "# key", "half_life", "half_life_s", "photon_lines", "constant_20keV_uGy*m2/(h*MBq)",
                  "parent_alone_20keV_uGy*m2/(h*MBq)"},
                 s.csv);
    for (const att::Nuclide &n : att::SearchNuclides(word ? word : ""))
        WriteRow({std::string(n.key()), field(n.half_life_text()), Number(n.half_life(), s.precision),
                  std::to_string(n.lines().size()), ChainConstant(n, att::kDefaultCutoff, s),
                  Number(n.AirKermaRateConstant(att::kDefaultCutoff, s.conditions.lookup), s.precision)},
                 s.csv);
}

bool DescribeNuclide(const std::string &text, const Settings &s)
{
    try {
        att::Resolve(text);
        return false;  // a material
    } catch (const att::Error &) {
    }
    std::optional<att::Nuclide> n;
    try {
        n = att::FindNuclide(text);
    } catch (const att::Error &) {
        return false;
    }
    const auto line = [](const std::string &t) { Write("# " + t + "\n"); };
    line(std::string(n->key()) + ": " + std::string(n->element()) + ", Z " + std::to_string(n->z()));
    line("half-life " + std::string(n->half_life_text()) + " (" + Number(n->half_life(), s.precision) + " s)");
    if (!n->daughters().empty())
        line("decays to " + std::string(n->daughters()));
    if (!n->equilibrium().empty())
        line("with its daughters in equilibrium: " + std::string(n->equilibrium()));
    bool descendants = false;  // members of its chain, or ones the data lack
    try {
        // The descendants counted with it by default, and the lines of theirs its file carries.
        const att::Chain chain(*n);
        descendants = chain.members().size() > 1 || !chain.missing().empty();
        for (std::size_t k = 1; k < chain.members().size(); ++k) {
            const att::Chain::Member &m = chain.members()[k];
            const std::string half_life = m.nuclide.half_life_text().empty()
                                              ? Number(m.nuclide.half_life(), 4) + " s"
                                              : std::string(m.nuclide.half_life_text());
            line("chain: " + std::string(m.nuclide.key()) + " (" + half_life + "), " + Number(m.branching, s.precision) + " of the decays, in equilibrium " +
                 Number(m.ratio, s.precision) + " times the activity" +
                 (m.carried.empty() ? std::string()
                                    : "; " + std::to_string(m.carried.size()) + " of its lines (" +
                                          Number(m.carried.front(), s.precision) + " keV" +
                                          (m.carried.size() > 1 ? " ..." : "") + ") are in its parent's file "
                                          "already and not added"));
        }
        for (const att::Chain::Missing &m : chain.missing())
            line("chain: " + m.key + " (" + m.half_life + "), " + Number(m.branching, s.precision) +
                 " of the decays, is not in the data: " +
                 (m.branching >= att::kMissingMemberRefused ? "the chain cannot be counted without it (--chain parent)"
                                                            : "left out, with what follows it"));
        for (const std::string &end : chain.ends())
            line("chain ends before " + end);
        if (chain.members().size() == 1 && chain.ends().empty() && chain.missing().empty())
            line("chain: no descendant counted (stable, or not in the data)");
        for (const std::string &carried : att::CarriedIsomers(*n))
            line(carried);
    } catch (const att::Error &error) {
        Refuse(error);
    }
    line("evaluation: " + std::string(n->reference()) + " (LNHB Nucleide-Lara)");
    try {
        // The constant a source counts by default, with the chain; the file's own beside it where
        // the chain adds to it.
        for (double cutoff : {0.0, 10.0, 20.0}) {
            const std::string alone = Number(n->AirKermaRateConstant(cutoff, s.conditions.lookup), s.precision);
            line("air-kerma-rate constant, lines from " + Number(cutoff, s.precision) + " keV: " +
                 (descendants ? ChainConstant(*n, cutoff, s) + " uGy m2/(h MBq) with its chain in equilibrium; " + alone +
                                " of " + std::string(n->key()) + " alone"
                          : alone + " uGy m2/(h MBq)"));
        }
    } catch (const att::Error &error) {
        Refuse(error);
    }
    if (n->below_data() > 0)
        line("photons below 1 keV, left out: " + Number(n->below_data(), s.precision) + " per decay");
    WriteRow({std::string(s.csv ? "" : "# ") + "energy_" + att::EnergyUnitName(s.unit), "photons_per_decay", "kind",
              "origin"},
             s.csv);
    for (const att::NuclideLine &l : n->lines())
        WriteRow({Number(att::EnergyFromKeV(l.energy, s.unit), s.precision), Number(l.yield, s.precision),
                  std::string(l.kind), std::string(l.origin)},
                 s.csv);
    return true;
}

}  // namespace attcalc
