// attcalc: photon attenuation of any material, by name, formula or mixture: mu/rho, mu_en/rho,
// the interactions, mu, mu_en, transmission and layers, at energies given on the command line,
// as a grid, or on standard input. Every value and message is the core's; this file parses the
// command line and prints.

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

#include <att/buildup.h>
#include <att/coefficients.h>
#include <att/composition.h>
#include <att/element.h>
#include <att/error.h>
#include <att/library.h>
#include <att/material.h>
#include <att/number.h>
#include <att/quantity.h>
#include <att/request.h>
#include <att/source.h>
#include <att/spectrum.h>
#include <att/table.h>
#include <att/units.h>

#include "energy_io.h"

namespace {

// Written whole by Print for -h, which throws Quit after the flush, so option parsing stops there
// with status 0, or 1 if standard output could not take the text.
const char kHelp[] =
    "usage: attcalc [OPTION]... MATERIAL [ENERGY]...\n"
    "       attcalc [OPTION]... -f FILE [ENERGY]...\n"
    "       attcalc --source FILE --distance R [-L 'T MAT']...\n"
    "       attcalc -l [WORD]\n"
    "Photon attenuation of a material: mu/rho and mu_en/rho (cm2/g), the interactions, and with\n"
    "a density mu and mu_en (1/cm), transmission, half- and tenth-value layers and mean free path\n"
    "(cm), from the NIST tables of the elements (XCOM 1 keV to 100 GeV, mu_en/rho 1 keV to 20 MeV)\n"
    "by the mixture rule. Narrow beam: photons scattered in the material are not counted, but for\n"
    "the buildup factors of -b and --source (broad beam, point isotropic source).\n"
    "\n"
    "MATERIAL is one argument: a named material by key, name or alias, in any case (water, air,\n"
    "concrete, NaI(Tl), BGO; attcalc -l lists them), an element (Pb, lead),\n"
    "a chemical formula (H2O, Ca5(PO4)3OH, CuSO4*5H2O), element tokens (\"H:2 O:1\"), or a\n"
    "mixture by mass (\"0.9 water + 0.1 NaCl\", \"70% concrete-ordinary + 30% Fe\").\n"
    "ENERGY is a number with an optional unit: 662, 662keV, 1.25MeV, 8048eV, 10GeV. Without\n"
    "energies or a grid, energies are read from standard input, any number to a line; lines that\n"
    "start with # are skipped.\n"
    "\n"
    "  -f, --file FILE       an attmix composition file instead of MATERIAL (- reads standard\n"
    "                        input up to the line \"end\"; energies may follow)\n"
    "  -d, --density RHO     density, g/cm3 (the default), mg/cm3, kg/m3 or g/L (formulas and\n"
    "                        mixtures have none of their own)\n"
    "  -x, --thickness T     thickness, um, mm, cm (the default) or m: adds the transmission\n"
    "  -L, --layer 'T MAT'   a layer of a stack, in beam order, instead of MATERIAL: a thickness\n"
    "                        and a material ('2mm Pb', '10cm concrete', '1cm SiO2@2.2' with a\n"
    "                        density); adds the stack's transmission, mu_x and each layer's\n"
    "  -t, --transmission T  a fraction 0 < T < 1: adds the thickness (of the last layer's\n"
    "                        material) that lets T through\n"
    "  -b, --buildup RESP    exposure (air kerma) or absorption: adds the buildup factor B and\n"
    "                        the broad-beam transmission B exp(-depth_mfp) (ANS-6.4.3: 15 keV\n"
    "                        to 15 MeV, up to 40 mean free paths); with -t, the broad-beam\n"
    "                        thickness\n"
    "      --layers-rule R   the buildup factor of layers: broder (the default: each layer's own\n"
    "                        B, summed by Broder's formula) or last (the last layer's B at the\n"
    "                        whole depth); where they differ by more than 2 times, a warning\n"
    "      --source FILE     a point source, lines \"ENERGY PHOTONS_PER_S\" (- reads standard\n"
    "                        input): its air-kerma rate (uGy/h) at --distance R (um, mm, cm or\n"
    "                        m), bare and behind the layers (or MATERIAL with -x), narrow and\n"
    "                        broad beam\n"
    "      --activity A      with --source: the lines give photons per decay of a source of\n"
    "                        activity A (Bq, kBq, MBq, GBq, TBq, Ci, mCi, uCi)\n"
    "      --spectrum FILE   a spectrum, lines \"ENERGY WEIGHT\" (- reads standard input): what\n"
    "                        MATERIAL with -x, or the layers, let through of it, by fluence,\n"
    "                        energy and air kerma; with MATERIAL and no -x, its half-value layers\n"
    "  -u, --unit UNIT       eV, keV (the default), MeV or GeV: of energies without one, and of\n"
    "                        output\n"
    "  -g, --grid FROM:TO:N  N energies evenly spaced in log E from FROM to TO\n"
    "  -e, --edges           with a grid, add each absorption edge inside it as two rows, the\n"
    "                        value below the edge first\n"
    "  -o, --columns LIST    comma-separated, from energy, mu_rho, muen_rho, coherent,\n"
    "                        incoherent, photoelectric, pair_nuclear, pair_electron,\n"
    "                        mu_rho_no_coherent, mu, muen, kerma_per_fluence, transmission,\n"
    "                        attenuated, energy_absorbed, mu_x, depth_mfp, transmission_N (layer\n"
    "                        N), thickness, buildup, transmission_broad, hvl, tvl, mfp\n"
    "                        mu_x is the narrow-beam exponent (transmission exp(-mu_x)),\n"
    "                        depth_mfp the depth in mean free paths without coherent scattering\n"
    "                        at which buildup factors are taken, mfp the length 1/mu in cm\n"
    "  -i, --interp MODEL    partials (the default: each interaction interpolated by itself and\n"
    "                        summed, 1 keV to 100 GeV), loglog (NIST's Table 3 to 20 MeV) or\n"
    "                        linear (in E, as attform)\n"
    "      --extrapolate     allow energies outside the tables, and buildup factors to 100 mean\n"
    "                        free paths\n"
    "      --csv             comma-separated values, header without #\n"
    "      --no-header       no header line\n"
    "  -p, --precision N     significant digits, 1 to 17 (default 6)\n"
    "  -l, --list [WORD]     list the named materials (those whose key, name or alias holds WORD)\n"
    "      --info            describe the material: density, elements, edges, buildup data\n"
    "  -h, --help            this help\n"
    "      --version         the version\n"
    "\n"
    "Examples: attcalc water 662; attcalc -x 2mm Pb 1.25MeV; attcalc -g 1:20000:200 -e Pb;\n"
    "attcalc -L '2mm Pb' -L '10cm concrete' 662; attcalc -t 0.001 Pb 662;\n"
    "attcalc --spectrum examples/spectrum-kramers-w-80kv.txt -L '2.5mm Al' Al;\n"
    "attcalc -b exposure -x 10cm water 1MeV;\n"
    "attcalc --source examples/source-co60.txt --activity 1GBq --distance 1m -L '5cm Pb'.\n"
    "See attcalc(1).\n";

// A word of the energies longer than this cannot be meant: refused before more of it is held.
const std::size_t kLongestWord = 1024;

// Filled only by ParseOptions and read-only afterwards; OptionsRequest hands the core the values
// in conditions, columns, grid, layers and unit, but passes only the presence of the file,
// density, spectrum, source, distance and activity. The values themselves stay here for the Run
// functions.
struct Settings {
    std::optional<std::string> file;
    std::vector<std::string> layers;  // -L, in beam order
    std::optional<std::string> spectrum;
    std::optional<std::string> source;  // --source FILE
    std::optional<double> distance;     // cm
    std::optional<double> activity;     // Bq
    bool buildup = false;               // -b given
    std::optional<double> density;  // g/cm3
    att::EnergyUnit unit = att::EnergyUnit::kKeV;
    std::optional<std::string> grid;
    bool edges = false;
    std::optional<std::string> columns;
    att::Conditions conditions;
    bool csv = false;
    bool header = true;
    int precision = 6;
    bool list = false;
    bool info = false;
};

// Ends the program with an exit status: thrown, and caught by main, which returns the status
// (so that the program can also run inside another, as its fuzz target does).
struct Quit {
    // Returned as is by main: 0 for help or version, 1 for a failed write or a data error, 2 for a
    // command-line error.
    int status;
};

// Results already buffered are flushed before the message, so they come out ahead of the error.
// Throwing instead of exiting unwinds to main, so StandardInput's destructor still closes the
// input.
[[noreturn]] void Die(int status, const std::string &message)
{
    FlushResults();
    std::fprintf(stderr, "attcalc: %s\n", message.c_str());
    throw Quit{status};
}

// Every mistake of the command line ends with status 2 and the pointer to --help appended.
[[noreturn]] void Usage(const std::string &message)
{
    Die(2, message + " (see attcalc --help)");
}

// A failure of the core, with how to mend it in this program's terms: a mistake of the command
// line (exit 2) or of the data (exit 1).
[[noreturn]] void Refuse(const att::Error &error, const std::string &where = "")
{
    // A nonempty where is prefixed as given, so callers pass it ending in ": ", as the rows' where
    // lambdas do.
    const std::string message = where + error.what();
    // Each case calls a [[noreturn]] function, so no case falls into the next and none needs a
    // break.
    switch (error.kind()) {
    case att::ErrorKind::kEnergyOutOfRange:
    // Out-of-range energies and depths count as data errors (status 1) and get the hint. A missing
    // density or thickness is a command-line error (status 2) and names the option that supplies
    // it.
    case att::ErrorKind::kDepthOutOfRange: Die(1, message + "; --extrapolate goes beyond");
    case att::ErrorKind::kNoDensity: Usage(message + "; give it with -d RHO");
    case att::ErrorKind::kNoThickness: Usage(message + "; give it with -x T");
    default: Die(1, message);
    }
}

// A request the core refuses: said with where it is on the command line, the option named after
// a usage error's message or before a data error's, where the message does not name it itself.
[[noreturn]] void Refuse(const att::RequestError &error)
{
    std::string message = error.what();
    // A message that names its option itself is left alone. Otherwise, for an option -x and the
    // message "bad thickness", a usage error becomes "bad thickness (option -x)" and a data error
    // becomes "-x: bad thickness".
    if (!error.named() && !error.option().empty())
        message = error.usage() ? message + " (option " + error.option() + ")" : error.option() + ": " + message;
    // A data error goes on through Refuse(Error) with its kind kept, so an energy out of range
    // still gets the --extrapolate hint.
    if (error.usage())
        Usage(message);
    Refuse(att::Error(message, error.kind()));
}

// The core's plan of a request, or its refusal.
template <typename Step>
auto Plan(Step step) -> decltype(step())
{
    // Returns whatever step returns. Refuse never returns, so the catch needs no return.
    // Exceptions other than RequestError pass through to the caller.
    try {
        return step();
    } catch (const att::RequestError &error) {
        Refuse(error);
    }
}

[[noreturn]] void StreamFailed(StreamFailure failure, int error_number)
{
    // Only read and write failures have their own message; any other failure is reported as out of
    // memory. Unlike Die, this does not flush the results first.
    std::fprintf(stderr, "attcalc: %s: %s\n",
                 failure == StreamFailure::kRead    ? "cannot read standard input"
                 : failure == StreamFailure::kWrite ? "cannot write the results"
                                                    : "out of memory",
                 std::strerror(error_number));
    throw Quit{1};
}

// Help and version go to standard output through stdio; a failed write is said.
[[noreturn]] void Print(const char *text)
{
    std::fputs(text, stdout);
    // fflush reports a write that fails at the end. ferror catches one that failed earlier inside
    // fputs. errno holds the cause of the failed write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "attcalc: cannot write the help: %s\n", std::strerror(errno));
        throw Quit{1};
    }
    // Thrown even on success, so ParseOptions' cases 'h' and kVersion need no break and nothing
    // after them runs.
    throw Quit{0};
}

