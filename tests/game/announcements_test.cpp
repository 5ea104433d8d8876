// What a screen reader is given, through the session's steps: every line once and in order, as
// one announcement per run of input with no wait between; the computer's entries with their
// prompts; its menus read again only where they changed; seats and the pause switch confirmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "replay.h"
#include "session.h"
#include "text.h"

namespace selvarn {
namespace {

using Lines = std::vector<std::string>;

// A session played by events as selvarn-replay --steps reads them, every hand-out kept.
struct Played {
    Session session;
    std::vector<Steps> handOuts;
    // The log's lines as they were printed (each edit's text after a CR LF), and after each echo
    // the last line as the echo left it, marked as such; in order.
    struct Printed {
        std::string text;
        bool echo = false;
    };
    std::vector<Printed> printed;
    std::string current;

    explicit Played(std::uint64_t seed) : session(Session::SeededRandom(seed)) {
        keep(session.start());
    }

    void keep(Steps steps) {
        for (const Step& step : steps) {
            if (step.kind != Step::Kind::Edit || step.edit.append.empty()) {
                continue;
            }
            std::string_view append = step.edit.append;
            const std::size_t first = append.find("\r\n");
            if (first != 0) {
                current += append.substr(0, first);
                printed.push_back({current, true});
            }
            for (std::size_t at = append.find("\r\n"); at != std::string_view::npos;
                 at = append.find("\r\n")) {
                append.remove_prefix(at + 2);
                current = std::string(append.substr(0, append.find("\r\n")));
                printed.push_back({current, false});
            }
        }
        handOuts.push_back(std::move(steps));
    }
    void give(const std::string& event) {
        std::string error;
        std::optional<Steps> steps = replay::Event(session, event, error);
        ASSERT_TRUE(steps) << error;
        keep(std::move(*steps));
    }
    // Every wait ticked until nothing waits, at most `limit` ticks.
    void runToIdle(int limit = 100000) {
        for (int ticks = 0; session.waiting() && ticks < limit; ++ticks) {
            keep(session.tick());
        }
        ASSERT_FALSE(session.waiting());
    }
    // The announcements of the hand-outs from the `from`th on, in order.
    std::vector<Lines> announced(std::size_t from = 0) const {
        std::vector<Lines> out;
        for (std::size_t i = from; i < handOuts.size(); ++i) {
            for (const Step& step : handOuts[i]) {
                if (step.kind == Step::Kind::Announce) {
                    out.push_back(step.lines);
                }
            }
        }
        return out;
    }
    // The announcement of the last hand-out, empty when it has none.
    Lines last() const {
        const std::vector<Lines> all = announced(handOuts.size() - 1);
        return all.empty() ? Lines{} : all.back();
    }
};

std::size_t Words(const Lines& lines) {
    std::size_t words = 0;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        for (std::string word; in >> word;) {
            ++words;
        }
    }
    return words;
}

// Two players, seat 1 the computer's at its first trade menu, the pause switch on (seed 1).
std::unique_ptr<Played> ComputerAtTheTradeMenu() {
    auto played = std::make_unique<Played>(1);
    for (const char* event : {"enter 2", "enter A", "enter B", "enter", "computer 1"}) {
        played->give(event);
    }
    return played;
}

TEST(Announcements, TheComputersEntryIsSpokenWithItsPrompt) {
    const std::unique_ptr<Played> played = ComputerAtTheTradeMenu();
    EXPECT_EQ(played->last(), Lines{"Spiller 1 spilles av datamaskinen"});
    played->give("tick");  // its pause ends: it sells its water (4)
    EXPECT_EQ(
        played->last(),
        (Lines{"1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste) 4",
               "Hvor mangen liter vann vil du selge?"}));
    played->give("tick");  // all 30 litres: the amount with its question, then the new table row
    EXPECT_EQ(played->last(),
              (Lines{"Hvor mangen liter vann vil du selge? 30",
                     "3           18          4           0           320          "}));
}

TEST(Announcements, AMenuTheComputersSeatHeardThisTurnIsNotReadAgain) {
    const std::unique_ptr<Played> played = ComputerAtTheTradeMenu();
    // Through the trade menu and the year's end to the build menu, read whole the first time.
    for (int tick = 0; tick < 5; ++tick) {
        played->give("tick");
    }
    const Lines yearEnd = played->last();
    ASSERT_FALSE(yearEnd.empty());
    EXPECT_EQ(yearEnd.front(),
              "1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste) 0");
    EXPECT_EQ(yearEnd.back(), "Hva vil du gjøre? (0 for neste) ");
    EXPECT_NE(std::find(yearEnd.begin(), yearEnd.end(),
                        "1 Resturanger                 100 kreditter.                 "),
              yearEnd.end());
    // A restaurant: the choice with its prompt and the result before the pause, then of the
    // menu only the credits.
    played->give("tick");
    EXPECT_EQ(played->last(),
              (Lines{"Hva vil du gjøre? (0 for neste)  1", "En resturang ble laget"}));
    played->give("tick");
    EXPECT_EQ(played->last(), Lines{"Du har 259 kreditter"});
    // The log holds the whole menu all the same.
    EXPECT_NE(Utf8(played->session.log().text())
                  .find("7 Transport-romskip           500 kreditter                  \r\n\r\n"
                        "Du har 259 kreditter\r\nHva vil du gjøre? (0 for neste) "),
              std::string::npos);
}

TEST(Announcements, TheEntryThatEndsTheComputersTurnIsReadWhole) {
    const std::unique_ptr<Played> played = ComputerAtTheTradeMenu();
    played->runToIdle();  // seat 1's whole turn; seat 2's trade menu waits for a person
    ASSERT_EQ(played->session.game().CurrentPlayer, 2);
    const Lines last = played->announced().back();
    ASSERT_GE(last.size(), 10U);
    EXPECT_EQ(last.front(), "Hva vil du gjøre? (0 for neste)  0");
    // Seat 2's table, with the heads the computer's seat heard in its own.
    const Lines table(last.end() - 10, last.end());
    EXPECT_EQ(table[0], "Prospectors B, spiller 2");
    EXPECT_EQ(table[5], "Drivhus     Pris pr     Pris av     Antall      Penger       ");
    EXPECT_EQ(table[9],
              "1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)");
    // A person's entry: what they typed is not read back to them, its lines are read whole.
    played->give("enter 0");
    const Lines own = played->last();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front().find("(Skriv 0 for neste) 0"), std::string::npos);
    EXPECT_EQ(own.back(), "Hva vil du gjøre? (0 for neste) ");
}

