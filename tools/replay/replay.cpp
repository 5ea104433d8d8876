// The headless runner: console and random sources for transcripts, and the state dump.
#include "replay.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <system_error>

#include <fast_float/fast_float.h>

#include "console.h"
#include "game.h"
#include "numbers.h"
#include "split_mix_random.h"

namespace selvarn::replay {
namespace {

// The values of a random file in turn. Once they run out it says so and gives 0, a value the
// rules can take, so the entry in hand plays to its end; the console drops all it writes then.
class FileRandom final : public RandomSource {
  public:
    explicit FileRandom(const std::vector<float>& values) : values_(values) {}
    float next() override {
        if (next_ >= values_.size()) {
            exhausted_ = true;
            return 0;
        }
        return values_[next_++];
    }
    void reseed() override {}  // the file is the sequence
    bool exhausted() const { return exhausted_; }

  private:
    const std::vector<float>& values_;
    std::size_t next_ = 0;
    bool exhausted_ = false;
};

// Passes every call on until the random values have run out, and none after: the output ends
// where the first draw found nothing.
class UntilExhausted final : public Console {
  public:
    UntilExhausted(Console& console, const FileRandom* random)
        : console_(console), random_(random) {}
    void printLine(std::string_view text) override {
        if (open()) {
            console_.printLine(text);
        }
    }
    void echo(std::string_view text) override {
        if (open()) {
            console_.echo(text);
        }
    }
    void clearLog() override {
        if (open()) {
            console_.clearLog();
        }
    }
    void beep() override {
        if (open()) {
            console_.beep();
        }
    }
    void pause(int ms) override {
        if (open()) {
            console_.pause(ms);
        }
    }
    void setMapButtonEnabled(bool enabled) override {
        if (open()) {
            console_.setMapButtonEnabled(enabled);
        }
    }
    bool exhausted() const { return !open(); }

  private:
    bool open() const { return random_ == nullptr || !random_->exhausted(); }

    Console& console_;
    const FileRandom* random_;
};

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

// The log as a stream: each line begins with LF, echoes join the last line, a clear is a form
// feed on a line of its own.
class StreamConsole final : public Console {
  public:
    explicit StreamConsole(std::ostream& out) : out_(out) {}
    void printLine(std::string_view text) override {
        out_ << '\n' << text;
        wrote_ = true;
    }
    void echo(std::string_view text) override {
        out_ << ' ' << text;
        wrote_ = true;
    }
    void clearLog() override {
        out_ << "\n\f";
        wrote_ = true;
    }
    void beep() override {}
    void pause(int) override {}
    void setMapButtonEnabled(bool) override {}
    bool wrote() const { return wrote_; }

  private:
    std::ostream& out_;
    bool wrote_ = false;
};

// One line per console call.
class TraceConsole final : public Console {
  public:
    explicit TraceConsole(std::ostream& out) : out_(out) {}
    void printLine(std::string_view text) override { out_ << "P " << text << '\n'; }
    void echo(std::string_view text) override { out_ << "E " << text << '\n'; }
    void clearLog() override { out_ << "C\n"; }
    void beep() override { out_ << "B\n"; }
    void pause(int ms) override { out_ << "S " << ms << '\n'; }
    void setMapButtonEnabled(bool enabled) override { out_ << (enabled ? "M 1\n" : "M 0\n"); }

  private:
    std::ostream& out_;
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

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return seed;
}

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

// Plays every entry nextEntry(entry) hands out, until it returns false or the random values
// run out.
template <typename NextEntryOf>
int Play(const Options& options, const std::optional<std::vector<float>>& values,
         NextEntryOf nextEntry, std::ostream& out) {
    std::optional<FileRandom> fileRandom;
    std::optional<SplitMixRandom> builtIn;
    RandomSource* random = nullptr;
    if (values) {
        random = &fileRandom.emplace(*values);
    } else if (options.seed) {
        random = &builtIn.emplace(*options.seed, true);
    } else {
        random = &builtIn.emplace();
    }

    StreamConsole stream(out);
    TraceConsole trace(out);
    UntilExhausted console(options.trace ? static_cast<Console&>(trace) : stream,
                           fileRandom ? &*fileRandom : nullptr);

    Game game(console, *random);
    game.DecimalSeparator = options.decimalSeparator;
    game.PauseMs = 500;
    game.Game_Start();
    std::string_view entry;
    while (nextEntry(entry)) {
        game.OK(entry, true);
        if (console.exhausted()) {
            return kExhausted;
        }
    }
    if (options.dump) {
        if (!options.trace && stream.wrote()) {
            out << '\n';
        }
        Dump(game, out);
    }
    return 0;
}

}  // namespace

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
        [&in, &line](std::string_view& entry) {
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
