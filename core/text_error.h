// A mistake found at a place in a text the user typed, before it is put into words for the whole
// text (a formula alone, or one part of a mixture). Internal to the core.
#ifndef TEXT_ERROR_H
#define TEXT_ERROR_H

#include <cstddef>
#include <string>
#include <string_view>

namespace att {

struct TextError {
    std::string what;    // "unknown element \"Xx\""
    std::size_t offset;  // byte offset in the whole text
};

// The column, counted in characters from 1, of a byte offset in UTF-8 text.
int Column(std::string_view text, std::size_t offset);

// The text in double quotes, with control characters and bytes that are not UTF-8 written \xNN.
std::string Quoted(std::string_view text);

// "bad KIND "TEXT": WHAT at column C".
std::string DescribeTextError(const char *kind, std::string_view text, const TextError &error);

}  // namespace att

#endif
