// The headless runner: how it splits entries, reads random files, writes the log stream and the
// trace, and stops when the random values run out.
#include "replay.h"

#include "log.h"
#include "session.h"
#include "step_line.h"
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace selvarn::replay {
namespace {

TEST(ReplayEntries, LinesEndAtLineFeedAndDropOneCarriageReturn) {
    struct Case {
        std::string input;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"3\n", {"3"}},
        {"3", {"3"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"a\rb\n", {"a\rb"}},
        {" x \n\n\ty", {" x ", "", "\ty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto entries = SplitEntries(c.input);
        ASSERT_EQ(entries.size(), c.entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i], c.entries[i]);
        }
        // Read from a stream, entry by entry, the same.
        std::istringstream in(c.input);
        std::vector<std::string> read;
        for (std::string entry; ReadEntry(in, entry);) {
            read.push_back(entry);
        }
        EXPECT_EQ(read, c.entries);
    }
}

TEST(ReplayRandomFile, ValuesAreSinglePrecisionAndBadLinesAreRefused) {
    std::string error;
    const auto values = ParseRandomValues("0.5\n0.1\r\n\n0\n0.999999\n", error);
    ASSERT_TRUE(values.has_value()) << error;
    ASSERT_EQ(values->size(), 4U);
    EXPECT_EQ((*values)[0], 0.5F);
    EXPECT_EQ((*values)[1], static_cast<float>(0.1));
    EXPECT_EQ((*values)[2], 0.0F);
    for (const char* bad : {"1\n", "-0.1\n", "abc\n", "0.5x\n", "nan\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseRandomValues(bad, error).has_value());
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

TEST(ReplayRandomFile, EachLineIsOneWholeDecimalReadToItsNearestValue) {
    struct Case {
        std::string line;
        double value;  // the nearest double, before it becomes a float
    };
    const Case accepted[] = {
        {".5", 0.5},
        {"0.", 0},
        {"0.5e+0", 0.5},
        {"5E-1", 0.5},
        {"-0", -0.0},
        {"0e99999999999999999999", 0},
        {"4e-324", 4.9406564584124654e-324},
        {"0.99999997", 0.99999997},
        {"0." + std::string(1000, '3'), 1.0 / 3.0},
        {"0.100000001490116119384765625", 0.100000001490116119384765625},
        {" \t0.25\t ", 0.25},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.line);
        std::string error;
        const auto values = ParseRandomValues(c.line, error);
        ASSERT_TRUE(values.has_value()) << error;
        ASSERT_EQ(values->size(), 1U);
        EXPECT_EQ((*values)[0], static_cast<float>(c.value));
        EXPECT_EQ(std::signbit((*values)[0]), std::signbit(c.value));
    }
    // Beyond a double's range either way, not a number as a whole, or outside [0, 1), also
    // when only rounding puts it there.
    const std::string refused[] = {"1e-400",
                                   "5e-325",
                                   "0." + std::string(400, '0') + "1",
                                   "1e",
                                   "0.5e",
                                   "0.5e+",
                                   "+0.5",
                                   "5.",
                                   "0x0.8p0",
                                   "inf",
                                   "-nan",
                                   ".",
                                   "0.5 0.5",
                                   "0,5",
                                   "-0.1",
                                   "0.999999999999999999999"};
    for (const std::string& bad : refused) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(ParseRandomValues(bad, error).has_value());
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

std::string Play(const Options& options, const std::optional<std::vector<float>>& values,
                 std::string_view input, int* status = nullptr) {
    std::ostringstream out;
    const int result = Run(options, values, input, out);
    if (status != nullptr) {
        *status = result;
    }
    return out.str();
}

TEST(ReplayStream, LinesBeginWithLineFeedAndEchoesJoinThePrompt) {
    const std::string out = Play(Options{}, std::vector<float>{}, "3\nOla\n");
    EXPECT_EQ(out,
              "\nVelkommen til Selvarn v.1.0\n\nHvor mangen spillere? (2-6) 3"
              "\nHva er ditt navn, spiller 1? Ola\nHva er dittt navn, spiller 2?");
}

TEST(ReplayTrace, OneLinePerConsoleCall) {
    Options options;
    options.trace = true;
    const std::string out = Play(options, std::vector<float>{}, "\n");
    EXPECT_EQ(out,
              "P Velkommen til Selvarn v.1.0\nP \nP Hvor mangen spillere? (2-6)\nE \n"
              "P Hva er ditt navn, spiller 1?\n");
}

TEST(ReplayRandomFile, RunningOutStopsWithWhatWasWritten) {
    Options options;
    options.trace = true;
    options.dump = true;
    int status = 0;
    const std::string out = Play(options, std::vector<float>{0.5F}, "2\nA\nB\n\n", &status);
    EXPECT_EQ(status, kExhausted);
    // The year start had begun: the button was enabled before the first draw ran dry.
    EXPECT_NE(out.find("E \nM 1\n"), std::string::npos);
    EXPECT_EQ(out.find("#state"), std::string::npos);
}

// The text of one JSON string as --log and --status write it.
std::string JsonText(std::string_view json, std::size_t& at) {
    std::string text;
    EXPECT_EQ(json[at], '"');
    std::u16string units;
    const auto flushUnits = [&] {
        text += Utf8(units);
        units.clear();
    };
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        if (json[at] != '\\') {
            flushUnits();
            text += json[at];
            continue;
        }
        const char escaped = json[++at];
        if (escaped == 'u') {
            units +=
                static_cast<char16_t>(std::stoi(std::string(json.substr(at + 1, 4)), nullptr, 16));
            at += 4;
            continue;
        }
        flushUnits();
        text += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
    }
    flushUnits();
    ++at;
    return text;
}

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The log a window would hold, built from the trace's calls: each line begun by CR LF, and before
// each new line only the last 7000 characters (UTF-16 code units) of the older text kept.
class LogModel {
  public:
    void call(std::string_view line) {
        const std::string_view text = line.size() > 2 ? line.substr(2) : std::string_view();
        switch (line.front()) {
            case 'P':
                if (text_.size() > 7000) {
                    text_.erase(0, text_.size() - 7000);
                    ++cuts_;
                }
                text_ += u"\r\n";
                text_ += Utf16(text);
                break;
            case 'E':
                text_ += u' ';
                text_ += Utf16(text);
                break;
            case 'C':
                text_.clear();
                break;
            default:
                break;  // a beep, a pause, the Map button
        }
    }
    const std::u16string& text() const { return text_; }
    int cuts() const { return cuts_; }

  private:
    std::u16string text_;
    int cuts_ = 0;
};

TEST(ReplayRecords, TheLogAfterEveryEntryIsTheStreamCutBeforeEachLine) {
    std::string input = "3\nÅse\n\"Per\\\"\nKari\t\xed\xa0\xbd\n";
    for (int turn = 0; turn < 40; ++turn) {
        input += "3\n5\n0\n\n1\n0\n";
    }
    Options plain;
    plain.seed = 4;
    plain.trace = true;
    Options records = plain;
    records.log = true;
    const std::vector<std::string> trace = Lines(Play(plain, std::nullopt, input));
    const std::vector<std::string> lines = Lines(Play(records, std::nullopt, input));
    // The trace's lines, and after the greeting and after each entry the log's record.
    LogModel model;
    std::size_t next = 0;
    std::size_t records_seen = 0;
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        ASSERT_FALSE(line.empty());
        if (line.front() != '"') {
            ASSERT_LT(next, trace.size());
            ASSERT_EQ(line, trace[next++]);
            model.call(line);
            continue;
        }
        ++records_seen;
        std::size_t at = 0;
        const std::u16string log = Utf16(JsonText(line, at));
        EXPECT_EQ(at, line.size());
        ASSERT_EQ(log, model.text())
            << "record " << records_seen << ", after " << next << " calls: " << line.substr(0, 80);
        longest = std::max(longest, log.size());
    }
    EXPECT_EQ(next, trace.size());
    EXPECT_EQ(records_seen, SplitEntries(input).size() + 1);
    // The game ran long enough for the log to be cut many times, and never held much more.
    EXPECT_GT(model.cuts(), 100);
    EXPECT_GT(longest, 7000U);
    EXPECT_LT(longest, 7100U);
    // The names came through exactly, the quote, the backslash and the lone surrogate too.
    std::vector<std::string> recordLines;
    for (const std::string& line : lines) {
        if (line.front() == '"') {
            recordLines.push_back(line);
        }
    }
    std::size_t at = 0;
    EXPECT_NE(JsonText(recordLines[4], at).find("Kari\t\xed\xa0\xbd"), std::string::npos);
    EXPECT_NE(recordLines[4].find("\\\"Per\\\\\\\""), std::string::npos);
    EXPECT_NE(recordLines[4].find("\\ud83d"), std::string::npos);
}

TEST(ReplayRecords, ThePanelAfterEveryEntryFollowsTheTrace) {
    Options options;
    options.seed = 9;
    options.trace = true;
    options.log = true;
    options.status = true;
    const std::vector<std::string> lines = Lines(Play(options, std::nullopt, "2\nA\nB\n"));
    // The greeting's three lines, its two records; the entry "2": its echo and question, records.
    ASSERT_GE(lines.size(), 10U);
    EXPECT_EQ(lines[2], "P Hvor mangen spillere? (2-6)");
    EXPECT_EQ(lines[3].front(), '"');
    EXPECT_EQ(lines[4].substr(0, 11), "[\" Spiller:");
    EXPECT_EQ(lines[5], "E 2");
    EXPECT_EQ(lines[6], "P Hva er ditt navn, spiller 1?");
    EXPECT_EQ(lines[7].front(), '"');
    EXPECT_EQ(lines[8].front(), '[');
    // The panel's record is the game's panel, line for line.
    Session session(Session::SeededRandom(9));
    session.start();
    for (const char* entry : {"2", "A", "B"}) {
        session.enter(entry);
    }
    const std::string& last = lines.back();
    std::vector<std::string> panel;
    for (std::size_t at = 1; at < last.size() && last[at] != ']';) {
        panel.push_back(JsonText(last, at));
        if (last[at] == ',') {
            ++at;
        }
    }
    EXPECT_EQ(panel, session.statusLines());
}

// Hands out its text one line per read, and notes how much output there was at each read.
class LineByLine final : public std::streambuf {
  public:
    LineByLine(std::string text, const std::ostringstream& out)
        : text_(std::move(text)), out_(out) {}

    std::vector<std::size_t> outputAtRead;

  protected:
    int_type underflow() override {
        if (next_ >= text_.size()) {
            return traits_type::eof();
        }
        outputAtRead.push_back(out_.str().size());
        const std::size_t end = std::min(text_.find('\n', next_) + 1, text_.size());
        char* line = text_.data() + next_;
        setg(line, line, text_.data() + end);
        next_ = end;
        return traits_type::to_int_type(*line);
    }

  private:
    std::string text_;
    std::size_t next_ = 0;
    const std::ostringstream& out_;
};

TEST(ReplayStream, EachEntryIsPlayedBeforeTheNextIsRead) {
    const std::string input = "2\nA\nB\n\n1\n3\n0\n";
    std::ostringstream out;
    LineByLine buffer(input, out);
    std::istream in(&buffer);
    Options options;
    options.seed = 7;
    EXPECT_EQ(replay::Run(options, std::nullopt, in, out), 0);
    // Before the first read there was only the greeting; every read after it found the answer
    // to the entry before already written.
    ASSERT_EQ(buffer.outputAtRead.size(), 7U);
    for (std::size_t i = 1; i < buffer.outputAtRead.size(); ++i) {
        EXPECT_GT(buffer.outputAtRead[i], buffer.outputAtRead[i - 1]) << "read " << i;
    }
    EXPECT_EQ(out.str(), Play(options, std::nullopt, input));
}

TEST(ReplayStream, AStreamPlaysAsTheWholeTextDoes) {
    struct Case {
        bool trace;
        bool dump;
        std::optional<std::vector<float>> values;
        std::string input;
        int status;
    };
    const std::string game = "3\nOla\nKari\nPer\n\n1\n5\n4\n2\n0\n1\n2\n6\n0\n\r\n0\n";
    const Case cases[] = {
        {false, false, std::nullopt, game, 0},
        {true, true, std::nullopt, game, 0},
        {false, true, std::nullopt, game + "0", 0},
        {true, false, std::vector<float>{0.5F, 0.25F, 0.75F, 0.5F}, game, kExhausted},
        {false, true, std::vector<float>{0.5F, 0.25F, 0.75F, 0.5F, 0.1F, 0.2F, 0.3F}, game,
         kExhausted},
        {false, false, std::nullopt, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trace ? "trace" : "log") + (c.dump ? " dump " : " ") +
                     (c.values ? "random file" : "seed"));
        Options options;
        options.trace = c.trace;
        options.dump = c.dump;
        options.seed = 2137;
        int whole = -1;
        const std::string expected = Play(options, c.values, c.input, &whole);
        EXPECT_EQ(whole, c.status);
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(replay::Run(options, c.values, in, out), whole);
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(ReplayDump, GlobalsThenPlayersWithRoundTripDoubles) {
    Options options;
    options.dump = true;
    options.decimalSeparator = ",";
    const std::string out = Play(options, std::vector<float>{}, "2\nA\nB\n");
    const std::size_t state = out.find("\n#state\n");
    ASSERT_NE(state, std::string::npos);
    const std::string dump = out.substr(state + 1);
    // Before the first turn: the pause of the window's start, the first year, and every other
    // global still 0, the thieves' figures too, which only a year end sets; then each player's
    // starting kit, the four yearly figures 0 until the player's first year end.
    std::string expected =
        "#state\nPauseMs 500\nWorkerDemand 0\nYear 2137\nThieves 0\nStolenGold 0\n"
        "ThievesCaught 0\nThiefReward 0\nGreenhousePrice 0\nWaterPrice 0\n"
        "DestroyedGreenhouses 0\nFuelPrice 0\nGreenhousesNeeded 0\nPlayerCount 2\n"
        "CurrentPlayer 0\nPhase 2\nNamingPlayer 0\nAmount 0\n";
    for (const char* const name : {"A", "B"}) {
        const std::string player = std::string("Players(") + (name[0] == 'A' ? "1" : "2") + ").";
        const char* const fields[][2] = {
            {"Name", name},          {"Credits", "200"},   {"DrillTowers", "3"},
            {"Workers", "10"},       {"Greenhouses", "5"}, {"Rank", "1"},
            {"StationModules", "0"}, {"Restaurants", "0"}, {"Lasers", "1"},
            {"SmelterModules", "0"}, {"Land", "100"},      {"NewWorkers", "0"},
            {"Quitters", "0"},       {"GoldFound", "0"},   {"MineralsFound", "0"},
            {"Water", "30"},         {"Jedi", "5"},        {"Transports", "1"},
        };
        for (const auto& field : fields) {
            expected += player + field[0] + " " + field[1] + "\n";
        }
    }
    EXPECT_EQ(dump, expected);
}

TEST(ReplayDump, TheTurnsFiguresAfterTheYearStartAndNoThiefYet) {
    // Ola's year start from three values: the meteorites take 0.5, so 5 - 0.5 x 4 - 1 x 0.5 = 2.5
    // and two greenhouses are lost (the half to the even 2, no second draw); the fuel price takes
    // 0.25, 17 - 0.25 x 7 = 15.25 to one decimal 15.2, and the greenhouses 15.2 x 1.5 = 22.8; the
    // water takes 0.75, 1 + 0.75 = 1.75 to one decimal 1.8, times 2 is 3.6. Ten workers need 5.
    Options options;
    options.dump = true;
    const std::string out =
        Play(options, std::vector<float>{0.5F, 0.25F, 0.75F}, "2\nOla\nKari\n\n", nullptr);
    const std::size_t state = out.find("\n#state\n");
    ASSERT_NE(state, std::string::npos);
    const std::string dump = out.substr(state + 1);
    EXPECT_EQ(dump.substr(0, dump.find("Players(1).")),
              "#state\nPauseMs 500\nWorkerDemand 0\nYear 2137\nThieves 0\nStolenGold 0\n"
              "ThievesCaught 0\nThiefReward 0\nGreenhousePrice 22.800000000000001\n"
              "WaterPrice 3.6000000000000001\nDestroyedGreenhouses 2\n"
              "FuelPrice 15.199999999999999\nGreenhousesNeeded 5\n"
              "PlayerCount 2\nCurrentPlayer 1\nPhase 3\nNamingPlayer 0\nAmount 0\n");
}

}  // namespace
}  // namespace selvarn::replay

namespace selvarn::replay {
namespace {

TEST(ReplayComputer, SeatsAreNumbersOneToSixBetweenCommas) {
    struct Case {
        std::string_view text;
        std::vector<int> seats;  // empty: refused
    };
    const Case cases[] = {
        {"1", {1}},      {"6", {6}},   {"1,2,3", {1, 2, 3}},
        {"3,1", {1, 3}}, {"2,2", {2}}, {"0", {}},
        {"7", {}},       {"", {}},     {"1,", {}},
        {",1", {}},      {"1,,2", {}}, {"12", {}},
        {" 1", {}},      {"1 ,2", {}}, {"a", {}},
        {"-1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto seats = ParseSeats(c.text);
        ASSERT_EQ(seats.has_value(), !c.seats.empty());
        if (!seats) {
            continue;
        }
        for (int seat = 0; seat <= 6; ++seat) {
            const bool wanted = std::find(c.seats.begin(), c.seats.end(), seat) != c.seats.end();
            EXPECT_EQ((*seats)[static_cast<std::size_t>(seat)], wanted) << seat;
        }
    }
}

TEST(ReplayComputer, ARecordLineReadsBackAsTheEntry) {
    for (const std::string entry : {"", "3", " x ", "a\r", "\r", "a\rb", "\r\r"}) {
        SCOPED_TRACE(entry);
        const std::string line = RecordLine(entry);
        ASSERT_EQ(SplitEntries(line).size(), 1U);
        EXPECT_EQ(SplitEntries(line)[0], entry);
        std::istringstream in(line + "next\n");
        std::string read;
        ASSERT_TRUE(ReadEntry(in, read));
        EXPECT_EQ(read, entry);
    }
}

// With every seat the computer's, the entries typed end at the Enter after the instructions; the
// computer plays on to the victory, where the game waits for a person and the run ends.
TEST(ReplayComputer, EverySeatTheComputersPlaysToTheVictory) {
    Options options;
    options.seed = 1;
    options.computer = ParseSeats("1,2,3").value();
    std::ostringstream record;
    options.record = &record;
    int status = -1;
    const std::string out = Play(options, std::nullopt, "3\nA\nB\nC\n\n", &status);
    EXPECT_EQ(status, 0);
    const std::string end =
        " har fått over 10 000 kreditter\nog er Ruler of the Universe!!!!. Han er dermed "
        "vinner!\n\n(Press Enter to play again)";
    ASSERT_TRUE(out.ends_with(end))
        << out.substr(out.size() - std::min<std::size_t>(300, out.size()));
    const std::size_t line = out.rfind("\nGratulerer, ");
    ASSERT_NE(line, std::string::npos);
    const std::string winner = out.substr(line + 13, out.size() - end.size() - line - 13);
    EXPECT_TRUE(winner == "A" || winner == "B" || winner == "C") << winner;

    // The record begins with the entries typed and holds one line per echoed entry.
    EXPECT_TRUE(record.str().starts_with("3\nA\nB\nC\n\n"));
    EXPECT_GT(SplitEntries(record.str()).size(), 100U);

    // Played again: the same game. Played from the record with no computer: the same output.
    std::ostringstream again;
    options.record = &again;
    EXPECT_EQ(Play(options, std::nullopt, "3\nA\nB\nC\n\n"), out);
    EXPECT_EQ(again.str(), record.str());
    Options plain;
    plain.seed = 1;
    EXPECT_EQ(Play(plain, std::nullopt, record.str()), out);
}

// A computer seat beside a person's, with traces and a dump, and an entry that ends in a CR:
// the record replays it byte for byte.
TEST(ReplayComputer, ARecordReplaysAMixedGameByteForByte) {
    Options options;
    options.seed = 77;
    options.trace = true;
    options.dump = true;
    options.computer = ParseSeats("2").value();
    std::ostringstream record;
    options.record = &record;
    // Player 1 trades and builds a little for three turns, then the input ends at its prompt;
    // its last entry is a CR at the end of the input, kept as part of the entry.
    const std::string input = "2\nOla\nData\n\n4\n30\n1\n9\n0\n1\n0\n0\n1\n2\n0\n3\n0\r";
    int status = -1;
    const std::string out = Play(options, std::nullopt, input, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("\nE 0\r\n"), std::string::npos);
    EXPECT_NE(out.find("Data, spiller 2"), std::string::npos);
    EXPECT_GT(SplitEntries(record.str()).size(), SplitEntries(input).size() + 10);
    Options plain = options;
    plain.computer = {};
    plain.record = nullptr;
    EXPECT_EQ(Play(plain, std::nullopt, record.str()), out);
}

// Every text the runner writes is a JSON string in the same form, the steps' texts as the log's:
// what the front ends show, with what JSON cannot hold as it is escaped.
TEST(ReplaySteps, TextsAreWrittenAsTheLogsRecordsWriteThem) {
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"Ada", R"("Ada")"},
        {"\"Per\\\"", R"("\"Per\\\"")"},
        {"\r\n\t\x1f", R"("\r\n\u0009\u001f")"},
        {"bl\xc3\xa5", "\"bl\xc3\xa5\""},
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        // A lone surrogate, as a browser hands it over, and bytes that begin no character.
        {"\xed\xa0\xbd!", R"("\ud83d!")"},
        {"\xff\xc3", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Step edit;
        edit.edit = {3, c.text};
        EXPECT_EQ(StepLine(edit), std::string("edit 3 ") + c.json);
        Step restore = MakeStep(Step::Kind::RestoreInput, c.text);
        EXPECT_EQ(StepLine(restore), std::string("restore-input ") + c.json);
        Step announce = MakeStep(Step::Kind::Announce);
        announce.lines = {c.text, "x"};
        EXPECT_EQ(StepLine(announce), std::string("announce [") + c.json + ",\"x\"]");
    }
}

}  // namespace
}  // namespace selvarn::replay
