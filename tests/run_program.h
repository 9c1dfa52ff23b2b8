// Runs a built program as a user would: arguments, standard input, and captures of standard
// output, standard error and the exit status.
#ifndef ATT_RUN_PROGRAM_H
#define ATT_RUN_PROGRAM_H

#include <string>
#include <vector>

struct RunOptions {
    std::string stdin_text;      // fed on standard input, unless stdin_path is set
    std::string stdin_path;      // a file (or directory, or device) opened as standard input
    bool close_stdin = false;    // start the program with standard input closed
    std::string stdout_path;     // where standard output goes instead of being captured
    std::vector<std::string> env;  // extra NAME=value settings
    long address_space_limit = 0;  // RLIMIT_AS in bytes for the child, 0 for none

    // Standard output into a pipe read by the test instead of a file: set non-blocking, read
    // slowly, or closed after so many bytes, with SIGPIPE ignored by the program.
    bool stdout_pipe = false;
    bool nonblocking_stdout = false;
    int read_pause_us = 0;       // pause before each read of the pipe
    long close_after = -1;       // bytes read before the reader leaves, -1 for all
    bool ignore_sigpipe = false;
};

struct RunResult {
    std::string out;
    std::string err;
    int status;  // exit status, or 128 + signal number
};

// The path of a built program's file beside the test (set by the build).
#ifdef WRITE_SHIM_PATH
// LD_PRELOAD settings of the write() shim (tests/write_shim.cpp): standard output accepts this
// many bytes, then fails ("fail") or asks to try again ("again", once every that many bytes).
std::vector<std::string> WriteShim(const char *mode, long bytes);
#endif

RunResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                     const RunOptions &options);

// The same with only standard input given.
RunResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                     const std::string &stdin_text);

// A file in a fresh temporary folder, removed at process exit; returns its path.
std::string WriteTempFile(const std::string &name, const std::string &content);

// The whole content of a file.
std::string ReadFile(const std::string &path);

#endif
