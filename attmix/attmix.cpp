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
#include "mac.h"

struct Component {
    double fraction;  // relative weight, as read
    char *formula;    // the element tokens, each followed by a NUL
    int tokens;       // how many
    Component *next;
};

[[noreturn]] static void Fail(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

static void *Allocate(std::size_t size)
{
    void *memory = std::malloc(size);
    if (memory == nullptr)
        Fail("memory allocation error.\n");
    return memory;
}

// A component from the text after its weight, or null if the text holds no token. The tokens
// are the white-space separated items, as "%s" reads them; each is kept followed by a NUL.
static Component *NewComponent(double fraction, const char *text)
{
    char *packed = static_cast<char *>(Allocate(std::strlen(text) + 1));
    Component *component = static_cast<Component *>(Allocate(sizeof(Component)));
    *component = {fraction, packed, 0, nullptr};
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

int main(int argc, char **argv)
{
    if (argc != 2)
        Fail("usage : attmix blend.txt\n");

    int fd = 0;
    if (argv[1][0] != '-') {
        struct stat info;
        fd = open(argv[1], O_RDONLY);
        if (fd < 0 || fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
            Fail("file not found.\n");
    }
    Input source;
    OpenInput(&source, fd);

    char *line;
    std::size_t length;
    double density;
    if (!ReadLine(&source, &line, &length) || std::sscanf(line, "%lf", &density) != 1 ||
        !(density > 0) || !std::isfinite(density))
        Fail("bad density.\n");

    // Component lines, up to the first line that does not start with a non-negative number.
    Component *first = nullptr;
    Component **last = &first;
    double total = 0;  // the sum of the weights
    bool finite = true;
    while (ReadLine(&source, &line, &length)) {
        double fraction;
        int used = 0;
        if (std::sscanf(line, "%lf%n", &fraction, &used) != 1 || fraction < 0)
            break;
        Component *component = NewComponent(fraction, line + used);
        if (component == nullptr)
            Fail("missing chemical formula.\n");
        *last = component;
        last = &component->next;
        total += fraction;
        finite = finite && std::isfinite(fraction);
    }
    if (first == nullptr)
        Fail("missing chemical composition.\n");
    if (!finite || !std::isfinite(total))
        Fail("bad component weight.\n");
    if (total == 0)
        Fail("missing chemical composition.\n");

    // From standard input the energies follow the composition on the same stream.
    Input energies = source;
    if (fd != 0) {
        CloseInput(&source);
        close(fd);
        OpenInput(&energies, 0);
    }

    double energy;
    while (ReadNumber(&energies, &energy)) {
        double sum = 0;
        for (const Component *c = first; c != nullptr; c = c->next) {
            const char *token = c->formula;
            for (int i = 0; i < c->tokens; ++i, token += std::strlen(token) + 1)
                SetAtomicTable(token);
            sum += c->fraction * MAC(energy);
            ResetAtomicTable();
        }
        WriteResult(energy, sum * density / total);
    }
    FlushResults();
    CloseInput(&energies);

    while (first != nullptr) {
        Component *next = first->next;
        std::free(first->formula);
        std::free(first);
        first = next;
    }
    return 0;
}