void Write(const std::string &text)
{
    // Goes to the buffered output of energy_io rather than stdio; nothing reaches standard output
    // before FlushResults or that buffer's own writes.
    WriteOutput(text.data(), text.size());
}

std::string Number(double value, int precision)
{
    char text[att::kNumberTextSize];
    // WriteGeneral returns the number of characters written into the buffer, which is sized by
    // kNumberTextSize. precision counts significant digits.
    return std::string(text, att::WriteGeneral(text, value, precision));
}

// One line of output from its fields.
void WriteRow(const std::vector<std::string> &fields, bool csv)
{
    // Fields are joined by a tab, or a comma with csv; the first field has no separator before it.
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? "" : csv ? "," : "\t") + fields[i];
    line += '\n';
    Write(line);
    // EndLine is called once for each complete line written, here and after every table row.
    EndLine();
}

// The named materials, or those whose key, name or an alias holds the word.
void ListMaterials(const Settings &s, const char *word)
{
    // Only name and source go through CsvField in CSV. The key and the density number are written
    // as they are.
    const auto field = [&s](std::string_view text) { return s.csv ? att::CsvField(text) : std::string(text); };
    // A plain-text header starts with "# " so that readers of the columns can skip it; in CSV the
    // header has no mark.
    if (s.header)
        WriteRow({s.csv ? "key" : "# key", "density_g/cm3", "name", "source"}, s.csv);
    std::vector<const att::LibraryEntry *> entries;
    // A null word means no word was given: the whole library is listed in its own order; otherwise
    // SearchLibrary's matches are listed in the order it returns them.
    if (word != nullptr) {
        entries = att::SearchLibrary(word);
    } else {
        for (const att::LibraryEntry &entry : att::Library())
            entries.push_back(&entry);
    }
    for (const att::LibraryEntry *e : entries)
        WriteRow({std::string(e->key), Number(e->density, s.precision), field(e->name), field(e->source)}, s.csv);
}

