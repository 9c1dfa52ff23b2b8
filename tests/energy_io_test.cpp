// The energy stream reader and the result writer, held against the C library itself: "%lf" input
// by sscanf and fscanf, "%lf\t%lf\n" output by snprintf. Generated cases with fixed seeds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "energy_io.h"
#include "run_program.h"

namespace {

std::mt19937_64 random_bits(20261212);

std::uint64_t Bits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int Uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random_bits);
}

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

double RandomFinite()
{
    for (;;) {
        const double value = FromBits(random_bits());
        if (std::isfinite(value))
            return value;
    }
}

std::string Digits(int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits += static_cast<char>('0' + Uniform(0, 9));
    return digits;
}

// One token (no white space) of one of many kinds: numbers as printf writes them, exact ties
// between adjacent doubles, long digit strings, extreme exponents, hexadecimal, inf and nan
// spellings, signs, junk suffixes and random mixes of the characters a number is made of.
std::string RandomToken()
{
    static const char *const kFixed[] = {
        "0", "-0", ".0", "0.", "-.0", "1e308", "1.7976931348623157e308", "1.7976931348623159e308",
        "1e309", "-1e309", "4.9406564584124654e-324", "2.4703282292062327e-324",
        "2.4703282292062328e-324", "2e-324", "1e-400", "2.2250738585072011e-308",
        "2.2250738585072014e-308", "1e-99999999999", "1e99999999999", "0e99999999999",
        "0e-99999999999", "9007199254740993", "9007199254740992.5", "1e22", "1e23", "1e-22",
        "123456789012345678901234567890", "0.000000000000000000000000000001", "+", "-", ".", "-.",
        "+.", "e5", ".e5", "1e", "1e+", "1e-", "1e+x", "1E5", "1.5.5", "1..", "..1", "--1", "+-1",
        "-+1", "+1", "+.5", "0x", "0x1p3", "0X1.8P-2", "0xg", "0x.p1", "0x1p", "0x1p+", "0x.8",
        "-0x10", "0x1.fffffffffffffp1023", "0x1p-1075", "inf", "INF", "-inf", "+inf", "infinity",
        "Infinity", "infinit", "infx", "in", "i", "nan", "NaN", "-nan", "nan(123)", "nan(",
        "nan()", "nan(abc_1)", "nan(ab", "nanx", "na", "100ergs", "100keV", "1e5x", "1,5", "1_000",
        "\x01", "1\x01", "\xff", "5\xe2\x80\x89",
    };
    switch (Uniform(0, 9)) {
    case 0:
        return kFixed[Uniform(0, sizeof kFixed / sizeof *kFixed - 1)];
    case 1:
        return Format("%.*g", Uniform(1, 17), RandomFinite());
    case 2:
        return Format("%.*e", Uniform(0, 20), RandomFinite());
    case 3: {
        const double value = RandomFinite();
        return std::fabs(value) < 1e30 ? Format("%.*f", Uniform(0, 30), value) : Format("%a", value);
    }
    case 4: {
        // The exact midpoint of two adjacent doubles: the conversion must round to even.
        const double low = Uniform(0, 3) ? std::exp(std::uniform_real_distribution<double>(-70, 70)(random_bits))
                                         : std::fabs(RandomFinite());
        const long double middle = (static_cast<long double>(low) + std::nextafter(low, INFINITY)) / 2;
        return Format("%.800Lg", middle);
    }
    case 5: {
        std::string text = Digits(Uniform(0, 15) ? Uniform(1, 40) : Uniform(41, 3000));
        text.insert(Uniform(0, text.size()), ".");
        if (Uniform(0, 1))
            text += Format("e%d", Uniform(-3400, 400));
        return (Uniform(0, 3) == 0 ? "-" : "") + text;
    }
    case 6:
        return Format("%.*g", Uniform(1, 6), std::exp(std::uniform_real_distribution<double>(
                                                   std::log(0.01), std::log(1e5))(random_bits)));
    case 7:
        return Format("%lde%d", static_cast<long>(random_bits() % 100000), Uniform(-330, 330));
    default: {
        static const char kAlphabet[] = "0123456789..eE+-xXpPinfatyINFATY()_";
        std::string text;
        for (int i = Uniform(1, 12); i > 0; --i)
            text += kAlphabet[Uniform(0, sizeof kAlphabet - 2)];
        return text;
    }
    }
}

