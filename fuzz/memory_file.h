// Files in memory that stand in for a program's standard streams (or a file it opens) while a
// fuzz target runs it in process. On failure of the system the target aborts.
#ifndef ATT_FUZZ_MEMORY_FILE_H
#define ATT_FUZZ_MEMORY_FILE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline int Memfd(const char *name)
{
    const int fd = memfd_create(name, 0);
    if (fd < 0)
        std::abort();
    return fd;
}

// Makes the file hold the bytes, read from the start.
inline void Fill(int fd, const std::string &bytes)
{
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
}

// What the file holds.
inline std::string Contents(int fd)
{
    std::string bytes;
    char block[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(fd, block, sizeof block, at)) > 0; at += n)
        bytes.append(block, n);
    return bytes;
}

#endif
