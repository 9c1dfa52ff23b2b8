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

#include <att/rooms/barrier.h>
#include <att/text/summary.h>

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

// What the summary says of a barrier: what was asked and taken (workload, K1, N, U, d, T, P,
// preshielding), K(0) as kerma_unshielded, B as transmission, each material's thickness (the
// barrier to build) and total (with the preshielding), then each step of the calculation.
std::vector<SummaryItem> BarrierSummary(const BarrierQuestion &q, const BarrierAnswer &a);

// The room as a table: a header, then a line a barrier: its name, sources, K(0) (mGy/week), B,
// and each material's thickness and total (mm; empty where the barrier does not ask it); tab- or
// comma-separated.
std::string RoomTable(const Room &room, int precision, bool csv, bool header = true);

}  // namespace att

#endif
