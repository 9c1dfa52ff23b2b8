#include "cases.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "run_program.h"

namespace {

// The C-style strings of a value, each appended to *out (one string each if `each`).
bool ParseStrings(const std::string &text, std::vector<std::string> *out, bool each)
{
    for (std::size_t i = 0; i < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (text[i] != '"')
            return false;
        std::string value;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] != '\\') {
                value += text[i];
                continue;
            }
            if (++i == text.size())
                return false;
            switch (text[i]) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case 'x':
                if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                    return false;
                value += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
                break;
            default: value += text[i];
            }
        }
        if (i == text.size())
            return false;
        ++i;
        if (each || out->empty())
            out->push_back(value);
        else
            out->back() += value;
    }
    return true;
}

}  // namespace

std::vector<Case> ReadCases(const std::string &path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::vector<Case> cases;
    std::vector<std::pair<std::string, std::string>> fields;  // of the case being read
    int number = 0;
    const auto finish = [&]() -> bool {
        if (fields.empty())
            return true;
        Case c{{}, "", "", "", -1};
        for (const auto &[key, value] : fields) {
            std::vector<std::string> strings;
            if (key == "status") {
                c.status = std::stoi(value);
                continue;
            }
            if (!ParseStrings(value, &strings, key == "args"))
                return false;
            const std::string text = strings.empty() ? "" : strings[0];
            if (key == "args")
                c.args = strings;
            else if (key == "in")
                c.input = text;
            else if (key == "in_path")
                c.stdin_path = text;
            else if (key == "file")
                c.file = text;
            else if (key == "out")
                c.out = text;
            else if (key == "err")
                c.err = text;
            else
                return false;
        }
        fields.clear();
        if (c.status < 0)
            return false;
        cases.push_back(c);
        return true;
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        if (std::isspace(static_cast<unsigned char>(line[0]))) {
            if (fields.empty()) {
                ADD_FAILURE() << path << ":" << number << ": a continuation with nothing before it";
                return {};
            }
            fields.back().second += line;
            continue;
        }
        const std::string key = line.substr(0, line.find(' '));
        if (key == "args" && !finish()) {
            ADD_FAILURE() << path << ":" << number << ": the case before is malformed";
            return {};
        }
        fields.emplace_back(key, key.size() < line.size() ? line.substr(key.size() + 1) : "");
    }
    if (!finish()) {
        ADD_FAILURE() << path << ": the last case is malformed";
        return {};
    }
    return cases;
}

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
