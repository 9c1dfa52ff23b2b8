// attcalc's parts: the settings of its command line, how it ends with a message, how it writes
// its output, and the modes that main chooses between (table.cpp, info.cpp, source.cpp,
// spectrum.cpp). Every value and message is the core's; these files parse and print.
#ifndef ATTCALC_ATTCALC_H
#define ATTCALC_ATTCALC_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <att/physics/coefficients.h>
#include <att/beams/dose.h>
#include <att/text/error.h>
#include <att/materials/material.h>
#include <att/beams/quantity.h>
#include <att/sources/nuclide.h>
#include <att/request/request.h>
#include <att/beams/spectrum.h>
#include <att/text/units.h>

#include "energy_io.h"

namespace attcalc {

// The options as given: the core's request, read from the command line by its table of options.
using Settings = att::Request;

// Ends the program with an exit status: thrown, and caught by main, which returns the status
// (so that the program can also run inside another, as its fuzz target does).
struct Quit {
    int status;
};

// Ends the program: the message on standard error, after the results so far.
[[noreturn]] void Die(int status, const std::string &message);
// A mistake of the command line: status 2, pointing at --help.
[[noreturn]] void Usage(const std::string &message);
// A failure of the core, with how to mend it in this program's terms (where is put before it).
[[noreturn]] void Refuse(const att::Error &error, const std::string &where = "");
// A request the core refuses, with the option it concerns.
[[noreturn]] void Refuse(const att::RequestError &error);

// The core's plan of a request, or its refusal.
template <typename Step>
auto Plan(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const att::RequestError &error) {
        Refuse(error);
    }
}

// Output: text as it is, a number to the precision, a row of fields (tab- or comma-separated).
void Write(const std::string &text);
std::string Number(double value, int precision);
void WriteRow(const std::vector<std::string> &fields, bool csv);

// The material of -f FILE or of the first argument left (moving optind past it), its warnings
// said; a composition on standard input read from `in`, counting its lines.
att::Material ReadMaterial(int argc, char **argv, const Settings &s, Input *in, std::int64_t *lines_read,
                           att::Resolution *resolution);

// The MATERIAL of a source or a spectrum, if one is given (-f or the first argument left), into
// the request, and the arguments after it as its energies; `lines` is the file of the mode's lines
// (`what`: "source", "spectrum"), which cannot share standard input with a composition.
void ReadShieldMaterial(int argc, char **argv, const Settings &s, att::Request *r, Input *in,
                        const std::optional<std::string> &lines, const char *what);

// The lines "ENERGY NUMBER" of a spectrum or a source, from the file or ("-") standard input.
// Throws Error.
// Each warning on standard error, "attcalc: warning: ...".
void Warn(const std::vector<std::string> &warnings);

std::vector<att::SpectrumLine> ReadLines(const std::string &path, att::LineFormat format, const Settings &s,
                                         Input *in,
                                         att::SpectrumReader *read = nullptr);

// The modes: -l, --info, the table, --source, --spectrum. Each returns the exit status.
void ListMaterials(const Settings &s, const char *word);
void ListNuclides(const Settings &s, const char *word);
// --info of a text that names no material but a nuclide: true if it does, and it was described.
bool DescribeNuclide(const std::string &text, const Settings &s);
void DescribeMaterial(const att::Material &m, const att::Resolution &resolution, const Settings &s);
int RunTable(int argc, char **argv, const Settings &s, att::Request r, Input *in);
int RunSource(int argc, char **argv, const Settings &s, att::Request r, Input *in);
// --barrier: the barrier's summary.
int RunBarrier(int argc, char **argv, const Settings &s, Input *in);
// --room: the table of a room's barriers.
int RunRoom(int argc, char **argv, const Settings &s);
int RunSpectrum(int argc, char **argv, const Settings &s, att::Request r, Input *in);

}  // namespace attcalc

#endif
