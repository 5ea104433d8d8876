// The session every front end runs: the log's text and its edits, the recorded calls, the pause
// switch, the panel, the timeline of its input and what it announces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log.h"
#include "recording_console.h"
#include "replay.h"
#include "session.h"
#include "split_mix_random.h"
#include "status.h"
#include "step_line.h"
#include "support.h"
#include "text.h"

namespace selvarn {
namespace {

// The text an edit-by-edit mirror holds, as a front end's log would after applying them.
struct Mirror {
    std::u16string text;
    // Replays one edit as a front end would. The cut is measured on the text as it stood before
    // the addition, so it is checked and removed before anything is appended.
    void apply(const LogEdit& edit) {
        // The string's erase stops quietly at the end of the text, so without this check a cut
        // that is too long would pass unnoticed. A failure leaves only apply; the calling test
        // goes on.
        ASSERT_LE(edit.cut, text.size());
        text.erase(0, edit.cut);
        // The cut counts UTF-16 units, while the added text arrives as UTF-8 and has to be
        // converted before it joins.
        text += Utf16(edit.append);
    }
};

TEST(Log, LinesBeginWithCrLfAndEchoesJoinTheLastLine) {
    Log log;
    EXPECT_EQ(log.printLine("Hva er ditt navn?"), (LogEdit{0, "\r\nHva er ditt navn?"}));
    // An echo adds one blank and its text but no line break, so the answer ends up on the
    // question's line.
    EXPECT_EQ(log.echo("Åse"), (LogEdit{0, " Åse"}));
    EXPECT_EQ(log.printLine(""), (LogEdit{0, "\r\n"}));
    EXPECT_EQ(log.text(), u"\r\nHva er ditt navn? Åse\r\n");
    const std::size_t length = log.text().size();
    // Clearing is expressed as an ordinary edit: a cut of the whole length with nothing added. The
    // length is therefore read beforehand, as it is 0 afterwards.
    EXPECT_EQ(log.clear(), (LogEdit{length, ""}));
    EXPECT_TRUE(log.text().empty());
}

TEST(Log, KeepsTheLastSevenThousandCharactersBeforeEachNewLine) {
    Log log;
    Mirror mirror;
    // 7000 exactly is kept whole; one more is cut before the next line, never by an echo.
    const std::string line(6998, 'x');
    // The line break counts towards the limit: 2 + 6998 = 7000 units, exactly Keep.
    mirror.apply(log.printLine(line));
    ASSERT_EQ(log.text().size(), Log::Keep);
    // Nothing is cut here, because the limit applies to the text before the new line. The log may
    // exceed Keep afterwards: 7000 + 2 + 1 = 7003.
    mirror.apply(log.printLine("a"));
    EXPECT_EQ(log.text().size(), Log::Keep + 3);
    // The echo adds a blank and two letters, giving 7006, and leaves the excess for the next
    // printed line to remove.
    mirror.apply(log.echo("bc"));
    EXPECT_EQ(log.text().size(), Log::Keep + 6);
    // Now the excess goes first, 7006 - 7000 = 6 units, and then "\r\nd" brings the text to 7003.
    const LogEdit edit = log.printLine("d");
    mirror.apply(edit);
    EXPECT_EQ(edit.cut, 6U);
    EXPECT_EQ(log.text().size(), Log::Keep + 3);
    // The last nine units are the tail of all three steps: 2 + 1 for "a", 3 for the echo, 2 + 1
    // for "d". The cut took its units from the front only.
    EXPECT_EQ(log.text().substr(log.text().size() - 9), u"\r\na bc\r\nd");
    EXPECT_EQ(mirror.text, log.text());
}

TEST(Log, StaysExactOverALongGame) {
    Log log;
    Mirror mirror;
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 0 to 96 and the letters cycle through 26, so neighbouring lines differ
        // and a cut at the wrong place shows up in the comparison.
        mirror.apply(log.printLine(
            std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26))));
        if (i % 7 == 0) {
            mirror.apply(log.echo(std::to_string(i)));
        }
        // Comparing in each round stops the test at the first edit that goes astray, instead of
        // leaving a difference to be traced back through 3000 lines.
        ASSERT_EQ(mirror.text, log.text()) << "line " << i;
        // The most the log can hold: Keep after the cut, a line break of 2, a line of up to 96,
        // and an echo of a blank with up to four digits, which makes 5.
        ASSERT_LE(log.text().size(), Log::Keep + 2 + 96 + 5);
    }
    mirror.apply(log.clear());
    EXPECT_TRUE(mirror.text.empty());
    // A line after the clear shows that neither side remembers the old length: a stale cut would
    // fail the check in Mirror::apply.
    mirror.apply(log.printLine("igjen"));
    EXPECT_EQ(log.text(), u"\r\nigjen");
}

