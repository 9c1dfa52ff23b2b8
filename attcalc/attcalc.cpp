// attcalc: photon attenuation of any material, by name, formula or mixture: mu/rho, mu_en/rho,
// mu, mu_en, transmission and layers, at energies given on the command line, as a grid, or on
// standard input.

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <att/coefficients.h>
#include <att/composition.h>
#include <att/element.h>
#include "energy_io.h"
#include <att/error.h>
#include <att/material.h>
#include <att/plain_decimal.h>
#include <att/units.h>

namespace {

const char kHelp[] =
    "usage: attcalc [OPTION]... MATERIAL [ENERGY]...\n"
    "       attcalc [OPTION]... -f FILE [ENERGY]...\n"
    "Photon attenuation of a material: mu/rho and mu_en/rho (cm2/g), and with a density mu and\n"
    "mu_en (1/cm), transmission, half- and tenth-value layers and mean free path (cm), from the\n"
    "NIST tables of the elements (1 keV to 20 MeV) by the mixture rule.\n"
    "\n"
    "MATERIAL is one argument: a named material (attcalc -l lists them), an element (Pb, lead),\n"
    "a chemical formula (H2O, Ca5(PO4)3OH, CuSO4*5H2O), element tokens (\"H:2 O:1\"), or a\n"
    "mixture by mass (\"0.9 water + 0.1 NaCl\", \"70% concrete-ordinary + 30% Fe\").\n"
    "ENERGY is a number with an optional unit: 662, 662keV, 1.25MeV, 8048eV. Without energies or\n"
    "a grid, energies are read from standard input, any number to a line; lines that start\n"
    "with # are skipped.\n"
    "\n"
    "  -f, --file FILE       an attmix composition file instead of MATERIAL (- reads standard\n"
    "                        input up to the line \"end\"; energies may follow)\n"
    "  -d, --density RHO     density in g/cm3 (formulas and mixtures have none of their own)\n"
    "  -x, --thickness T     thickness, um, mm, cm (the default) or m: adds the transmission\n"
    "  -u, --unit UNIT       eV, keV (the default) or MeV: of energies without one, and of output\n"
    "  -g, --grid FROM:TO:N  N energies evenly spaced in log E from FROM to TO\n"
    "  -e, --edges           with a grid, add each absorption edge inside it as two rows, the\n"
    "                        value below the edge first\n"
    "  -o, --columns LIST    comma-separated, from energy, mu_rho, muen_rho, mu, muen,\n"
    "                        transmission, hvl, tvl, mfp\n"
    "  -i, --interp KIND     loglog (the default) or linear (in E, as attform)\n"
    "      --extrapolate     allow energies outside 1 keV to 20 MeV\n"
    "      --csv             comma-separated values, header without #\n"
    "      --no-header       no header line\n"
    "  -p, --precision N     significant digits, 1 to 17 (default 6)\n"
    "  -l, --list            list the named materials\n"
    "      --info            describe the material: density, elements, edges\n"
    "  -h, --help            this help\n"
    "      --version         the version\n"
    "\n"
    "Examples: attcalc water 662; attcalc -x 2mm Pb 1.25MeV; attcalc -g 1:20000:200 -e Pb.\n"
    "See attcalc(1).\n";

enum class Column { kEnergy, kMuRho, kMuEnRho, kMu, kMuEn, kTransmission, kHvl, kTvl, kMfp };

const struct {
    const char *name;
    const char *header;  // with its unit; the energy's follows -u
    bool needs_density;
} kColumns[] = {
    {"energy", "energy_", false},
    {"mu_rho", "mu_rho_cm2/g", false},
    {"muen_rho", "muen_rho_cm2/g", false},
    {"mu", "mu_1/cm", true},
    {"muen", "muen_1/cm", true},
    {"transmission", "transmission", true},
    {"hvl", "hvl_cm", true},
    {"tvl", "tvl_cm", true},
    {"mfp", "mfp_cm", true},
};

struct Settings {
    std::optional<std::string> file;
    std::optional<double> density;
    std::optional<double> thickness;  // cm
    att::EnergyUnit unit = att::EnergyUnit::kKeV;
    std::optional<std::string> grid;
    bool edges = false;
    std::optional<std::string> columns;
    att::Lookup lookup;
    bool csv = false;
    bool header = true;
    int precision = 6;
    bool list = false;
    bool info = false;
};

[[noreturn]] void Die(int status, const std::string &message)
{
    FlushResults();
    std::fprintf(stderr, "attcalc: %s\n", message.c_str());
    std::exit(status);
}

[[noreturn]] void Usage(const std::string &message)
{
    Die(2, message + " (see attcalc --help)");
}

// A failure of the core, with how to mend it in this program's terms.
[[noreturn]] void Refuse(const att::Error &error, const std::string &where = "")
{
    std::string message = where + error.what();
    if (error.kind() == att::ErrorKind::kEnergyOutOfRange)
        message += "; --extrapolate goes beyond";
    if (error.kind() == att::ErrorKind::kNoDensity)
        Usage(message + "; give it with -d RHO");
    Die(1, message);
}

[[noreturn]] void StreamFailed(StreamFailure failure, int error_number)
{
    std::fprintf(stderr, "attcalc: %s: %s\n",
                 failure == StreamFailure::kRead    ? "cannot read standard input"
                 : failure == StreamFailure::kWrite ? "cannot write the results"
                                                    : "out of memory",
                 std::strerror(error_number));
    std::exit(1);
}

void Write(const std::string &text)
{
    WriteOutput(text.data(), text.size());
}

std::string Number(double value, int precision)
{
    char text[64];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    return std::string(text, r.ptr);
}

// A number option's value: the whole text must be the number.
double NumberOption(const char *option, const char *text)
{
    double value = 0;
    const char *end = text + std::strlen(text);
    const std::from_chars_result r = std::from_chars(text, end, value);
    if (r.ec != std::errc() || r.ptr != end || *text == '\0')
        Usage(std::string("bad value \"") + text + "\" for " + option + ": a number");
    return value;
}

std::vector<Column> ParseColumns(const std::string &list)
{
    std::vector<Column> columns;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos
                                                                                : comma - start);
        std::size_t i = 0;
        while (i < std::size(kColumns) && name != kColumns[i].name)
            ++i;
        if (i == std::size(kColumns))
            Usage("unknown column \"" + name +
                  "\" in -o: energy, mu_rho, muen_rho, mu, muen, transmission, hvl, tvl or mfp");
        columns.push_back(static_cast<Column>(i));
        if (comma == std::string::npos)
            return columns;
        start = comma + 1;
    }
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

