// Barriers of diagnostic X-ray rooms: the broad-beam transmission that brings the air kerma behind
// a barrier down to a design goal, and the thickness of each material that gives it, from
// Archer's three-parameter fits of the transmission of clinical workload distributions.
//
// Unshielded air kerma per week at the point, d metres from the source (the tube's focus for the
// primary beam, the patient for scatter and leakage):
//   primary    K(0) = K1 U N / d^2     (K1: the primary air kerma per patient at 1 m, U the use factor)
//   secondary  K(0) = K1 N / d^2       (K1: leakage and scatter per patient at 1 m)
// with N patients a week. The barrier must let B = (P/T) / K(0) through, P the design goal
// (mGy/week) and T the occupancy. The fit B(x) = [(1 + b/a) exp(a g x) - b/a]^(-1/g) (x in mm)
// inverts to x = ln[(B^-g + b/a) / (1 + b/a)] / (a g). Of a primary barrier the image receptor
// (its grid, cassette and supports) already stops part of the beam, the preshielding: the
// barrier to build is x less it.
#ifndef ATT_BARRIER_H
#define ATT_BARRIER_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/beams/spectrum.h>

namespace att {

enum class BarrierBeam { kPrimary, kSecondary };

// The secondary air kerma per patient: leakage with side scatter (90 degrees, most walls) or with
// forward and back scatter (135 degrees).
enum class ScatterAngle { kSide, kForward };

// A fit of the transmission of one material for one workload distribution (or potential).
struct ArcherFit {
    std::string workload;  // "Chest Room", "100 kVp", "CT 120 kVp"
    std::string material;  // "Lead", "Concrete", "Gypsum Wallboard", "Steel", "Plate Glass", "Wood"
    double alpha = 0, beta = 0, gamma = 0;  // 1/mm, 1/mm, -
    std::string source;    // where it is printed
};

// B at x mm, and the thickness (mm) at which B falls to `transmission` (0 where it is 1 or more).
double ArcherTransmission(const ArcherFit &fit, double mm);
double ArcherThickness(const ArcherFit &fit, double transmission);

// The workload distribution a text names ("rad room chest bucky", "Chest room"), in any case and
// spacing, or a potential ("100kVp", "100 kVp"; "CT 120kVp" of a CT scanner). Throws Error with
// the names, and what the text may have meant.
std::string FindWorkload(std::string_view text);

// The fit of a material (lead, concrete, gypsum, steel, glass, wood, or their names in the data)
// for the beam and workload. Throws Error where none is printed.
ArcherFit FindArcherFit(BarrierBeam beam, const std::string &workload, std::string_view material);

// What is asked of one barrier.
struct BarrierQuestion {
    BarrierBeam beam = BarrierBeam::kPrimary;
    std::string workload;                      // as typed
    std::optional<double> patients;            // N a week
    std::optional<double> workload_total;      // mA min a week, instead of N (N = W / Wnorm)
    double distance = 0;                       // m
    double occupancy = 1;                      // T
    std::optional<double> use;                 // U, of a primary barrier (1 if not given)
    double goal = 0;                           // P, mGy/week
    std::optional<double> kerma_per_patient;   // K1, mGy at 1 m, instead of the data's
    ScatterAngle scatter = ScatterAngle::kSide;
    std::string preshielding;                  // "", "receptor", "cross-table", or "0.85mm" / "72mm concrete"
    std::vector<std::string> materials;        // lead, concrete, ...; lead if none
    // A tube's spectrum (photon fluence per bin) beside the fits: the thickness of lead and
    // concrete whose air-kerma transmission of it is B, narrow and broad beam.
    std::vector<SpectrumLine> spectrum;
};

class TransmissionModel;  // room_kind.h

// The thickness of one material.
struct BarrierThickness {
    std::string key;            // "lead", "concrete", "gypsum", "steel", "glass", "wood"
    ArcherFit fit;
    std::shared_ptr<const TransmissionModel> model;  // of the fit, or the kind's own
    double total = 0;           // mm: what the transmission needs
    double preshielding = 0;    // mm of this material that the preshielding amounts to
    double thickness = 0;       // mm: the barrier to build, total less the preshielding (0 at least)
    // With a spectrum: the thickness (mm, with the preshielding) at which its air-kerma
    // transmission is B, by the narrow beam and by the broad (exposure buildup of the material);
    // none for a material that no library material stands for.
    std::optional<double> spectrum_narrow, spectrum_broad;
};

// The thickness (mm) of a barrier material (lead: Pb at 11.35 g/cm3; concrete: ordinary concrete
// at 2.35 g/cm3, the report's standard-weight concrete) whose air-kerma transmission of the
// spectrum is `transmission`, by the narrow or the broad beam. Throws Error for another material,
// a transmission outside (0, 1), and as the spectrum's transmission does.
double SpectrumBarrierThickness(const std::vector<SpectrumLine> &spectrum, std::string_view material,
                                double transmission, bool broad);

struct BarrierAnswer {
    std::string workload;       // the distribution's name
    double kerma_per_patient = 0;  // K1, mGy at 1 m
    double patients = 0;        // N a week
    double use = 1;
    double kerma_unshielded = 0;   // K(0), mGy/week
    double transmission = 0;    // B
    std::vector<BarrierThickness> thicknesses;
    std::vector<std::string> steps;     // each equation with its numbers
    std::vector<std::string> warnings;
};

// Throws Error for a workload, material or preshielding unknown, a number out of range (a
// distance, patients, goal or kerma that is not positive, a use factor or occupancy outside
// (0, 1]), a primary air kerma the data do not give (--kerma-per-patient then), and
// preshielding of a secondary barrier.
BarrierAnswer SolveBarrier(const BarrierQuestion &q);

// Several sources on one barrier (the primary beams of several workloads, a tube's secondary
// radiation beside them, several tubes in one room): each source's K(0) and transmission as
// SolveBarrier gives them, and for each material the one thickness at which the kerma each lets
// through (past its own preshielding) sums to P/T, the goal and occupancy being the first
// source's. The answer's kerma_unshielded is the sum, its transmission (P/T) over it. Throws
// Error as SolveBarrier does, for no source, and for sources of other goals or occupancies.
BarrierAnswer SolveBarrierOfSources(const std::vector<BarrierQuestion> &sources);

// A fraction as the report prints them, "1/5", "0.2" or "1"; throws Error naming `what`.
double ParseFraction(std::string_view text, const char *what);

// A positive number, the whole text; throws Error naming `what`.
double ParseBarrierNumber(std::string_view text, const char *what);

// A design goal, air kerma a week: a number with an optional unit mGy/week (the default),
// uGy/week or mGy/wk. Returns mGy/week; throws Error naming the text.
double ParseGoal(std::string_view text);
// The air kerma per patient at 1 m, mGy: a number (mGy) or with its unit (2.3mGy, 500uGy). Throws Error.
double ParseKermaPerPatient(std::string_view text);

}  // namespace att

#endif