// Which buildup factors the material takes: a medium's own, or those of its equivalent atomic
// number at each standard energy.
void DescribeBuildup(const att::Material &m, const Settings &s)
{
    // Built for the response of -b, or for the default response in Conditions when -b is not
    // given. The range line gives the energy limits in the output unit and the deepest depth in
    // mean free paths.
    const att::BuildupFactors b(m, s.conditions.response);
    const std::string range = Number(att::EnergyFromKeV(b.min_energy(), s.unit), s.precision) + " to " +
                              Number(att::EnergyFromKeV(b.max_energy(), s.unit), s.precision) + " " +
                              att::EnergyUnitName(s.unit) + ", up to " + att::MeanFreePaths(att::kMaxBuildupDepth);
    // A medium with data of its own takes one line and no Z_eq table.
    if (!b.medium().empty()) {
        Write("# buildup factors (ANS-6.4.3, " + std::string(att::BuildupResponseName(b.response())) +
              "): the data of " + b.medium() + ", " + range + "\n");
        return;
    }
    Write("# buildup factors (ANS-6.4.3, " + std::string(att::BuildupResponseName(b.response())) +
          "): of the equivalent atomic number Z_eq, between the elements with data; " + range + "\n");
    // The correction weight is written to 3 digits whatever -p says.
    if (!b.near_medium().empty())
        Write("# near " + b.near_medium() + ": ln B corrected by " + Number(b.near_weight(), 3) + " of " +
              b.near_medium() + "'s own data over its equivalent Z's\n");
    Write(std::string("# energy_") + att::EnergyUnitName(s.unit) + "\tZ_eq\tbetween\n");
    // One row for each standard energy: the energy in the output unit, Z_eq, and the two elements
    // between which it falls. When z1 equals z2, that element is named once, followed by " alone".
    for (const att::BuildupFactors::Equivalent &e : b.equivalents())
        Write(Number(att::EnergyFromKeV(e.energy, s.unit), s.precision) + "\t" + Number(e.z, s.precision) + "\t" +
              att::ElementByZ(e.z1).symbol +
              (e.z1 == e.z2 ? std::string(" alone") : std::string(" ") + att::ElementByZ(e.z2).symbol) + "\n");
}