std::string CsvField(const std::string &text)
{
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void ListMaterials(const Settings &s)
{
    if (s.header)
        WriteRow({s.csv ? "key" : "# key", "density_g/cm3", "name"}, s.csv);
    for (const att::Material &m : att::NamedMaterials())
        WriteRow({m.name(), Number(*m.density(), s.precision), s.csv ? CsvField(m.description()) : m.description()},
                 s.csv);
}

void DescribeMaterial(const att::Material &m, const Settings &s)
{
    Write("# " + m.name() + (m.description().empty() ? "" : ": " + m.description()) + "\n");
    Write("# density " + (m.density() ? Number(*m.density(), s.precision) + " g/cm3" : std::string("unknown")) +
          "; <Z/A> " + Number(m.ZOverA(), s.precision) + " mol/g\n");
    Write("# element\tZ\tmass_fraction\n");
    for (const auto &[z, fraction] : m.MassFractions())
        Write(std::string(att::ElementByZ(z).symbol) + "\t" + std::to_string(z) + "\t" +
              Number(fraction, s.precision) + "\n");
    const std::vector<att::Edge> edges = m.Edges();
    Write(std::string("# absorption edges from 1 keV to 20 MeV") + (edges.empty() ? ": none\n" : "\n"));
    if (!edges.empty())
        Write(std::string("# element\tshell\tenergy_") + att::EnergyUnitName(s.unit) + "\n");
    for (const att::Edge &edge : edges)
        Write(std::string(edge.symbol) + "\t" + edge.shell + "\t" +
              Number(att::EnergyFromKeV(edge.energy, s.unit), s.precision) + "\n");
}

// The energies of a grid "FROM:TO:N", keV, evenly spaced in log E, both ends exactly as given.
std::vector<double> Grid(const std::string &text, att::EnergyUnit unit)
{
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        Usage("bad grid \"" + text + "\" for -g: FROM:TO:N, such as 1:20000:200");
    double from, to;
    try {
        from = att::ParseEnergy(text.substr(0, first), unit);
        to = att::ParseEnergy(text.substr(first + 1, second - first - 1), unit);
    } catch (const att::Error &error) {
        Usage(std::string(error.what()) + " in the grid \"" + text + "\"");
    }
    const std::string count_text = text.substr(second + 1);
    long count = 0;
    const std::from_chars_result r =
        std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    if (r.ec != std::errc() || r.ptr != count_text.data() + count_text.size() || count < 1 ||
        count > 100000000)
        Usage("bad count \"" + count_text + "\" in the grid \"" + text + "\": 1 to 100000000 energies");
    if (!(from > 0) || !(to > 0) || !std::isfinite(from) || !std::isfinite(to))
        Usage("bad grid \"" + text + "\": energies are positive numbers");
    std::vector<double> energies;
    const double low = std::log(from), step = count > 1 ? (std::log(to) - low) / (count - 1) : 0;
    for (long i = 0; i < count; ++i)
        energies.push_back(i == 0 ? from : i == count - 1 ? to : std::exp(low + i * step));
    return energies;
}

class Table {
public:
    Table(const att::Material &material, const Settings &s, std::vector<Column> columns)
        : material_(material), s_(s), columns_(std::move(columns))
    {
        for (Column c : columns_) {
            needs_mu_rho_ |= c != Column::kEnergy && c != Column::kMuEnRho && c != Column::kMuEn;
            needs_muen_rho_ |= c == Column::kMuEnRho || c == Column::kMuEn;
        }
    }

    void Header() const
    {
        std::vector<std::string> names;
        for (Column c : columns_) {
            std::string name = kColumns[static_cast<int>(c)].header;
            if (c == Column::kEnergy)
                name += att::EnergyUnitName(s_.unit);
            names.push_back(names.empty() && !s_.csv ? "# " + name : name);
        }
        WriteRow(names, s_.csv);
    }

    // The row of an energy (keV) already checked; side says which value an edge energy takes.
    void Row(double energy, att::EdgeSide side) const
    {
        att::Lookup lookup = s_.lookup;
        lookup.side = side;
        const double mu_rho = needs_mu_rho_ ? material_.MuRho(energy, lookup) : 0;
        const double muen_rho = needs_muen_rho_ ? material_.MuEnRho(energy, lookup) : 0;
        const double density = material_.density().value_or(0);
        const double mu = density * mu_rho;
        char line[1024];
        char *p = line;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (i > 0)
                *p++ = s_.csv ? ',' : '\t';
            double value = 0;
            switch (columns_[i]) {
            case Column::kEnergy: value = att::EnergyFromKeV(energy, s_.unit); break;
            case Column::kMuRho: value = mu_rho; break;
            case Column::kMuEnRho: value = muen_rho; break;
            case Column::kMu: value = mu; break;
            case Column::kMuEn: value = density * muen_rho; break;
            case Column::kTransmission: value = att::Transmission(mu, s_.thickness.value_or(0)); break;
            case Column::kHvl: value = att::HalfValueLayer(mu); break;
            case Column::kTvl: value = att::TenthValueLayer(mu); break;
            case Column::kMfp: value = att::MeanFreePath(mu); break;
            }
            p = std::to_chars(p, line + sizeof line - 2, value, std::chars_format::general,
                              s_.precision).ptr;
        }
        *p++ = '\n';
        WriteOutput(line, p - line);
        EndLine();
    }

    // The row of an energy not yet checked (the core checks it as the lookup allows); where()
    // names the energy for a message.
    template <typename Where>
    void CheckedRow(double energy, Where where) const
    {
        try {
            Row(energy, att::EdgeSide::kAbove);
        } catch (const att::Error &error) {
            Refuse(error, where());
        }
    }

private:
    const att::Material &material_;
    const Settings &s_;
    std::vector<Column> columns_;
    bool needs_mu_rho_ = false;
    bool needs_muen_rho_ = false;
};

