// Runs a built program as a user would: arguments, standard input, and captures of standard
// output, standard error and the exit status.
#ifndef RUN_PROGRAM_H
#define RUN_PROGRAM_H

#include <string>
#include <vector>

struct RunOptions {
    std::string stdin_text;      // fed on standard input, unless stdin_path is set
    std::string stdin_path;      // a file (or directory, or device) opened as standard input
    std::string stdout_path;     // where standard output goes instead of being captured
    std::vector<std::string> env;  // extra NAME=value settings
    long address_space_limit = 0;  // RLIMIT_AS in bytes for the child, 0 for none
};

struct RunResult {
    std::string out;
    std::string err;
    int status;  // exit status, or 128 + signal number
};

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