// --info's output, in this order: name and description, the resolution's notes, the library source
// and aliases, density and <Z/A>, mass fractions, absorption edges, and the buildup data.
void DescribeMaterial(const att::Material &m, const att::Resolution &resolution, const Settings &s)
{
    Write("# " + m.name() + (m.description().empty() ? "" : ": " + m.description()) + "\n");
    for (const std::string &note : resolution.notes)
        Write("# " + note + "\n");
    const att::LibraryMatch match = att::LookupLibrary(m.name());
    // Source and aliases are written only when the entry found has exactly the material's name as
    // its key.
    if (match.entry != nullptr && match.entry->key == m.name()) {
        Write("# source: " + std::string(match.entry->source) + "\n");
        std::string aliases;
        for (int i = 0; i < match.entry->aliases(); ++i)
            aliases += (aliases.empty() ? "" : "; ") + std::string(match.entry->alias(i));
        if (!aliases.empty())
            Write("# also: " + aliases + "\n");
    }
    // A material with no density, such as a formula given without -d, prints "unknown" here.
    Write("# density " + (m.density() ? Number(*m.density(), s.precision) + " g/cm3" : std::string("unknown")) +
          "; <Z/A> " + Number(m.ZOverA(), s.precision) + " mol/g\n");
    Write("# element\tZ\tmass_fraction\n");
    for (const auto &[z, fraction] : m.MassFractions())
        Write(std::string(att::ElementByZ(z).symbol) + "\t" + std::to_string(z) + "\t" +
              Number(fraction, s.precision) + "\n");
    const std::vector<att::Edge> edges = m.Edges();
    // With no edges, the heading ends in ": none" and the column header is left out.
    Write(std::string("# absorption edges from 1 keV to 100 GeV") + (edges.empty() ? ": none\n" : "\n"));
    if (!edges.empty())
        Write(std::string("# element\tshell\tenergy_") + att::EnergyUnitName(s.unit) + "\n");
    for (const att::Edge &edge : edges)
        Write(std::string(edge.symbol) + "\t" + edge.shell + "\t" +
              Number(att::EnergyFromKeV(edge.energy, s.unit), s.precision) + "\n");
    DescribeBuildup(m, s);
}

// The rows of the table: the core's evaluator, and how its values are written.
class Table {
public:
    // values_ holds one optional value for each column of the evaluator. s_ is a reference, so the
    // Settings must outlive the Table, as Run's local s does.
    Table(att::Evaluator evaluator, const Settings &s)
        : s_(s), evaluator_(std::move(evaluator)), values_(evaluator_.columns().size())
    {
    }

    void Header() const
    {
        // The column names come from the evaluator's columns, so they match AppendRow's fields in
        // order and number.
        Write(att::HeaderLine(evaluator_.columns(), s_.unit, s_.csv));
        EndLine();
    }

    // The row of an energy (keV); side says which value an edge energy takes. Throws Error.
    void Row(double energy, att::EdgeSide side)
    {
        // At fills values_ in column order. A throw from At comes before anything of the row is
        // written, so a failing energy leaves no partial line.
        evaluator_.At(energy, side, values_.data());
        // line_ is cleared and refilled for each row.
        line_.clear();
        att::AppendRow(&line_, values_.data(), evaluator_.columns(), s_.unit, s_.precision, s_.csv);
        Write(line_);
        EndLine();
        // The warnings of this energy go to standard error after its row has been written to the
        // results.
        for (const std::string &warning : evaluator_.TakeWarnings())
            std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
    }

    // The same, a failure named by where() and ending the program.
    template <typename Where>
    void CheckedRow(double energy, Where where)
    {
        // Always takes the value above an edge. The below-edge rows of -e come only from the grid,
        // which calls Row directly.
        try {
            Row(energy, att::EdgeSide::kAbove);
        } catch (const att::Error &error) {
            // where() is called only on failure, so the location text is built only when a row
            // fails.
            Refuse(error, where());
        }
    }

    // The absorption edges of the materials, by increasing energy.
    std::vector<att::Edge> Edges() const { return att::LayerEdges(evaluator_.layers()); }

private:
    const Settings &s_;
    att::Evaluator evaluator_;
    // An empty optional is a value that cannot be had at that energy.
    std::vector<std::optional<double>> values_;
    std::string line_;
};

// Energies read from standard input, any number to a line, after the composition if that came
// from there too. Reading holds no more than a block and a word of the input.
void StandardInputRows(Input *in, std::int64_t lines_before, Table &table, const Settings &s)
{
    std::int64_t newlines = 0;
    bool line_start = true;
    char *word;
    std::size_t length;
    bool too_long;
    for (;;) {
        const std::int64_t before = newlines;
        // False at the end of input, which ends the rows normally.
        if (!ReadWord(in, kLongestWord, &word, &length, &newlines, &too_long))
            return;
        // True at the start of input, or when a line end was crossed since the previous word. Only
        // a word that is first on its line can start a comment, so in "662 #x" the "#x" is parsed
        // as an energy.
        line_start = line_start || newlines > before;
        const auto line = [&] { return "line " + std::to_string(lines_before + newlines + 1) + ": "; };
        if (line_start && word[0] == '#') {
            // SkipLine consumes the rest of the line, and the line end it eats is counted by hand
            // next. A false return means the input ended inside the comment.
            if (!SkipLine(in))
                return;
            ++newlines;
            continue;
        }
        line_start = false;
        const std::string_view token(word, length);
        // A word over kLongestWord characters ends the program with status 1 rather than being
        // parsed.
        if (too_long)
            Die(1, line() + "bad energy " + att::Quoted(token) + ": longer than " +
                       std::to_string(kLongestWord) + " characters");
        double energy;
        try {
            // Words without a unit are taken in -u's unit; the result is in keV, as Table::Row
            // expects.
            energy = att::ParseEnergy(token, s.unit);
        } catch (const att::Error &error) {
            Die(1, line() + error.what());
        }
        table.CheckedRow(energy, [&] { return line() + att::Quoted(token) + ": "; });
    }
}

