// attmix with the plain C-library loop: scanf, printf and getline over the same core. The
// reference that the benchmark and the differential tests hold the program against: the same
// arguments and input must give the same bytes and exit status. Not installed.

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <att/physics/mac.h>

namespace {

// One compound of the mixture.
struct Component {
    double weight;  // its relative weight (mass share), as read
    char *formula;  // element tokens separated by white space
    Component *next;
};

[[noreturn]] void Fail(const char *message)
{
    std::fputs(message, stderr);
    std::exit(1);
}

// Next line of the source, whole whatever its length; false at the end of the source.
bool ReadLine(FILE *source, char **line, std::size_t *capacity)
{
    errno = 0;
    if (getline(line, capacity, source) >= 0)
        return true;
    if (errno == ENOMEM)
        Fail("memory allocation error.\n");
    if (std::ferror(source))
        Fail("read error.\n");
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        Fail("usage : attmix blend.txt\n");

    FILE *source = stdin;
    if (argv[1][0] != '-') {
        struct stat info;
        source = std::fopen(argv[1], "r");
        if (source == nullptr || fstat(fileno(source), &info) != 0 || S_ISDIR(info.st_mode))
            Fail("file not found.\n");
    }

    char *line = nullptr;
    std::size_t capacity = 0;
    double density;
    if (!ReadLine(source, &line, &capacity) || std::sscanf(line, "%lf", &density) != 1 ||
        !(density > 0) || !std::isfinite(density))
        Fail("bad density.\n");

    // Component lines, up to the first line that does not start with a non-negative number.
    Component *first = nullptr;
    Component **last = &first;
    double total = 0;  // the sum of the weights: each component's share is its weight / total
    bool finite = true;
    std::size_t longest = 0;
    while (ReadLine(source, &line, &capacity)) {
        double weight;
        int used = 0;
        if (std::sscanf(line, "%lf%n", &weight, &used) != 1 || weight < 0)
            break;
        const char *formula = line + used;
        const char *end = formula;
        int step;
        while (step = 0, std::sscanf(end, "%*s%n", &step), step > 0)
            end += step;
        if (end == formula)
            Fail("missing chemical formula.\n");

        Component *component = static_cast<Component *>(std::malloc(sizeof(Component)));
        char *text = strndup(formula, end - formula);
        if (component == nullptr || text == nullptr)
            Fail("memory allocation error.\n");
        *component = {weight, text, nullptr};
        *last = component;
        last = &component->next;
        total += weight;
        finite = finite && std::isfinite(weight);
        if (static_cast<std::size_t>(end - formula) > longest)
            longest = end - formula;
    }
    std::free(line);
    if (first == nullptr)
        Fail("missing chemical composition.\n");
    if (!finite || !std::isfinite(total))
        Fail("bad component weight.\n");
    if (total == 0)
        Fail("missing chemical composition.\n");
    if (source != stdin)
        std::fclose(source);

    char *token = static_cast<char *>(std::malloc(longest + 1));
    if (token == nullptr)
        Fail("memory allocation error.\n");
    double energy;
    while (std::scanf("%lf", &energy) == 1) {
        double sum = 0;
        for (const Component *c = first; c != nullptr; c = c->next) {
            int step;
            for (const char *p = c->formula; step = 0, std::sscanf(p, "%s%n", token, &step), step > 0;
                 p += step)
                SetAtomicTable(token);
            sum += c->weight * MAC(energy);
            ResetAtomicTable();
        }
        if (std::printf("%lf\t%lf\n", energy, sum * density / total) < 0)
            Fail("write error.\n");
    }
    if (std::ferror(stdin))
        Fail("read error.\n");
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Fail("write error.\n");

    std::free(token);
    while (first != nullptr) {
        Component *next = first->next;
        std::free(first->formula);
        std::free(first);
        first = next;
    }
    return 0;
}
