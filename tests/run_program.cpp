#include "run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const int out = OpenOrDie(out_path, O_WRONLY | O_CREAT | O_TRUNC);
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
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }

    RunResult result;
    result.out = options.stdout_path.empty() ? ReadFile(out_path) : std::string();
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
