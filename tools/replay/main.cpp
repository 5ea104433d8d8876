// selvarn-replay: plays a game headless from entries on standard input and writes the log, or a
// trace of every console call, to standard output. For regression transcripts, reproducible bug
// reports and differential testing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "numbers.h"
#include "replay.h"
#include "room_play.h"
#include "session.h"

namespace {

// Every option, as the usage line names it, in the order it names them.
constexpr std::string_view kUsageOptions[] = {
    "[--trace]",
    "[--dump]",
    "[--log]",
    "[--status]",
    "[--steps]",
    "[--random FILE | --seed N]",
    "[--decimal-separator C]",
    "[--computer SEATS]",
    "[--record FILE]",
    "[--room LINK | --open SERVER [--players N]]",
    "[--seats SEATS]",
    "[--watch]",
    "[--name NAME]",
    "[--keys DIR]",
    "[--until N]",
};

// Hands back the exit status 2, so main can return the call directly.
int UsageError(std::string_view why) {
    std::cerr << "selvarn-replay: " << why << "\nusage: selvarn-replay";
    for (const std::string_view option : kUsageOptions) {
        std::cerr << ' ' << option;
    }
    std::cerr << '\n';
    return 2;
}

// Reads the options; nothing when they are good, else why not.
std::optional<std::string> ParseArguments(int argc, char** argv, selvarn::replay::Options& options,
                                          selvarn::replay::RoomOptions& room,
                                          std::optional<std::string>& recordFile) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--watch") {
            room.watch = true;
            continue;
        }
        // These options fill room, while the ones further down fill options. Whatever follows is
        // taken as the value, even if it looks like an option: --room --watch makes --watch the
        // link.
        if (arg == "--room" || arg == "--open" || arg == "--players" || arg == "--seats" ||
            arg == "--name" || arg == "--keys" || arg == "--until") {
            if (i + 1 >= argc) {
                return std::string(arg) + " needs a value";
            }
            const std::string_view value = argv[++i];
            if (arg == "--room") {
                room.link = std::string(value);
            } else if (arg == "--open") {
                room.server = std::string(value);
            } else if (arg == "--players") {
                // Exactly one digit passes, so '4' - '0' gives 4, while 7, 10 and 04 are refused.
                if (value.size() != 1 || value[0] < '2' || value[0] > '6') {
                    return std::string("--players needs a number from 2 to 6");
                }
                room.players = value[0] - '0';
            } else if (arg == "--seats") {
                const auto seats = selvarn::replay::ParseSeats(value);
                if (!seats) {
                    return std::string(
                        "--seats needs seat numbers from 1 to 6, separated by commas");
                }
                // A second --seats replaces the first list, unlike --computer, which adds to it.
                room.seats = *seats;
            } else if (arg == "--name") {
                room.name = std::string(value);
            } else if (arg == "--keys") {
                room.keys = std::string(value);
            } else {
                // Only --until is left here. An option added to the list above needs its own
                // branch before this one, or its value is read as the number for --until.
                room.until = selvarn::ParseSeed(value);
                if (!room.until) {
                    return std::string("--until needs a whole number");
                }
            }
            continue;
        }
        if (arg == "--trace") {
            options.trace = true;
            continue;
        }
        if (arg == "--dump") {
            options.dump = true;
            continue;
        }
        if (arg == "--log") {
            options.log = true;
            continue;
        }
        if (arg == "--steps") {
            options.steps = true;
            continue;
        }
        if (arg == "--status") {
            options.status = true;
            continue;
        }
        // Unknown names are turned away before the value is looked for, so a mistyped last
        // argument is reported as unknown and not as lacking a value.
        if (arg != "--random" && arg != "--seed" && arg != "--decimal-separator" &&
            arg != "--computer" && arg != "--record") {
            return "unknown argument " + std::string(arg);
        }
        if (i + 1 >= argc) {
            return std::string(arg) + " needs a value";
        }
        const std::string_view value = argv[++i];
        if (arg == "--decimal-separator") {
            if (value.empty()) {
                return std::string("--decimal-separator needs a character");
            }
            options.decimalSeparator = std::string(value);
            continue;
        }
        if (arg == "--computer") {
            const auto seats = selvarn::replay::ParseSeats(value);
            if (!seats) {
                return std::string(
                    "--computer needs seat numbers from 1 to 6, separated by commas");
            }
            // Repeated lists add up: --computer 1 --computer 3 gives seats 1 and 3. Seats index by
            // their own number, and ParseSeats never sets element 0.
            for (std::size_t seat = 0; seat < seats->size(); ++seat) {
                options.computer[seat] = options.computer[seat] || (*seats)[seat];
            }
            continue;
        }
        if (arg == "--record") {
            recordFile = std::string(value);
            continue;
        }
        // Only --random and --seed get this far. Either one already set refuses the second, so
        // --seed 1 --seed 2 fails as well.
        if (options.randomFile || options.seed) {
            return std::string("give one of --random and --seed, once");
        }
        if (arg == "--random") {
            options.randomFile = std::string(value);
            continue;
        }
        options.seed = selvarn::ParseSeed(value);
        if (!options.seed) {
            return std::string("--seed needs a whole number from 0 to 18446744073709551615");
        }
    }
    return std::nullopt;
}

}  // namespace