TEST(Log, CountsUtf16CodeUnitsAsTheFrontEndsDo) {
    Log log;
    // "ø" is one unit, "😀" two (a surrogate pair); the cut may split the pair, as a string
    // of UTF-16 code units does.
    log.printLine(std::string(6996, 'x'));
    // The log holds 2 + 6996 = 6998 units here, still under the limit, so this line is added
    // without a cut. Counting UTF-8 bytes instead would give 2 + 4 for its text, not 1 + 2.
    log.printLine("ø😀");
    EXPECT_EQ(log.text().size(), 6998U + 2 + 1 + 2);
    // The text stands at 7003, so 3 units go from the front: the first line break and one "x". The
    // empty line then adds only its own break, giving 7002.
    const LogEdit edit = log.printLine("");
    EXPECT_EQ(edit.cut, 3U);
    EXPECT_EQ(log.text().size(), Log::Keep + 2);
}

TEST(RecordingConsole, RecordsEveryCallInOrderWithItsEdit) {
    Log log;
    // The console is given the log so that each recorded call also carries the edit it made there.
    testing::TestConsole console(&log);
    console.printLine("Linje");
    console.echo("3");
    console.beep();
    console.pause(500);
    console.setMapButtonEnabled(true);
    console.setMapButtonEnabled(false);
    console.clearLog();
    EXPECT_EQ(console.trace(),
              (std::vector<std::string>{"P Linje", "E 3", "B", "S 500", "M 1", "M 0", "C"}));
    // The index counts from 0, so 5 skips the first five calls and begins at the second
    // setMapButtonEnabled.
    EXPECT_EQ(console.trace(5), (std::vector<std::string>{"M 0", "C"}));
    EXPECT_EQ(console.calls()[0].edit, (LogEdit{0, "\r\nLinje"}));
    EXPECT_EQ(console.calls()[1].edit, (LogEdit{0, " 3"}));
    // The clear cuts what the line and the echo left: 7 units for "\r\nLinje" and 2 for " 3". The
    // beep, the pause and the button calls in between add nothing to the log.
    EXPECT_EQ(console.calls()[6].edit, (LogEdit{9, ""}));
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Linje"});
    EXPECT_TRUE(console.printed("Linje"));
    EXPECT_FALSE(console.printed("Linj"));
    // Taking the calls also empties the record, so a call is handed over once.
    EXPECT_EQ(console.take().size(), 7U);
    EXPECT_TRUE(console.calls().empty());
}

TEST(RecordingConsole, WithoutALogRecordsNoEdits) {
    RecordingConsole console;
    console.printLine("Linje");
    // With no log to change, the edit keeps its default value, a cut of 0 and no text, while the
    // call itself is still recorded.
    EXPECT_EQ(console.calls()[0].edit, LogEdit{});
    EXPECT_EQ(TraceLine(console.calls()[0]), "P Linje");
}

// A session on a scripted random source, started as a front end starts it.
struct SessionTest : ::testing::Test {
    ScriptedRandom* random = nullptr;
    std::unique_ptr<Session> session;
    void SetUp() override {
        auto scripted = std::make_unique<ScriptedRandom>();
        // No test on this fixture scripts a value, so a single draw fails it. That confines these
        // tests to the opening questions, which need no chance.
        testing::FailUnscriptedDraws(*scripted);
        // Taken before the move below, which leaves the smart pointer null. The session then owns
        // the source, so this pointer is good only while the session lives.
        random = scripted.get();
        session = std::make_unique<Session>(std::move(scripted));
    }
    static std::vector<std::string> Trace(const std::vector<ConsoleCall>& calls) {
        std::vector<std::string> out;
        for (const ConsoleCall& call : calls) {
            out.push_back(TraceLine(call));
        }
        return out;
    }
};

