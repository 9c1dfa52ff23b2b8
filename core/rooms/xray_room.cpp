// The X-ray rooms of NCRP Report 147 as a room kind: the workload distributions and their air kerma
// per patient at 1 m, Archer's fits of each material's transmission, the image receptor's
// preshielding, and a tube's spectrum beside the fits.
#include <att/rooms/room_kind.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <att/beams/quantity.h>
#include <att/materials/library.h>
#include <att/materials/material.h>
#include <att/text/error.h>
#include <att/text/number.h>

#include "room_steps.h"
#include "text.h"
#include "xray_room_table.h"

namespace att {

namespace {

// A name reduced to its letters and digits, in lower case: "Rad Room (chest bucky)" is
// "radroomchestbucky".
std::string Folded(std::string_view text)
{
    std::string folded;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// The workload distributions and potentials of the fits, each once, in the order of the data.
const std::vector<std::string> &Workloads()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < kArcherFitCount; ++i) {
            std::string key = kArcherFits[i].key;
            if (std::string(kArcherFits[i].beam) == "ct")
                key = "CT " + key;
            if (std::find(n.begin(), n.end(), key) == n.end())
                n.push_back(key);
        }
        return n;
    }();
    return names;
}

// The materials of the fits: a key of one word, the name in the data, and other words for it.
struct BarrierMaterial {
    const char *key;
    const char *name;
    std::vector<const char *> aliases;
};

const std::vector<BarrierMaterial> &BarrierMaterials()
{
    static const std::vector<BarrierMaterial> materials = {
        {"lead", "Lead", {"pb"}},
        {"concrete", "Concrete", {"standard concrete", "standard-weight concrete"}},
        {"gypsum", "Gypsum Wallboard", {"gypsum wallboard", "wallboard", "drywall"}},
        {"steel", "Steel", {"fe", "iron"}},
        {"glass", "Plate Glass", {"plate glass"}},
        {"wood", "Wood", {}},
    };
    return materials;
}

const BarrierMaterial &FindBarrierMaterial(std::string_view text)
{
    const std::string folded = Folded(text);
    for (const BarrierMaterial &m : BarrierMaterials()) {
        if (folded == Folded(m.key) || folded == Folded(m.name))
            return m;
        for (const char *alias : m.aliases)
            if (folded == Folded(alias))
                return m;
    }
    std::vector<std::string> keys;
    for (const BarrierMaterial &m : BarrierMaterials())
        keys.push_back(m.key);
    throw Error("no transmission fit of " + Quoted(text) + ": the barrier materials are " + Listed(keys, "and"));
}

// A number of the room data, if it is there.
std::optional<double> RoomValue(std::string_view quantity, std::string_view key, std::string_view column)
{
    for (int i = 0; i < kRoomDatumCount; ++i) {
        const RoomDatum &d = kRoomData[i];
        if (quantity == d.quantity && key == d.key && (column.empty() || column == d.column))
            return d.value;
    }
    return std::nullopt;
}

// The preshielding's transmission in the fit of `lead`, and the thickness of each other material
// it amounts to: Table 4.6's own where it gives the material, else the thickness of the same
// transmission.
struct Preshielding {
    std::string said;  // as the summary gives it
    std::optional<double> receptor_lead;  // mm of lead, for "receptor" or "cross-table"
    std::string table_key;                // of the room data, for "receptor" or "cross-table"
    double mm = 0;                        // a thickness given ...
    std::string material;                 // ... of this material's fit
};

Preshielding ReadPreshielding(std::string_view text)
{
    Preshielding p;
    const std::string folded = Folded(text);
    if (folded == "receptor" || folded == "crosstable") {
        p.table_key = folded == "receptor" ? "image receptor in radiographic table or wall-mounted cassette holder "
                                             "(grid, cassette, supports)"
                                           : "cross-table lateral (grid and cassette only)";
        p.said = folded == "receptor" ? "receptor" : "cross-table";
        p.material = "lead";
        p.mm = *RoomValue("xpre_preshielding", p.table_key, "Lead");
        return p;
    }
    // "0.85mm", "0.85 mm", "72mm concrete": a thickness and a material, lead by default.
    std::string s(text);
    const std::size_t blank = s.find_first_of(" \t", s.find_first_not_of(" \t0123456789.eE+-"));
    std::string thickness = s, material = "lead";
    if (blank != std::string::npos) {
        thickness = s.substr(0, blank);
        const std::size_t start = s.find_first_not_of(" \t", blank);
        if (start != std::string::npos)
            material = s.substr(start);
    }
    const std::string bad = "bad preshielding " + Quoted(text) +
                            ": receptor (Table 4.6, an image receptor's grid, cassette and supports), cross-table, "
                            "or a thickness in mm of a barrier material (0.85mm, 72mm concrete)";
    std::string number = thickness;
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "mm") == 0)
        number.resize(number.size() - 2);
    const std::optional<double> mm = WholeNumber(number);
    if (!mm || !(*mm >= 0))
        throw Error(bad);
    p.mm = *mm;
    p.material = FindBarrierMaterial(material).key;
    p.said = NumberText(*mm) + " mm " + p.material;
    return p;
}

