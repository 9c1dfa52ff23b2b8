// The energy stream and the result lines of the programs: input read in large blocks, numbers
// read exactly as the C library's "%lf" reads them, results written exactly as "%lf\t%lf\n"
// writes them, through one large buffer. A failure of the streams ends the program after writing
// the results it holds, as far as they can be written, each byte once.
#ifndef ATT_ENERGY_IO_H
#define ATT_ENERGY_IO_H

#include <cstddef>
#include <cstdint>

// A file read in blocks. Lines of any length, and numbers of any length, are held whole; an item
// that is not a number is seen to be none from its first characters.
struct Input {
    int fd;
    char *buffer;
    std::size_t capacity;  // bytes in buffer, one more kept for a terminating NUL
    std::size_t start;     // first unread byte
    std::size_t end;       // end of the bytes read so far
    bool at_end;           // the file has no more bytes
    std::size_t examined;  // bytes ReadNumber has looked at, to see that reading stays linear
};

// Reads fd in blocks of the given size (the buffer grows for longer numbers and lines).
void OpenInput(Input *in, int fd, std::size_t block = 64 * 1024);
void CloseInput(Input *in);  // frees the buffer; does not close fd

// Skips white space and reads one number as "%lf" would. Returns false, leaving the rest of the
// input unread, at the end of the input or at an item that does not begin with a number.
bool ReadNumber(Input *in, double *value);

// The number at the start of the token [first, last), which holds no white space, as "%lf%n"
// reads it: stores the value and returns the number of characters taken, or returns 0 if the
// token does not begin with a number. Looks at the number's characters and the one after them
// only. *last must be writable; it is restored.
std::size_t ScanNumber(char *first, char *last, double *value);

// The next line, without its "\n", terminated by a NUL; valid until the next read. Returns false
// at the end of the input.
bool ReadLine(Input *in, char **line, std::size_t *length);

// The same for a line of at most `limit` bytes: a longer line gives its first `limit` bytes, the
// rest of it unread, and sets *too_long (SkipLine then passes the rest). At most limit + 1 bytes
// are held, whatever the line.
bool ReadLineAtMost(Input *in, std::size_t limit, char **line, std::size_t *length, bool *too_long);

// Passes the rest of the current line and its "\n", holding no more than a block of it. Returns
// false at the end of the input.
bool SkipLine(Input *in);

// Skips white space, counting the line ends passed in *newlines, and gives the next word (bytes up
// to white space, not terminated), valid until the next read. A word longer than `limit` bytes
// gives its first `limit` bytes and sets *too_long, the rest unread. Returns false at the end of
// the input.
bool ReadWord(Input *in, std::size_t limit, char **word, std::size_t *length, std::int64_t *newlines,
              bool *too_long);

// Writes "energy\tmu\n" with six decimals each to standard output: at once when that is a
// terminal, otherwise when the buffer fills or at FlushResults.
void WriteResult(double energy, double mu);

// Writes any text to standard output through the same buffer; a line is complete at EndLine,
// which sends it at once when standard output is a terminal.
void WriteOutput(const char *text, std::size_t length);
void EndLine();

// Writes out what is buffered; a failure ends the program as below.
void FlushResults();

// What ends the program when a stream fails, after the buffered results are written (as far as
// they can be): by default "read error.", "write error." or "memory allocation error." on
// standard error and exit status 1. error_number is errno of the failure (ENOMEM for memory).
enum class StreamFailure { kRead, kWrite, kMemory };
using StreamFailureHandler = void (*)(StreamFailure failure, int error_number);
void SetStreamFailureHandler(StreamFailureHandler handler);  // it must not return

#endif
