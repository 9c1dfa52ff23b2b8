// The composition file of attmix as a material: the density on its first line, then component
// lines "weight token token ...", ended by the first line that does not begin with a number of
// zero or more (such as "end"), or by the end of the file.
#ifndef ATT_COMPOSITION_H
#define ATT_COMPOSITION_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <att/materials/material.h>

namespace att {

// The longest line of a composition file: more is no composition, and is not held.
constexpr std::size_t kLongestCompositionLine = 1 << 20;

// "SOURCE:LINE: a line longer than 1 MiB".
std::string LongLine(const std::string &source, std::int64_t line);

// Reads a composition line by line, from a file or from a stream that goes on after it.
class CompositionReader {
public:
    // source names the file in messages ("concrete.txt", "standard input").
    explicit CompositionReader(std::string source);

    // Takes the next line, without its line end. Returns false when the line ended the list (no
    // more lines are wanted). Throws Error naming the source, the line number and the fault: a
    // bad density line, a weight without a formula, an infinite weight, a bad element token.
    bool AddLine(std::string_view line);

    // The material of the lines taken, with the file's density; throws Error if there was no
    // component line, every weight was zero, or a component has no mass.
    Material Finish() const;

    // What the lines taken call for saying (element tokens that look like mass fractions), each
    // naming its line.
    const std::vector<std::string> &warnings() const { return warnings_; }

private:
    struct Component {
        double weight;
        Material material;
        std::int64_t line;
    };
    std::string source_;
    std::int64_t lines_ = 0;
    double density_ = 0;
    std::vector<Component> components_;
    std::vector<std::string> warnings_;
};

// The whole of a composition file, and its warnings if asked; throws Error if it cannot be opened
// or read, or as above.
Material ReadCompositionFile(const std::string &path, std::vector<std::string> *warnings = nullptr);

}  // namespace att

#endif
