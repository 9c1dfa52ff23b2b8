// The options of a request, one table for every front end: each option's short and long name, the
// name of its value, its help, the field of the web page that carries it, and how its value is
// read into the Request. attcalc builds its command line and --help from it, the page finds the
// field of a refusal by it and reads its fields through it, and the README's table of options is
// checked against it: an option is added here, once.
#ifndef ATT_OPTIONS_H
#define ATT_OPTIONS_H

#include <string>
#include <string_view>
#include <vector>

#include <att/text/error.h>
#include <att/request/request.h>

namespace att {

// The modes of a request an option belongs to: a table of a material or layers, a point source, a
// source with a shape, a spectrum, a barrier, a room, a listing; kSelector marks the option that
// asks for its mode (--source, --barrier, --shape ...).
enum OptionMode : unsigned {
    kTable = 1,
    kSource = 2,
    kShape = 4,
    kSpectrum = 8,
    kBarrier = 16,
    kRoom = 32,
    kList = 64,
    kAnyMode = 127,
    kSelector = 128,
};

// A value an option allows, and what it means in a few words (the page's drop-down).
struct OptionChoice {
    const char *value;  // "" for the default, where the option is left out
    const char *label;
};

struct OptionInfo {
    char short_name;     // '\0' for none
    const char *name;    // the long name, without "--": "thickness"
    const char *value;   // the value's name in the help ("T"); nullptr for an option without one;
                         // "[WORD]" for an operand the option may take instead of a value
    const char *help;    // what it does, lines separated by "\n", as --help shows them
    const char *field;   // the page's field that carries it; nullptr where the page has none
    bool repeatable;     // may be given several times (-L, --nuclide); others once
    unsigned modes;      // OptionMode bits: the modes it belongs to
    std::vector<OptionChoice> choices;  // the values it allows, the default first; none for a free value
    // Whether the request has it, where a rule of modes asks (an option of one mode given in
    // another); nullptr for the others.
    bool (*given)(const Request &request);
    // Reads the value (or, for an option without one, that it was given) into the request;
    // throws Error in the value's words. nullptr for what a front end does itself (--help,
    // --version).
    void (*set)(Request &request, std::string_view value);

    // Whether the option takes a value of its own ("-x 2mm").
    bool takes_value() const { return value != nullptr && value[0] != '['; }
};

// Every option, in the order of the help.
const std::vector<OptionInfo> &RequestOptions();

// The option named "-x", "--thickness" or "thickness"; nullptr for none.
const OptionInfo *FindOption(std::string_view name);

// The first option of the table the request gives that belongs to the modes exactly (none of the
// selectors), or nullptr: of the barrier only, or of a shape only. And the first that belongs to
// `mode` and not to `other`.
const OptionInfo *FirstGivenOf(const Request &request, unsigned modes);
const OptionInfo *FirstGivenOnly(const Request &request, unsigned mode, unsigned other);

// The option as messages name it: "-x" for one with a short name, "--layers-rule" otherwise.
std::string OptionName(const OptionInfo &option);

// The lines of the options for --help: "  -x, --thickness T     thickness, ...", the help
// beginning in column 25, each line ending with "\n".
std::string OptionsHelp();

// The option that mends a refusal of the kind, which each front end says in its own terms: "-d"
// for a density not known, "-x" for a thickness not given, "--extrapolate" for an energy or a
// depth beyond the data; nullptr for the others.
const OptionInfo *MendingOption(ErrorKind kind);

// The page's field of what a refusal concerns: an option ("-x", "--cutoff") or "MATERIAL",
// "ENERGY"; "material" for anything else.
const char *FieldOfOption(std::string_view option);

}  // namespace att

#endif
