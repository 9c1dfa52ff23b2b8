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

#include <att/error.h>
#include <att/layer.h>
#include <att/material.h>
#include <att/quantity.h>
#include <att/table.h>
#include <att/units.h>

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

// Everything a front end can ask for a table, a description, a spectrum or a point source: the
// options given, in their values, and the texts the core reads itself (layers, energies, grid,
// columns).
struct Request {
    std::vector<std::string> layers;     // -L, in beam order
    std::optional<Material> material;    // MATERIAL or -f, its density (-d) applied; none for layers
    bool file = false;                   // the material is a composition file's (-f)
    bool density = false;                // -d given
    Conditions conditions;               // model, extrapolation, -x, -t, -b's response, the layer rule
    bool buildup = false;                // -b given
    std::optional<std::string> columns;  // -o
    std::optional<std::string> grid;     // -g
    bool edges = false;                  // -e
    std::vector<std::string> energies;   // as typed, each with an optional unit
    EnergyUnit unit = EnergyUnit::kKeV;  // -u
    bool info = false;                   // --info
    bool spectrum = false;               // --spectrum given
    bool source = false;                 // --source given
    bool nuclides = false;               // --nuclide given
    bool nuclide_without_activity = false;  // a --nuclide without an activity of its own or --activity
    bool distance = false;               // --distance given
    bool activity = false;               // --activity given
    bool cutoff = false, air = false, decay = false, dose = false, target = false;  // of a point source
    bool chain = false;                  // --chain given
};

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