// The options; exits for --help, --version and a bad command line.
Settings ParseOptions(int argc, char **argv)
{
    // A command-line error ends the program through Usage (status 2); a bad value of an option
    // also names that option.
    Settings s;
    // The long-only codes start at 256, above every char value, so none can equal a short option's
    // letter.
    enum { kExtrapolate = 256, kCsv, kNoHeader, kInfo, kVersion, kSpectrum, kSource, kDistance, kActivity,
           kLayersRule };
    static const option kOptions[] = {
        {"file", required_argument, nullptr, 'f'},      {"density", required_argument, nullptr, 'd'},
        {"thickness", required_argument, nullptr, 'x'}, {"unit", required_argument, nullptr, 'u'},
        {"grid", required_argument, nullptr, 'g'},      {"edges", no_argument, nullptr, 'e'},
        {"columns", required_argument, nullptr, 'o'},   {"interp", required_argument, nullptr, 'i'},
        {"extrapolate", no_argument, nullptr, kExtrapolate}, {"csv", no_argument, nullptr, kCsv},
        {"no-header", no_argument, nullptr, kNoHeader}, {"precision", required_argument, nullptr, 'p'},
        {"list", no_argument, nullptr, 'l'},           {"info", no_argument, nullptr, kInfo},
        {"help", no_argument, nullptr, 'h'},           {"version", no_argument, nullptr, kVersion},
        {"layer", required_argument, nullptr, 'L'},    {"transmission", required_argument, nullptr, 't'},
        {"spectrum", required_argument, nullptr, kSpectrum}, {"buildup", required_argument, nullptr, 'b'},
        {"source", required_argument, nullptr, kSource},     {"distance", required_argument, nullptr, kDistance},
        {"activity", required_argument, nullptr, kActivity},
        {"layers-rule", required_argument, nullptr, kLayersRule},
        {nullptr, 0, nullptr, 0},
    };
    std::string seen;  // the options of one value given so far
    // opterr = 0 keeps getopt from printing its own messages. The leading ':' of the option string
    // makes a missing value return ':' instead of '?', so the two errors get different messages.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":f:d:x:u:g:eo:i:p:lhL:t:b:", kOptions, nullptr)) != -1;) {
        // The option as a message names it: its short form, its long form if it has no short
        // one, or the text given when unknown.
        std::string option = c > 0 && c < 256 && c != '?' && c != ':'
                                 ? std::string("-") + char(c)
                             : optopt > 0 && optopt < 256 ? std::string("-") + char(optopt)
                                                          : std::string(argv[optind - 1]);
        // The long options of a value without a short form, by the mark that stands for them in
        // `seen`.
        static const std::pair<int, std::pair<char, const char *>> kLongOnly[] = {
            {kSpectrum, {'S', "--spectrum"}}, {kSource, {'R', "--source"}},
            {kDistance, {'D', "--distance"}}, {kActivity, {'A', "--activity"}},
            {kLayersRule, {'Y', "--layers-rule"}}};
        // Each long-only option with a value records an uppercase mark in seen. None of these
        // marks is one of the letters tracked below, so one string can hold both.
        for (const auto &[code, mark] : kLongOnly)
            if (c == code) {
                option = mark.second;
                if (seen.find(mark.first) != std::string::npos)
                    Usage("option " + option + " given twice: give it once");
                seen += mark.first;
            }
        // Only options that take a single value may appear just once; -L repeats, and flags such
        // as -e or --csv may be given again. strchr converts c to a char, so 256 (kExtrapolate)
        // would match the string's terminating null; the range test keeps the long-only codes out.
        if (std::strchr("fdxugoiptb", c) != nullptr && c > 0 && c < 256) {
            if (seen.find(char(c)) != std::string::npos)
                Usage("option " + option + " given twice: give it once");
            seen += char(c);
        }
        // A parser's Error becomes a usage error naming the option: "-p 40" ends with the parser's
        // message followed by "(option -p)".
        try {
            switch (c) {
            case 'f': s.file = optarg; break;
            case 'L': s.layers.push_back(optarg); break;
            case kSpectrum: s.spectrum = optarg; break;
            case kSource: s.source = optarg; break;
            case kDistance: s.distance = att::ParseDistance(optarg); break;
            case kActivity: s.activity = att::ParseActivity(optarg); break;
            case kLayersRule: s.conditions.layer_rule = att::ParseLayerRule(optarg); break;
            // -b turns on the broad beam in the conditions besides recording its response.
            case 'b':
                s.conditions.response = att::ParseBuildupResponse(optarg);
                s.conditions.broad = true;
                s.buildup = true;
                break;
            case 't': s.conditions.transmission = att::ParseTransmission(optarg); break;
            case 'd': s.density = att::ParseDensity(optarg); break;
            case 'x': s.conditions.thickness = att::ParseThickness(optarg); break;
            case 'u': s.unit = att::ParseEnergyUnit(optarg); break;
            case 'g': s.grid = optarg; break;
            case 'e': s.edges = true; break;
            case 'o': s.columns = optarg; break;
            case 'i': s.conditions.lookup.interpolation = att::ParseInterpolation(optarg); break;
            case kExtrapolate: s.conditions.lookup.extrapolate = true; break;
            case kCsv: s.csv = true; break;
            case kNoHeader: s.header = false; break;
            case 'p': s.precision = att::ParsePrecision(optarg); break;
            case 'l': s.list = true; break;
            case kInfo: s.info = true; break;
            case 'h': Print(kHelp);
            case kVersion: Print("attcalc " ATT_VERSION "\n");
            // ':' is a known option missing its value; anything else unrecognised, including '?',
            // falls to default.
            case ':': Usage("option " + option + " needs a value");
            // For an unknown long option optopt is 0, so option holds the argument as it was
            // typed, taken from argv[optind - 1].
            default: Usage("unknown option " + att::Quoted(option));
            }
        } catch (const att::Error &error) {
            Usage(std::string(error.what()) + " (option " + option + ")");
        }
    }
    return s;
}

