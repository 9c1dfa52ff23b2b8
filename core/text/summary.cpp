// A summary's items as text: "# name value unit" lines, or CSV.
#include <att/text/summary.h>

#include <att/text/number.h>

namespace att {

std::string SummaryText(const std::vector<SummaryItem> &items, int precision, bool csv)
{
    std::string out = csv ? "\nquantity,value,unit\n" : "";
    for (const SummaryItem &item : items) {
        std::string number = item.value ? NumberText(*item.value, precision) : "";
        if (!item.text.empty()) {
            number = item.text + (number.empty() ? "" : " " + number);
            if (csv && number.find_first_of(",\"") != std::string::npos) {
                std::string quoted = "\"";
                for (char c : number)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                number = quoted + "\"";
            }
        }
        if (csv)
            out += item.name + "," + number + "," + item.unit + "\n";
        else if (!item.value && item.text.empty())
            out += "# " + item.name + ": none\n";
        else
            out += "# " + item.name + " " + number + (item.unit.empty() ? "" : " " + item.unit) + "\n";
    }
    return out;
}

}  // namespace att
