// A program run on a pseudo-terminal, to see what a user typing at a console sees.
#ifndef ATT_TERMINAL_H
#define ATT_TERMINAL_H

#include <sys/types.h>

#include <string>
#include <vector>

class Terminal {
public:
    Terminal(const std::string &path, const std::vector<std::string> &args);
    ~Terminal();

    // Types text at the keyboard (echo is off).
    void Type(const std::string &text);

    // The next line the program writes, without its line end; empty after 10 s of silence.
    std::string ReadLine();

    // Reads what the program writes until it closes the terminal or is silent for 10 s: a long
    // output (attcalc --help) must be read for the program to finish writing it.
    void Drain();

    // Exit status once the program ends (128 + signal if killed), or -1 if it is still running
    // after 10 s.
    int Wait();

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string pending_;
};

// Whether this machine gives pseudo-terminals (a root without /dev/pts mounted does not); the
// tests that need one are skipped, and say so, where it does not.
bool TerminalsWork();

// Runs the program at a terminal where nobody types, until it ends by itself: its first line of
// output, and its exit status (-1 if it still runs after 10 s, waiting for input).
struct Unattended {
    std::string first_line;
    int status;
};
Unattended RunUnattended(const std::string &path, const std::vector<std::string> &args);

#endif
