// Radionuclides by name, with their photon lines: LNHB's Nucleide-Lara library (most of it the
// DDEP recommended data), 229 nuclides. A nuclide's lines include those of the daughters it is
// given in equilibrium with (Cs-137 carries Ba-137m's 661.66 keV line; Ra-226D its chain to
// Po-210). Photons only: gamma rays, annihilation photons and X-rays; lines below 1 keV are
// outside the attenuation data and left out (their photons per decay are kept as a number).
#ifndef ATT_NUCLIDE_H
#define ATT_NUCLIDE_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/beams/spectrum.h>

namespace att {

struct NuclideLine {
    double energy;           // keV
    double yield;            // photons per decay
    std::string_view kind;   // "g" (gamma), "g511" (annihilation), "XKa1", "XL", ... (X-rays)
    std::string_view origin; // what emits it: "Ba-137", "Ba"
};

class Nuclide {
public:
    std::string_view key() const;            // "Co-60", "Tc-99m", "Ra-226D"
    std::string_view element() const;        // "Cobalt"
    int z() const;
    double half_life() const;                // s
    std::string_view half_life_text() const; // as the evaluation prints it: "5.2711 a"
    std::string_view daughters() const;      // "(B-) Ni-60 100"
    std::string_view equilibrium() const;    // the nuclides given in equilibrium with it
    std::string_view reference() const;      // the evaluation

    // The photon lines from 1 keV up, by increasing energy; and the photons per decay below.
    const std::vector<NuclideLine> &lines() const { return lines_; }
    double below_data() const { return below_; }

    // The lines at or above the cutoff (keV), as yields per decay.
    std::vector<SpectrumLine> Yields(double cutoff = 0) const;

    // The air-kerma rate constant of the lines of its own file, uGy m2 / (h MBq): the air-kerma rate
    // in vacuo at 1 m from 1 MBq, counting the lines at or above the cutoff (keV). Throws Error for a
    // cutoff that cannot be used. With its chain: att::AirKermaRateConstant.
    double AirKermaRateConstant(double cutoff, const Lookup &lookup = {}) const;

    // The fraction of an activity left after a time (s): 2^(-t/T).
    double Remaining(double seconds) const;

    // The lines at or above the cutoff (keV) of the activity (Bq) after a time (s), as photons per
    // second.
    std::vector<SpectrumLine> Emitted(double activity, double seconds = 0, double cutoff = 0) const;

private:
    friend Nuclide FindNuclide(std::string_view text);
    friend std::optional<Nuclide> NuclideByKey(std::string_view key);
    friend std::vector<Nuclide> SearchNuclides(std::string_view word);
    explicit Nuclide(int index);
    int index_;
    std::vector<NuclideLine> lines_;
    double below_ = 0;
};

// How the descendants of a nuclide are counted with it.
enum class ChainMode {
    // Those that come into equilibrium with it, at their equilibrium activity (the default): each
    // descendant down to the first whose half-life is longer than the parent's or than 180 days,
    // as the "+D" convention of dose-coefficient tables counts them.
    kEquilibrium,
    kParent,    // the nuclide alone: freshly separated
    kIngrowth,  // the same descendants, grown in from the pure parent over an age (Bateman)
};

// "equilibrium", "parent" or "ingrowth"; throws Error naming the text otherwise.
ChainMode ParseChainMode(std::string_view text);
const char *ChainModeName(ChainMode mode);

// The longest half-life of a descendant counted in a chain, s: 180 days.
constexpr double kLongestMemberHalfLife = 180 * 86400.0;

// A nuclide and the descendants counted with it. The data's daughter column names the nucleus,
// not its state: where the parent feeds an isomer of it (Th-234 feeds Pa-234m), the isomeric
// branching of data/nuclide-isomer-branching.tsv splits the branch. The descendants a nuclide's
// file is given in equilibrium with (Ra-226D's) are in its lines already and are no members; nor
// are the lines of a member that its predecessor's file carries (the same transition: Cs-137's
// file carries Ba-137m's 661.655 keV line).
class Chain {
public:
    // Throws Error where the data cannot split a branch (an isomer without its branching).
    explicit Chain(const Nuclide &parent);

    struct Member {
        Nuclide nuclide;
        double ratio;           // equilibrium activity per activity of the parent (1 for the parent)
        double branching;       // the share of the parent's decays that reach it
        std::vector<std::pair<int, double>> from;  // predecessors' indices and their branching to it
        std::vector<SpectrumLine> yields;  // its lines not carried by a predecessor, per decay
        std::vector<double> carried;       // energies of its lines that a predecessor's file carries
    };
    const std::vector<Member> &members() const { return members_; }  // the parent first
    // A line of a member's file (`by`) that is another member's (`of`, a descendant) at its equilibrium
    // strength: Cs-137's file lists Ba-137m's 661.66 keV line and the X-rays of its conversion.
    struct CarriedLine {
        int by, of;
        double energy;  // keV, as `by`'s file gives it
    };
    const std::vector<CarriedLine> &carried_lines() const { return carried_lines_; }
    // A descendant that would be a member but whose evaluation the data lack (Ac-227's Th-227): its
    // share of the parent's decays; it and what follows it cannot be counted.
    struct Missing {
        std::string key;
        std::string half_life;  // as printed
        double branching;
    };
    const std::vector<Missing> &missing() const { return missing_; }
    // The descendant that ends the chain, and why ("Pb-210, 22.2 a, longer than 180 days"), or
    // empty where the chain ends at a stable or unlisted nucleus.
    const std::vector<std::string> &ends() const { return ends_; }

