#include <att/request/room_request.h>

#include <algorithm>
#include <cctype>

#include <att/text/error.h>
#include <att/text/number.h>
#include <att/request/options.h>

#include "text.h"

namespace att {

namespace {

// The words of a line: blanks part them, quotes ('...' or "...") hold blanks in one.
std::vector<std::string> Words(std::string_view line, const std::string &where)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = line.find(c, i + 1);
            if (end == std::string_view::npos)
                throw Error(where + ": a quote " + std::string(1, c) + " without its end");
            word.append(line.substr(i + 1, end - i - 1));
            in_word = true;
            i = end;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

// The options a line of a room may give: those of a barrier (not of every mode, as -p and --csv
// are the whole room's) that read no file.
bool OfABarrier(const OptionInfo &o)
{
    return (o.modes & kBarrier) && (o.modes & kAnyMode) != kAnyMode && !(o.value && std::string_view(o.value) == "FILE");
}

// Their names: the barrier's own, then those it shares with other modes.
std::string BarrierOptions()
{
    std::vector<std::string> own, shared;
    for (const OptionInfo &o : RequestOptions())
        if (OfABarrier(o))
            ((o.modes & ~(kBarrier | kSelector)) ? shared : own).push_back(OptionName(o));
    own.insert(own.end(), shared.begin(), shared.end());
    std::string list;
    for (const std::string &name : own)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

}  // namespace

BarrierQuestion PlanBarrier(const Request &r)
{
    CheckOptions(r);
    if (!r.barrier)
        throw RequestError("no barrier asked: --barrier primary or secondary", "--barrier", true);
    BarrierQuestion q;
    q.beam = *r.barrier;
    q.workload = *r.workload;
    q.patients = r.patients;
    q.workload_total = r.workload_total;
    q.distance = r.distances[0] / 100;
    q.occupancy = r.occupancy.value_or(1);
    q.use = r.use;
    q.goal = *r.goal;
    q.kerma_per_patient = r.kerma_per_patient;
    q.scatter = r.scatter.value_or(ScatterAngle::kSide);
    q.preshielding = r.preshielding.value_or("");
    q.materials = r.barrier_materials;
    return q;
}

namespace {

// The request of a barrier's options on its line (`where` names the line in messages).
Request LineRequest(std::string_view options, const std::string &where)
{
    Request r;
    const std::vector<std::string> words = Words(options, where);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i];
        const std::size_t equals = w.find('=');
        const std::string option = w.substr(0, equals);
        const OptionInfo *o = option.rfind("--", 0) == 0 ? FindOption(option) : nullptr;
        if (o == nullptr || !OfABarrier(*o))
            throw Error(where + ": " + Quoted(w) + " is none of the options of a barrier (" + BarrierOptions() + ")");
        std::string value;
        if (equals != std::string::npos)
            value = w.substr(equals + 1);
        else if (i + 1 < words.size())
            value = words[++i];
        else
            throw Error(where + ": " + option + " without its value");
        try {
            o->set(r, value);
        } catch (const Error &error) {
            throw Error(where + ": " + error.what() + " (" + option + ")");
        }
    }
    return r;
}

// A line of the room, "name: options", its source added to its barrier's; blank lines and
// comments skipped.
void ReadLine(std::string_view line, const std::string &where, Room *room)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#')
        return;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        throw Error(where + ": a barrier's line is its name, a colon and its options (chest wall: --barrier "
                            "primary ...)");
    std::string barrier(line.substr(first, colon - first));
    while (!barrier.empty() && std::isspace(static_cast<unsigned char>(barrier.back())))
        barrier.pop_back();
    if (barrier.empty())
        throw Error(where + ": a barrier without a name before the colon");
    const Request r = LineRequest(line.substr(colon + 1), where);
    BarrierQuestion q;
    try {
        q = PlanBarrier(r);
        SolveBarrier(q);  // what the line asks that cannot be had is said at the line
    } catch (const Error &error) {
        throw Error(where + ": " + error.what());
    }
    auto it = std::find_if(room->barriers.begin(), room->barriers.end(),
                           [&](const RoomBarrier &b) { return b.name == barrier; });
    if (it == room->barriers.end()) {
        room->barriers.push_back({barrier, {}, {}});
        it = room->barriers.end() - 1;
    }
    it->sources.push_back(q);
}

// A barrier of the room solved over its sources, every source asking the materials any of its
// lines names, in the order named (a line that names none asks lead's, as a barrier of one line
// does).
void SolveRoomBarrier(const std::string &name, RoomBarrier *b, Room *room)
{
    std::vector<std::string> materials;
    const bool named = std::any_of(b->sources.begin(), b->sources.end(),
                                   [](const BarrierQuestion &q) { return !q.materials.empty(); });
    for (const BarrierQuestion &q : b->sources)
        for (const std::string &m : q.materials.empty() && named ? std::vector<std::string>{"lead"} : q.materials)
            if (std::find(materials.begin(), materials.end(), m) == materials.end())
                materials.push_back(m);
    for (BarrierQuestion &q : b->sources)
        q.materials = materials;
    try {
        b->answer = SolveBarrierOfSources(b->sources);
    } catch (const Error &error) {
        throw Error(name + ": the barrier " + Quoted(b->name) + ": " + error.what());
    }
    for (const BarrierThickness &t : b->answer.thicknesses)
        if (std::find(room->materials.begin(), room->materials.end(), t.key) == room->materials.end())
            room->materials.push_back(t.key);
}

}  // namespace

Room ReadRoom(std::string_view text, const std::string &name)
{
    Room room;
    std::size_t number = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ReadLine(line, name + ":" + std::to_string(number), &room);
    }
    if (room.barriers.empty())
        throw Error(name + ": no barrier in the room (a line a barrier: its name, a colon and its options)");
    for (RoomBarrier &b : room.barriers)
        SolveRoomBarrier(name, &b, &room);
    return room;
}

Room ReadRoomFile(const std::string &path)
{
    std::string text;
    ReadTextFile(path, [&text](std::string_view line, std::int64_t) {
        text.append(line);
        text += '\n';
        return true;
    });
    return ReadRoom(text, FileName(path));
}

}  // namespace att
