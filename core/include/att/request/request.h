// What a user asks of the core, whatever the front end: the one place where the rules of a request
// live, with their messages. attcalc fills a Request from its command line, the web page from its
// form; the core checks it and plans the table (its layers, columns and energies) or says, in the
// same words for every front end, what cannot be asked. The names of attcalc's options are the
// vocabulary of the messages ("-x gives a thickness to ..."): a front end names the field an error
// is about by the option it carries.
#ifndef ATT_REQUEST_H
#define ATT_REQUEST_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/rooms/barrier.h>
#include <att/beams/dose.h>
#include <att/text/error.h>
#include <att/beams/layer.h>
#include <att/materials/material.h>
#include <att/sources/nuclide.h>
#include <att/beams/quantity.h>
#include <att/sources/emitter.h>
#include <att/sources/source.h>
#include <att/request/table.h>
#include <att/transport/transport.h>
#include <att/text/units.h>

namespace att {

// A request that cannot be carried out as asked: the option it concerns ("-x", "-o", "-L",
// "MATERIAL", "ENERGY": a front end names its own field by it), whether the message names that
// option itself (or leaves it to the front end to say where), and whether it is a mistake of the
// request (a usage error: an option that does not fit, a value of the wrong form) or of its data
// (an energy outside the tables: the kind says which).
class RequestError : public Error {
public:
    RequestError(const std::string &message, std::string option, bool usage, ErrorKind kind = ErrorKind::kInput,
                 bool named = false)
        : Error(message, kind), option_(std::move(option)), usage_(usage), named_(named)
    {
    }
    const std::string &option() const { return option_; }
    bool usage() const { return usage_; }
    bool named() const { return named_; }

private:
    std::string option_;
    bool usage_;
    bool named_;
};

// Values of options, each with the core's words: a fraction 0 < T < 1 for -t, 1 to 17 digits for
// -p, a length above zero for --distance. Throw RequestError.
double ParseTransmission(std::string_view text);
int ParsePrecision(std::string_view text);
double ParseDistance(std::string_view text);

// Distances separated by commas, "15cm,1m,2m", each as ParseDistance reads it.
std::vector<double> ParseDistances(std::string_view text);

// Everything a front end can ask: a table, a description, a spectrum or a point source, each
// option in its value (as the table of options, options.h, reads it), and the texts the core reads
// itself when it plans (layers, energies, grid, columns, the cutoff, the target). attcalc fills it
// from its command line, the page from its form, by the same table.
struct Request {
    // What is looked at, and how.
    std::optional<std::string> file;     // -f: a composition file instead of MATERIAL
    std::optional<Material> material;    // MATERIAL or -f's, as the front end read it, -d applied;
                                         // none for layers
    std::vector<std::string> layers;     // -L, in beam order
    std::optional<double> density;       // -d, g/cm3
    Conditions conditions;               // -i, --extrapolate, -x, -t, -b's response, --layers-rule,
                                         // --dose's geometry
    bool buildup = false;                // -b given
    std::optional<std::string> columns;  // -o
    std::optional<std::string> grid;     // -g
    bool edges = false;                  // -e
    std::vector<std::string> energies;   // as typed, each with an optional unit
    EnergyUnit unit = EnergyUnit::kKeV;  // -u: of energies without one, and of the output
    bool info = false;                   // --info

    // A spectrum, or a point source and where it is looked at from.
    std::optional<std::string> spectrum;  // --spectrum FILE
    std::optional<std::string> source;    // --source FILE
    std::vector<std::string> nuclides;    // --nuclide, "NAME" or "NAME ACTIVITY"
    std::vector<double> distances;        // --distance, cm: one or more
    std::optional<double> activity;       // --activity, Bq (or per activity_per)
    ActivityPer activity_per = ActivityPer::kWhole;
    std::optional<std::string> cutoff;    // --cutoff as typed, read in -u's unit (PlanCutoff)
    std::optional<ChainMode> chain;       // --chain
    bool air = false;                     // --air: count the air between source and point
    std::optional<double> decay;          // --decay, s
    std::optional<DoseQuantity> dose;     // --dose
    std::optional<std::string> target;    // --target RATE, read once the quantity is known
    std::optional<std::string> buildup_medium;  // --buildup-medium M, read by PlanBuildupMedium
    std::optional<std::string> shape;     // --shape S: the source spread over it (PlanShape)
    std::optional<std::string> fill;      // --fill MAT: the shape's own material
    std::optional<std::string> clad;      // --clad 'T MAT': a wall around it
    std::optional<double> tolerance;      // --tolerance: of the integration over the shape
    std::vector<Point3> points;           // --at, in place of --distance

