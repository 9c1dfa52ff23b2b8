// The energy stream reader against getline and fscanf on the same bytes. The first byte chooses
// the block size, the second how many lines are read before the numbers.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "energy_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t block = data[0] == 255 ? 64 * 1024 : 1 + data[0] % 32;
    const int lines = data[1] % 4;
    data += 2;
    size -= 2;

    static const int fd = memfd_create("input", 0);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size) ||
        lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    FILE *reference = fmemopen(const_cast<std::uint8_t *>(data), size > 0 ? size : 1, "r");
    if (size == 0)
        std::fgetc(reference);  // an empty stream: fmemopen wants a size above zero

    Input in;
    OpenInput(&in, fd, block);
    char *expected = nullptr;
    std::size_t capacity = 0;
    for (int i = 0; i < lines; ++i) {
        ssize_t n = getline(&expected, &capacity, reference);
        char *line;
        std::size_t length;
        const bool got = ReadLine(&in, &line, &length);
        if (got != (n >= 0))
            std::abort();
        if (!got)
            break;
        if (n > 0 && expected[n - 1] == '\n')
            --n;
        if (length != static_cast<std::size_t>(n) || std::memcmp(line, expected, n) != 0)
            std::abort();
    }
    std::free(expected);
    for (;;) {
        double value = 0, want = 0;
        const bool wanted = std::fscanf(reference, "%lf", &want) == 1;
        const bool got = ReadNumber(&in, &value);
        if (got != wanted || (got && std::memcmp(&value, &want, sizeof value) != 0))
            std::abort();
        if (!got)
            break;
    }
    CloseInput(&in);
    std::fclose(reference);
    return 0;
}
