// What a barrier's answer and a room's barriers say: the summary of a barrier, the table of a room.
#include <att/rooms/room.h>

#include <algorithm>

#include <att/text/number.h>

namespace att {

std::vector<SummaryItem> BarrierSummary(const BarrierQuestion &q, const BarrierAnswer &a)
{
    const bool primary = q.beam == BarrierBeam::kPrimary;
    std::vector<SummaryItem> s;
    s.push_back({"barrier", std::nullopt, "", primary ? "primary" : "secondary"});
    s.push_back({"workload", std::nullopt, "", a.workload});
    s.push_back({"kerma_per_patient", a.kerma_per_patient, "mGy"});
    s.push_back({"patients", a.patients, "1/week"});
    if (primary)
        s.push_back({"use", a.use, ""});
    s.push_back({"distance", q.distance, "m"});
    s.push_back({"occupancy", q.occupancy, ""});
    s.push_back({"goal", q.goal, "mGy/week"});
    if (!q.preshielding.empty())
        s.push_back({"preshielding", std::nullopt, "", q.preshielding});
    s.push_back({"kerma_unshielded", a.kerma_unshielded, "mGy/week"});
    s.push_back({"transmission", a.transmission, ""});
    for (const BarrierThickness &t : a.thicknesses) {
        s.push_back({"thickness_" + t.key, t.thickness, "mm"});
        s.push_back({"thickness_" + t.key + "_total", t.total, "mm"});
        if (t.spectrum_narrow)
            s.push_back({"thickness_" + t.key + "_spectrum_narrow", t.spectrum_narrow, "mm"});
        if (t.spectrum_broad)
            s.push_back({"thickness_" + t.key + "_spectrum_broad", t.spectrum_broad, "mm"});
    }
    for (const std::string &step : a.steps)
        s.push_back({"step", std::nullopt, "", step});
    return s;
}

std::string RoomTable(const Room &room, int precision, bool csv, bool header)
{
    const char sep = csv ? ',' : '\t';
    const auto field = [&](const std::string &text) {
        if (!csv || text.find_first_of(",\"") == std::string::npos)
            return text;
        std::string quoted = "\"";
        for (char c : text)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    std::string out;
    if (header) {
        out += csv ? "" : "# ";
        out += std::string("barrier") + sep + "sources" + sep + "kerma_unshielded_mGy/week" + sep + "transmission";
        for (const std::string &m : room.materials)
            out += std::string(1, sep) + "thickness_" + m + "_mm" + sep + "thickness_" + m + "_total_mm";
        out += "\n";
    }
    for (const RoomBarrier &b : room.barriers) {
        out += field(b.name) + sep + std::to_string(b.sources.size()) + sep +
               NumberText(b.answer.kerma_unshielded, precision) + sep + NumberText(b.answer.transmission, precision);
        for (const std::string &m : room.materials) {
            const auto t = std::find_if(b.answer.thicknesses.begin(), b.answer.thicknesses.end(),
                                        [&](const BarrierThickness &x) { return x.key == m; });
            if (t == b.answer.thicknesses.end())
                out += std::string(1, sep) + sep;
            else
                out += std::string(1, sep) + NumberText(t->thickness, precision) + sep +
                       NumberText(t->total, precision);
        }
        out += "\n";
    }
    return out;
}

}  // namespace att
