// LD_PRELOAD library that makes standard output misbehave, for tests of lost output: after
// WRITE_SHIM_BYTES bytes, write() on descriptor 1 fails once with EIO (WRITE_SHIM_MODE=fail), or
// returns EAGAIN once, again every that many bytes (WRITE_SHIM_MODE=again). Other writes go
// through, so bytes a program sends again after a failure show. A write that crosses the mark is
// cut there: a partial write, as a full disk or a pipe gives.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFunction = ssize_t (*)(int, const void *, size_t);

long written;          // bytes accepted on descriptor 1 so far
long next_mark = -1;   // where the next failure is

WriteFunction RealWrite()
{
    static WriteFunction real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    return real;
}

}  // namespace

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    const char *mode = std::getenv("WRITE_SHIM_MODE");
    const char *bytes = std::getenv("WRITE_SHIM_BYTES");
    if (fd != 1 || mode == nullptr || bytes == nullptr)
        return RealWrite()(fd, data, size);
    const long step = std::atol(bytes);
    if (next_mark == -1)
        next_mark = step;
    if (written == next_mark && size > 0) {
        const bool fail = std::strcmp(mode, "fail") == 0;
        next_mark = fail ? -2 : next_mark + step;  // -2: no more failures
        errno = fail ? EIO : EAGAIN;
        return -1;
    }
    if (next_mark >= 0 && written + static_cast<long>(size) > next_mark)
        size = next_mark - written;
    const ssize_t n = RealWrite()(fd, data, size);
    if (n > 0)
        written += n;
    return n;
}