TEST_F(SessionTest, StartsWithThePausesOnAndTheGreeting) {
    const std::vector<ConsoleCall> calls = session->recordStart();
    EXPECT_EQ(session->game().PauseMs, Session::SwitchedPauseMs);
    EXPECT_TRUE(session->pauses());
    EXPECT_EQ(Trace(calls), (std::vector<std::string>{"P Velkommen til Selvarn v.1.0", "P ",
                                                      "P Hvor mangen spillere? (2-6)"}));
    // A printed blank line is a line break of its own, which is why two breaks stand between the
    // greeting and the question.
    EXPECT_EQ(session->log().text(),
              u"\r\nVelkommen til Selvarn v.1.0\r\n\r\nHvor mangen "
              u"spillere? (2-6)");
}

TEST_F(SessionTest, HandsBackEachEntrysCallsWithTheEditsThatRebuildTheLog) {
    Mirror mirror;
    // Applies the edits in call order, since each cut refers to the text left by the edits before
    // it.
    const auto play = [&mirror](const std::vector<ConsoleCall>& calls) {
        for (const ConsoleCall& call : calls) {
            mirror.apply(call.edit);
        }
    };
    // The mirror has to receive the start's calls too; begun any later, it would lack the greeting
    // and never match the log.
    play(session->recordStart());
    const std::vector<ConsoleCall> calls = session->recordEntry("2");
    play(calls);
    EXPECT_EQ(Trace(calls), (std::vector<std::string>{"E 2", "P Hva er ditt navn, spiller 1?"}));
    play(session->recordEntry("Åse"));
    play(session->recordEntry("Per"));
    EXPECT_EQ(mirror.text, session->log().text());
    // Each record call has handed its calls back, so none are left to turn up again in the next
    // batch.
    EXPECT_EQ(session->recorded(), 0U);
}

TEST_F(SessionTest, ThePauseSwitchAndNewGame) {
    session->start();
    session->setPauses(false);
    EXPECT_EQ(session->game().PauseMs, 0);
    EXPECT_FALSE(session->pauses());
    session->setPauses(true);
    EXPECT_EQ(session->game().PauseMs, 500);
    session->enter("2");
    const std::size_t shown = session->log().size();
    const Steps steps = session->newGame();
    ASSERT_GE(steps.size(), 2U);
    EXPECT_EQ(replay::StepLine(steps[0]), "begin new");
    EXPECT_EQ(steps[1].kind, Step::Kind::Edit);
    EXPECT_EQ(steps[1].edit, (LogEdit{shown, ""}));
    EXPECT_EQ(session->game().Phase, Phase::PlayerCount);
    EXPECT_EQ(session->game().PauseMs, 500);
}

TEST_F(SessionTest, PanelLinesAndDecimalSeparatorAreTheGames) {
    // Set before the start on purpose: the check below shows that starting and registering players
    // do not put the separator back.
    session->setDecimalSeparator(",");
    session->start();
    session->enter("2");
    session->enter("Åse");
    session->enter("Per");
    EXPECT_EQ(session->game().DecimalSeparator, ",");
    EXPECT_EQ(session->statusLines(), StatusLines(session->game()));
}

// --- The timeline ---

// A step as the timeline's table writes it: its line, with a view's caption and lines and an
// announcement's lines left out; edits are left out altogether.
std::vector<std::string> Outline(const Steps& steps) {
    std::vector<std::string> out;
    for (const Step& step : steps) {
        if (step.kind == Step::Kind::Edit) {
            continue;
        }
        if (step.kind == Step::Kind::View) {
            out.emplace_back(step.value != 0 ? "view panel" : "view log");
        } else if (step.kind == Step::Kind::Announce) {
            out.emplace_back("announce");
        } else {
            out.push_back(replay::StepLine(step));
        }
    }
    return out;
}