// A material's transmission by Archer's fit.
class ArcherModel : public TransmissionModel {
public:
    explicit ArcherModel(ArcherFit fit) : fit_(std::move(fit)) {}
    double Transmission(double mm) const override { return ArcherTransmission(fit_, mm); }
    double Thickness(double transmission) const override { return ArcherThickness(fit_, transmission); }

private:
    ArcherFit fit_;
};

class Xray : public RoomKind {
public:
    void Unshielded(const BarrierQuestion &q, BarrierAnswer *a) const override;
    BarrierThickness ThicknessOf(const BarrierQuestion &q, BarrierAnswer *a, const std::string &name) const override;
    std::string DefaultMaterial() const override { return "lead"; }
};

void Xray::Unshielded(const BarrierQuestion &q, BarrierAnswer *a) const
{
    const bool primary = q.beam == BarrierBeam::kPrimary;
    a->workload = FindWorkload(q.workload);
    const bool ct = a->workload.rfind("CT ", 0) == 0;
    if (ct && primary)
        throw Error("a CT scanner's barriers are secondary: give --barrier secondary");
    CheckPoint(q);
    if (q.use && !primary)
        throw Error("a use factor is of a primary barrier: the secondary radiation reaches every barrier");
    a->use = q.use.value_or(1);
    if (!(a->use > 0 && a->use <= 1))
        throw Error("bad use factor " + NumberText(a->use) + ": a fraction above 0 and at most 1");
    if (!q.preshielding.empty() && !primary)
        throw Error("preshielding is of a primary barrier: the image receptor stands in the primary beam only");

    // The air kerma per patient at 1 m: given, or the data's for the distribution.
    if (q.kerma_per_patient) {
        if (!(*q.kerma_per_patient > 0) || !std::isfinite(*q.kerma_per_patient))
            throw Error("bad air kerma per patient " + NumberText(*q.kerma_per_patient) + " mGy: a positive number");
        a->kerma_per_patient = *q.kerma_per_patient;
    } else {
        const std::optional<double> k =
            primary ? RoomValue("K1P_primary_air_kerma_per_patient_at_1m", a->workload, "")
                    : RoomValue("Table4.7_secondary_at_1m", a->workload,
                                q.scatter == ScatterAngle::kSide ? "K1sec leakage+side-scatter"
                                                                 : "K1sec leakage+forward/backscatter");
        if (!k)
            throw Error(std::string("no ") + (primary ? "primary" : "secondary") + " air kerma per patient at 1 m " +
                        "is given for " + Quoted(a->workload) + ": give it with --kerma-per-patient K (mGy)");
        a->kerma_per_patient = *k;
    }
    // The patients a week: given, or the workload's total over its workload per patient.
    if (q.patients && q.workload_total)
        throw Error("give the patients a week or the workload's total, not both");
    if (q.patients) {
        if (!(*q.patients > 0) || !std::isfinite(*q.patients))
            throw Error("bad patients a week " + NumberText(*q.patients) + ": a positive number");
        a->patients = *q.patients;
    } else if (q.workload_total) {
        const std::optional<double> norm = RoomValue("Wnorm", a->workload, "Table 4.2 total");
        if (!norm)
            throw Error("no workload per patient is given for " + Quoted(a->workload) + ": give the patients a week");
        if (!(*q.workload_total > 0) || !std::isfinite(*q.workload_total))
            throw Error("bad workload " + NumberText(*q.workload_total) + " mA min/week: a positive number");
        a->patients = *q.workload_total / *norm;
        a->steps.push_back("N = W / Wnorm = " + Step(*q.workload_total) + " mA min/week / " + Step(*norm) +
                           " mA min/patient = " + Step(a->patients) + " patients/week");
    } else {
        throw Error("give the patients a week (--patients N) or the workload's total (--workload-total W, mA min/week)");
    }

    const double d2 = q.distance * q.distance;
    a->kerma_unshielded = a->kerma_per_patient * a->use * a->patients / d2;
    if (primary)
        a->steps.push_back("K(0) = K1 U N / d^2 = " + Step(a->kerma_per_patient) + " mGy x " + Step(a->use) + " x " +
                           Step(a->patients) + " / " + Step(q.distance) + "^2 m^2 = " + Step(a->kerma_unshielded) +
                           " mGy/week");
    else
        a->steps.push_back("K(0) = K1 N / d^2 = " + Step(a->kerma_per_patient) + " mGy x " + Step(a->patients) + " / " +
                           Step(q.distance) + "^2 m^2 = " + Step(a->kerma_unshielded) + " mGy/week");
}

