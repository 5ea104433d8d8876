// The headless runner: console and random sources for transcripts, and the state dump.
#include "replay.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <system_error>

#include <fast_float/fast_float.h>

#include "computer.h"
#include "console.h"
#include "game.h"
#include "json.h"
#include "numbers.h"
#include "recording_console.h"
#include "scripted_random.h"
#include "session.h"
#include "step_line.h"

namespace selvarn::replay {
namespace {

// A seat's number, one digit 1 to kMaxPlayers; nothing for any other text.
std::optional<int> SeatNumber(std::string_view text) {
    if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxPlayers) {
        return std::nullopt;
    }
    return text[0] - '0';
}

// One value of a random file: an optional "-", digits with an optional point, and an optional
// exponent (e or E, an optional sign, digits), nothing before or after. Nothing when the text is
// not such a number or its value lies beyond a double's range.
std::optional<double> DecimalValue(std::string_view text) {
    // fast_float reads just this form to the nearest double, and also "inf" and "nan", which are
    // no values here.
    const char* const end = text.data() + text.size();
    double value = 0;
    const auto [stop, error] = fast_float::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Digits that are not all zeros but vanish below the smallest double lie beyond the range.
    const std::string_view digits = text.substr(0, text.find_first_of("eE"));
    if (value == 0 && digits.find_first_of("123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return value;
}

// Writes the calls of each entry: the log as a stream (each line begins with LF, echoes join the
// last line, a clear is a form feed on a line of its own) or one trace line per call; then, after
// each entry, the records asked for: the log's whole text as one JSON string, the status panel's
// lines as one JSON array.
class Writer {
  public:
    Writer(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    void calls(const std::vector<ConsoleCall>& calls, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (options_.trace) {
                out_ << TraceLine(calls[i]) << '\n';
            } else if (!records()) {
                stream(calls[i]);
            }
        }
    }

    void records(const Session& session) {
        std::string json;
        if (options_.log) {
            AppendJson(session.log().text(), json);
            json += '\n';
        }
        if (options_.status) {
            AppendJson(session.statusLines(), json);
            json += '\n';
        }
        out_ << json;
    }

    // Whether the stream has ended on a line of its own.
    bool streamOpen() const { return wrote_; }

  private:
    bool records() const { return options_.log || options_.status; }

    void stream(const ConsoleCall& call) {
        switch (call.kind) {
            case ConsoleCall::Kind::Line:
                out_ << '\n' << call.text;
                wrote_ = true;
                break;
            case ConsoleCall::Kind::Echo:
                out_ << ' ' << call.text;
                wrote_ = true;
                break;
            case ConsoleCall::Kind::Clear:
                out_ << "\n\f";
                wrote_ = true;
                break;
            default:
                break;
        }
    }

    const Options& options_;
    std::ostream& out_;
    bool wrote_ = false;
};

void Dump(const Game& game, std::ostream& out) {
    const auto d = [](double value) { return RoundTripText(value); };
    out << "#state\n";
    out << "PauseMs " << game.PauseMs << '\n';
    out << "WorkerDemand " << d(game.WorkerDemand) << '\n';
    out << "Year " << game.Year << '\n';
    out << "Thieves " << game.Thieves << '\n';
    out << "StolenGold " << d(game.StolenGold) << '\n';
    out << "ThievesCaught " << game.ThievesCaught << '\n';
    out << "ThiefReward " << game.ThiefReward << '\n';
    out << "GreenhousePrice " << d(game.GreenhousePrice) << '\n';
    out << "WaterPrice " << d(game.WaterPrice) << '\n';
    out << "DestroyedGreenhouses " << game.DestroyedGreenhouses << '\n';
    out << "FuelPrice " << d(game.FuelPrice) << '\n';
    out << "GreenhousesNeeded " << d(game.GreenhousesNeeded) << '\n';
    out << "PlayerCount " << game.PlayerCount << '\n';
    out << "CurrentPlayer " << game.CurrentPlayer << '\n';
    out << "Phase " << PhaseNumber(game.Phase) << '\n';
    out << "NamingPlayer " << game.NamingPlayer << '\n';
    out << "Amount " << d(game.Amount) << '\n';
    for (std::size_t i = 1; i < game.Players.size(); ++i) {
        const Player& p = game.Players[i];
        const std::string prefix = "Players(" + std::to_string(i) + ").";
        out << prefix << "Name " << p.Name << '\n';
        out << prefix << "Credits " << d(p.Credits) << '\n';
        out << prefix << "DrillTowers " << d(p.DrillTowers) << '\n';
        out << prefix << "Workers " << d(p.Workers) << '\n';
        out << prefix << "Greenhouses " << d(p.Greenhouses) << '\n';
        out << prefix << "Rank " << p.Rank << '\n';
        out << prefix << "StationModules " << p.StationModules << '\n';
        out << prefix << "Restaurants " << p.Restaurants << '\n';
        out << prefix << "Lasers " << p.Lasers << '\n';
        out << prefix << "SmelterModules " << p.SmelterModules << '\n';
        out << prefix << "Land " << d(p.Land) << '\n';
        out << prefix << "NewWorkers " << p.NewWorkers << '\n';
        out << prefix << "Quitters " << d(p.Quitters) << '\n';
        out << prefix << "GoldFound " << d(p.GoldFound) << '\n';
        out << prefix << "MineralsFound " << d(p.MineralsFound) << '\n';
        out << prefix << "Water " << d(p.Water) << '\n';
        out << prefix << "Jedi " << p.Jedi << '\n';
        out << prefix << "Transports " << p.Transports << '\n';
    }
}

}  // namespace

std::optional<std::vector<float>> ParseRandomValues(std::string_view text, std::string& error) {
    std::vector<float> values;
    std::size_t lineNumber = 0;
    for (std::string_view line : SplitEntries(text)) {
        ++lineNumber;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const std::optional<double> value = DecimalValue(line);
        if (!value || !(*value >= 0) || !(*value < 1)) {
            error = "random file line " + std::to_string(lineNumber) +
                    " is not a decimal number in [0, 1)";
            return std::nullopt;
        }
        values.push_back(static_cast<float>(*value));
    }
    return values;
}

std::optional<std::vector<float>> LoadRandomFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read random file " + path;
        return std::nullopt;
    }
    return ParseRandomValues(ReadAll(file), error);
}

