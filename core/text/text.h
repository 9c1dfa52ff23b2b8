// Text the user typed: its words, its columns, quoting it in messages, and a mistake found at a
// place in it. Internal to the core.
#ifndef ATT_TEXT_H
#define ATT_TEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <att/text/error.h>

namespace att {

// A mistake found at a place in a text, before it is put into words for the whole text (a
// formula alone, or one part of a mixture).
struct TextError {
    std::string what;    // "unknown element \"Xx\""
    std::size_t offset;  // byte offset in the whole text
};

// The column, counted in characters from 1, of a byte offset in UTF-8 text.
int ColumnAt(std::string_view text, std::size_t offset);

// "bad KIND "TEXT": WHAT at column C".
std::string DescribeTextError(const char *kind, std::string_view text, const TextError &error);

// The length of the well-formed UTF-8 character that starts at text[i]; 1 for an ASCII byte and
// for a byte that starts none.
std::size_t CharacterLength(std::string_view text, std::size_t i);

// An ASCII letter in lower case; any other byte as it is.
inline char LowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The edit distance of two short texts (insertions, deletions, substitutions of bytes), or more
// than `most` as soon as it must be.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t most);

// Items as a sentence lists them: "a", "a or b", "a, b or c" (`last` the word before the last).
template <typename Text>
std::string Listed(const std::vector<Text> &items, std::string_view last)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? std::string() : i + 1 == items.size() ? " " + std::string(last) + " " : std::string(", ")) +
                std::string(items[i]);
    return text;
}

// The items without repeats, in the order of their first appearance.
template <typename Text>
std::vector<Text> Unique(const std::vector<Text> &items)
{
    std::vector<Text> out;
    for (const Text &item : items)
        if (std::find(out.begin(), out.end(), item) == out.end())
            out.push_back(item);
    return out;
}

// Whether two texts are the same but for the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The words of a text between separators, with their byte offsets.
struct Word {
    std::size_t offset;
    std::string_view text;
};
std::vector<Word> Words(std::string_view text, bool (*separator)(char));

// Gives each line of a text file, without its line end (and the first without a byte-order
// mark), and its number from 1, to take(), until that returns false or the file ends. Throws Error
// if the file cannot be opened or read (naming it), and for a line longer than 1 MiB, before more
// of it is held.
void ReadTextFile(const std::string &path,
                  const std::function<bool(std::string_view line, std::int64_t number)> &take);

// A file's name as messages put it before a line number: as it is where every character shows,
// quoted and escaped as Quoted does otherwise ("a\nb\xFF").
std::string FileName(std::string_view path);

// The length in bytes of a character at text[i] that shows as nothing or as a blank: a no-break
// or other Unicode space, a line or paragraph separator, a zero-width or other format character,
// a byte-order mark; 0 for any other character (ASCII blanks included).
std::size_t InvisibleLength(std::string_view text, std::size_t i);

// The text with each such character replaced by as many ASCII spaces as it has bytes (so that
// byte offsets stay those of the text as typed), and a leading byte-order mark likewise.
std::string WithAsciiBlanks(std::string_view text);

// The text without a leading UTF-8 byte-order mark.
std::string_view WithoutByteOrderMark(std::string_view text);

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace att

#endif
