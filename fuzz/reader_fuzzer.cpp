// The energy stream reader against getline and fscanf on the same bytes. The first byte chooses
// the block size, the second how many lines are read before the numbers. The reader must also
// stay linear (it looks at each byte a bounded number of times) and hold no more than a line or
// a number needs: slow or growing reading is a failure too, found on inputs of any size.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
    // The longest line, and the longest run of the characters a number can hold: what the buffer
    // may have to hold whole.
    std::size_t longest = 0;
    for (std::size_t i = 0, run = 0, line = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        line = c == '\n' ? 0 : line + 1;
        run = std::isalnum(static_cast<unsigned char>(c)) || std::strchr("+-._()", c) != nullptr ? run + 1 : 0;
        longest = std::max({longest, line, run});
    }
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
    if (in.examined > 4 * size + 16 || in.capacity > std::max(block, 2 * (longest + 2)))
        std::abort();
    CloseInput(&in);
    std::fclose(reference);
    return 0;
}
