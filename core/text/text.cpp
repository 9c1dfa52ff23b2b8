#include "text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <cstdio>
#include <cstring>
#include <memory>

namespace att {

int ColumnAt(std::string_view text, std::size_t offset)
{
    int column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;  // not a continuation byte
    return column;
}

std::size_t CharacterLength(std::string_view text, std::size_t i)
{
    const unsigned char c = text[i];
    // The lead byte gives the length and the range of the second byte that keeps the character
    // well-formed: no overlong forms, no surrogates (U+D800..U+DFFF), nothing beyond U+10FFFF.
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 1 || i + length > text.size())
        return 1;
    const unsigned char second = text[i + 1];
    if (second < low || second > high)
        return 1;
    for (std::size_t k = 2; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    return length;
}

namespace {

// The code point of one well-formed UTF-8 character.
unsigned CodePoint(std::string_view c)
{
    const unsigned char lead = c[0];
    if (c.size() == 1)
        return lead;
    unsigned code = lead & (0x7F >> c.size());
    for (std::size_t k = 1; k < c.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(c[k]) & 0x3F);
    return code;
}

bool Invisible(unsigned code)
{
    return (code >= 0x80 && code <= 0xA0) || code == 0xAD || code == 0x34F || code == 0x61C ||
           code == 0x115F || code == 0x1160 || code == 0x1680 || code == 0x17B4 || code == 0x17B5 ||
           (code >= 0x180B && code <= 0x180E) || (code >= 0x2000 && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202F) || (code >= 0x205F && code <= 0x206F) || code == 0x3000 ||
           code == 0x3164 || (code >= 0xFE00 && code <= 0xFE0F) || code == 0xFEFF || code == 0xFFA0 ||
           (code >= 0xFFF9 && code <= 0xFFFB) || (code >= 0xE0000 && code <= 0xE0FFF);
}

}  // namespace

std::size_t InvisibleLength(std::string_view text, std::size_t i)
{
    const std::size_t length = CharacterLength(text, i);
    if (length == 1)
        return 0;
    return Invisible(CodePoint(text.substr(i, length))) ? length : 0;
}

std::string WithAsciiBlanks(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t length = InvisibleLength(out, i);
        if (length == 0) {
            ++i;
            continue;
        }
        out.replace(i, length, length, ' ');
        i += length;
    }
    return out;
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

std::string FileName(std::string_view path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = path[i];
        const std::size_t length = CharacterLength(path, i);
        if ((length == 1 && (c < 0x20 || c >= 0x7F)) || InvisibleLength(path, i) > 0)
            return Quoted(path);
        i += length - 1;
    }
    return std::string(path);
}

std::string Quoted(std::string_view text)
{
    // Enough of a text to see what it is; more would only bury the message.
    constexpr std::size_t kLongest = 100;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (quoted.size() > kLongest) {
            quoted += "\xE2\x80\xA6";  // …
            break;
        }
        const unsigned char c = text[i];
        // A well-formed multi-byte UTF-8 character passes whole.
        const std::size_t length = CharacterLength(text, i);
        if (InvisibleLength(text, i) > 0) {
            // A character that shows as nothing or as a plain blank is named by its code.
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", CodePoint(text.substr(i, length)));
            quoted += escaped;
            i += length - 1;
        } else if (length > 1) {
            quoted.append(text.substr(i, length));
            i += length - 1;
        } else if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, c == '"' || c == '\\' ? "\\%c" : "\\x%02X", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

std::string DescribeTextError(const char *kind, std::string_view text, const TextError &error)
{
    return std::string("bad ") + kind + " " + Quoted(text) + ": " + error.what + " at column " +
           std::to_string(ColumnAt(text, error.offset));
}

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t most)
{
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most)
        return most + 1;
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerCase(a[i]) != LowerCase(b[i]))
            return false;
    return true;
}

std::vector<Word> Words(std::string_view text, bool (*separator)(char))
{
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !separator(text[end]))
            ++end;
        words.push_back({i, text.substr(i, end - i)});
        i = end;
    }
    return words;
}

}  // namespace att

namespace att {

void ReadTextFile(const std::string &path,
                  const std::function<bool(std::string_view line, std::int64_t number)> &take)
{
    if (path.find('\0') != std::string::npos)
        throw Error("cannot open " + Quoted(path) + ": a path holds no NUL character");
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "r"), std::fclose);
    if (!file)
        throw Error("cannot open " + Quoted(path) + ": " + std::strerror(errno));
    struct stat info;
    if (fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode))
        throw Error("cannot read " + Quoted(path) + ": " + std::strerror(EISDIR));
    constexpr std::size_t kLongest = std::size_t(1) << 20;
    std::string line;
    errno = 0;
    for (std::int64_t number = 1;; ++number) {
        line.clear();
        int c;
        while ((c = std::getc(file.get())) != EOF && c != '\n') {
            if (line.size() == kLongest)
                throw Error(FileName(path) + ":" + std::to_string(number) + ": a line longer than 1 MiB");
            line.push_back(static_cast<char>(c));
        }
        if ((c == EOF && line.empty()) || !take(number == 1 ? WithoutByteOrderMark(line) : line, number))
            break;
    }
    if (std::ferror(file.get()))
        throw Error("cannot read " + Quoted(path) + ": " + std::strerror(errno ? errno : EIO));
}

}  // namespace att