// The material of the command line: -f FILE, or the first argument left (moving optind past
// it). A composition on standard input is read from `in`, counting its lines.
att::Material ReadMaterial(int argc, char **argv, const Settings &s, Input *in, std::int64_t *lines_read,
                           att::Resolution *resolution)
{
    // The material comes from standard input (-f -), a composition file, or the first argument
    // left, in that order of precedence. Without any of them the program ends with a usage error.
    try {
        std::optional<att::Material> material;
        // Reading stops when AddLine returns false, at the "end" line of the help, so energies
        // after it remain for StandardInputRows. lines_read counts the lines consumed, so later
        // line numbers continue from there.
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
            // Incrementing optind consumes the material, so the energies start at argv[optind].
            material = att::Resolve(argv[optind++], resolution);
        } else {
            Usage("no material given");
        }
        // Warnings are printed before -d is applied, and before any row.
        for (const std::string &warning : resolution->warnings)
            std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
        // -d replaces whatever density the named material or composition file gave.
        if (s.density)
            material->SetDensity(*s.density);
        // material is always set here, since the only branch that leaves it empty throws through
        // Usage.
        return *material;
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

// The rows of the command line's energies, a failure naming the energy as typed.
void ArgumentRows(Table &table, const std::vector<double> &energies, char **texts)
{
    // texts[i] is taken as the word typed for energies[i], and is quoted in a failure's message.
    for (std::size_t i = 0; i < energies.size(); ++i)
        table.CheckedRow(energies[i], [&] { return att::Quoted(texts[i]) + ": "; });
}

// The lines "ENERGY NUMBER" of a spectrum or a source, from the file or ("-") standard input.
// Throws Error.
std::vector<att::SpectrumLine> ReadLines(const std::string &path, att::LineFormat format, const Settings &s,
                                         Input *in)
{
    // A path other than "-" is read by the core from the file. "-" reads standard input to its
    // end, with no "end" line as a composition has.
    if (path != "-")
        return att::ReadLinesFile(path, s.unit, format);
    att::SpectrumReader reader("standard input", s.unit, format);
    char *line;
    std::size_t length;
    bool too_long;
    // number is the line's number within standard input, for the long-line error.
    for (std::int64_t number = 1; ReadLineAtMost(in, att::kLongestCompositionLine, &line, &length, &too_long); ++number) {
        if (too_long)
            throw att::Error(att::LongLine("standard input", number));
        reader.AddLine(std::string_view(line, length));
    }
    return reader.Lines();
}

// The spectrum of --spectrum.
att::Spectrum ReadSpectrum(const Settings &s, Input *in)
{
    try {
        return att::Spectrum(ReadLines(*s.spectrum, att::kSpectrumLines, s, in));
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

// One line "# name value unit" of a summary (or "name,value,unit"); "# name: none" (an empty
// field) for a value that cannot be had.
void SummaryLine(const Settings &s, const std::string &name, std::optional<double> value, const std::string &unit)
{
    // In CSV a missing value leaves its field empty ("hvl1,,cm"). In text it becomes "# hvl1:
    // none", and a value of 0.5 becomes "# hvl1 0.5 cm"; an empty unit adds nothing after the
    // number.
    const std::string number = value ? Number(*value, s.precision) : "";
    if (s.csv)
        Write(name + "," + number + "," + unit + "\n");
    else if (!value)
        Write("# " + name + ": none\n");
    else
        Write("# " + name + " " + number + (unit.empty() ? "" : " " + unit) + "\n");
}

// The photon lines of --source, from its file or standard input: photons per second, or yields
// per decay with --activity.
att::PointSource ReadSource(const Settings &s, Input *in)
{
    try {
        const std::vector<att::SpectrumLine> lines = ReadLines(*s.source, att::kSourceLines, s, in);
        // With --activity, the second number of each line is a yield per decay, combined with the
        // activity in Bq; without it, that number is photons per second.
        return s.activity ? att::PointSource::FromYields(lines, *s.activity) : att::PointSource(lines);
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

// --source: the air-kerma rate of a point source at --distance, bare and behind the layers (or
// MATERIAL with -x) by the narrow and the broad beam, line by line and in total.
int RunSource(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    // The -L layers are planned first. A material is read only if one is given, and the energies
    // left on the command line are handed to the core too, so PlanSourceLayers can refuse or
    // combine them.
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r); });
    if (s.file || optind < argc) {
        std::int64_t lines = 0;
        att::Resolution resolution;
        // Both readers would take lines from the same standard input, so the request is refused
        // before anything is read.
        if (s.file && *s.file == "-" && *s.source == "-")
            Usage("the composition and the source cannot both come from standard input");
        r.material = ReadMaterial(argc, argv, s, in, &lines, &resolution);
    }
    r.energies.assign(argv + optind, argv + argc);
    layers = Plan([&] { return att::PlanSourceLayers(r, std::move(layers)); });
    const att::PointSource source = ReadSource(s, in);
    att::AirKermaRates rates;
    // All rates are computed before any output, so a failure writes no rows.
    try {
        rates = source.AirKerma(*s.distance, layers, s.conditions.lookup, s.conditions.layer_rule);
    } catch (const att::Error &error) {
        Refuse(error);
    }
    for (const std::string &warning : rates.warnings)
        std::fprintf(stderr, "attcalc: warning: %s\n", warning.c_str());
    if (s.header)
        WriteRow({std::string(s.csv ? "" : "# ") + "energy_" + att::EnergyUnitName(s.unit), "photons_per_s",
                  "depth_mfp", "buildup", "unshielded_uGy/h", "narrow_uGy/h", "broad_uGy/h"},
                 s.csv);
    // One row for each photon line of the source, then the totals as summary lines below the
    // table.
    for (const att::LineRate &line : rates.lines)
        WriteRow({Number(att::EnergyFromKeV(line.energy, s.unit), s.precision), Number(line.emitted, s.precision),
                  Number(line.depth_mfp, s.precision), Number(line.buildup, s.precision),
                  Number(line.unshielded, s.precision), Number(line.narrow, s.precision),
                  Number(line.broad, s.precision)},
                 s.csv);
    // In CSV a blank line and a header of their own separate the summary from the table of lines.
    if (s.csv)
        Write("\nquantity,value,unit\n");
    SummaryLine(s, "distance", *s.distance, "cm");
    SummaryLine(s, "air_kerma_rate_unshielded", rates.unshielded, "uGy/h");
    SummaryLine(s, "air_kerma_rate_narrow", rates.narrow, "uGy/h");
    SummaryLine(s, "air_kerma_rate_broad", rates.broad, "uGy/h");
    // broad_other is the broad-beam rate by the layer rule that was not chosen, and its line is
    // named after that other rule.
    if (rates.broad_other)
        SummaryLine(s, std::string("air_kerma_rate_broad_") +
                           att::LayerRuleName(rates.rule == att::LayerRule::kBroder ? att::LayerRule::kLast
                                                                                    : att::LayerRule::kBroder),
                    rates.broad_other, "uGy/h");
    FlushResults();
    return 0;
}

// --spectrum: the spectrum behind the layers (or MATERIAL with -x), and its summary; with
// MATERIAL and no thickness, its half-value layers in MATERIAL (after the layers, if any).
int RunSpectrum(int argc, char **argv, const Settings &s, att::Request r, Input *in)
{
    // The same order as RunSource: layers, then the material if one is given, then the energies.
    // PlanSpectrumLayers sets material only when half-value layers are to be given.
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r); });
    if (s.file || optind < argc) {
        std::int64_t lines = 0;
        att::Resolution resolution;
        if (s.file && *s.file == "-" && *s.spectrum == "-")
            Usage("the composition and the spectrum cannot both come from standard input");
        r.material = ReadMaterial(argc, argv, s, in, &lines, &resolution);
    }
    r.energies.assign(argv + optind, argv + argc);
    std::optional<att::Material> material;
    layers = Plan([&] { return att::PlanSpectrumLayers(r, std::move(layers), &material); });
    const att::Spectrum spectrum = ReadSpectrum(s, in);
    // Everything is computed before anything is written: a failure leaves no half a table.
    std::vector<double> out;
    std::vector<std::tuple<std::string, std::optional<double>, std::string>> summary;
    bool through = false;  // whether anything of the spectrum crosses the layers
    try {
        using By = att::Spectrum::By;
        const att::Lookup &lookup = s.conditions.lookup;
        out = spectrum.Transmitted(layers, lookup);
        // A spectrum with no weight above zero behind the layers has no mean energy or half-value
        // layers out. Those summary values stay empty and a warning is given.
        through = std::any_of(out.begin(), out.end(), [](double w) { return w > 0; });
        const std::optional<att::Spectrum> behind =
            through ? std::optional<att::Spectrum>(spectrum.WithWeights(out)) : std::nullopt;
        const std::string unit = att::EnergyUnitName(s.unit);
        summary = {{"fluence_transmission", spectrum.Transmission(layers, By::kFluence, lookup), ""},
                   {"energy_fluence_transmission", spectrum.Transmission(layers, By::kEnergy, lookup), ""},
                   {"air_kerma_transmission", spectrum.Transmission(layers, By::kAirKerma, lookup), ""},
                   {"mean_energy_in", att::EnergyFromKeV(spectrum.MeanEnergy(), s.unit), unit},
                   {"mean_energy_out", behind ? std::optional<double>(att::EnergyFromKeV(behind->MeanEnergy(), s.unit))
                                              : std::nullopt,
                    unit}};
        // hvl1 and hvl2 are the first and second half-value layers of the filtered spectrum in the
        // material, in cm. They, and the homogeneity coefficient, stay empty when nothing passes.
        if (material) {
            std::optional<double> first, second, ratio;
            if (behind) {
                first = behind->HalfValueLayer(*material, 1, lookup);
                second = behind->HalfValueLayer(*material, 2, lookup);
                ratio = behind->HomogeneityCoefficient(*material, lookup);
            }
            summary.insert(summary.end(), {{"hvl1", first, "cm"}, {"hvl2", second, "cm"},
                                           {"homogeneity_coefficient", ratio, ""}});
        }
    } catch (const att::Error &error) {
        Refuse(error);
    }
    // The warning comes after everything is computed and before the table is written.
    if (!through)
        std::fprintf(stderr, "attcalc: warning: %s\n", att::kNothingThrough);
    if (s.header)
        WriteRow({std::string(s.csv ? "" : "# ") + "energy_" + att::EnergyUnitName(s.unit), "weight_in", "weight_out"},
                 s.csv);
    // out is indexed alongside the spectrum's lines: each row gives a line's energy, its weight in
    // and its weight out.
    for (std::size_t i = 0; i < out.size(); ++i)
        WriteRow({Number(att::EnergyFromKeV(spectrum.lines()[i].energy, s.unit), s.precision),
                  Number(spectrum.lines()[i].weight, s.precision), Number(out[i], s.precision)},
                 s.csv);
    if (s.csv)
        Write("\nquantity,value,unit\n");
    for (const auto &[name, value, unit] : summary)
        SummaryLine(s, name, value, unit);
    FlushResults();
    return 0;
}

