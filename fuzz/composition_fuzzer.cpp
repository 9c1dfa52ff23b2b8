// attmix against its plain C-library twin, both run in this process on the same composition and
// energies: the same bytes on standard output and standard error, the same exit status. The first
// byte chooses the source: even, standard input ("attmix -", composition and energies on one
// stream); odd, a named file holding the bytes up to the first 0x01, the rest on standard input.

#include <stdio_ext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exit_trap.h"
#include "memory_file.h"
#include <att/physics/mac.h>

int AttmixMain(int argc, char **argv);       // attmix/attmix.cpp
int AttmixStdioMain(int argc, char **argv);  // tests/attmix_stdio.cpp

namespace {

struct Outcome {
    std::string out, err;
    int status;
    bool operator!=(const Outcome &o) const { return out != o.out || err != o.err || status != o.status; }
};

Outcome Run(int (*program)(int, char **), const std::string &argument, const std::string &input)
{
    static const int in = Memfd("stdin"), out = Memfd("stdout"), err = Memfd("stderr");
    static const int saved[3] = {dup(0), dup(1), dup(2)};  // the fuzzer's own streams
    Fill(in, input);
    Fill(out, "");
    Fill(err, "");
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    clearerr(stdin);
    __fpurge(stdin);
    ResetAtomicTable();

    // A descriptor a failing run leaves open (it ends without closing its file) is closed after.
    const int first_free = dup(0);
    close(first_free);

    std::string name = "attmix";
    std::string arg = argument;
    char *argv[] = {&name[0], &arg[0], nullptr};
    int status = Trapped([&] { std::exit(program(2, argv)); });
    std::fflush(stdout);
    close(first_free);
    for (int fd = 0; fd < 3; ++fd)
        dup2(saved[fd], fd);
    return {Contents(out), Contents(err), status};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool named = data[0] & 1;
    const std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    static const int file = Memfd("blend");
    std::string argument = "-", input = bytes;
    if (named) {
        const std::size_t split = bytes.find('\x01');
        Fill(file, bytes.substr(0, split));
        input = split == std::string::npos ? "" : bytes.substr(split + 1);
        argument = "/proc/self/fd/" + std::to_string(file);
    }
    const Outcome fast = Run(AttmixMain, argument, input);
    if (named)
        Fill(file, bytes.substr(0, bytes.find('\x01')));
    const Outcome plain = Run(AttmixStdioMain, argument, input);
    if (fast != plain)
        std::abort();
    return 0;
}
