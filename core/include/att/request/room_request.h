// A room's barriers as a request asks them: one barrier of --barrier's options, or a room file whose
// lines are those options, each read by the table of options.
#ifndef ATT_ROOM_REQUEST_H
#define ATT_ROOM_REQUEST_H

#include <string>
#include <string_view>

#include <att/request/request.h>
#include <att/rooms/room.h>

namespace att {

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

}  // namespace att

#endif