    // A barrier of a diagnostic X-ray room (with --distance, in metres there).
    std::optional<BarrierBeam> barrier;          // --barrier primary|secondary
    std::optional<std::string> workload;         // --workload
    std::optional<double> patients;              // --patients, a week
    std::optional<double> workload_total;        // --workload-total, mA min a week
    std::optional<double> occupancy;             // --occupancy T
    std::optional<double> use;                   // --use U
    std::optional<double> goal;                  // --goal P, mGy/week
    std::optional<std::string> preshielding;     // --preshielding
    std::vector<std::string> barrier_materials;  // --material, of the commas
    std::optional<double> kerma_per_patient;     // --kerma-per-patient K1, mGy at 1 m
    std::optional<ScatterAngle> scatter;         // --scatter side|forward
    std::optional<std::string> room;             // --room FILE: a room's barriers

    // --transport N and its settings (histories 0 until it is given); the last of --seed, --threads
    // and --transport-geometry given, for a refusal without it.
    std::optional<TransportSettings> transport;
    const char *transport_option = nullptr;

    // How the answer is written, and what else a front end is asked to do.
    bool csv = false;          // --csv
    bool header = true;        // --no-header
    int precision = 6;         // -p
    bool list = false;         // -l
    bool list_nuclides = false;  // --nuclides
};

// The material of --buildup-medium, if given. Throws RequestError (option "--buildup-medium").
std::optional<Material> PlanBuildupMedium(const Request &request);

// A source with a shape: --shape's, its fill and clad. Throws RequestError naming the option.
std::optional<ShapePlan> PlanShape(const Request &request);

// A shape's clad as typed, "1.5mm Fe": a layer with its thickness. Throws Error.
Layer ParseClad(std::string_view text);

// A point of a source's frame, "x=1m y=0 z=50cm" (each a length, cm by default; one not given is
// 0). Throws RequestError (option "--at").
Point3 ParsePoint(std::string_view text);

// A tolerance of an integration: a fraction from 1e-12 to 0.1. Throws RequestError.
double ParseTolerance(std::string_view text);

// The cutoff of --cutoff (keV), read in the unit of -u; none where none is given. Throws
// RequestError (option "--cutoff") for a text that is no energy or a cutoff that cannot be used.
std::optional<double> PlanCutoff(const Request &request);

// Which options go together: of a point source, of a spectrum, and --distance and --activity only
// with a source. Throws RequestError.
void CheckOptions(const Request &request);

// The layers of -L in beam order: only the last may lack a thickness, and only for -t to find it;
// what reading their materials calls for saying is added to `warnings`. Throws RequestError
// (option "-L").
std::vector<Layer> PlanLayers(const Request &request, std::vector<std::string> *warnings = nullptr);

// A table planned: its layers (one material is a layer of its own thickness, if any), columns,
// what an absent value becomes, and the energies or the grid, each energy checked.
struct TablePlan {
    std::vector<Layer> layers;
    bool stack = false;  // the layers were given as such (-L), even one
    std::vector<Column> columns;
    Absent absent = Absent::kError;
    std::optional<Evaluator> evaluator;  // of the columns
    std::optional<Grid> grid;
    std::vector<double> energies;  // keV, of the request's texts; none: a grid, or read later
};

// Every rule of a table request, in the order the request is read: the layers (of PlanLayers, or
// none for the request's material), what goes with them, the columns (named, or the default for
// what is known) and their evaluator (a column that the model or the layers do not give is a
// usage error; one that needs what is not known, a density or a thickness, is said by its kind),
// the grid or the energies. Throws RequestError.
TablePlan PlanTable(const Request &request, std::vector<Layer> layers);

// An energy as typed (with an optional unit), checked for the conditions' tables; throws
// RequestError whose message begins with the text quoted ("\"0.5\": energy 0.5 keV is outside
// the tables...").
double PlanEnergy(std::string_view text, const Request &request);

// A description (--info) takes no energies. Throws RequestError.
void CheckInfo(const Request &request);

// What a point source shines through: the layers of PlanLayers, or the request's material with its
// thickness (-x); with --target, the last of them without a thickness. Throws RequestError.
std::vector<Layer> PlanSourceLayers(const Request &request, std::vector<Layer> layers);

// What a spectrum goes through: the layers of PlanLayers, the request's material with -x as one
// more; a material without -x is the one its half-value layers are of (*material). Throws
// RequestError.
std::vector<Layer> PlanSpectrumLayers(const Request &request, std::vector<Layer> layers,
                                      std::optional<Material> *material);

}  // namespace att

#endif