TEST(ScanNumber, MatchesTheCLibraryOnTwoMillionTokens)
{
    std::string buffer;
    for (int i = 0; i < 2000000; ++i) {
        const std::string token = RandomToken();
        buffer = token + ' ';
        double value = 0, expected = 0;
        int taken = 0;
        const int status = std::sscanf(token.c_str(), "%lf%n", &expected, &taken);
        const std::size_t got = ScanNumber(&buffer[0], &buffer[token.size()], &value);
        ASSERT_EQ(got, status == 1 ? static_cast<std::size_t>(taken) : 0u) << '"' << token << '"';
        ASSERT_EQ(buffer, token + ' ');
        if (status == 1) {
            ASSERT_EQ(Bits(value), Bits(expected)) << '"' << token << '"';
        }
    }
}

// A file holding text, for the reader.
int OpenText(const std::string &text)
{
    const std::string path = WriteTempFile("stream", text);
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    return fd;
}

// Reads `lines` lines, then numbers until the stream stops, the way the programs do, once with the
// reader and once with getline and fscanf, in blocks of `block` bytes.
void CompareStreams(const std::string &text, int lines, std::size_t block)
{
    FILE *reference = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    ASSERT_NE(reference, nullptr);
    Input in;
    const int fd = OpenText(text);
    OpenInput(&in, fd, block);
    char *expected_line = nullptr;
    std::size_t capacity = 0;
    for (int i = 0; i < lines; ++i) {
        const ssize_t n = getline(&expected_line, &capacity, reference);
        char *line;
        std::size_t length;
        const bool got = ReadLine(&in, &line, &length);
        ASSERT_EQ(got, n >= 0) << "line " << i;
        if (!got)
            break;
        std::string expected(expected_line, n);
        if (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        ASSERT_EQ(std::string(line, length), expected);
        ASSERT_EQ(line[length], '\0');
    }
    std::free(expected_line);
    for (int count = 0;; ++count) {
        double value = 0, expected = 0;
        const bool want = std::fscanf(reference, "%lf", &expected) == 1;
        const bool got = ReadNumber(&in, &value);
        ASSERT_EQ(got, want) << "number " << count << " of '" << text << "' in blocks of " << block;
        if (!got)
            break;
        ASSERT_EQ(Bits(value), Bits(expected)) << "number " << count << " of '" << text << "'";
    }
    CloseInput(&in);
    close(fd);
    std::fclose(reference);
}

std::string RandomSpace()
{
    static const char *const kSpace[] = {" ", "\n", "\t", "\r\n", "  ", "\v", "\f", "\n\n \t"};
    return kSpace[Uniform(0, 7)];
}

TEST(ReadNumber, MatchesScanfAcrossBlockBoundaries)
{
    for (int round = 0; round < 8000; ++round) {
        std::string text;
        if (Uniform(0, 1))
            text += RandomSpace();
        const int lines = Uniform(0, 3);
        for (int i = 0; i < lines; ++i)
            text += Format("%d H:2 O:1", i) + (Uniform(0, 3) ? "\n" : "\r\n");
        // Mostly numbers, so that reading goes on for a while; any item may stop it.
        for (int items = Uniform(1, 40); items > 0; --items) {
            text += Uniform(0, 9) ? Format("%.*g", Uniform(1, 17), RandomFinite()) : RandomToken();
            if (items > 1 || Uniform(0, 1))
                text += RandomSpace();
        }
        const std::size_t block = round % 4 == 0 ? 64 * 1024 : Uniform(1, 24);
        CompareStreams(text, lines, block);
        if (HasFatalFailure())
            return;
    }
}

TEST(ReadNumber, TokensAndLinesOfAnyLength)
{
    const std::string digits = "1" + Digits(200000) + "e-200000";
    CompareStreams(digits + "\n" + digits, 0, 16);
    CompareStreams(std::string(300000, ' ') + "5", 0, 7);
    CompareStreams("1 " + std::string(100000, 'H') + "\n42\n", 1, 64 * 1024);
    CompareStreams("no newline at the end", 1, 3);
    CompareStreams("", 1, 3);
    CompareStreams("\n\n7", 2, 1);
}

// The bytes WriteResult sends to standard output, captured in a file.
class CapturedOutput {
public:
    CapturedOutput() : path_(WriteTempFile("results", ""))
    {
        std::fflush(stdout);
        saved_ = dup(1);
        const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
        dup2(fd, 1);
        close(fd);
    }
    std::string Finish()
    {
        FlushResults();
        dup2(saved_, 1);
        close(saved_);
        return ReadFile(path_);
    }

private:
    std::string path_;
    int saved_;
};

double RandomResult()
{
    switch (Uniform(0, 15)) {
    case 0:
        return FromBits(random_bits());  // anything: NaNs with any sign and payload, infinities
    case 1:
        return static_cast<double>(static_cast<std::int64_t>(random_bits() >> Uniform(0, 63)) | 1) / 128;
    case 2: {
        // Just around a rounding boundary of the sixth decimal.
        const double boundary = (static_cast<double>(random_bits() % 100000000) + 0.5) / 1e6;
        return std::nextafter(boundary, Uniform(0, 1) ? INFINITY : -INFINITY);
    }
    case 3:
        return std::ldexp(static_cast<double>(random_bits() >> 11), Uniform(-1100, 1000));
    case 4:
        return -std::exp(std::uniform_real_distribution<double>(-20, 20)(random_bits));
    case 5:
        return FromBits(random_bits() | 0x7ff0000000000000u);  // infinities and NaNs
    default:
        return std::exp(std::uniform_real_distribution<double>(std::log(1e-3), std::log(1e5))(random_bits));
    }
}

TEST(WriteResult, MatchesPrintfOnTwoMillionLines)
{
    const double kSpecial[] = {0.0, -0.0, INFINITY, -INFINITY, NAN, -NAN, DBL_MAX, -DBL_MAX,
                               DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 0.0000005, 0.0000015,
                               0.0078125, -0.0078125, 2.5e-7, 1e22, 9007199254740993.0,
                               0.1234565, 1e-6, 5e-7, 4.9999999999999998e-7};
    std::vector<double> values(std::begin(kSpecial), std::end(kSpecial));
    while (values.size() < 4000000)
        values.push_back(RandomResult());

    CapturedOutput capture;
    std::string expected;
    char line[1024];
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        WriteResult(values[i], values[i + 1]);
        expected.append(line, std::snprintf(line, sizeof line, "%lf\t%lf\n", values[i], values[i + 1]));
    }
    const std::string written = capture.Finish();
    ASSERT_EQ(written.size(), expected.size());
    if (written != expected) {
        std::size_t at = 0;
        while (written[at] == expected[at])
            ++at;
        const std::size_t start = expected.rfind('\n', at) + 1;
        FAIL() << "first difference in line '" << expected.substr(start, expected.find('\n', at) - start)
               << "': '" << written.substr(start, written.find('\n', at) - start) << "'";
    }
}

}  // namespace