// Energies read from standard input, any number to a line, after the composition if that came
// from there too.
void StandardInputRows(Input *in, int line_number, const Table &table, const Settings &s)
{
    char *line;
    std::size_t length;
    while (ReadLine(in, &line, &length)) {
        ++line_number;
        std::size_t i = 0;
        while (i < length && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i < length && line[i] == '#')
            continue;
        while (i < length) {
            if (IsNumberSpace(line[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < length && !IsNumberSpace(line[end]))
                ++end;
            const std::string_view token(line + i, end - i);
            double energy;
            try {
                energy = att::ParseEnergy(token, s.unit);
            } catch (const att::Error &error) {
                Die(1, "line " + std::to_string(line_number) + ": " + error.what());
            }
            table.CheckedRow(energy, [&] {
                return "line " + std::to_string(line_number) + ": \"" + std::string(token) + "\": ";
            });
            i = end;
        }
    }
}

// The options; exits for --help, --version and a bad command line.
Settings ParseOptions(int argc, char **argv)
{
    Settings s;
    enum { kExtrapolate = 256, kCsv, kNoHeader, kInfo, kVersion };
    static const option kOptions[] = {
        {"file", required_argument, nullptr, 'f'},      {"density", required_argument, nullptr, 'd'},
        {"thickness", required_argument, nullptr, 'x'}, {"unit", required_argument, nullptr, 'u'},
        {"grid", required_argument, nullptr, 'g'},      {"edges", no_argument, nullptr, 'e'},
        {"columns", required_argument, nullptr, 'o'},   {"interp", required_argument, nullptr, 'i'},
        {"extrapolate", no_argument, nullptr, kExtrapolate}, {"csv", no_argument, nullptr, kCsv},
        {"no-header", no_argument, nullptr, kNoHeader}, {"precision", required_argument, nullptr, 'p'},
        {"list", no_argument, nullptr, 'l'},           {"info", no_argument, nullptr, kInfo},
        {"help", no_argument, nullptr, 'h'},           {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":f:d:x:u:g:eo:i:p:lh", kOptions, nullptr)) != -1;) {
        // The option as a message names it: its short form, or the text given when unknown.
        const std::string option = c > 0 && c < 256 && c != '?' && c != ':'
                                       ? std::string("-") + char(c)
                                   : optopt > 0 && optopt < 256 ? std::string("-") + char(optopt)
                                                                : std::string(argv[optind - 1]);
        try {
            switch (c) {
            case 'f': s.file = optarg; break;
            case 'd':
                s.density = NumberOption("-d/--density", optarg);
                if (!(*s.density > 0) || !std::isfinite(*s.density))
                    Usage(std::string("bad density \"") + optarg + "\" for -d: a number above zero (g/cm3)");
                break;
            case 'x': s.thickness = att::ParseThickness(optarg); break;
            case 'u': s.unit = att::ParseEnergyUnit(optarg); break;
            case 'g': s.grid = optarg; break;
            case 'e': s.edges = true; break;
            case 'o': s.columns = optarg; break;
            case 'i': s.lookup.interpolation = att::ParseInterpolation(optarg); break;
            case kExtrapolate: s.lookup.extrapolate = true; break;
            case kCsv: s.csv = true; break;
            case kNoHeader: s.header = false; break;
            case 'p': {
                const double p = NumberOption("-p/--precision", optarg);
                if (p != std::floor(p) || p < 1 || p > 17)
                    Usage(std::string("bad precision \"") + optarg + "\" for -p: 1 to 17 digits");
                s.precision = static_cast<int>(p);
                break;
            }
            case 'l': s.list = true; break;
            case kInfo: s.info = true; break;
            case 'h':
                std::fputs(kHelp, stdout);
                std::exit(std::fflush(stdout) == 0 ? 0 : 1);
            case kVersion:
                std::fputs("attcalc " ATT_VERSION "\n", stdout);
                std::exit(std::fflush(stdout) == 0 ? 0 : 1);
            case ':':
                Usage("option " + option + " needs a value");
            default:
                Usage("unknown option " + option);
            }
        } catch (const att::Error &error) {
            Usage(std::string(error.what()) + " (option " + option + ")");
        }
    }

    return s;
}

// The material of the command line: -f FILE, or the first argument left (moving optind past
// it). A composition on standard input is read from `in`, counting its lines.
att::Material ReadMaterial(int argc, char **argv, const Settings &s, Input *in, int *lines_read)
{
    try {
        std::optional<att::Material> material;
        if (s.file && *s.file == "-") {
            att::CompositionReader reader("standard input");
            char *line;
            std::size_t length;
            while (ReadLine(in, &line, &length)) {
                ++*lines_read;
                if (!reader.AddLine(std::string_view(line, length)))
                    break;
            }
            material = reader.Finish();
        } else if (s.file) {
            material = att::ReadCompositionFile(*s.file);
        } else if (optind < argc) {
            material = att::Resolve(argv[optind++]);
        } else {
            Usage("no material given");
        }
        if (s.density)
            material->SetDensity(*s.density);
        return *material;
    } catch (const att::Error &error) {
        Refuse(error);
    }
}

// The columns asked for, or the default for what is known; refuses columns that need a density or
// a thickness not given.
std::vector<Column> ChooseColumns(const att::Material &material, const Settings &s)
{
    std::vector<Column> columns;
    if (s.columns) {
        columns = ParseColumns(*s.columns);
    } else {
        columns = {Column::kEnergy, Column::kMuRho, Column::kMuEnRho};
        if (material.density())
            columns.insert(columns.end(), {Column::kMu, Column::kMuEn});
        if (s.thickness)
            columns.push_back(Column::kTransmission);
    }
    for (Column c : columns) {
        if (kColumns[static_cast<int>(c)].needs_density && !material.density()) {
            try {
                material.RequireDensity();
            } catch (const att::Error &error) {
                Refuse(error);
            }
        }
        if (c == Column::kTransmission && !s.thickness)
            Usage("the transmission needs a thickness: give it with -x T");
    }
    return columns;
}

// The energies of the command line or of the grid, keV, each checked; none when they come from
// standard input.
std::vector<double> Energies(int argc, char **argv, const Settings &s)
{
    if (s.grid && optind < argc)
        Usage("give energies or a grid (-g), not both");
    if (s.edges && !s.grid)
        Usage("-e lists the edges inside a grid: give -g FROM:TO:N");
    std::vector<double> energies;
    for (int i = optind; i < argc; ++i) {
        try {
            energies.push_back(att::ParseEnergy(argv[i], s.unit));
            att::CheckEnergy(energies.back(), s.lookup.extrapolate);
        } catch (const att::Error &error) {
            Refuse(error, std::string("\"") + argv[i] + "\": ");
        }
    }
    if (s.grid) {
        energies = Grid(*s.grid, s.unit);
        for (double e : {energies.front(), energies.back()}) {
            try {
                att::CheckEnergy(e, s.lookup.extrapolate);
            } catch (const att::Error &error) {
                Refuse(error, "grid \"" + *s.grid + "\": ");
            }
        }
    }
    return energies;
}

// A grid with the edges of the material inside it, each edge energy once as two rows (below, then
// above); a grid energy on an edge is left to them.
void EdgeGridRows(const Table &table, const std::vector<double> &energies, const att::Material &material)
{
    const double low = std::min(energies.front(), energies.back());
    const double high = std::max(energies.front(), energies.back());
    std::vector<double> edges;
    for (const att::Edge &edge : material.Edges())
        if (edge.energy >= low && edge.energy <= high &&
            std::find(edges.begin(), edges.end(), edge.energy) == edges.end())
            edges.push_back(edge.energy);
    const bool rising = energies.front() <= energies.back();
    if (!rising)
        std::reverse(edges.begin(), edges.end());
    std::size_t next = 0;
    for (double e : energies) {
        bool on_edge = false;
        while (next < edges.size() && (rising ? edges[next] <= e : edges[next] >= e)) {
            table.Row(edges[next], att::EdgeSide::kBelow);
            table.Row(edges[next], att::EdgeSide::kAbove);
            on_edge = on_edge || edges[next] == e;
            ++next;
        }
        if (!on_edge)
            table.Row(e, att::EdgeSide::kAbove);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    SetStreamFailureHandler(StreamFailed);
    const Settings s = ParseOptions(argc, argv);
    if (s.list) {
        if (optind < argc || s.file)
            Usage("-l takes no material or energies");
        ListMaterials(s);
        FlushResults();
        return 0;
    }

    Input standard_input;
    OpenInput(&standard_input, 0);
    int lines_read = 0;  // of standard input, by a composition read from there
    const att::Material material = ReadMaterial(argc, argv, s, &standard_input, &lines_read);
    if (s.info) {
        if (optind < argc || s.grid)
            Usage("--info takes no energies");
        DescribeMaterial(material, s);
        FlushResults();
        CloseInput(&standard_input);
        return 0;
    }
    const Table table(material, s, ChooseColumns(material, s));
    const std::vector<double> energies = Energies(argc, argv, s);

    if (s.header)
        table.Header();
    try {
        if (s.grid && s.edges) {
            EdgeGridRows(table, energies, material);
        } else if (!energies.empty()) {
            for (double e : energies)
                table.Row(e, att::EdgeSide::kAbove);
        } else {
            StandardInputRows(&standard_input, lines_read, table, s);
        }
    } catch (const att::Error &error) {
        Refuse(error);  // an extrapolation past the doubles
    }
    FlushResults();
    CloseInput(&standard_input);
    return 0;
}
