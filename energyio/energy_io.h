// The energy stream and the result lines, shared by both programs: input read in large blocks,
// numbers read exactly as the C library's "%lf" reads them, results written exactly as
// "%lf\t%lf\n" writes them, through one large buffer. Failures write their message to standard
// error and exit with status 1: "read error.", "write error.", "memory allocation error.".
#ifndef ENERGY_IO_H
#define ENERGY_IO_H

#include <cstddef>

// A file read in blocks. Tokens and lines of any length are held whole.
struct Input {
    int fd;
    char *buffer;
    std::size_t capacity;  // bytes in buffer, one more kept for a terminating NUL
    std::size_t start;     // first unread byte
    std::size_t end;       // end of the bytes read so far
    bool at_end;           // the file has no more bytes
};

// Reads fd in blocks of the given size (the buffer grows for longer tokens and lines).
void OpenInput(Input *in, int fd, std::size_t block = 64 * 1024);
void CloseInput(Input *in);  // frees the buffer; does not close fd

// Skips white space and reads one number as "%lf" would. Returns false, leaving the rest of the
// input unread, at the end of the input or at an item that does not begin with a number.
bool ReadNumber(Input *in, double *value);

// The number at the start of the token [first, last), which holds no white space and is followed
// by white space or the end of the input, as "%lf%n" reads it: stores the value and returns the
// number of characters taken, or returns 0 if the token does not begin with a number. *last must
// be writable; it is restored.
std::size_t ScanNumber(char *first, char *last, double *value);

// The next line, without its "\n", terminated by a NUL; valid until the next read. Returns false
// at the end of the input.
bool ReadLine(Input *in, char **line, std::size_t *length);

// Writes "energy\tmu\n" with six decimals each to standard output: at once when that is a
// terminal, otherwise when the buffer fills or at FlushResults.
void WriteResult(double energy, double mu);

// Writes out what is buffered; exits with "write error." if it cannot.
void FlushResults();

#endif