TEST(Announcements, SeatsAndThePauseSwitchAreConfirmed) {
    Played played(1);
    for (const char* event : {"enter 3", "enter A", "enter B", "enter C"}) {
        played.give(event);
    }
    const struct {
        const char* event;
        Lines said;
    } cases[] = {
        {"computer 2", {"Spiller 2 spilles av datamaskinen"}},
        {"computer 3", {"Spiller 3 spilles av datamaskinen"}},
        {"computer 2", {"Spiller 2 spilles av deg"}},  // the event switches the seat
        {"pauses", {"Pauser slått av"}},
        {"pauses", {"Pauser slått på"}},
        {"computer 3", {"Spiller 3 spilles av deg"}},
        {"computer 4", {}},  // no such seat in a game of three: nothing changes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        played.give(c.event);
        EXPECT_EQ(played.last(), c.said);
    }
}

TEST(Announcements, AnEntryTypedDuringAPauseIsSpokenWithWhatCameBefore) {
    // The pause switch's line comes after the lines that waited while the pause lasted.
    Played played(42);
    for (const char* event : {"enter 2", "enter Ada", "enter Bo", "enter", "enter 0"}) {
        played.give(event);
    }
    played.give("enter 1");  // a restaurant: its line, then the pause
    EXPECT_EQ(played.last(), Lines{"En resturang ble laget"});
    played.give("pauses");
    played.give("enter 0");
    EXPECT_EQ(played.last(), Lines{});
    played.give("tick");
    const Lines after = played.last();
    ASSERT_GE(after.size(), 3U);
    EXPECT_EQ(after.front(), "Prospectors Ada, spiller 1");  // the build menu again
    EXPECT_NE(std::find(after.begin(), after.end(), "Pauser slått av"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "Prospectors Bo, spiller 2"), after.end());
    EXPECT_LT(std::find(after.begin(), after.end(), "Pauser slått av"),
              std::find(after.begin(), after.end(), "Prospectors Bo, spiller 2"));
}

