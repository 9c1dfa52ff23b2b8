// End-to-end cases as data: a program's arguments and standard input against its standard
// output, standard error and exit status. One runner for the tables of every program.
#ifndef ATT_CASES_H
#define ATT_CASES_H

#include <string>
#include <vector>

struct Case {
    std::vector<std::string> args;  // "FILE" stands for the path of a file holding `file`
    std::string input;              // standard input
    std::string out;
    std::string err;                // after the program's prefix; "FILE" at its start is the path
    int status;
    std::string file = "";
    std::string stdin_path = "";    // standard input from this file (or device) instead of `input`
};

// The cases of a case file: blocks of lines "KEY VALUE", each case beginning with "args", its
// values C-style strings (\n, \r, \t, \", \\, \xNN) joined with those of the indented lines after;
// keys args (a string for each argument), in, in_path, file, out, err and status (a number);
// lines that begin with "#" and blank lines between. Fails the test (and gives none) for a
// malformed file.
std::vector<Case> ReadCases(const std::string &path);

// Runs each case and checks what it gives; err_prefix comes before every expected message
// ("attcalc: ").
void RunCases(const std::string &program, const std::vector<Case> &cases, const std::string &err_prefix = "");

#endif
