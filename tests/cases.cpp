#include "cases.h"

#include <gtest/gtest.h>

#include "run_program.h"

void RunCases(const std::string &program, const std::vector<Case> &cases, const std::string &err_prefix)
{
    const std::string name = program.substr(program.rfind('/') + 1);
    int serial = 0;
    for (const Case &c : cases) {
        const std::string path = WriteTempFile(name + std::to_string(++serial), c.file);
        std::vector<std::string> args;
        std::string label = name;
        for (const std::string &a : c.args) {
            args.push_back(a == "FILE" ? path : a);
            label += " '" + a + "'";
        }
        SCOPED_TRACE(label + (c.file.empty() ? "" : " (file '" + c.file + "')") +
                     (c.stdin_path.empty() ? " < '" + c.input + "'" : " < " + c.stdin_path));
        RunOptions options;
        options.stdin_text = c.input;
        options.stdin_path = c.stdin_path;
        const RunResult r = RunProgram(program, args, options);
        std::string err = c.err;
        if (err.rfind("FILE", 0) == 0)
            err.replace(0, 4, path);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, err.empty() ? "" : err_prefix + err);
        EXPECT_EQ(r.status, c.status);
    }
}
