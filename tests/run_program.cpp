#include "run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string TempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/atttest.XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        std::atexit([] { std::system(("rm -rf '" + dir + "'").c_str()); });
    }
    return dir;
}

int OpenOrDie(const std::string &path, int flags)
{
    int fd = open(path.c_str(), flags, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    return fd;
}

}  // namespace

std::string WriteTempFile(const std::string &name, const std::string &content)
{
    std::string path = TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                     const RunOptions &options)
{
    static int serial;
    const std::string stem = TempDir() + "/run" + std::to_string(++serial);
    const std::string in_path =
        options.stdin_path.empty() ? WriteTempFile("run" + std::to_string(serial) + ".in",
                                                   options.stdin_text)
                                   : options.stdin_path;
    const std::string out_path = options.stdout_path.empty() ? stem + ".out" : options.stdout_path;
    const std::string err_path = stem + ".err";

    const int in = OpenOrDie(in_path, O_RDONLY);
    int out;
    int from_program = -1;  // the test's end of the output pipe
    if (options.stdout_pipe) {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("pipe failed");
        from_program = ends[0];
        out = ends[1];
        if (options.nonblocking_stdout)
            fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    } else {
        out = OpenOrDie(out_path, O_WRONLY | O_CREAT | O_TRUNC);
    }
    const int err = OpenOrDie(err_path, O_WRONLY | O_CREAT | O_TRUNC);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (from_program >= 0)
            close(from_program);
        if (options.close_stdin)
            close(0);
        if (options.ignore_sigpipe)
            signal(SIGPIPE, SIG_IGN);
        for (const std::string &setting : options.env)
            putenv(const_cast<char *>(setting.c_str()));
        if (options.address_space_limit > 0) {
            struct rlimit limit = {static_cast<rlim_t>(options.address_space_limit),
                                   static_cast<rlim_t>(options.address_space_limit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(in);
    close(out);
    close(err);
    std::string piped;
    if (from_program >= 0) {
        char block[4096];
        for (;;) {
            if (options.read_pause_us > 0)
                usleep(options.read_pause_us);
            std::size_t want = sizeof block;
            if (options.close_after >= 0)
                want = std::min<std::size_t>(want, options.close_after - piped.size());
            if (want == 0)
                break;
            const ssize_t n = read(from_program, block, want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            piped.append(block, n);
        }
        close(from_program);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }

    RunResult result;
    result.out = options.stdout_pipe           ? piped
                 : options.stdout_path.empty() ? ReadFile(out_path)
                                               : std::string();
    result.err = ReadFile(err_path);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

RunResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                     const std::string &stdin_text)
{
    RunOptions options;
    options.stdin_text = stdin_text;
    return RunProgram(path, args, options);
}

#ifdef WRITE_SHIM_PATH
std::vector<std::string> WriteShim(const char *mode, long bytes)
{
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + WRITE_SHIM_PATH,
                                    std::string("WRITE_SHIM_MODE=") + mode,
                                    "WRITE_SHIM_BYTES=" + std::to_string(bytes)};
#ifdef ATT_SANITIZE
    // The shim is loaded before the sanitizer's runtime; it does not mind.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
    return env;
}
#endif
