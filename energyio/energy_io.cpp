#include "energy_io.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plain_decimal.h"

namespace {

const std::size_t kBlock = 64 * 1024;

// Output buffer; room is left for the longest line, two numbers of 317 characters.
char out[kBlock];
std::size_t used;
const std::size_t kLongestLine = 2 * 320;
int to_terminal = -1;  // unknown until the first result

// Ends the program on a failure of input or memory. The results computed so far are written
// first, as far as they can be: they are not lost to a later failure.
[[noreturn]] void Fail(const char *message)
{
    for (std::size_t done = 0; done < used;) {
        const ssize_t n = write(1, out + done, used - done);
        if (n <= 0 && errno != EINTR)
            break;
        done += n > 0 ? n : 0;
    }
    std::fputs(message, stderr);
    std::exit(1);
}

// Reads more of the file after the bytes held, keeping the unread ones; grows the buffer when
// they fill it. Returns false at the end of the file.
bool Refill(Input *in)
{
    if (in->at_end)
        return false;
    if (in->start > 0) {
        std::memmove(in->buffer, in->buffer + in->start, in->end - in->start);
        in->end -= in->start;
        in->start = 0;
    }
    if (in->end == in->capacity) {
        const std::size_t capacity = in->capacity * 2;
        char *buffer = static_cast<char *>(std::realloc(in->buffer, capacity + 1));
        if (buffer == nullptr)
            Fail("memory allocation error.\n");
        in->buffer = buffer;
        in->capacity = capacity;
    }
    for (;;) {
        const ssize_t n = read(in->fd, in->buffer + in->end, in->capacity - in->end);
        if (n > 0) {
            in->end += n;
            return true;
        }
        if (n == 0) {
            in->at_end = true;
            return false;
        }
        if (errno != EINTR)
            Fail("read error.\n");
    }
}

// "%lf" of a double: fixed notation with six decimals, correctly rounded.
char *Fixed6(char *p, double value)
{
    return std::to_chars(p, out + sizeof out, value, std::chars_format::fixed, 6).ptr;
}

}  // namespace

void OpenInput(Input *in, int fd, std::size_t block)
{
    in->fd = fd;
    in->capacity = block > 0 ? block : 1;
    in->buffer = static_cast<char *>(std::malloc(in->capacity + 1));
    if (in->buffer == nullptr)
        Fail("memory allocation error.\n");
    in->start = in->end = 0;
    in->at_end = false;
}

void CloseInput(Input *in)
{
    std::free(in->buffer);
    in->buffer = nullptr;
}

bool ReadNumber(Input *in, double *value)
{
    for (;;) {
        while (in->start < in->end && IsNumberSpace(in->buffer[in->start]))
            ++in->start;
        if (in->start < in->end)
            break;
        if (!Refill(in))
            return false;
    }
    // The whole token up to white space or the end of the file: a number never spans white space.
    std::size_t stop = in->start;
    for (;;) {
        while (stop < in->end && !IsNumberSpace(in->buffer[stop]))
            ++stop;
        if (stop < in->end)
            break;
        const std::size_t offset = stop - in->start;
        const bool more = Refill(in);  // moves the unread bytes to the front
        stop = in->start + offset;
        if (!more)
            break;
    }
    // The buffer keeps one byte beyond its capacity, so the token can be terminated in place.
    const std::size_t taken = ScanNumber(in->buffer + in->start, in->buffer + stop, value);
    in->start += taken;
    return taken > 0;
}

std::size_t ScanNumber(char *first, char *last, double *value)
{
    if (PlainDecimal(first, last, value))
        return last - first;
    // Any other form goes to the C library itself, on the token alone: the number it reads and
    // the characters it takes are those "%lf" reads and takes from the stream.
    const char after = *last;
    *last = '\0';
    int taken = 0;
    const bool read = std::sscanf(first, "%lf%n", value, &taken) == 1;
    *last = after;
    return read ? taken : 0;
}

bool ReadLine(Input *in, char **line, std::size_t *length)
{
    std::size_t stop = in->start;
    for (;;) {
        char *newline = static_cast<char *>(
            std::memchr(in->buffer + stop, '\n', in->end - stop));
        if (newline != nullptr) {
            stop = newline - in->buffer;
            break;
        }
        const std::size_t offset = in->end - in->start;
        const bool more = Refill(in);  // moves the unread bytes to the front
        stop = in->start + offset;
        if (!more) {
            if (in->start == in->end)
                return false;
            break;
        }
    }
    *line = in->buffer + in->start;
    *length = stop - in->start;
    in->start = stop < in->end ? stop + 1 : stop;
    in->buffer[stop] = '\0';
    return true;
}

void WriteResult(double energy, double mu)
{
    if (sizeof out - used < kLongestLine)
        FlushResults();
    char *p = Fixed6(out + used, energy);
    *p++ = '\t';
    p = Fixed6(p, mu);
    *p++ = '\n';
    used = p - out;
    if (to_terminal < 0)
        to_terminal = isatty(1);
    if (to_terminal)
        FlushResults();
}

void FlushResults()
{
    std::size_t done = 0;
    while (done < used) {
        const ssize_t n = write(1, out + done, used - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("write error.\n");
        done += n;
    }
    used = 0;
}