std::string ReadAll(std::istream& in) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::optional<Steps> Event(Session& session, std::string_view line, std::string& error) {
    const auto argument = [line](std::string_view word) -> std::optional<std::string_view> {
        if (line.substr(0, word.size() + 1) == std::string(word) + ' ') {
            return line.substr(word.size() + 1);
        }
        return std::nullopt;
    };
    if (const auto text = argument("enter")) {
        return session.enter(*text);
    }
    if (const auto text = argument("colour-entry")) {
        return session.colourEntered(*text);
    }
    if (line == "enter") {
        return session.enter("");
    }
    if (line == "colour-entry") {
        return session.colourEntered("");
    }
    if (line == "new") {
        return session.newGame();
    }
    if (line == "map") {
        return session.mapButton();
    }
    if (line == "pauses") {
        return session.switchPauses();
    }
    if (line == "colour background") {
        return session.chooseColour(ColourTarget::Background);
    }
    if (line == "colour text") {
        return session.chooseColour(ColourTarget::Text);
    }
    if (const auto number = argument("computer")) {
        if (const std::optional<int> seat = SeatNumber(*number)) {
            return session.setComputer(*seat, !session.computer(*seat));
        }
    }
    if (line == "quit") {
        return session.quit();
    }
    if (line == "tick") {
        return session.tick();
    }
    error = "unknown event: " + std::string(line);
    return std::nullopt;
}

