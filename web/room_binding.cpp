// The page's barriers of an X-ray room: the room's text (a line a barrier, as attcalc --room reads
// it) to its table, each barrier's steps and warnings, as JSON.
#include <att/text/error.h>
#include <att/request/room_request.h>

#include "binding.h"

namespace attweb {

namespace {

// A room is a few lines a barrier: the page takes up to 200 of them.
constexpr std::size_t kMostRoomLines = 200;

}  // namespace

std::string Room(const std::string &text, int precision)
{
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    if (lines > kMostRoomLines)
        return "{\"ok\":false,\"field\":\"room\",\"message\":" +
               Json("at most " + std::to_string(kMostRoomLines) + " lines in a room here; attcalc --room takes more") +
               "}";
    if (precision < 1 || precision > 17)
        precision = 6;
    try {
        const att::Room room = att::ReadRoom(text, "the room");
        std::vector<std::string> warnings, barriers;
        for (const att::RoomBarrier &b : room.barriers) {
            for (const std::string &w : b.answer.warnings)
                warnings.push_back(b.name + ": " + w);
            barriers.push_back("{\"name\":" + Json(b.name) + ",\"steps\":" + JsonList(b.answer.steps) + "}");
        }
        std::string list = "[";
        for (std::size_t i = 0; i < barriers.size(); ++i)
            list += (i ? "," : "") + barriers[i];
        list += "]";
        return "{\"ok\":true,\"text\":" + Json(att::RoomTable(room, precision, false)) +
               ",\"csv\":" + Json(att::RoomTable(room, precision, true)) + ",\"warnings\":" + JsonList(warnings) +
               ",\"barriers\":" + list + "}";
    } catch (const att::Error &error) {
        return "{\"ok\":false,\"field\":\"room\",\"message\":" + Json(Message(error)) + "}";
    }
}

}  // namespace attweb
