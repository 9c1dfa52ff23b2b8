// Text the user typed: its words, its columns, quoting it in messages, and a mistake found at a
// place in it. Internal to the core.
#ifndef TEXT_H
#define TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace att {

// A mistake found at a place in a text, before it is put into words for the whole text (a
// formula alone, or one part of a mixture).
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

// Whether two texts are the same but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The words of a text between separators, with their byte offsets.
struct Word {
    std::size_t offset;
    std::string_view text;
};
std::vector<Word> Words(std::string_view text, bool (*separator)(char));

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace att

#endif