namespace {

// The entry that begins at `start`, and where the next one begins; false past the end.
bool NextEntry(std::string_view input, std::size_t& start, std::string_view& entry) {
    if (start >= input.size()) {
        return false;
    }
    std::size_t end = input.find('\n', start);
    const bool hasEnd = end != std::string_view::npos;
    if (!hasEnd) {
        end = input.size();
    }
    entry = input.substr(start, end - start);
    if (hasEnd && !entry.empty() && entry.back() == '\r') {
        entry.remove_suffix(1);
    }
    start = end + 1;
    return true;
}

// --steps: the session's steps, one line each, for the load event and then for each event line.
template <typename NextEntryOf>
int PlaySteps(Session& session, const std::optional<std::size_t>& exhaustedAt,
              NextEntryOf nextEvent, std::ostream& out) {
    // An event in which the random values ran out writes nothing: its steps went on from values
    // that were not there.
    const auto write = [&](const Steps& steps) {
        if (exhaustedAt) {
            return false;
        }
        for (const Step& step : steps) {
            out << StepLine(step) << '\n';
        }
        return true;
    };
    if (!write(session.start())) {
        return kExhausted;
    }
    std::string_view line;
    std::string error;
    while (nextEvent(line)) {
        const std::optional<Steps> steps = Event(session, line, error);
        if (!steps) {
            out << "error " << error << '\n';
            return kBadEvent;
        }
        if (!write(*steps)) {
            return kExhausted;
        }
    }
    return 0;
}

// Plays every entry nextEntry(entry) hands out, until it returns false or the random values
// run out.
template <typename NextEntryOf>
int Play(const Options& options, const std::optional<std::vector<float>>& values,
         NextEntryOf nextEntry, std::ostream& out) {
    std::unique_ptr<RandomSource> random;
    ScriptedRandom* file = nullptr;
    if (values) {
        // Once the file's values run out each draw gives 0, a value the rules can take, so the
        // entry in hand plays to its end; the calls recorded before the first draw that found
        // nothing are the last that are written.
        auto fileRandom = std::make_unique<ScriptedRandom>(*values);
        file = fileRandom.get();
        random = std::move(fileRandom);
    } else if (options.seed) {
        random = Session::SeededRandom(*options.seed);
    }
    Session session(std::move(random));
    std::optional<std::size_t> exhaustedAt;
    if (file != nullptr) {
        file->onRunOut([&session, &exhaustedAt] {
            if (!exhaustedAt) {
                exhaustedAt = session.recorded();
            }
        });
    }
    session.setDecimalSeparator(options.decimalSeparator);
    if (options.steps) {
        return PlaySteps(session, exhaustedAt, nextEntry, out);
    }
    Writer writer(options, out);
    // Writes what an entry did; false when the random values ran out in it.
    const auto play = [&](const std::vector<ConsoleCall>& calls) {
        if (exhaustedAt) {
            writer.calls(calls, *exhaustedAt);
            return false;
        }
        writer.calls(calls, calls.size());
        writer.records(session);
        return true;
    };
    if (!play(session.recordStart())) {
        return kExhausted;
    }
    std::string_view entry;
    std::string computerEntry;
    for (;;) {
        const std::optional<int> seat = SeatToMove(session.game());
        if (seat && options.computer[static_cast<std::size_t>(*seat)]) {
            computerEntry = ComputerEntry(session.game());
            entry = computerEntry;
        } else if (!nextEntry(entry)) {
            break;  // the end of the input, at a prompt that waits for a person
        }
        if (options.record != nullptr) {
            *options.record << RecordLine(entry);
        }
        if (!play(session.recordEntry(entry))) {
            return kExhausted;
        }
    }
    if (options.dump) {
        if (writer.streamOpen()) {
            out << '\n';
        }
        Dump(session.game(), out);
    }
    return 0;
}

}  // namespace

std::optional<Seats> ParseSeats(std::string_view text) {
    Seats seats = {};
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view number = text.substr(0, comma);
        const std::optional<int> seat = SeatNumber(number);
        if (!seat) {
            return std::nullopt;
        }
        seats[static_cast<std::size_t>(*seat)] = true;
        if (comma == std::string_view::npos) {
            return seats;
        }
        text.remove_prefix(comma + 1);
    }
}

std::string RecordLine(std::string_view entry) {
    std::string line(entry);
    if (!line.empty() && line.back() == '\r') {
        line += '\r';
    }
    line += '\n';
    return line;
}

std::vector<std::string_view> SplitEntries(std::string_view input) {
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    std::string_view entry;
    while (NextEntry(input, start, entry)) {
        entries.push_back(entry);
    }
    return entries;
}

bool ReadEntry(std::istream& in, std::string& entry) {
    if (!std::getline(in, entry)) {
        return false;
    }
    // At the end of the input without a LF, the line keeps a CR it ends with.
    if (!in.eof() && !entry.empty() && entry.back() == '\r') {
        entry.pop_back();
    }
    return true;
}

int Run(const Options& options, const std::optional<std::vector<float>>& values, std::istream& in,
        std::ostream& out) {
    std::string line;
    return Play(
        options, values,
        [&in, &line, &out](std::string_view& entry) {
            // What the last entry wrote goes out before the next is waited for, so a program
            // driving the run over a pipe sees each entry's output as it comes.
            out.flush();
            if (!ReadEntry(in, line)) {
                return false;
            }
            entry = line;
            return true;
        },
        out);
}

int Run(const Options& options, const std::optional<std::vector<float>>& values,
        std::string_view input, std::ostream& out) {
    std::size_t start = 0;
    return Play(
        options, values,
        [input, &start](std::string_view& entry) { return NextEntry(input, start, entry); }, out);
}

}  // namespace selvarn::replay
