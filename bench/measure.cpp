// measure [-t SECONDS] PROGRAM [ARG...]: runs the program with this process's standard streams,
// then writes "SECONDS PEAK_KIB STATUS" to standard error: wall time, maximum resident set size,
// exit status. With -t the program is stopped (SIGTERM) after that many seconds, for programs fed
// an endless input. A small process of its own, so that the program's peak memory is not that of a
// large parent.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

pid_t child;

void Stop(int)
{
    kill(child, SIGTERM);
}

}  // namespace

int main(int argc, char **argv)
{
    unsigned limit = 0;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-t") == 0) {
        limit = static_cast<unsigned>(std::atoi(argv[2]));
        first = 3;
    }
    if (argc <= first) {
        std::fputs("usage : measure [-t seconds] program [arg ...]\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    child = fork();
    if (child == 0) {
        execv(argv[first], argv + first);
        _exit(127);
    }
    if (child < 0)
        return 2;
    if (limit > 0) {
        signal(SIGALRM, Stop);
        alarm(limit);
    }
    int status = 0;
    struct rusage usage = {};
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return 2;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%.6f %ld %d\n", elapsed.count(), usage.ru_maxrss,
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
