#include "energy_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include <att/text/number.h>
#include <att/text/plain_decimal.h>

namespace {

const std::size_t kBlock = 64 * 1024;

// Output buffer: out[sent, used) is waiting to be written. Room is left for the longest result
// line, two numbers of 317 characters.
char out[kBlock];
std::size_t sent;
std::size_t used;
const std::size_t kLongestLine = 2 * att::kFixedTextSize + 2;
int to_terminal = -1;  // unknown until the first line
bool write_failed;     // nothing more is written after a failed write

[[noreturn]] void DefaultFailure(StreamFailure failure, int)
{
    std::fputs(failure == StreamFailure::kRead    ? "read error.\n"
               : failure == StreamFailure::kWrite ? "write error.\n"
                                                  : "memory allocation error.\n",
               stderr);
    std::exit(1);
}

StreamFailureHandler failure_handler = DefaultFailure;

// Writes out[sent, used) to standard output, waiting while it is full (a non-blocking descriptor
// says EAGAIN). Returns 0, or the errno of a write that failed; out[sent, used) then holds what
// was not written.
int Drain()
{
    while (sent < used && !write_failed) {
        const ssize_t n = write(1, out + sent, used - sent);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd ready = {1, POLLOUT, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        write_failed = true;
        return n < 0 ? errno : EIO;
    }
    if (write_failed)
        return EIO;
    sent = used = 0;
    return 0;
}

// Ends the program on a failure of a stream or of memory. The results computed so far are
// written first, as far as they can be: they are not lost to a later failure, nor written twice.
[[noreturn]] void Fail(StreamFailure failure, int error_number)
{
    if (failure != StreamFailure::kWrite)
        Drain();
    failure_handler(failure, error_number);
    std::abort();  // a handler that returns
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
            Fail(StreamFailure::kMemory, ENOMEM);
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
            Fail(StreamFailure::kRead, errno);
    }
}

// The characters of a number as "%lf" could read them, one at a time: a sign, then decimal digits
// with a point and an exponent, hexadecimal digits with a point and a binary exponent, or the
// words inf, infinity and nan with nan(chars). What the C library reads of a text is a prefix of
// what this takes, so the character after it decides nothing more.
class NumberScan {
public:
    // Takes the next character; false if it cannot continue the number.
    bool Take(char c)
    {
        switch (state_) {
        case kStart:
            if (c == '+' || c == '-') {
                plain_ = c == '-';
                state_ = kSigned;
                return true;
            }
            return Signed(c);
        case kSigned:
            return Signed(c);
        case kZero:
            if (c == 'x' || c == 'X')
                return To(kHex, false);
            return Decimal(c);
        case kInteger:
        case kFraction:
            return Decimal(c);
        case kPoint:
            return IsDigit(c) && To(kFraction, plain_);
        case kExponentSign:
            if (c == '+' || c == '-')
                return To(kExponentSigned, plain_);
            [[fallthrough]];
        case kExponentSigned:
        case kExponent:
            return IsDigit(c) && To(kExponent, plain_);
        case kHex:
            if (IsHexDigit(c))
                return true;
            if (c == '.')
                return To(kHexFraction, false);
            return (c == 'p' || c == 'P') && To(kExponentSign, false);
        case kHexFraction:
            return IsHexDigit(c) || ((c == 'p' || c == 'P') && To(kExponentSign, false));
        case kInfinity:
            return letters_ < 8 && Lower(c) == "infinity"[letters_] && ++letters_;
        case kNan:
            if (letters_ < 3)
                return Lower(c) == "nan"[letters_] && ++letters_;
            return c == '(' && To(kNanChars, false);
        case kNanChars:
            if (c == ')')
                return To(kDone, false);
            return IsDigit(c) || IsLetter(c) || c == '_';
        case kDone:
            return false;
        }
        return false;
    }

