// The web page's binding, shared by its parts: what the page asks (a table, a point source), the
// failure of a field, and the helpers that read fields into the core's request and write JSON.
#ifndef ATT_WEB_BINDING_H
#define ATT_WEB_BINDING_H

#include <emscripten/val.h>

#include <string>
#include <string_view>
#include <vector>

#include <att/request/options.h>
#include <att/text/error.h>
#include <att/request/request.h>

namespace attweb {

// What the page asks: each field as typed, empty when not given.
struct Request {
    std::string material;
    std::string density;
    std::string thickness;
    std::string layers;        // one layer a line, replacing the material when given
    std::string energies;      // numbers with optional units, separated by blanks or commas
    std::string grid;          // FROM:TO:N instead of the energies
    bool edges = false;        // with a grid, each absorption edge as two rows
    std::string columns;       // comma-separated names, or empty for the default columns
    std::string interp;        // partials, loglog or linear
    bool extrapolate = false;
    std::string buildup;       // empty, exposure or absorption
    std::string layersRule;    // broder (or empty) or last
    std::string transmission;  // T of the column thickness
    std::string unit;          // of energies without one, and of the energy column
    int precision = 6;
};

// What the page asks of a point source: each field as typed, empty when not given.
struct SourceRequest {
    std::string nuclides;    // one a line: "Co-60 1GBq", or a name with the activity of all
    std::string activity;    // of the nuclides without their own
    std::string decay;       // the time since the activities held
    std::string cutoff;      // lines below it left out
    std::string distance;
    std::string layers;      // one a line, in beam order; the last may lack its thickness
    std::string dose;        // air_kerma (or empty), hstar10, effective-AP, ..., exposure
    std::string target;      // a rate: the thickness of the last layer that meets it
    bool air = false;        // count the air between the source and the point
    std::string layersRule;  // broder (or empty) or last
    std::string chain;       // equilibrium (or empty), parent or ingrowth
    std::string buildupMedium;  // one medium's B at the whole depth, or empty for the layers' own
    std::string shape;       // the lines spread over it ("cylinder radius=28.6cm height=88cm"), or empty
    std::string fill;        // its own material with a density
    std::string clad;        // a wall around it, "1.5mm Fe"
    bool extrapolate = false;
    std::string unit;        // of the energies
    int precision = 6;
};

// A failure of one field of the form.
struct Failure {
    std::string field;
    std::string message;
};

std::string Json(std::string_view text);
std::string JsonNumber(double value);
std::string JsonList(const std::vector<std::string> &items);
// The core's message with how to mend it on the page.
std::string Message(const att::Error &error);
std::string Trimmed(std::string_view text);
// The words of a text, split at blanks and commas.
std::vector<std::string> Words(std::string_view text);
// The lines of a text, each trimmed, blank ones left out.
std::vector<std::string> Lines(std::string_view text);

// Runs a step of the request; a failure of the core becomes the field's.
template <typename Step>
auto In(const char *field, Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const att::Error &error) {
        throw Failure{field, Message(error)};
    }
}

// Reads a field's text, when there is one, into the request by the option that carries it, as
// attcalc reads its command line (the core's table of options): the same words for the same
// mistake, said beside the field.
void Set(att::Request &request, const char *option, const std::string &text);
// The same for an option without a value, given where the box is ticked.
void Set(att::Request &request, const char *option, bool ticked);

// Runs a step of the core's plan; its refusal becomes the field's.
template <typename Step>
auto Planned(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const att::RequestError &error) {
        throw Failure{att::FieldOfOption(error.option()), Message(error)};
    }
}

// The answer for the exception being handled: a Failure's field and message, or for anything
// else the message under `field`. Nothing but a result or a message leaves the binding.
std::string Failed(const char *field);

// A table: its text, CSV, columns and the numbers of its rows (TableNumbers).
std::string Compute(const Request &r);
// The numbers of the last table, a view of the core's memory: to be copied before the next call.
emscripten::val TableNumbers();
// A point source: its summary, table and the plot of the rate against the last layer.
std::string Source(const SourceRequest &r);
// The barriers of a room's text (as attcalc --room reads it), to the precision.
std::string Room(const std::string &text, int precision);

}  // namespace attweb

#endif