    // Each member's activity (Bq), the parent's being `activity` at time 0, after `seconds`: in
    // equilibrium (the parent decayed, the members in equilibrium with it), the parent alone, or
    // grown in from the pure parent.
    std::vector<double> Activities(double activity, double seconds, ChainMode mode) const;

private:
    // A branch to a descendant the data lack: the nucleus, its half-life as printed, the member it
    // comes from and the share of that member's decays.
    struct Lacking {
        std::string key, half_life;
        std::size_t from;
        double fraction;
    };
    // The branch of member m to the nucleus `key`: a member (new, or one more predecessor of one),
    // the end of the chain, or a descendant the data lack.
    void Branch(const Nuclide &parent, std::size_t m, const std::string &key, double fraction,
                std::vector<Lacking> *lacking);
    // The members' equilibrium ratios and branchings, lambda_p the parent's decay constant.
    void Ratios(double lambda_p);
    // Each member's lines, but those a predecessor's file carries.
    void SplitLines();

    std::vector<Member> members_;
    std::vector<std::string> ends_;
    std::vector<CarriedLine> carried_lines_;
    std::vector<Missing> missing_;
};

// The share of the parent's decays from which a chain's missing member is refused (1 %), and from
// which it is warned of (0.01 %; --info names every one).
constexpr double kMissingMemberRefused = 0.01;
constexpr double kMissingMemberWarned = 1e-4;

// Why the chain cannot be counted (a missing member of 1 % of the decays or more, named with its
// share and how to proceed), or empty; the smaller missing members it leaves out are added to
// warnings from 0.01 % of the decays.
std::string ChainFault(const Chain &chain, std::vector<std::string> *warnings);

// The cutoff of nuclide sources where none is given, keV: the L X-rays of a few keV that any vial
// or glove stops are left out, as the published constants leave them out.
constexpr double kDefaultCutoff = 20;

// The air-kerma rate constant, uGy m2 / (h MBq), of a nuclide as a source counts it: with its
// chain in equilibrium, or alone (ChainMode::kParent); the lines at or above the cutoff (keV).
// Throws Error for a cutoff that cannot be used, a chain that cannot be counted, and ingrowth (which
// has an age, not a constant).
double AirKermaRateConstant(const Nuclide &nuclide, double cutoff = kDefaultCutoff,
                            ChainMode chain = ChainMode::kEquilibrium, const Lookup &lookup = {});

// The mean energy of the betas a nuclide emits per decay, keV, where their bremsstrahlung can
// matter beside its lines (data/nuclide-beta-energies.tsv); 0 where the data do not give it.
double MeanBetaEnergy(const Nuclide &nuclide);

// A nuclide as people write it: "Co-60", "co60", "Co60", "60Co", "cobalt-60", "Tc-99m", "99mTc",
// "Ra-226D" (radium with its daughters). Throws Error for an unknown name, with what it might be.
Nuclide FindNuclide(std::string_view text);

// What a nuclide's file carries of an isomer that the data do not hold apart, in words (Sn-113's
// file carries In-113m's 391.698 keV line); empty for most.
std::vector<std::string> CarriedIsomers(const Nuclide &nuclide);

// A nuclide by its key exactly ("Pa-234m"), if the data have it.
std::optional<Nuclide> NuclideByKey(std::string_view key);

// The nuclides whose key or element holds the word (all for an empty word), by key.
std::vector<Nuclide> SearchNuclides(std::string_view word);

// A time with its unit, s, min, h, d, w (7 days), y or a (a year of 365.25 days), or their words
// (seconds, minutes, hours, days, weeks, years): seconds. Throws Error; months, which have no one
// length, are refused with the units that do.
double ParseDuration(std::string_view text);

// Why a time (s) of decay cannot be used, or null if it can: a finite number of zero or more.
const char *DurationFault(double seconds);

// Why a cutoff (keV) cannot be used, or null if it can: a finite energy of zero or more.
const char *CutoffFault(double kev);
// Throws Error ("bad cutoff ... keV: ...") for a cutoff that cannot be used.
void CheckCutoff(double kev);

// Names and words to look for longer than this are no nuclide's (nor its element's).
constexpr std::size_t kLongestNuclideName = 64;

}  // namespace att

#endif