// Hands the session one input, written as selvarn-replay --steps reads it.
Steps Give(Session& session, const std::string& event) {
    std::string error;
    std::optional<Steps> steps = replay::Event(session, event, error);
    // This only records a failure, since gtest's ASSERT macros cannot be used in a function that
    // returns a value. A refused event therefore reports its error and yields no steps.
    EXPECT_TRUE(steps) << error;
    return steps.value_or(Steps{});
}

// A seeded session at Ada's build menu, the first player's, with 306 credits: "1" builds a
// restaurant, whose line comes before the switchable pause; "0" ends her turn, and Bo's begins
// with the Map button enabled.
std::unique_ptr<Session> AtTheBuildMenu() {
    auto session = std::make_unique<Session>(Session::SeededRandom(42));
    session->start();
    // The first three entries give the number of players and their names; the empty one and the
    // "0" carry play on to the Build phase, as checked below.
    for (const char* entry : {"2", "Ada", "Bo", "", "0"}) {
        session->enter(entry);
    }
    // If a pause were still running here, the first input of a test would wait behind it instead
    // of running at once.
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(session->game().Phase, Phase::Build);
    // Players are numbered from 1 in this table. The credits matter to the case that flips the
    // pause switch, which buys a restaurant twice.
    EXPECT_GE(session->game().Players[1].Credits, 200);  // "Du har 306 kreditter": two restaurants
    return session;
}

using Outlines = std::vector<std::string>;