// Standard input, read in blocks, released however the program ends.
class StandardInput {
public:
    // Opened on descriptor 0 for every run but -l. The destructor closes it however Run ends,
    // including by a thrown Quit.
    StandardInput() { OpenInput(&input_, 0); }
    ~StandardInput() { CloseInput(&input_); }
    Input *get() { return &input_; }

private:
    Input input_;
};

// The request of the options, before the material and the energies are read.
att::Request OptionsRequest(const Settings &s)
{
    // Only the presence of the file, density, spectrum, source, distance and activity is passed;
    // material and energies are filled in later by the Run functions.
    att::Request r;
    r.layers = s.layers;
    r.file = bool(s.file);
    r.density = bool(s.density);
    r.conditions = s.conditions;
    r.buildup = s.buildup;
    r.columns = s.columns;
    r.grid = s.grid;
    r.edges = s.edges;
    r.unit = s.unit;
    r.info = s.info;
    r.spectrum = bool(s.spectrum);
    r.source = bool(s.source);
    r.distance = bool(s.distance);
    r.activity = bool(s.activity);
    return r;
}

int Run(int argc, char **argv)
{
    // Registered before anything is read or written, so every stream failure ends through
    // StreamFailed.
    SetStreamFailureHandler(StreamFailed);
    // 0 rather than 1 also makes GNU getopt reset its internal state between runs.
    optind = 0;  // getopt from the start, whoever ran it before
    const Settings s = ParseOptions(argc, argv);
    if (s.list) {
        // With -l, one argument left is the search word; two or more, or -f, are refused.
        if (optind + 1 < argc || s.file)
            Usage("-l takes at most one word to look for, no material or energies");
        ListMaterials(s, optind < argc ? argv[optind] : nullptr);
        FlushResults();
        return 0;
    }

    StandardInput standard_input;
    std::int64_t lines_read = 0;  // of standard input, by a composition read from there
    att::Request r = OptionsRequest(s);
    // The combination of options is checked before any material or standard input is read, so a
    // bad one is refused first.
    Plan([&] {
        att::CheckOptions(r);
        return 0;
    });
    // --source is handled before --spectrum; each writes its own tables and returns.
    if (s.source)
        return RunSource(argc, argv, s, std::move(r), standard_input.get());
    if (s.spectrum)
        return RunSpectrum(argc, argv, s, std::move(r), standard_input.get());
    // With -L layers, no material is read here, and every argument left is an energy.
    std::vector<att::Layer> layers = Plan([&] { return att::PlanLayers(r); });
    if (layers.empty()) {
        att::Resolution resolution;
        r.material = ReadMaterial(argc, argv, s, standard_input.get(), &lines_read, &resolution);
        if (s.info) {
            // The energies are passed only so that CheckInfo can refuse them with --info.
            r.energies.assign(argv + optind, argv + argc);
            Plan([&] {
                att::CheckInfo(r);
                return 0;
            });
            DescribeMaterial(*r.material, resolution, s);
            FlushResults();
            return 0;
        }
    }
    r.energies.assign(argv + optind, argv + argc);
    // The plan holds the evaluator and either a grid or the parsed energies; with neither, the
    // energies are read from standard input.
    att::TablePlan plan = Plan([&] { return att::PlanTable(r, std::move(layers)); });
    Table table(std::move(*plan.evaluator), s);
    if (s.header)
        table.Header();
    try {
        if (plan.grid) {
            // Grid rows go through Row, not CheckedRow, so their failures reach the catch below
            // without a location.
            plan.grid->ForEachRow(s.edges ? table.Edges() : std::vector<att::Edge>(), s.edges,
                                  [&table](double energy, att::EdgeSide side) { table.Row(energy, side); });
        } else if (!plan.energies.empty()) {
            ArgumentRows(table, plan.energies, argv + optind);
        } else {
            StandardInputRows(standard_input.get(), lines_read, table, s);
        }
    } catch (const att::Error &error) {
        Refuse(error);  // a value beyond the doubles, or none where one was asked for by name
    }
    FlushResults();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        // Every end of the program by Die, Usage, Print or StreamFailed arrives here as a Quit and
        // becomes the exit status.
        return Run(argc, argv);
    } catch (const Quit &quit) {
        return quit.status;
    }
}