    // Whether what was taken is a whole number in plain decimal form ([-] digits [. digits]
    // [e [+|-] digits]), which std::from_chars reads as "%lf" does.
    bool Plain() const
    {
        return plain_ && (state_ == kZero || state_ == kInteger || state_ == kFraction ||
                          state_ == kExponent);
    }

private:
    enum State : unsigned char {
        kStart, kSigned, kZero, kInteger, kPoint, kFraction, kExponentSign, kExponentSigned,
        kExponent, kHex, kHexFraction, kInfinity, kNan, kNanChars, kDone,
    };

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsHexDigit(char c)
    {
        return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static char Lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

    bool To(State state, bool plain)
    {
        state_ = state;
        plain_ = plain;
        return true;
    }

    // The first character after an optional sign.
    bool Signed(char c)
    {
        if (c == '0')
            return To(kZero, plain_ || state_ == kStart);
        if (IsDigit(c))
            return To(kInteger, plain_ || state_ == kStart);
        if (c == '.')
            return To(kPoint, plain_ || state_ == kStart);
        letters_ = 1;
        if (Lower(c) == 'i')
            return To(kInfinity, false);
        if (Lower(c) == 'n')
            return To(kNan, false);
        return false;
    }

    // A digit, point or exponent mark after decimal digits.
    bool Decimal(char c)
    {
        if (IsDigit(c))
            return To(state_ == kFraction ? kFraction : kInteger, plain_);
        if (c == '.' && state_ != kFraction)
            return To(kFraction, plain_);
        return (c == 'e' || c == 'E') && To(kExponentSign, plain_);
    }

    State state_ = kStart;
    bool plain_ = false;  // a minus sign or none, and decimal digits so far
    int letters_ = 0;     // of "infinity" or "nan" matched
};

// The number of [first, first + length), the characters NumberScan took; first[length] is the
// character that stopped it, or past the end of the input. The text from first up to one past
// that character must be writable.
std::size_t Convert(char *first, std::size_t length, bool stopped, const NumberScan &scan,
                    double *value)
{
    if (scan.Plain()) {
        const att::NumberRead read = att::ReadDecimal(first, first + length, value);
        if (read.status == att::NumberStatus::kOk && read.end == first + length)
            return length;
    }
    // Any other form goes to the C library itself, on the number's characters and the one after
    // them: it reads and takes of them what "%lf" takes of the stream.
    char *stop = first + length + (stopped ? 1 : 0);
    const char after = *stop;
    *stop = '\0';
    int taken = 0;
    const bool read = std::sscanf(first, "%lf%n", value, &taken) == 1;
    *stop = after;
    return read ? taken : 0;
}

// "%lf" of a double: fixed notation with six decimals, correctly rounded.
char *Fixed6(char *p, double value)
{
    return att::WriteFixed(p, value, 6);
}

void LineDone()
{
    if (to_terminal < 0)
        to_terminal = isatty(1);
    if (to_terminal)
        FlushResults();
}

}  // namespace

void OpenInput(Input *in, int fd, std::size_t block)
{
    in->fd = fd;
    in->capacity = block > 0 ? block : 1;
    in->buffer = static_cast<char *>(std::malloc(in->capacity + 1));
    if (in->buffer == nullptr)
        Fail(StreamFailure::kMemory, ENOMEM);
    in->start = in->end = 0;
    in->at_end = false;
    in->examined = 0;
}

void CloseInput(Input *in)
{
    std::free(in->buffer);
    in->buffer = nullptr;
}

bool ReadNumber(Input *in, double *value)
{
    for (;;) {
        while (in->start < in->end && IsNumberSpace(in->buffer[in->start])) {
            ++in->start;
            ++in->examined;
        }
        if (in->start < in->end)
            break;
        if (!Refill(in))
            return false;
    }
    // The number's characters and the one that ends them; only a number's own characters are
    // held, however many there are.
    NumberScan scan;
    std::size_t length = 0;
    bool stopped = false;
    for (;;) {
        while (in->start + length < in->end && scan.Take(in->buffer[in->start + length]))
            ++length;
        if (in->start + length < in->end) {
            stopped = true;
            break;
        }
        if (!Refill(in))  // moves the unread bytes to the front
            break;
    }
    in->examined += length + 1;
    // The buffer keeps one byte beyond its capacity, so the text can be terminated in place.
    const std::size_t taken = Convert(in->buffer + in->start, length, stopped, scan, value);
    in->start += taken;
    return taken > 0;
}

std::size_t ScanNumber(char *first, char *last, double *value)
{
    NumberScan scan;
    std::size_t length = 0;
    while (first + length < last && scan.Take(first[length]))
        ++length;
    return Convert(first, length, first + length < last, scan, value);
}

bool ReadLine(Input *in, char **line, std::size_t *length)
{
    bool too_long;
    return ReadLineAtMost(in, SIZE_MAX - 1, line, length, &too_long);
}

bool ReadLineAtMost(Input *in, std::size_t limit, char **line, std::size_t *length, bool *too_long)
{
    // A newline among the first limit + 1 bytes ends a line short enough.
    std::size_t stop = in->start;
    *too_long = false;
    for (;;) {
        const std::size_t window = in->end - in->start <= limit ? in->end - in->start : limit + 1;
        char *newline = static_cast<char *>(
            std::memchr(in->buffer + stop, '\n', in->start + window - stop));
        if (newline != nullptr) {
            stop = newline - in->buffer;
            break;
        }
        if (window > limit) {
            // Too long: its first `limit` bytes, terminated over the byte after them, which
            // belongs to the rest of the line and is passed with it.
            stop = in->start + limit;
            *too_long = true;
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

bool SkipLine(Input *in)
{
    for (;;) {
        const char *newline =
            static_cast<const char *>(std::memchr(in->buffer + in->start, '\n', in->end - in->start));
        if (newline != nullptr) {
            in->start = newline - in->buffer + 1;
            return true;
        }
        in->start = in->end;
        if (!Refill(in))
            return false;
    }
}

bool ReadWord(Input *in, std::size_t limit, char **word, std::size_t *length, std::int64_t *newlines,
              bool *too_long)
{
    for (;;) {
        while (in->start < in->end && IsNumberSpace(in->buffer[in->start]))
            *newlines += in->buffer[in->start++] == '\n';
        if (in->start < in->end)
            break;
        if (!Refill(in))
            return false;
    }
    std::size_t n = 0;
    for (;;) {
        while (in->start + n < in->end && n < limit && !IsNumberSpace(in->buffer[in->start + n]))
            ++n;
        if (in->start + n < in->end || n == limit || !Refill(in))
            break;
    }
    *too_long = n == limit && (in->start + n < in->end ? !IsNumberSpace(in->buffer[in->start + n])
                                                       : Refill(in) && !IsNumberSpace(in->buffer[in->start + n]));
    *word = in->buffer + in->start;
    *length = n;
    in->start += n;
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
    LineDone();
}

void WriteOutput(const char *text, std::size_t length)
{
    while (length > 0) {
        if (used == sizeof out)
            FlushResults();
        const std::size_t n = length < sizeof out - used ? length : sizeof out - used;
        std::memcpy(out + used, text, n);
        used += n;
        text += n;
        length -= n;
    }
}

void EndLine()
{
    LineDone();
}

void FlushResults()
{
    if (const int error = Drain())
        Fail(StreamFailure::kWrite, error);
}

void SetStreamFailureHandler(StreamFailureHandler handler)
{
    failure_handler = handler != nullptr ? handler : DefaultFailure;
}