BarrierThickness Xray::ThicknessOf(const BarrierQuestion &q, BarrierAnswer *a, const std::string &name) const
{
    std::optional<Preshielding> pre;
    if (!q.preshielding.empty())
        pre = ReadPreshielding(q.preshielding);

    const BarrierMaterial &m = FindBarrierMaterial(name);
    if (std::any_of(a->thicknesses.begin(), a->thicknesses.end(), [&](const BarrierThickness &t) { return t.key == m.key; }))
        throw Error(std::string("the material ") + m.key + " is asked twice");
    BarrierThickness t;
    t.key = m.key;
    t.fit = FindArcherFit(q.beam, a->workload, m.name);
    t.total = ArcherThickness(t.fit, a->transmission);
    if (pre) {
        // The preshielding in this material: the table's own, else the thickness of the same
        // transmission as the preshielding's.
        const std::optional<double> own =
            pre->table_key.empty() ? std::nullopt : RoomValue("xpre_preshielding", pre->table_key, m.name);
        if (own) {
            t.preshielding = *own;
        } else if (pre->material == m.key) {
            t.preshielding = pre->mm;
        } else {
            const ArcherFit of = FindArcherFit(q.beam, a->workload, pre->material);
            t.preshielding = ArcherThickness(t.fit, ArcherTransmission(of, pre->mm));
        }
    }
    t.thickness = std::max(0.0, t.total - t.preshielding);
    const double r = t.fit.beta / t.fit.alpha;
    a->steps.push_back("x" + std::string(pre ? " + x_pre" : "") + " of " + m.key +
                       " = ln[(B^-g + b/a) / (1 + b/a)] / (a g) = ln[(" + Step(a->transmission) + "^-" +
                       Step(t.fit.gamma) + " + " + Step(r) + ") / (1 + " + Step(r) + ")] / (" + Step(t.fit.alpha) +
                       " x " + Step(t.fit.gamma) + ") = " + Step(t.total) + " mm (a " + Step(t.fit.alpha) +
                       "/mm, b " + Step(t.fit.beta) + "/mm, g " + Step(t.fit.gamma) + ": " + t.fit.source + ")" +
                       (pre ? "; less x_pre " + Step(t.preshielding) + " mm = " + Step(t.thickness) + " mm" : ""));
    if (!q.spectrum.empty() && a->transmission < 1 && (t.key == "lead" || t.key == "concrete")) {
        t.spectrum_narrow = SpectrumBarrierThickness(q.spectrum, t.key, a->transmission, false);
        t.spectrum_broad = SpectrumBarrierThickness(q.spectrum, t.key, a->transmission, true);
        a->steps.push_back(std::string("of the spectrum, the ") + m.key + " whose air-kerma transmission is B: " +
                           Step(*t.spectrum_narrow) + " mm by the narrow beam, " + Step(*t.spectrum_broad) +
                           " mm by the broad (exposure buildup), beside the fit's " + Step(t.total) + " mm");
    }
    if (pre && t.total > 0 && t.thickness == 0)
        a->warnings.push_back("the preshielding (" + NumberText(t.preshielding, 4) + " mm of " + m.key +
                              ") alone brings the transmission below B: no " + m.key + " is needed beyond it");
    t.model = std::make_shared<ArcherModel>(t.fit);
    return t;
}

}  // namespace

const RoomKind &XrayRoom()
{
    static const Xray kind;
    return kind;
}

