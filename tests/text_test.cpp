// How messages quote what a user typed: escaped where it is not well-formed UTF-8 or not
// printable, cut short where it is long.

#include <gtest/gtest.h>

#include <string>

#include <att/error.h>
#include <att/material.h>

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

TEST(Quoted, LongTextIsCutShort)
{
    const std::string quoted = att::Quoted(std::string(1 << 24, 'x'));
    EXPECT_EQ(quoted, "\"" + std::string(100, 'x') + "\xE2\x80\xA6\"");
    EXPECT_EQ(att::Quoted(std::string(100, 'x')), "\"" + std::string(100, 'x') + "\"");
}

}  // namespace
