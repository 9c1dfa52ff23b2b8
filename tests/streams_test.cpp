// attform and attmix when their streams misbehave: unreadable, closed or endless input, output
// that fails, fails part way, is non-blocking, or whose reader leaves. One table for both programs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string kReadError = "read error.\n";
const std::string kWriteError = "write error.\n";

// Energies 1 to 20000 keV, one per line: every result line differs, so a repeated or lost line
// shows.
std::string Energies()
{
    std::string text;
    for (int e = 1; e <= 20000; ++e)
        text += std::to_string(e) + "\n";
    return text;
}

enum class Expect {
    kAll,     // the whole output, exit 0
    kPrefix,  // exactly the first `bytes` bytes of the output, "write error.", exit 1
    kNothing, // no output; the message given
};

struct Case {
    const char *label;
    std::string program;  // "attform" or "attmix"
    RunOptions options;
    Expect expect;
    long bytes;           // for kPrefix
    std::string err;      // for kNothing
    int status;           // for kNothing
};

RunOptions WithInput(const std::string &text)
{
    RunOptions o;
    o.stdin_text = text;
    return o;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const std::string program : {"attform", "attmix"}) {
        RunOptions o = WithInput(Energies());
        o.stdout_path = "/dev/full";
        cases.push_back({"a full disk", program, o, Expect::kNothing, 0, kWriteError, 1});
        o = WithInput("100\n");
        o.stdout_path = "/dev/full";
        cases.push_back({"a full disk, one line", program, o, Expect::kNothing, 0, kWriteError, 1});
        o = WithInput("");
        o.stdin_path = "/";
        cases.push_back({"input a directory", program, o, Expect::kNothing, 0, kReadError, 1});
        o = WithInput("");
        o.close_stdin = true;
        cases.push_back({"input closed", program, o, Expect::kNothing, 0, kReadError, 1});
        o = WithInput("");
        o.stdin_path = "/dev/zero";
#ifdef ATT_SANITIZE
        o.env = {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=64"};
#else
        o.address_space_limit = 256L << 20;
#endif
        cases.push_back({"endless bytes that are no number", program, o, Expect::kNothing, 0, "", 0});
        o = WithInput(Energies());
        o.env = WriteShim("fail", 100000);
        cases.push_back({"output fails after part of a block", program, o, Expect::kPrefix, 100000, "", 1});
        o = WithInput(Energies());
        o.env = WriteShim("fail", 65536 + 7);
        cases.push_back({"output fails in the second block", program, o, Expect::kPrefix, 65536 + 7, "", 1});
        o = WithInput(Energies());
        o.env = WriteShim("again", 30001);
        cases.push_back({"output asks to try again", program, o, Expect::kAll, 0, "", 0});
        o = WithInput(Energies());
        o.stdout_pipe = true;
        o.nonblocking_stdout = true;
        o.read_pause_us = 200;
        cases.push_back({"non-blocking output, slow reader", program, o, Expect::kAll, 0, "", 0});
        o = WithInput(Energies());
        o.stdout_pipe = true;
        o.ignore_sigpipe = true;
        o.close_after = 150000;
        cases.push_back({"reader leaves early, SIGPIPE ignored", program, o, Expect::kPrefix, 150000, "", 1});
    }
    return cases;
}

TEST(Streams, NothingLostRepeatedOrReported)
{
    const std::string blend = WriteTempFile("streams-blend", "1.0\n1 H:2 O:1\n");
    const std::vector<std::string> args_attform = {"1", "H:2", "O:1"};
    const std::string reference = RunProgram(ATTFORM_PATH, args_attform, Energies()).out;
    ASSERT_EQ(reference, RunProgram(ATTMIX_PATH, {blend}, Energies()).out);
    ASSERT_GT(reference.size(), 300000u);

    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.program + ": " + c.label);
        const RunResult r = c.program == "attform" ? RunProgram(ATTFORM_PATH, args_attform, c.options)
                                                   : RunProgram(ATTMIX_PATH, {blend}, c.options);
        switch (c.expect) {
        case Expect::kAll:
            EXPECT_TRUE(r.out == reference) << r.out.size() << " bytes of " << reference.size();
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            break;
        case Expect::kPrefix:
            EXPECT_TRUE(r.out == reference.substr(0, c.bytes))
                << r.out.size() << " bytes, " << c.bytes << " expected";
            EXPECT_EQ(r.err, kWriteError);
            EXPECT_EQ(r.status, 1);
            break;
        case Expect::kNothing:
            if (c.options.stdout_path.empty()) {
                EXPECT_EQ(r.out, "");
            }
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.status, c.status);
            break;
        }
    }
}

TEST(Streams, ACompositionFileIsNeverTheEnergyStream)
{
    // With standard input closed, the file may open on descriptor 0; the lines after "end" are
    // still not energies.
    RunOptions o;
    o.close_stdin = true;
    const RunResult r =
        RunProgram(ATTMIX_PATH, {WriteTempFile("on-zero", "1.0\n1 H:2 O:1\nend\n100\n")}, o);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kReadError);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