double SpectrumBarrierThickness(const std::vector<SpectrumLine> &spectrum, std::string_view material,
                                double transmission, bool broad)
{
    const BarrierMaterial &m = FindBarrierMaterial(material);
    const std::string key = m.key;
    if (key != "lead" && key != "concrete")
        throw Error(std::string("no material of the library stands for ") + m.name + " beside a spectrum: lead and "
                    "concrete only");
    Material stands = Resolve(key == "lead" ? "Pb" : "concrete-ordinary");
    if (key == "concrete")
        stands.SetDensity(2.35);
    if (!(transmission > 0 && transmission < 1))
        throw Error("bad transmission " + NumberText(transmission) + ": from 0 to 1, both left out");
    const Spectrum s(CheckLines(spectrum, kSpectrumLines));
    // The air kerma through x mm, each line's air kerma (fluence times E mu_en/rho of air) times
    // its narrow or broad transmission, over the whole.
    Conditions conditions;
    const Evaluator air(DryAir(), {Quantity::kMuEnRho}, conditions);
    std::vector<double> kerma;
    double whole = 0;
    for (const SpectrumLine &line : s.lines()) {
        kerma.push_back(line.weight * line.energy * air.Value(line.energy));
        whole += kerma.back();
    }
    Conditions c;
    c.response = BuildupResponse::kExposure;
    Evaluator e(std::vector<Layer>{Layer{stands, 0.0}}, {broad ? Quantity::kTransmissionBroad : Quantity::kTransmission},
                c, Absent::kNearest);
    const auto through = [&](double mm) {
        e.SetThicknesses({mm / 10});
        double sum = 0;
        for (std::size_t i = 0; i < kerma.size(); ++i)
            sum += kerma[i] * e.Value(s.lines()[i].energy);
        return sum / whole;
    };
    const std::optional<double> mm = ThicknessMeeting(through, transmission, 1e-9, 1e5);
    if (!mm)
        throw Error("no thickness of " + key + " within 100 m lets " + NumberText(transmission) +
                    " of the spectrum's air kerma through");
    return *mm;
}

double ArcherTransmission(const ArcherFit &fit, double mm)
{
    const double r = fit.beta / fit.alpha;
    return std::pow((1 + r) * std::exp(fit.alpha * fit.gamma * mm) - r, -1 / fit.gamma);
}

double ArcherThickness(const ArcherFit &fit, double transmission)
{
    if (!(transmission < 1))
        return 0;
    const double r = fit.beta / fit.alpha;
    return std::log((std::pow(transmission, -fit.gamma) + r) / (1 + r)) / (fit.alpha * fit.gamma);
}

std::string FindWorkload(std::string_view text)
{
    std::string folded = Folded(text);
    // A potential: "100kVp", "100 kVp", "100"; a CT scanner's: "CT 120kVp".
    if (folded.size() > 3 && folded.compare(folded.size() - 3, 3, "kvp") == 0)
        folded.resize(folded.size() - 3);
    for (const std::string &name : Workloads()) {
        std::string key = Folded(name);
        if (key.size() > 3 && key.compare(key.size() - 3, 3, "kvp") == 0)
            key.resize(key.size() - 3);
        // "R&F room" folds to "rfroom": the distributions are named by it or without "room".
        if (folded == key || folded + "room" == key)
            return name;
    }
    std::vector<std::string> near;
    for (const std::string &name : Workloads())
        if (name.find("kVp") == std::string::npos &&
            (EditDistance(folded, Folded(name), 4) <= 3 || Folded(name).find(folded) != std::string::npos))
            near.push_back(Quoted(name));
    std::vector<std::string> distributions;
    for (const std::string &name : Workloads())
        if (name.find("kVp") == std::string::npos)
            distributions.push_back(name);
    throw Error("unknown workload " + Quoted(text) + (near.empty() ? "" : " (did you mean " + Listed(near, "or") + "?)") +
                ": the clinical distributions are " + Listed(distributions, "and") +
                ", or a potential such as 100kVp (CT 120kVp of a CT scanner)");
}

ArcherFit FindArcherFit(BarrierBeam beam, const std::string &workload, std::string_view material)
{
    const BarrierMaterial &m = FindBarrierMaterial(material);
    const bool ct = workload.rfind("CT ", 0) == 0;
    const std::string key = ct ? workload.substr(3) : workload;
    const char *kind = ct ? "ct" : beam == BarrierBeam::kPrimary ? "primary" : "secondary";
    for (int i = 0; i < kArcherFitCount; ++i) {
        const ArcherFitData &f = kArcherFits[i];
        if (kind == std::string(f.beam) && key == f.key && std::string(m.name) == f.material)
            return {workload, f.material, f.alpha, f.beta, f.gamma, f.source};
    }
    throw Error(std::string("no fit of the ") + (ct ? "CT scanner's secondary" : kind) + " transmission of " +
                m.name + " for " + Quoted(workload) + " is printed");
}

}  // namespace att