// Six computer seats with the pauses off: a whole game, its waits 0 but for the rules' own.
TEST(Announcements, SixComputerSeatsWithThePausesOffEveryLineOnceInOrder) {
    Played played(3);
    for (const char* event :
         {"enter 6", "enter A", "enter B", "enter C", "enter D", "enter E", "enter F", "pauses"}) {
        played.give(event);
    }
    for (int seat = 1; seat <= 6; ++seat) {
        played.give("computer " + std::to_string(seat));
    }
    const std::size_t from = played.handOuts.size();
    const std::size_t printedBefore = played.printed.size();
    played.give("enter");
    played.runToIdle();
    ASSERT_EQ(played.session.game().Phase, Phase::NewGame);

    // An announcement comes last in its hand-out, or just before a wait of some time; so between
    // two of them such a wait always runs (the game's pauses: an attack, a bankruptcy).
    std::size_t announcements = 0;
    bool waitedSince = true;
    for (std::size_t i = from; i < played.handOuts.size(); ++i) {
        const Steps& steps = played.handOuts[i];
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (steps[k].kind == Step::Kind::Announce) {
                ++announcements;
                EXPECT_TRUE(waitedSince) << "hand-out " << i;
                waitedSince = false;
                const bool lastStep = k + 1 == steps.size();
                const bool beforeAWait = k + 2 == steps.size() &&
                                         steps[k + 1].kind == Step::Kind::Wait &&
                                         steps[k + 1].value > 0;
                EXPECT_TRUE(lastStep || beforeAWait) << "hand-out " << i;
            }
            if (steps[k].kind == Step::Kind::Wait && steps[k].value > 0) {
                waitedSince = true;
            }
        }
    }
    EXPECT_GE(announcements, 1U);

    // Every line announced is one the log was given, in the log's order, or the computer's entry
    // echoed at the end of its prompt; the victory is in the last announcement.
    const std::vector<Played::Printed> printed(
        played.printed.begin() + static_cast<std::ptrdiff_t>(printedBefore), played.printed.end());
    const std::vector<Lines> said = played.announced(from);
    std::size_t at = 0;
    std::size_t echoed = 0;
    std::size_t spoken = 0;
    for (const Lines& announcement : said) {
        for (const std::string& line : announcement) {
            ++spoken;
            while (at < printed.size() && printed[at].text != line) {
                ++at;
            }
            ASSERT_LT(at, printed.size()) << "not from the log, or out of order: " << line;
            echoed += printed[at].echo ? 1 : 0;
            ++at;
        }
    }
    const Lines& end = said.back();
    EXPECT_EQ(end.back(), "(Press Enter to play again)");
    EXPECT_EQ(end.back(), printed.back().text);
    EXPECT_NE(std::find_if(end.begin(), end.end(),
                           [](const std::string& line) {
                               return line.rfind("Gratulerer, ", 0) == 0 &&
                                      line.find(" har fått over 10 000 kreditter") !=
                                          std::string::npos;
                           }),
              end.end());

    // Each of the computer's entries is spoken, echoed with its prompt.
    std::size_t entries = 0;
    for (std::size_t i = from + 1; i < played.handOuts.size(); ++i) {
        for (const Step& step : played.handOuts[i]) {
            entries += step.kind == Step::Kind::Begin && step.begins == Step::Begins::Entry ? 1 : 0;
        }
    }
    EXPECT_EQ(echoed, entries);
    // Far fewer words than the log's lines hold: the menus read once a turn.
    Lines shown;
    for (const Played::Printed& line : printed) {
        if (!line.echo && !BlankLine(line.text)) {
            shown.push_back(line.text);
        }
    }
    Lines spokenLines;
    for (const Lines& announcement : said) {
        spokenLines.insert(spokenLines.end(), announcement.begin(), announcement.end());
    }
    ASSERT_EQ(spokenLines.size(), spoken);
    EXPECT_LT(Words(spokenLines), Words(shown));
    std::printf(
        "six computer seats, pauses off: %zu entries, %zu lines (%zu words) shown, %zu "
        "(%zu words) spoken in %zu announcements\n",
        entries, shown.size(), Words(shown), spoken, Words(spokenLines), announcements);
}

}  // namespace
}  // namespace selvarn