// Settles the arguments and their combinations first, then loads the random values, then opens the
// record file, and only then plays, in a room or alone. Each failure before play returns through
// UsageError with nothing written to standard output.
int main(int argc, char** argv) {
    selvarn::replay::Options options;
    selvarn::replay::RoomOptions room;
    std::optional<std::string> recordFile;
    if (const std::optional<std::string> error =
            ParseArguments(argc, argv, options, room, recordFile)) {
        return UsageError(*error);
    }
    // An empty value counts as not given, so --room with an empty string does not make this a
    // room's run.
    const bool inRoom = !room.link.empty() || !room.server.empty();
    if (!room.link.empty() && !room.server.empty()) {
        return UsageError("give one of --room and --open");
    }
    // An array of seven false values is the state with no seat chosen, so comparing with it asks
    // whether any seat was named.
    if (!inRoom &&
        (room.watch || room.keys.size() > 0 || room.until || room.seats != std::array<bool, 7>{})) {
        return UsageError("--seats, --watch, --keys and --until need --room or --open");
    }
    if (room.watch &&
        (room.seats != std::array<bool, 7>{} || options.computer != std::array<bool, 7>{})) {
        return UsageError("--watch takes no seats: no --seats or --computer with it");
    }
    // --seed, --computer, --record and --decimal-separator are missing from this list because a
    // room's run takes them too, handed over below.
    if (inRoom && (options.trace || options.dump || options.log || options.status ||
                   options.steps || options.randomFile)) {
        return UsageError(
            "a room's run writes the log: no --trace, --dump, --log, --status, "
            "--steps or --random");
    }

    std::optional<std::vector<float>> values;
    // Loaded before the record file is opened, since opening that one empties it: a bad random
    // file leaves an earlier recording as it was.
    if (options.randomFile) {
        std::string error;
        values = selvarn::replay::LoadRandomFile(*options.randomFile, error);
        if (!values) {
            return UsageError(error);
        }
    }

    std::ofstream record;
    if (recordFile) {
        // Binary mode keeps the line ends as RecordLine writes them, on platforms that would
        // otherwise turn LF into CR LF.
        record.open(*recordFile, std::ios::binary | std::ios::trunc);
        if (!record) {
            return UsageError("cannot write record file " + *recordFile);
        }
        // Run gets only a pointer, so record has to live in main until the run is over. Null means
        // nothing is recorded.
        options.record = &record;
    }

    // Has to come before the first use of the standard streams in the run, as its effect after
    // input or output is up to the implementation.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);  // the output goes out in large blocks, not at every entry read
    if (inRoom) {
#ifdef SELVARN_ROOMS
        // RunRoom is given room alone, so the settings both kinds of run share are copied out of
        // options first.
        room.computer = options.computer;
        room.seed = options.seed;
        room.decimalSeparator = options.decimalSeparator;
        room.record = recordFile ? &record : nullptr;
        const int status = selvarn::replay::RunRoom(room, std::cin, std::cout, std::cerr);
        std::cout.flush();
        return status;
#else
        std::cerr << "selvarn-replay: this build plays no rooms\n";
        return selvarn::replay::kRoomError;
#endif
    }
    // values is empty unless --random was given. Play then uses the seed if there is one, and
    // otherwise hands the session no random source.
    const int status = selvarn::replay::Run(options, values, std::cin, std::cout);
    std::cout.flush();
    // Closing writes out what is still buffered, so a full disk may show only here, and the stream
    // is tested afterwards. Closing a file that was never opened also sets the fail state, which
    // is why recordFile is tested first.
    record.close();
    if (recordFile && !record) {
        return UsageError("cannot write record file " + *recordFile);
    }
    // The output written up to that point stands, and the reason goes to standard error so it does
    // not mix with the transcript. The status itself is returned unchanged below.
    if (status == selvarn::replay::kExhausted) {
        std::cerr << "selvarn-replay: random values exhausted\n";
    } else if (status == selvarn::replay::kBadEvent) {
        std::cerr << "selvarn-replay: a line of the input is no event\n";
    }
    return status;
}
