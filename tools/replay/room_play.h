// selvarn-replay as a room's client: joins or opens a room on a server and plays seats from
// standard input or as the computer, or only watches, writing the log as the plain run does.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace selvarn::replay {

// A room could not be used: the server, the room or the link (the reason in Norwegian on
// standard error).
inline constexpr int kRoomError = 5;

struct RoomOptions {
    std::string link;                     // --room: the room's link
    std::string server;                   // --open: the server to open a room on
    int players = 2;                      // --players, with --open
    std::optional<std::uint64_t> seed;    // --seed, with --open (else a random one)
    std::array<bool, 7> seats = {};       // --seats: played from standard input
    std::array<bool, 7> computer = {};    // --computer: handed to the computer
    bool watch = false;                   // --watch
    std::string name = "selvarn-replay";  // --name
    std::string keys;                     // --keys: the folder of this device's room keys
    std::string decimalSeparator = ".";
    std::optional<std::uint64_t> until;  // --until: end once the room counted so many entries
    std::ostream* record = nullptr;      // --record: the room's counted entries
};

// Runs the room client until standard input ends (and nothing typed still waits) or the room
// counted `until` entries. The log goes to `out`, flushed after each entry; the room's notices
// and how each message was judged go to `err`, one line each ("room: ...").
int RunRoom(const RoomOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace selvarn::replay
