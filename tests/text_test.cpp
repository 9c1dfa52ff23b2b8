// How messages quote what a user typed: escaped where it is not well-formed UTF-8 or not
// printable, cut short where it is long.

#include <gtest/gtest.h>

#include <string>

#include <att/text/error.h>
#include <att/materials/composition.h>
#include <att/materials/material.h>
#include <att/beams/spectrum.h>

namespace {

TEST(Quoted, EscapesWhatIsNotWellFormedText)
{
    const struct {
        std::string text, quoted;
    } kCases[] = {
        {"water", "\"water\""},
        {"CuSO4\xC2\xB7" "5H2O", "\"CuSO4\xC2\xB7" "5H2O\""},        // U+00B7 passes whole
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},                 // U+1F600
        {"a\"b\\c\t", "\"a\\\"b\\\\c\\x09\""},
        {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},                        // a surrogate
        {"\xC0\xAF", "\"\\xC0\\xAF\""},                                 // overlong "/"
        {"\xE0\x80\xAF", "\"\\xE0\\x80\\xAF\""},                        // overlong, three bytes
        {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},               // beyond U+10FFFF
        {"\xFF", "\"\\xFF\""},
        {"\xE2\x82", "\"\\xE2\\x82\""},                                 // cut short
        {std::string("a\0b", 3), "\"a\\x00b\""},
        // characters that show as nothing or as a plain blank are named by their code
        {"water\xC2\xA0", "\"water\\u00A0\""},                           // no-break space
        {"a\xE2\x80\x8B" "b", "\"a\\u200Bb\""},                          // zero-width space
        {"\xE2\x80\xA8", "\"\\u2028\""},                                // line separator
        {"\xEF\xBB\xBF" "30", "\"\\uFEFF30\""},                         // byte-order mark
    };
    for (const auto &c : kCases)
        EXPECT_EQ(att::Quoted(c.text), c.quoted);
    // Every message the resolver gives of such text is itself well-formed.
    try {
        att::Resolve("\xED\xA0\x80");
        ADD_FAILURE();
    } catch (const att::Error &error) {
        EXPECT_STREQ(error.what(), "bad formula \"\\xED\\xA0\\x80\": stray character \"\\xED\" at column 1");
    }
}

// A file's name before a line number is as typed where it shows, quoted where it would not.
TEST(Quoted, FileNamesInLineMessages)
{
    const auto message = [](const std::string &name) {
        try {
            att::SpectrumReader reader(name);
            reader.AddLine("x y");
        } catch (const att::Error &error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message("tube.txt"), "tube.txt:1: bad energy \"x\": a number, optionally with eV, keV, MeV or GeV");
    EXPECT_EQ(message("a\nb\xFF"), "\"a\\x0Ab\\xFF\":1: bad energy \"x\": a number, optionally with eV, keV, MeV or GeV");
    EXPECT_EQ(att::LongLine("a\nb", 3), "\"a\\x0Ab\":3: a line longer than 1 MiB");
}

TEST(Quoted, LongTextIsCutShort)
{
    const std::string quoted = att::Quoted(std::string(1 << 24, 'x'));
    EXPECT_EQ(quoted, "\"" + std::string(100, 'x') + "\xE2\x80\xA6\"");
    EXPECT_EQ(att::Quoted(std::string(100, 'x')), "\"" + std::string(100, 'x') + "\"");
}

}  // namespace