TEST(Timeline, RunsEachInputInItsTurn) {
    const Outlines pausing = {"clear-input", "begin entry", "show", "announce", "wait 500"};
    const Outlines nextTurn = {"begin entry", "map 1", "show", "announce"};
    const struct {
        const char* name;
        std::vector<std::pair<std::string, Outlines>> inputs;
    } cases[] = {
        {"a pause shows and announces what came before it, then waits",
         {{"enter 1", pausing}, {"tick", {"show", "announce"}}, {"tick", {}}}},
        {"an entry typed during a pause clears the line at once and runs afterwards",
         {{"enter 1", pausing},
          {"enter 0", {"clear-input"}},
          {"tick", Outlines{"show", "announce", "begin entry", "map 1", "show", "announce"}}}},
        {"Map during a pause opens the panel afterwards",
         {{"enter 1", pausing},
          {"map", {}},
          {"tick", {"show", "announce", "begin panel", "view panel", "announce"}}}},
        {"an entry that waited while the panel came up goes back into the input line",
         {{"enter 1", pausing},
          {"map", {}},
          {"enter 7", {"clear-input"}},
          {"tick",
           {"show", "announce", "begin panel", "view panel", "announce", "restore-input \"7\""}}}},
        {"Enter does nothing while the panel shows; Text brings the log back, and says so",
         {{"map", {"begin panel", "view panel", "announce"}},
          {"enter 5", {}},
          {"map", {"view log", "announce"}},
          {"enter 1", pausing}}},
        {"the pause switch flipped during a pause turns once the entry is done",
         {{"enter 1", pausing},
          {"pauses", {}},
          {"tick", {"show", "announce", "pauses 0"}},
          {"enter 1", {"clear-input", "begin entry", "show", "announce"}},
          {"pauses", {"pauses 1"}}}},
        {"Ny during a pause starts the new game afterwards",
         {{"enter 1", pausing},
          {"new", {}},
          {"tick", {"show", "announce", "begin new", "map 0", "show", "announce"}}}},
        {"Ny while the panel shows brings the log back first",
         {{"map", {"begin panel", "view panel", "announce"}},
          {"new", {"view log", "begin new", "announce", "map 0", "show", "announce"}}}},
        {"a click that waited does nothing once the button is disabled",
         {{"enter 1", pausing},
          {"new", {}},
          {"map", {}},
          {"tick", {"show", "announce", "begin new", "map 0", "show", "announce"}}}},
        {"a colour waits its turn, and what comes behind it waits for the dialog",
         {{"enter 1", pausing},
          {"colour background", {}},
          {"tick", {"show", "announce", "ask-colour background"}},
          {"enter 0", {"clear-input"}},
          {"colour-entry 15", {"colour background 15", "begin entry", "map 1", "show", "announce"}},
          {"tick", {}}}},
        {"an index outside the palette is the error box",
         {{"colour text", {"ask-colour text"}}, {"colour-entry 16", {"colour-error"}}}},
        {"Avslutt during a pause ends everything at once",
         {{"enter 1", pausing},
          {"enter 0", {"clear-input"}},
          {"quit", {"quit"}},
          {"tick", {}},
          {"enter 0", {}},
          {"map", {}}}},
        {"a tick with nothing to wait for does nothing", {{"tick", {}}, {"enter 1", pausing}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Session> session = AtTheBuildMenu();
        for (const auto& [event, expected] : c.inputs) {
            EXPECT_EQ(Outline(Give(*session, event)), expected) << event;
        }
    }
    // What ran behind the colour dialog: the entry "0", once the dialog had its answer.
    const std::unique_ptr<Session> session = AtTheBuildMenu();
    Give(*session, "colour text");
    Give(*session, "enter 0");
    EXPECT_EQ(session->game().CurrentPlayer, 1);
    EXPECT_EQ(Outline(Give(*session, "colour-entry 2")),
              (Outlines{"colour text 2", "begin entry", "map 1", "show", "announce"}));
    EXPECT_EQ(session->game().CurrentPlayer, 2);
}

TEST(Timeline, TheStateTheFrontEndsMirror) {
    Session session(Session::SeededRandom(42));
    const Steps start = session.start();
    EXPECT_EQ(Outline(start),
              (Outlines{"pauses 1", "view log", "map 0", "begin new", "show", "announce"}));
    EXPECT_EQ(start[1].text, "&Map");
    EXPECT_TRUE(session.pauses());
    EXPECT_FALSE(session.underWay());
    Steps entries;
    for (const char* entry : {"2", "Ada", "Bo", ""}) {
        for (Step& step : session.enter(entry)) {
            entries.push_back(std::move(step));
        }
    }
    EXPECT_TRUE(session.underWay());
    EXPECT_EQ(session.entries(), 4U);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), MakeStep(Step::Kind::MapButton, 1)), 1);
    const Steps panel = session.mapButton();
    ASSERT_EQ(panel.size(), 3U);
    EXPECT_EQ(panel[1].kind, Step::Kind::View);
    EXPECT_EQ(panel[1].value, 1);
    EXPECT_EQ(panel[1].text, "&Text");
    EXPECT_EQ(panel[1].lines, session.statusLines());
    session.switchPauses();
    EXPECT_FALSE(session.pauses());
    EXPECT_EQ(session.game().PauseMs, 0);
    // A new game goes back to the log first.
    const Steps again = session.newGame();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0].kind, Step::Kind::View);
    EXPECT_EQ(again[0].value, 0);
    EXPECT_EQ(again[0].text, "&Map");
    EXPECT_FALSE(session.underWay());
    EXPECT_FALSE(session.pauses());  // the switch stays as the player set it
}

// The names with direction controls are noted as the rules take them, for every front end to
// draw isolated, and stay noted through a new game.
TEST(Timeline, NotesTheNamesToIsolateAsTheRulesTakeThem) {
    Session session(Session::SeededRandom(42));
    session.start();
    session.enter("2");
    EXPECT_TRUE(session.names().empty());
    session.enter(
        "\xe2\x80\xae"
        "Ada");  // RIGHT-TO-LEFT OVERRIDE, then the name
    EXPECT_FALSE(session.names().empty());
    session.enter("Bo");
    const std::vector<NameSpan> spans = session.names().spans(u"Prospectors \u202eAda, spiller 1");
    ASSERT_EQ(spans.size(), 1U);
    EXPECT_EQ(spans[0].begin, 12U);
    EXPECT_EQ(spans[0].end, 16U);
    EXPECT_TRUE(session.names().spans(u"Prospectors Bo, spiller 2").empty());
    session.newGame();
    EXPECT_EQ(session.names().spans(u"\u202eAda").size(), 1U);
}

