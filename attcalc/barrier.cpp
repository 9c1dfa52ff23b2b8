// attcalc --barrier and --room: the barriers of a diagnostic X-ray room, as the core solves them.
#include <getopt.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include <att/rooms/barrier.h>
#include <att/text/error.h>
#include <att/request/room_request.h>
#include <att/sources/source_report.h>

#include "attcalc.h"

namespace attcalc {

namespace {

// A room on standard input is a few lines a barrier: 1 MiB is far more than any room.
constexpr std::size_t kMostRoomBytes = 1 << 20;

std::string ReadStandardInput()
{
    std::string text;
    char buffer[65536];
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(std::cin.gcount()));
        if (text.size() > kMostRoomBytes)
            Die(1, "the room on standard input is longer than 1 MiB: not a room's barriers");
    }
    if (std::cin.bad())
        Die(1, "cannot read the room on standard input");
    return text;
}

}  // namespace

int RunBarrier(int argc, char **argv, const Settings &s, Input *in)
{
    (void)argv;
    if (optind < argc)
        Usage("--barrier takes no material or energies: give the barrier's materials with --material");
    att::BarrierQuestion q = Plan([&] { return att::PlanBarrier(s); });
    if (s.spectrum) {
        try {
            q.spectrum = ReadLines(*s.spectrum, att::kSpectrumLines, s, in);
        } catch (const att::Error &error) {
            Refuse(error);
        }
    }
    att::BarrierAnswer a;
    try {
        a = att::SolveBarrier(q);
    } catch (const att::Error &error) {
        Refuse(error);
    }
    Warn(a.warnings);
    Write(att::SummaryText(att::BarrierSummary(q, a), s.precision, s.csv));
    FlushResults();
    return 0;
}

int RunRoom(int argc, char **argv, const Settings &s)
{
    (void)argv;
    if (optind < argc)
        Usage("--room takes no material or energies: each barrier's line gives its materials");
    att::Room room;
    try {
        room = *s.room == "-" ? att::ReadRoom(ReadStandardInput(), "standard input") : att::ReadRoomFile(*s.room);
    } catch (const att::Error &error) {
        Refuse(error);
    }
    for (const att::RoomBarrier &b : room.barriers)
        for (const std::string &warning : b.answer.warnings)
            Warn(std::vector<std::string>{b.name + ": " + warning});
    Write(att::RoomTable(room, s.precision, s.csv, s.header));
    FlushResults();
    return 0;
}

}  // namespace attcalc
