#include "terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

bool TerminalsWork()
{
    static const bool work = [] {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0)
            return false;
        const bool usable = grantpt(master) == 0 && unlockpt(master) == 0 && ptsname(master) != nullptr &&
                            access(ptsname(master), F_OK) == 0;
        close(master);
        return usable;
    }();
    return work;
}

Terminal::Terminal(const std::string &path, const std::vector<std::string> &args)
{
    struct termios mode = {};
    mode.c_iflag = ICRNL;
    mode.c_oflag = 0;  // no "\n" to "\r\n" translation
    mode.c_lflag = ICANON | ISIG;
    mode.c_cflag = CS8 | CREAD;
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VMIN] = 1;
    pid_ = forkpty(&master_, nullptr, &mode, nullptr);
    if (pid_ < 0)
        throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(path.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
}

Terminal::~Terminal()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

void Terminal::Type(const std::string &text)
{
    if (write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot type on the terminal");
}

std::string Terminal::ReadLine()
{
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        struct pollfd wait = {master_, POLLIN, 0};
        if (poll(&wait, 1, 10000) <= 0)
            return "";
        char buffer[256];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return "";
        pending_.append(buffer, n);
    }
}

void Terminal::Drain()
{
    for (;;) {
        struct pollfd wait = {master_, POLLIN, 0};
        if (poll(&wait, 1, 10000) <= 0)
            return;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return;
    }
}

int Terminal::Wait()
{
    int status = 0;
    for (int waited = 0;; ++waited) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        if (waited == 1000)
            return -1;  // still running after 10 s; the destructor ends it
        usleep(10000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Unattended RunUnattended(const std::string &path, const std::vector<std::string> &args)
{
    Terminal terminal(path, args);
    Unattended result;
    result.first_line = terminal.ReadLine();
    terminal.Drain();
    result.status = terminal.Wait();
    return result;
}
