#include <att/request/request.h>

#include <algorithm>
#include <cmath>

#include <att/physics/coefficients.h>
#include <att/request/options.h>
#include <att/sources/nuclide.h>
#include <att/text/number.h>
#include <att/sources/shape.h>

#include "text.h"

namespace att {

namespace {

// A usage error whose message names its option itself.
[[noreturn]] void Refuse(const std::string &option, const std::string &message)
{
    throw RequestError(message, option, true, ErrorKind::kInput, true);
}

bool WholeNumber(std::string_view text, double *value)
{
    const char *end = text.data() + text.size();
    const NumberRead read = ReadDecimal(text.data(), end, value);
    return read.status == NumberStatus::kOk && read.end == end;
}

}  // namespace

double ParseTransmission(std::string_view text)
{
    double t = 0;
    if (!WholeNumber(text, &t) || !(t > 0 && t < 1))
        throw RequestError("bad transmission " + Quoted(text) + ": a fraction above 0 and below 1", "-t", true);
    return t;
}

int ParsePrecision(std::string_view text)
{
    double p = 0;
    if (!WholeNumber(text, &p) || p != std::floor(p) || p < 1 || p > 17)
        throw RequestError("bad precision " + Quoted(text) + ": 1 to 17 digits", "-p", true);
    return static_cast<int>(p);
}

double ParseDistance(std::string_view text)
{
    double cm = 0;
    try {
        cm = ParseLength(text, "distance");
    } catch (const Error &error) {
        throw RequestError(error.what(), "--distance", true);
    }
    if (!(cm > 0))
        throw RequestError("bad distance " + Quoted(text) + ": a distance is a length above zero", "--distance", true);
    return cm;
}

std::vector<double> ParseDistances(std::string_view text)
{
    std::vector<double> out;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        out.push_back(ParseDistance(text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos)
            return out;
        start = comma + 1;
    }
}

std::vector<Layer> PlanLayers(const Request &request, std::vector<std::string> *warnings)
{
    std::vector<Layer> layers;
    for (std::size_t i = 0; i < request.layers.size(); ++i) {
        const std::string &text = request.layers[i];
        try {
            layers.push_back(ParseLayer(text, warnings));
        } catch (const Error &error) {
            // A missing density is a mistake of the request; any other, of its text.
            throw RequestError(error.what(), "-L", error.kind() == ErrorKind::kNoDensity, error.kind());
        }
        const bool found = request.conditions.transmission || request.source || !request.nuclides.empty();
        if (!layers.back().thickness && (i + 1 < request.layers.size() || !found))
            Refuse("-L", "layer " + Quoted(text) + " has no thickness: give one, as \"2mm " + text +
                             "\" (only the last layer may go without, for -t to find)");
    }
    return layers;
}

double PlanEnergy(std::string_view text, const Request &request)
{
    try {
        const double energy = ParseEnergy(text, request.unit);
        CheckEnergy(energy, request.conditions.lookup);
        return energy;
    } catch (const Error &error) {
        throw RequestError(Quoted(text) + ": " + error.what(), "ENERGY", false, error.kind(), true);
    }
}

namespace {

// The columns asked for, or the default for what is known; and what becomes of a value no table
// has at an energy: an empty field among the default columns, an error when asked for by name.
std::vector<Column> PlanColumns(const Request &r, const Conditions &c, const std::vector<Layer> &layers,
                                Absent *absent)
{
    *absent = Absent::kError;
    const bool stack = !r.layers.empty();
    if (r.columns) {
        std::vector<Column> columns;
        try {
            columns = ParseColumns(*r.columns);
        } catch (const Error &error) {
            throw RequestError(error.what(), "-o", true);
        }
        const auto none = [&columns](bool (*uses)(const Column &)) {
            return std::none_of(columns.begin(), columns.end(), uses);
        };
        if (c.thickness && none([](const Column &col) { return Describe(col.quantity).needs_thickness; })) {
            std::vector<std::string> users;
            for (const QuantityInfo &q : Quantities())
                if (q.needs_thickness)
                    users.push_back(q.name);
            Refuse("-x", "-x gives a thickness to " + Listed(users, "or") + "; -o asks for none of them");
        }
        if (c.transmission && none([](const Column &col) { return col.quantity == Quantity::kThickness; }))
            Refuse("-t", "-t gives the transmission of the column thickness, and -o does not ask for it");
        if (r.buildup && none([](const Column &col) {
                return Describe(col.quantity).broad || col.quantity == Quantity::kThickness ||
                       col.quantity == Quantity::kBuildupTransport || col.quantity == Quantity::kBuildupTransportRelErr;
            }))
            Refuse("-b", "-b gives the response of buildup, transmission_broad and the broad-beam thickness; -o asks "
                         "for none of them");
        return columns;
    }
    *absent = Absent::kEmpty;
    const bool every_thickness =
        std::all_of(layers.begin(), layers.end(), [](const Layer &l) { return bool(l.thickness); });
    if (r.buildup && !every_thickness && !c.transmission)
        Refuse("-b", std::string("-b gives the buildup factor of a thickness: give ") +
                         (stack ? "each layer its thickness" : "one with -x T") +
                         ", or -t T for the broad-beam thickness");
    return DefaultColumns(layers, stack, c, r.buildup);
}

}  // namespace

TablePlan PlanTable(const Request &r, std::vector<Layer> layers)
{
    TablePlan plan;
    plan.stack = !r.layers.empty();
    if (layers.empty()) {
        if (!r.material)
            Refuse("MATERIAL", "no material given");
        layers.push_back({*r.material, r.conditions.thickness});
    } else if (r.file || r.info || r.conditions.thickness || r.density) {
        const char *option = r.file ? "-f" : r.info ? "--info" : r.conditions.thickness ? "-x" : "-d";
        Refuse(option, std::string(option) +
                           " is of one MATERIAL; with -L each layer has its material, thickness and density");
    }
    // The conditions of the columns, with the transport of the layers where it is asked.
    Conditions conditions = r.conditions;
    if (r.transport)
        conditions.transport = TransportOfLayers(*r.transport);
    plan.columns = PlanColumns(r, conditions, layers, &plan.absent);
    plan.layers = std::move(layers);
    try {
        if (!plan.stack)
            plan.evaluator.emplace(plan.layers[0].material, plan.columns, conditions, plan.absent);
        else
            plan.evaluator.emplace(plan.layers, plan.columns, conditions, plan.absent);
    } catch (const Error &error) {
        throw RequestError(error.what(), "-o", error.kind() == ErrorKind::kInput, error.kind(), true);
    }
    if (r.grid && !r.energies.empty())
        Refuse("-g", "give energies or a grid (-g), not both");
    if (r.edges && !r.grid)
        Refuse("-e", "-e lists the edges inside a grid: give -g FROM:TO:N");
    if (r.grid) {
        try {
            plan.grid.emplace(*r.grid, r.unit);
        } catch (const Error &error) {
            Refuse("-g", error.what());
        }
        for (double e : {plan.grid->front(), plan.grid->back()}) {
            try {
                CheckEnergy(e, r.conditions.lookup);
            } catch (const Error &error) {
                throw RequestError("grid " + Quoted(*r.grid) + ": " + error.what(), "-g", false, error.kind(), true);
            }
        }
    }
    for (const std::string &text : r.energies)
        plan.energies.push_back(PlanEnergy(text, r));
    return plan;
}

namespace {

// The transport: of a shield's buildup factor (-b) or a point source's layers.
void CheckTransport(const Request &r)
{
    if (r.transport->histories == 0)
        Refuse(r.transport_option, std::string(r.transport_option) +
                                       " is of the transport: give it with --transport N, the photons to follow");
    if (r.room || r.barrier || r.spectrum || r.info)
        Refuse("--transport", std::string("--transport does not apply to ") +
                                  (r.room ? "--room" : r.barrier ? "--barrier" : r.spectrum ? "--spectrum" : "--info") +
                                  ": it follows the photons of one energy (-b) or of a point source's lines");
    if (r.shape)
        Refuse("--transport", "--transport follows the photons of a point source: not yet of a source with --shape");
    if (r.target)
        Refuse("--transport", "--transport follows the photons through a shield of given thicknesses: not with "
                              "--target");
    if (r.source || !r.nuclides.empty()) {
        if (r.air && r.transport->geometry == TransportGeometry::kSlabs)
            Refuse("--air", "with --transport-geometry slab nothing lies beyond the slabs: --air is of the spheres");
    } else if (!r.buildup) {
        Refuse("--transport", "--transport adds the transported buildup factor to the point kernel's: give -b "
                              "exposure, or a source with --distance");
    }
}

// A room or a barrier of an X-ray room: its own options, and --distance. True if the request is one.
bool CheckRoomOrBarrier(const Request &r)
{
    // A barrier of an X-ray room: its own options, and --distance.
    const OptionInfo *barrier_only = FirstGivenOf(r, kBarrier);
    const std::string barrier_option = barrier_only ? OptionName(*barrier_only) : "";
    // What a room or a barrier takes none of: a source, a material, layers, columns.
    const bool of_other_modes = r.source || !r.nuclides.empty() || r.file || !r.layers.empty() || r.columns ||
                                r.grid || r.info || r.target || r.shape || !r.points.empty() || r.buildup;
    if (r.room) {
        if (r.barrier || barrier_only || !r.distances.empty())
            Refuse("--room", "--room gives each barrier's options on its lines: give none of them on the command line");
        if (of_other_modes || r.spectrum)
            Refuse("--room", "--room takes -p, --csv and --no-header only");
        return true;
    }
    if (!r.barrier && barrier_only)
        Refuse(barrier_option, barrier_option + " is of a barrier: give it with --barrier primary|secondary");
    if (r.barrier) {
        if (of_other_modes)
            Refuse("--barrier", "--barrier takes its own options, --distance and --spectrum only: no source, layers, "
                                "columns or material");
        if (!r.workload)
            Refuse("--workload", "--barrier needs the workload: --workload 'Rad Room (chest bucky)', 'Chest Room', "
                                 "100kVp...");
        if (r.distances.size() != 1)
            Refuse("--distance", "--barrier needs one distance, from the source to the point beyond the barrier: "
                                 "--distance 2.5m");
        if (!r.goal)
            Refuse("--goal", "--barrier needs the design goal: --goal 0.1mGy/week (controlled area) or 0.02mGy/week "
                             "(uncontrolled)");
        return true;
    }
    return false;
}

// A point source: its lines by a file or by nuclides, its distance or point. True if the request is one.
bool CheckSource(const Request &r)
{
    const Conditions &c = r.conditions;
    const bool nuclides = !r.nuclides.empty(), distance = !r.distances.empty();
    if (r.source && nuclides)
        Refuse("--nuclide", "give the photon lines by --source FILE or by --nuclide NAME, not both");
    if (r.source || nuclides) {
        const char *source = r.source ? "--source" : "--nuclide";
        if (r.columns || r.grid || r.edges || c.transmission || r.info || r.spectrum)
            Refuse(source, std::string(source) + " takes none of -o, -g, -e, -t, --info and --spectrum");
        if (distance && !r.points.empty())
            Refuse("--at", "give the point by --distance R or by --at 'x=.. y=.. z=..', not both");
        if (!distance && r.points.empty())
            Refuse("--distance", std::string(source) + " needs the distance from the source: --distance R, such as 1m");
        if (r.source && r.decay)
            Refuse("--decay", "--decay needs a half-life, and a file of lines has none: give the nuclide with --nuclide");
        if (r.source && r.chain)
            Refuse("--chain", "--chain is of nuclides, and a file of lines has none: give the nuclide with --nuclide");
        bool without_activity = false;  // a nuclide without an activity of its own or --activity
        for (const std::string &n : r.nuclides)
            without_activity = without_activity || (!r.activity && n.find_first_of(" \t") == std::string::npos);
        if (without_activity)
            Refuse("--activity", "--nuclide NAME needs its activity: give it with --activity A, or as --nuclide "
                                 "'NAME A', such as 'Co-60 1GBq'");
        if (r.buildup && c.response != BuildupResponse::kExposure)
            Refuse("-b", "the air-kerma rate takes the exposure buildup factor: -b absorption does not apply to "
                         "--source");
        return true;
    }
    return false;
}

}  // namespace

void CheckOptions(const Request &r)
{
    const Conditions &c = r.conditions;
    if (r.transport)
        CheckTransport(r);
    if (CheckRoomOrBarrier(r))
        return;
    if (const OptionInfo *of_shape = FirstGivenOf(r, kShape); of_shape && !r.shape)
        Refuse(OptionName(*of_shape), OptionName(*of_shape) + " is of a source with a shape: give it with --shape");
    if (CheckSource(r))
        return;
    if (const OptionInfo *of_source = FirstGivenOnly(r, kSource, kTable)) {
        const std::string option = OptionName(*of_source);
        Refuse(option, option + " is of a point source: give it with --source FILE or --nuclide NAME");
    }
    if (r.spectrum && (r.columns || r.grid || r.edges || c.transmission || r.info || r.buildup))
        Refuse("--spectrum", "--spectrum takes none of -o, -g, -e, -t, -b and --info");
}

std::optional<double> PlanCutoff(const Request &r)
{
    if (!r.cutoff)
        return std::nullopt;
    try {
        const double cutoff = ParseEnergy(*r.cutoff, r.unit);
        if (const char *fault = CutoffFault(cutoff))
            throw Error("bad cutoff " + Quoted(*r.cutoff) + ": " + fault);
        return cutoff;
    } catch (const Error &error) {
        throw RequestError(error.what(), "--cutoff", true);
    }
}

void CheckInfo(const Request &r)
{
    if (!r.energies.empty() || r.grid)
        Refuse("--info", "--info takes no energies");
}

std::vector<Layer> PlanSourceLayers(const Request &r, std::vector<Layer> layers)
{
    if (r.material) {
        if (!r.conditions.thickness)
            Refuse("-x", "a MATERIAL shields the source with its thickness: give it with -x T, or layers with -L");
        if (!layers.empty())
            Refuse("-x", "-x is of one MATERIAL; with -L each layer has its thickness");
        layers.push_back({*r.material, r.conditions.thickness});
    } else if (r.conditions.thickness) {
        Refuse("-x", "-x is the thickness of a MATERIAL, and none is given");
    }
    if (!r.energies.empty())
        Refuse("ENERGY", "--source takes no energies: they are the source's");
    if (r.target && (layers.empty() || layers.back().thickness))
        Refuse("--target", "--target finds the thickness of the last layer: give it without one, as -L Pb");
    return layers;
}

std::vector<Layer> PlanSpectrumLayers(const Request &r, std::vector<Layer> layers, std::optional<Material> *material)
{
    if (!r.energies.empty())
        Refuse("ENERGY", "--spectrum takes no energies: they are the spectrum's");
    if (!r.material && layers.empty())
        Refuse("--spectrum", "--spectrum needs a MATERIAL or layers (-L) to send it through");
    *material = r.material;
    if (r.material && r.conditions.thickness) {
        if (!layers.empty())
            Refuse("-x", "-x is of one MATERIAL; with -L each layer has its thickness");
        layers.push_back({*r.material, r.conditions.thickness});
        material->reset();
    }
    return layers;
}

Layer ParseClad(std::string_view text)
{
    Layer layer = ParseLayer(text);
    if (!layer.thickness)
        throw Error("a clad has its thickness: '1.5mm Fe'");
    return layer;
}

std::optional<ShapePlan> PlanShape(const Request &r)
{
    if (!r.shape)
        return std::nullopt;
    ShapePlan plan;
    plan.shape = *r.shape;
    try {
        if (r.fill) {
            const Material material = ParseMaterial(*r.fill);
            if (!material.density())
                throw Error("no density known for " + Quoted(*r.fill) + ": give it as MATERIAL@RHO, such as concrete@1.5");
            plan.fill = material;
        }
    } catch (const Error &error) {
        throw RequestError(error.what(), "--fill", false);
    }
    try {
        if (r.clad)
            plan.clad = ParseClad(*r.clad);
    } catch (const Error &error) {
        throw RequestError(error.what(), "--clad", false, error.kind());
    }
    return plan;
}

Point3 ParsePoint(std::string_view text)
{
    Point3 p;
    bool given[3] = {false, false, false};
    const std::string bad = "bad point " + Quoted(text) + ": ";
    std::size_t words = 0;
    for (const Word &w : Words(text, IsBlank)) {
        ++words;
        const std::string word(w.text);
        const std::size_t equals = word.find('=');
        const std::string key = word.substr(0, equals);
        const int axis = key == "x" ? 0 : key == "y" ? 1 : key == "z" ? 2 : -1;
        if (equals == std::string::npos || axis < 0)
            throw RequestError(bad + Quoted(word) + " is none of x=, y= and z=: such as 'x=1m y=0 z=50cm'", "--at", true);
        if (given[axis])
            throw RequestError(bad + key + " given twice", "--at", true);
        given[axis] = true;
        double cm = 0;
        try {
            cm = ParseLength(word.substr(equals + 1), key.c_str());
        } catch (const Error &error) {
            throw RequestError(bad + error.what(), "--at", true);
        }
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = cm;
    }
    if (words == 0)
        throw RequestError(bad + "x=, y= and z=, such as 'x=1m y=0 z=50cm'", "--at", true);
    return p;
}

double ParseTolerance(std::string_view text)
{
    double t = 0;
    if (!WholeNumber(text, &t))
        t = std::nan("");  // no number: no tolerance either
    if (const char *fault = ToleranceFault(t))
        throw RequestError("bad tolerance " + Quoted(text) + ": " + fault + ", such as 1e-3", "--tolerance", true);
    return t;
}

std::optional<Material> PlanBuildupMedium(const Request &r)
{
    if (!r.buildup_medium)
        return std::nullopt;
    try {
        return Resolve(*r.buildup_medium);
    } catch (const Error &error) {
        throw RequestError(error.what(), "--buildup-medium", false, error.kind());
    }
}

}  // namespace att
