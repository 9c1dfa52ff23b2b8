// A summary: what an answer says besides its table, one named value (or text) a line.
#ifndef ATT_SUMMARY_H
#define ATT_SUMMARY_H

#include <optional>
#include <string>
#include <vector>

namespace att {

// One line of a summary: "# name value unit", or "# name: none" without a value.
struct SummaryItem {
    SummaryItem(std::string n, std::optional<double> v, std::string u, std::string t = "")
        : name(std::move(n)), value(v), unit(std::move(u)), text(std::move(t))
    {
    }
    std::string name;
    std::optional<double> value;
    std::string unit;
    std::string text;  // what is said in place of a number (a material's name), if anything
};

// The summary as text: "# name value unit" lines, or "name,value,unit" lines after a line
// "quantity,value,unit" (and an empty line before it) in CSV.
std::string SummaryText(const std::vector<SummaryItem> &items, int precision, bool csv);

}  // namespace att

#endif
