// A diagnostic X-ray room: its barriers in one text, each line a barrier's name, a colon and the
// options of attcalc --barrier (--distance among them, in metres or with a unit):
//
//   # barrier: options
//   chest wall:    --barrier primary --workload 'Rad Room (chest bucky)' --patients 125 --distance 2.5m --goal 0.1 --occupancy 1/5 --preshielding receptor --material lead,gypsum
//   floor:         --barrier primary --workload 'Rad Room (floor or other barriers)' --patients 125 --distance 4.1m --goal 0.02 --use 0.89 --preshielding receptor --material concrete
//   floor:         --barrier secondary --workload 'Rad Room (all barriers)' --patients 125 --distance 4.1m --goal 0.02 --material concrete
//
// Lines of one name are the sources of one barrier (their kerma summed, one thickness found); a
// value with blanks is quoted ('...' or "..."); lines that begin with # and blank lines are skipped.
#ifndef ATT_ROOM_H
#define ATT_ROOM_H

#include <string>
#include <string_view>
#include <vector>

#include <att/barrier.h>
#include <att/request.h>

namespace att {

struct RoomBarrier {
    std::string name;
    std::vector<BarrierQuestion> sources;
    BarrierAnswer answer;
};

struct Room {
    std::vector<RoomBarrier> barriers;   // in the order of their first line
    std::vector<std::string> materials;  // every material asked, in the order first asked
};

// The barrier a request asks (--barrier and its options, one --distance). Throws RequestError as
// CheckOptions does.
BarrierQuestion PlanBarrier(const Request &request);

// The room of the text (`name` names it in messages) with each barrier solved. Throws Error naming
// the line for an option unknown or not of a barrier, a line without its name, and what
// SolveBarrierOfSources refuses.
Room ReadRoom(std::string_view text, const std::string &name);

// The room of a file, read as every text file of the tool is (a line longer than 1 MiB, a file
// that cannot be read: Error naming it), then as ReadRoom reads it.
Room ReadRoomFile(const std::string &path);

// The room as a table: a header, then a line a barrier: its name, sources, K(0) (mGy/week), B,
// and each material's thickness and total (mm; empty where the barrier does not ask it); tab- or
// comma-separated.
std::string RoomTable(const Room &room, int precision, bool csv, bool header = true);

}  // namespace att

#endif