// The button tells no screen reader of its new caption: the log coming back says it, whether
// Text or Ny brings it back, and nothing else does.
TEST(Timeline, TheLogComingBackSaysTheButtonsCaption) {
    const std::vector<std::string> map = {"Map"};
    const auto said = [](const Steps& steps) {
        std::vector<std::vector<std::string>> announced;
        for (const Step& step : steps) {
            if (step.kind == Step::Kind::Announce) {
                announced.push_back(step.lines);
            }
        }
        return announced;
    };
    const std::unique_ptr<Session> session = AtTheBuildMenu();
    ASSERT_EQ(session->mapButton().back().kind, Step::Kind::Announce);  // the panel's lines
    EXPECT_EQ(said(session->mapButton()), std::vector<std::vector<std::string>>{map});
    session->mapButton();
    const std::vector<std::vector<std::string>> again = said(session->newGame());
    ASSERT_EQ(again.size(), 2U);
    EXPECT_EQ(again[0], map);
    EXPECT_EQ(again[1].front(), "Velkommen til Selvarn v.1.0");
    // A new game from the log says no caption.
    const std::vector<std::vector<std::string>> fromLog = said(session->newGame());
    ASSERT_EQ(fromLog.size(), 1U);
    EXPECT_EQ(fromLog[0].front(), "Velkommen til Selvarn v.1.0");
}

// What a screen reader is given: each showing of the log announces the lines written since the
// last, the blank ones left out; the panel announces its lines when it opens.
TEST(Timeline, AnnouncesTheLinesThatHoldSomethingOncePerShowing) {
    const std::unique_ptr<Session> session = AtTheBuildMenu();
    const Steps restaurant = session->enter("1");
    ASSERT_EQ(restaurant.back().kind, Step::Kind::Wait);
    // The wait comes last and the announcement just before it, so a listener hears the result
    // before the pause rather than after it.
    const Step& beforePause = restaurant[restaurant.size() - 2];
    ASSERT_EQ(beforePause.kind, Step::Kind::Announce);
    // The echoed "1" is not among the lines: it joins the question, which was announced in an
    // earlier showing.
    EXPECT_EQ(beforePause.lines, std::vector<std::string>{"En resturang ble laget"});
    const Steps rest = session->tick();
    ASSERT_EQ(rest.back().kind, Step::Kind::Announce);
    // The build menu again: its two blank lines before the header and the one before the
    // choices are not given; lines of blanks with text keep their blanks.
    const std::vector<std::string>& menu = rest.back().lines;
    // Also guards the indexing below; the count 1 + 1 + 7 + 1 + 1 leaves no room for a blank line
    // or for the restaurant's line a second time.
    ASSERT_EQ(menu.size(), 11U);  // header, base, seven choices, credits, question
    EXPECT_EQ(menu.front(), "Prospectors Ada, spiller 1");
    EXPECT_EQ(menu[2], "1 Resturanger                 100 kreditter.                 ");
    EXPECT_EQ(menu.back(), "Hva vil du gjøre? (0 for neste) ");
    const Steps panel = session->mapButton();
    ASSERT_EQ(panel.back().kind, Step::Kind::Announce);
    // The view keeps all 15 status lines for the layout, while the announcement drops the empty
    // thirteenth and gives 14.
    EXPECT_EQ(panel.back().lines.size(), panel[1].lines.size() - 1);  // one blank line
    for (const std::string& line : panel.back().lines) {
        EXPECT_FALSE(BlankLine(line)) << line;
    }
}

TEST(SeededSession, PlaysTheBuiltInGeneratorAtItsSeed) {
    std::unique_ptr<RandomSource> seeded = Session::SeededRandom(42);
    SplitMixRandom reference(42);
    for (int i = 0; i < 5; ++i) {
        // Reseeding before each draw must not disturb the sequence. The reference is never
        // reseeded, so a source that went back to 42 here would repeat its first value and differ
        // from the second round on.
        seeded->reseed();
        EXPECT_EQ(seeded->next(), reference.next());
    }
}

}  // namespace
}  // namespace selvarn
