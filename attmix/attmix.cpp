// attmix: linear attenuation coefficient of a mixture of compounds, described by a composition
// file (density, then weighted chemical formulas), for each photon energy (keV) read from
// standard input.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "energy_io.h"
#include <att/physics/mac.h>

namespace {

const char kUsage[] = "usage : attmix blend.txt\n";
const char kHelp[] =
    "usage : attmix blend.txt\n"
    "        attmix -\n"
    "Linear attenuation coefficient mu (1/cm) of a mixture of compounds for X-ray and gamma-ray\n"
    "photons. The composition file holds the density (g/cm3) on its first line, then one line\n"
    "per compound: a relative weight and element tokens symbol:amount, such as 0.7 H:2 O:1;\n"
    "the list ends at a line that does not begin with a number, such as \"end\". With -, the\n"
    "composition is read from standard input and the energies follow it there.\n"
    "Photon energies (keV) are read from standard input; for each, one line \"energy<TAB>mu\" is\n"
    "written with six decimals. See attmix(1).\n";

// The longest line of a composition held. A density line may be longer: its number is read from
// its start and the rest passed unread, as before. A longer component line is more than a
// component needs, refused as memory that will not be spent.
const std::size_t kLongestLine = 1 << 20;

// One compound of the mixture.
struct Component {
    double weight;    // its relative weight (mass share), as read
    char *formula;    // the element tokens, each followed by a NUL
    int tokens;       // how many
    Component *next;
};

[[noreturn]] void Fail(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

void *Allocate(std::size_t size)
{
    void *memory = std::malloc(size);
    if (memory == nullptr)
        Fail("memory allocation error.\n");
    return memory;
}

// A component from the text after its weight, or null if the text holds no token. The tokens
// are the white-space separated items, as "%s" reads them; each is kept followed by a NUL.
Component *NewComponent(double weight, const char *text)
{
    char *packed = static_cast<char *>(Allocate(std::strlen(text) + 1));
    Component *component = static_cast<Component *>(Allocate(sizeof(Component)));
    *component = {weight, packed, 0, nullptr};
    for (const char *p = text; *p != '\0';) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p)))
            *packed++ = *p++;
        *packed++ = '\0';
        ++component->tokens;
    }
    if (component->tokens == 0) {
        std::free(component->formula);
        std::free(component);
        return nullptr;
    }
    return component;
}

// The component lines, up to the first line that does not start with a non-negative number (the
// line that ends them consumed whole), and the sum of their weights into *total.
Component *ReadComponents(Input *source, double *total)
{
    char *line;
    std::size_t length;
    bool too_long;
    Component *first = nullptr;
    Component **last = &first;
    bool finite = true;
    while (ReadLineAtMost(source, kLongestLine, &line, &length, &too_long)) {
        double weight;
        int used = 0;
        if (std::sscanf(line, "%lf%n", &weight, &used) != 1 || weight < 0) {
            if (too_long)
                SkipLine(source);  // the line that ends the list is consumed whole
            break;
        }
        if (too_long)
            Fail("memory allocation error.\n");
        Component *component = NewComponent(weight, line + used);
        if (component == nullptr)
            Fail("missing chemical formula.\n");
        *last = component;
        last = &component->next;
        *total += weight;
        finite = finite && std::isfinite(weight);
    }
    if (first == nullptr)
        Fail("missing chemical composition.\n");
    if (!finite || !std::isfinite(*total))
        Fail("bad component weight.\n");
    if (*total == 0)
        Fail("missing chemical composition.\n");
    return first;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("attmix " ATT_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc != 2)
        Fail(kUsage);

    // The composition comes from a named file, or from standard input ahead of the energies.
    const bool from_stdin = argv[1][0] == '-';
    int fd = 0;
    if (!from_stdin) {
        struct stat info;
        fd = open(argv[1], O_RDONLY);
        if (fd < 0 || fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
            Fail("file not found.\n");
    }
    Input source;
    OpenInput(&source, fd);

    char *line;
    std::size_t length;
    bool too_long;
    double density;
    if (!ReadLineAtMost(&source, kLongestLine, &line, &length, &too_long) ||
        std::sscanf(line, "%lf", &density) != 1 || !(density > 0) || !std::isfinite(density))
        Fail("bad density.\n");
    if (too_long)
        SkipLine(&source);

    double total = 0;  // the sum of the weights: each component's share is its weight / total
    Component *first = ReadComponents(&source, &total);

    // The energies: the rest of standard input after the composition, or all of it. A named file
    // is closed first, whatever descriptor it had (0 too, when standard input was closed).
    Input standard_input;
    Input *energies = &source;
    if (!from_stdin) {
        CloseInput(&source);
        close(fd);
        OpenInput(&standard_input, 0);
        energies = &standard_input;
    }

    double energy;
    while (ReadNumber(energies, &energy)) {
        double sum = 0;
        for (const Component *c = first; c != nullptr; c = c->next) {
            const char *token = c->formula;
            for (int i = 0; i < c->tokens; ++i, token += std::strlen(token) + 1)
                SetAtomicTable(token);
            sum += c->weight * MAC(energy);
            ResetAtomicTable();
        }
        WriteResult(energy, sum * density / total);
    }
    FlushResults();
    CloseInput(energies);

    while (first != nullptr) {
        Component *next = first->next;
        std::free(first->formula);
        std::free(first);
        first = next;
    }
    return 0;
}
