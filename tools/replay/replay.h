// The headless runner behind selvarn-replay, as a library so tests can drive it in-process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"

namespace selvarn::replay {

inline constexpr int kExhausted = 3;
// --steps: a line of the input is no event.
inline constexpr int kBadEvent = 4;

struct Options {
    bool trace = false;
    bool dump = false;
    // After the greeting and after each entry: the log's whole text as a JSON string, and the
    // status panel's lines as a JSON array, each on a line of its own.
    bool log = false;
    bool status = false;
    // The session's steps, one line each, for events read one a line (see selvarn-replay(6))
    // instead of entries.
    bool steps = false;
    std::optional<std::string> randomFile;
    std::optional<std::uint64_t> seed;
    std::string decimalSeparator = ".";
    // The seats the computer plays; the entries read answer every other prompt, and at their
    // end the run goes on while the computer has the move.
    Seats computer = {};
    // Receives every entry the game took, typed or the computer's, one a line, so that a run
    // reading it plays the same game.
    std::ostream* record = nullptr;
};

// The seats of a --computer value: seat numbers 1 to kMaxPlayers separated by commas. Nothing for
// any other text.
std::optional<Seats> ParseSeats(std::string_view text);

// An entry as a line of a record, which SplitEntries and ReadEntry give back as it was: an entry
// that ends in a CR gets one more, as the CR before the LF is dropped when it is read.
std::string RecordLine(std::string_view entry);

// One value per line, each a decimal number in [0, 1), converted to single precision. Empty
// lines are skipped. Nothing (with the reason in error) when the file cannot be read or a line
// is not such a number.
std::optional<std::vector<float>> LoadRandomFile(const std::string& path, std::string& error);

// Parses the values of a random file's text; nothing (with the reason) on a bad line.
std::optional<std::vector<float>> ParseRandomValues(std::string_view text, std::string& error);

// One line of --steps input as the session's input: "enter TEXT" (TEXT is the rest of the line,
// blanks included), "new", "map", "pauses", "colour background", "colour text",
// "colour-entry TEXT", "computer N" (Datamaskin, seat N: checked or unchecked), "quit" or
// "tick". Nothing, with the reason, for any other line.
std::optional<Steps> Event(Session& session, std::string_view line, std::string& error);

std::string ReadAll(std::istream& in);

// Splits input into entries: a line ends at LF, a CR just before the LF is dropped, and a last
// line without LF still counts.
std::vector<std::string_view> SplitEntries(std::string_view input);

// The next entry of a stream, split as SplitEntries does; false at the end of the input.
bool ReadEntry(std::istream& in, std::string& entry);

// Plays the entries and writes the output. Returns 0, or kExhausted when the random values ran
// out (the output written so far is complete up to that point). The stream is read one entry at
// a time, each played before the next is read, so memory stays the same however long it runs.
int Run(const Options& options, const std::optional<std::vector<float>>& values, std::istream& in,
        std::ostream& out);
int Run(const Options& options, const std::optional<std::vector<float>>& values,
        std::string_view input, std::ostream& out);

}  // namespace selvarn::replay
