// attcalc: how it ends with a message, how it writes its output and reads its inputs.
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
#include <att/text/number.h>
#include <att/request/options.h>
#include <att/beams/quantity.h>
#include <att/request/request.h>
#include <att/sources/source.h>
#include <att/beams/spectrum.h>
#include <att/request/table.h>
#include <att/text/units.h>

#include "attcalc.h"
#include "energy_io.h"

namespace attcalc {

[[noreturn]] void Die(int status, const std::string &message)
{
    FlushResults();
    std::fprintf(stderr, "attcalc: %s\n", message.c_str());
    throw Quit{status};
}

[[noreturn]] void Usage(const std::string &message)
{
    Die(2, message + " (see attcalc --help)");
}

// A failure of the core, with how to mend it in this program's terms: a mistake of the command
// line (exit 2) or of the data (exit 1).
[[noreturn]] void Refuse(const att::Error &error, const std::string &where)
{
    const std::string message = where + error.what();
    const att::OptionInfo *mend = att::MendingOption(error.kind());
    if (mend == nullptr)
        Die(1, message);
    // An option of a value was missing (a usage error); one without lets the data go further.
    if (mend->takes_value())
        Usage(message + "; give it with " + att::OptionName(*mend) + " " + mend->value);
    Die(1, message + "; " + att::OptionName(*mend) + " goes beyond");
}

// A request the core refuses: said with where it is on the command line, the option named after
// a usage error's message or before a data error's, where the message does not name it itself.
[[noreturn]] void Refuse(const att::RequestError &error)
{
    std::string message = error.what();
    if (!error.named() && !error.option().empty())
        message = error.usage() ? message + " (option " + error.option() + ")" : error.option() + ": " + message;
    if (error.usage())
        Usage(message);
    Refuse(att::Error(message, error.kind()));
}

void Write(const std::string &text)
{
    WriteOutput(text.data(), text.size());
}

std::string Number(double value, int precision)
{
    char text[att::kNumberTextSize];
    return std::string(text, att::WriteGeneral(text, value, precision));
}

// One line of output from its fields.
void WriteRow(const std::vector<std::string> &fields, bool csv)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? "" : csv ? "," : "\t") + fields[i];
    line += '\n';
    Write(line);
    EndLine();
}

// The material of the command line: -f FILE, or the first argument left (moving optind past
// it). A composition on standard input is read from `in`, counting its lines.
att::Material ReadMaterial(int argc, char **argv, const Settings &s, Input *in, std::int64_t *lines_read,
                           att::Resolution *resolution)
{
    try {
        std::optional<att::Material> material;
        if (s.file && *s.file == "-") {
            att::CompositionReader reader("standard input");
            char *line;
            std::size_t length;
            bool too_long;
            while (ReadLineAtMost(in, att::kLongestCompositionLine, &line, &length, &too_long)) {
                ++*lines_read;
                if (too_long)
                    throw att::Error(att::LongLine("standard input", *lines_read));
                if (!reader.AddLine(std::string_view(line, length)))
                    break;
            }
            material = reader.Finish();
            resolution->warnings = reader.warnings();
        } else if (s.file) {
            material = att::ReadCompositionFile(*s.file, &resolution->warnings);
        } else if (optind < argc) {
            material = att::Resolve(argv[optind++], resolution);
        } else {
            Usage("no material given");
        }
        for (const std::string &warning : resolution->warnings)
            std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
        if (s.density)
            material->SetDensity(*s.density);
        return *material;
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

void ReadShieldMaterial(int argc, char **argv, const Settings &s, att::Request *r, Input *in,
                        const std::optional<std::string> &lines, const char *what)
{
    if (s.file || optind < argc) {
        std::int64_t read = 0;
        att::Resolution resolution;
        if (s.file && *s.file == "-" && lines && *lines == "-")
            Usage(std::string("the composition and the ") + what + " cannot both come from standard input");
        r->material = ReadMaterial(argc, argv, s, in, &read, &resolution);
    }
    r->energies.assign(argv + optind, argv + argc);
}

void Warn(const std::vector<std::string> &warnings)
{
    for (const std::string &warning : warnings)
        std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
}

// The lines "ENERGY NUMBER" of a spectrum or a source, from the file or ("-") standard input.
// Throws Error.
std::vector<att::SpectrumLine> ReadLines(const std::string &path, att::LineFormat format, const Settings &s,
                                         Input *in, att::SpectrumReader *read)
{
    if (path != "-")
        return att::ReadLinesFile(path, s.unit, format, read);
    att::SpectrumReader reader("standard input", s.unit, format);
    char *line;
    std::size_t length;
    bool too_long;
    for (std::int64_t number = 1; ReadLineAtMost(in, att::kLongestCompositionLine, &line, &length, &too_long); ++number) {
        if (too_long)
            throw att::Error(att::LongLine("standard input", number));
        reader.AddLine(std::string_view(line, length));
    }
    std::vector<att::SpectrumLine> lines = reader.Lines();
    if (read != nullptr)
        *read = std::move(reader);
    return lines;
}

}  // namespace attcalc