namespace {

// Reads numbers from the text in blocks of the given size until reading stops; returns the reader
// as it is then (its buffer freed) and how many numbers it read.
Input ReadAll(const std::string &text, std::size_t block, int *numbers)
{
    Input in;
    const int fd = OpenText(text);
    OpenInput(&in, fd, block);
    double value;
    *numbers = 0;
    while (ReadNumber(&in, &value))
        ++*numbers;
    CloseInput(&in);
    close(fd);
    return in;
}

TEST(ReadNumber, GluedNumbersAreReadInLinearTime)
{
    // "1-1-1-...": 320,000 numbers in one run without white space. Each is read by looking at its
    // own characters and the one after it, not at the rest of the run.
    std::string glued;
    for (int i = 0; i < 160000; ++i)
        glued += "1-";
    for (const std::string &text : {glued, glued + "x", std::string(".5") + glued})
        for (std::size_t block : {std::size_t(16), std::size_t(64 * 1024)}) {
            int numbers;
            const Input in = ReadAll(text, block, &numbers);
            EXPECT_EQ(numbers, 160000);
            EXPECT_LE(in.examined, 4 * text.size()) << "blocks of " << block;
        }
}

TEST(ReadNumber, AnItemThatIsNoNumberTakesBoundedMemory)
{
    // Reading stops at "xxx...", a million bytes long, without holding it; a number's own digits
    // are held whole.
    for (const std::string &junk : {std::string(1 << 20, 'x'), std::string(1 << 20, '\0'),
                                    "1 " + std::string(1 << 20, 'x')}) {
        int numbers;
        const Input in = ReadAll(junk, 4096, &numbers);
        EXPECT_EQ(numbers, junk[0] == '1' ? 1 : 0);
        EXPECT_LE(in.capacity, 8192u);
    }
    int numbers;
    const Input in = ReadAll("1" + std::string(1 << 20, '0') + "e-1048576 2", 4096, &numbers);
    EXPECT_EQ(numbers, 2);
    EXPECT_GE(in.capacity, 1u << 20);
}

}  // namespace
