// Where a player's name stands in a drawn line, and the line as it is drawn with the name
// isolated.
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game.h"
#include "name_isolation.h"
#include "support.h"
#include "text.h"

namespace selvarn {

// A span as a failed check shows it.
void PrintTo(const NameSpan& span, std::ostream* out) {
    *out << "[" << span.begin << ", " << span.end << ") opens " << span.opens << " closes "
         << span.closes;
}

namespace testing {
namespace {

TEST(DirectionControlsTest, AreTheEmbeddingsOverridesIsolatesAndTheirEnds) {
    for (const char16_t c : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066',
                             u'\u2067', u'\u2068', u'\u2069'}) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_TRUE(HasDirectionControls(std::u16string(u"Ola") + c));
    }
    // Marks, right-to-left letters and their neighbours in the table are not.
    for (const std::u16string_view text :
         {u"", u"Ola", u"\u200EOla", u"\u200F\u061C", u"\u05E9\u05DC\u05D5\u05DD",
          u"\u0633\u0644\u0627\u0645", u"\u2029\u202F\u2065\u206A"}) {
        EXPECT_FALSE(HasDirectionControls(text)) << Utf8(text);
    }
}

TEST(NameIsolationTest, FindsEveryNotedNameLeftToRight) {
    NameIsolation names;
    names.note("Ola\u202Eabc 123");
    names.note("\u202Bx");
    names.note("Bo");            // no direction controls: left out
    names.note("\u05E9\u05DC");  // Hebrew letters alone: left out
    EXPECT_FALSE(names.empty());
    struct Case {
        std::u16string line;
        std::vector<NameSpan> spans;
    };
    const Case cases[] = {
        {u"Prospectors Ola\u202Eabc 123, spiller 1", {{12, 23, 1, 1}}},
        {u"Ola\u202Eabc 123", {{0, 11, 1, 1}}},
        {u"1 = \u202Bx   2 = Bo   3 = \u202Bx", {{4, 6, 1, 1}, {22, 24, 1, 1}}},
        {u"\u202Bx\u202Bx", {{0, 2, 1, 1}, {2, 4, 1, 1}}},
        {u"Ola\u202Eabc 12", {}},  // a part of a name is no name
        {u"Bo har gått konkurs", {}},
        {u"\u05E9\u05DC 1", {}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names.spans(c.line), c.spans) << Utf8(c.line);
    }
}

TEST(NameIsolationTest, TakesTheLongestNameWhereNamesBeginAlike) {
    NameIsolation names;
    names.note("\u202Ea");
    names.note("\u202Eab");
    names.note("\u202Eab");  // noted once
    EXPECT_EQ(names.spans(u"\u202Eab \u202Ea"),
              (std::vector<NameSpan>{{0, 3, 1, 1}, {4, 6, 1, 1}}));
}

TEST(NameIsolationTest, BalancesTheIsolatesANameEndsOrLeavesOpen) {
    NameIsolation names;
    for (const char* name :
         {"a\u2069\u202Eb", "\u2067c", "\u2069\u2069d\u2066\u2068", "\u2066e\u2069"}) {
        names.note(name);
    }
    struct Case {
        std::u16string line;
        NameSpan span;
    };
    const Case cases[] = {
        {u"a\u2069\u202Eb", {0, 4, 2, 2}},             // one PDI of its own: one opener more
        {u"\u2067c", {0, 2, 1, 2}},                    // an isolate left open: one closer more
        {u"\u2069\u2069d\u2066\u2068", {0, 5, 3, 5}},  // both
        {u"\u2066e\u2069", {0, 3, 1, 1}},              // an isolate it ends itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names.spans(c.line), std::vector<NameSpan>{c.span}) << Utf8(c.line);
    }
}

TEST_F(GameFixture, NotesTheNamesOfTheGamesPlayers) {
    Register({"Ada", "\u202EEve", "\u2067Bo"});
    NameIsolation names;
    EXPECT_TRUE(names.empty());
    names.noteNames(game);
    EXPECT_EQ(names.spans(u"Ada \u202EEve \u2067Bo"),
              (std::vector<NameSpan>{{4, 8, 1, 1}, {9, 12, 1, 2}}));
    // A new game's players: the names noted before stay.
    game.Players.assign(3, Player{});
    names.noteNames(game);
    EXPECT_EQ(names.spans(u"\u202EEve").size(), 1u);
}

TEST(IsolatedForDrawingTest, WrapsEachNameInItsIsolates) {
    struct Case {
        std::u16string_view line;
        std::vector<NameSpan> spans;
        std::u16string_view drawn;
    };
    const Case cases[] = {
        {u"P Ola\u202Eabc, spiller 1", {{2, 9, 1, 1}}, u"P \u2068Ola\u202Eabc\u2069, spiller 1"},
        {u"\u202Bx = \u202Bx",
         {{0, 2, 1, 1}, {5, 7, 1, 1}},
         u"\u2068\u202Bx\u2069 = \u2068\u202Bx\u2069"},
        {u"a\u2069\u202Eb!", {{0, 4, 2, 2}}, u"\u2068\u2068a\u2069\u202Eb\u2069\u2069!"},
        {u"\u2067c.", {{0, 2, 1, 2}}, u"\u2068\u2067c\u2069\u2069."},
        {u"no names", {}, u"no names"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsolatedForDrawing(c.line, c.spans), c.drawn) << Utf8(c.line);
    }
}

TEST(DrawnPositionTest, FollowsTheCharactersPastTheIsolates) {
    // "ab" + a name at [2, 4) with 2 openers and 3 closers + "c" + a name at [5, 6) with one each:
    // drawn "ab" FSI FSI n n PDI PDI PDI "c" FSI n PDI.
    const std::vector<NameSpan> spans = {{2, 4, 2, 3}, {5, 6, 1, 1}};
    const std::size_t drawn[] = {0, 1, 2, 5, 6, 10, 12};
    for (std::size_t position = 0; position < std::size(drawn); ++position) {
        EXPECT_EQ(DrawnPosition(spans, position), drawn[position]) << position;
    }
    EXPECT_EQ(DrawnPosition({}, 7), 7u);
}

}  // namespace
}  // namespace testing
}  // namespace selvarn
