// attcalc run in this process on any arguments and standard input: the bytes up to the first 0x01
// are its arguments, separated by NUL bytes; the rest is its standard input. Whatever they hold,
// the program must end with status 0, 1 or 2; write its messages as whole lines that begin with
// "attcalc: ", one for a failure and none on success (warnings aside); write nothing but
// well-formed UTF-8; and never crash, hang or hold memory out of proportion (libFuzzer's -timeout
// and -rss_limit_mb). No number it prints is infinite or not a number: where a result is beyond
// the doubles the program says so and fails.

#include <stdio_ext.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "attcalc_args.h"
#include "memory_file.h"

int AttcalcMain(int argc, char **argv);  // attcalc/attcalc.cpp

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points beyond U+10FFFF), and no
// control character but the line end and the tab.
bool CleanText(const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\n' && c != '\t')
                return false;
            ++i;
            continue;
        }
        std::size_t n;
        unsigned int code;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
            code = code << 6 | (text[i + k] & 0x3F);
        }
        if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || (code >= 0xD800 && code <= 0xDFFF) ||
            code > 0x10FFFF)
            return false;
        i += n;
    }
    return true;
}

// Whether any field of the output (between tabs, commas and blanks) is "nan" or "inf" as printf
// writes them. Listings and descriptions print names, which may be such words: they are left out.
bool PrintsNonFinite(const std::string &output, const std::vector<std::string> &args)
{
    for (const std::string &a : args)
        if (a == "--info" || a == "-l" || a == "--list" || a.rfind("-l", 0) == 0)
            return false;
    std::string field;
    for (std::size_t i = 0; i <= output.size(); ++i) {
        const char c = i < output.size() ? output[i] : '\n';
        if (c != '\t' && c != ',' && c != ' ' && c != '\n') {
            field += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        if (!field.empty() && (field[0] == '-' || field[0] == '+'))
            field.erase(0, 1);
        if (field == "nan" || field == "inf" || field == "infinity")
            return true;
        field.clear();
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::size_t split = bytes.find('\x01');
    const std::string arguments = bytes.substr(0, split);
    const std::string input = split == std::string::npos ? "" : bytes.substr(split + 1);
    std::vector<std::string> args = {"attcalc"};
    for (std::size_t start = 0; start <= arguments.size() && args.size() < 24;) {
        const std::size_t end = std::min(arguments.find('\0', start), arguments.size());
        args.push_back(arguments.substr(start, end - start));
        start = end + 1;
    }
    if (!fuzz::Harmless(args))
        return 0;

    static const int in = Memfd("stdin"), out = Memfd("stdout"), err = Memfd("stderr");
    static const int saved[3] = {dup(0), dup(1), dup(2)};  // the fuzzer's own streams
    Fill(in, input);
    Fill(out, "");
    Fill(err, "");
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const int status = AttcalcMain(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    __fpurge(stdout);
    for (int fd = 0; fd < 3; ++fd)
        dup2(saved[fd], fd);

    const std::string output = Contents(out), messages = Contents(err);
    if (status < 0 || status > 2 || !CleanText(output) || !CleanText(messages) || PrintsNonFinite(output, args))
        std::abort();
    // Whole lines, each "attcalc: ..."; a failure says why in its last line, a success says
    // nothing but warnings.
    int lines = 0;
    bool failure_said = false;
    for (std::size_t start = 0; start < messages.size(); ++lines) {
        const std::size_t end = messages.find('\n', start);
        if (end == std::string::npos || messages.compare(start, 9, "attcalc: ") != 0)
            std::abort();
        failure_said = messages.compare(start, 18, "attcalc: warning: ") != 0;
        start = end + 1;
    }
    if (status != 0 && !failure_said)
        std::abort();
    if (status == 0 && failure_said)
        std::abort();
    return 0;
}
