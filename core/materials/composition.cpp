// The composition file read into a material, with the meaning attmix gives it.

#include <att/materials/composition.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <att/text/error.h>
#include <att/text/plain_decimal.h>

#include "text.h"

namespace att {

CompositionReader::CompositionReader(std::string source) : source_(FileName(source)) {}

bool CompositionReader::AddLine(std::string_view line)
{
    const std::string text(lines_ == 0 ? WithoutByteOrderMark(line) : line);
    const std::string where = source_ + ":" + std::to_string(++lines_) + ": ";
    if (lines_ == 1) {
        if (std::sscanf(text.c_str(), "%lf", &density_) != 1 || !(density_ > 0) ||
            !std::isfinite(density_))
            throw Error(where + "bad density " + Quoted(text) +
                        ": the first line is the density, a number above zero (g/cm3)");
        return true;
    }

    double weight;
    int used = 0;
    if (std::sscanf(text.c_str(), "%lf%n", &weight, &used) != 1 || weight < 0)
        return false;  // the end of the list
    if (!std::isfinite(weight))
        throw Error(where + "bad component weight " + Quoted(text.substr(0, used)));
    std::vector<std::string> tokens;
    for (const Word &word : Words(std::string_view(text).substr(used), IsNumberSpace))
        tokens.emplace_back(word.text);
    if (tokens.empty())
        throw Error(where + "missing chemical formula after the weight");
    // attmix applies a component's tokens in the order written; TokenMaterial applies them last
    // first, as attform does.
    std::vector<std::string> reversed(tokens.rbegin(), tokens.rend());
    std::string formula;
    for (const std::string &token : tokens)
        formula += (formula.empty() ? "" : " ") + token;
    const std::string warning = MassFractionWarning(tokens);
    if (!warning.empty())
        warnings_.push_back(where + warning);
    try {
        components_.push_back({weight, TokenMaterial(reversed, formula), lines_});
    } catch (const Error &error) {
        throw Error(where + error.what());
    }
    return true;
}

Material CompositionReader::Finish() const
{
    if (lines_ == 0)
        throw Error(source_ + ": empty: the first line is the density");
    if (components_.empty())
        throw Error(source_ + ": missing chemical composition: no component line after the density");
    std::vector<std::pair<double, Material>> parts;
    double total = 0;
    for (const Component &c : components_) {
        parts.emplace_back(c.weight, c.material);
        total += c.weight;
    }
    if (!std::isfinite(total))
        throw Error(source_ + ": bad component weight: the weights overflow");
    if (total == 0)
        throw Error(source_ + ": missing chemical composition: every component weight is zero");
    Material material = MixMaterials(parts, source_);
    material.SetDensity(density_);
    return material;
}

std::string LongLine(const std::string &source, std::int64_t line)
{
    return FileName(source) + ":" + std::to_string(line) + ": a line longer than 1 MiB";
}

Material ReadCompositionFile(const std::string &path, std::vector<std::string> *warnings)
{
    CompositionReader reader(path);
    ReadTextFile(path, [&reader](std::string_view line, std::int64_t) { return reader.AddLine(line); });
    Material material = reader.Finish();
    if (warnings != nullptr)
        *warnings = reader.warnings();
    return material;
}

}  // namespace att
