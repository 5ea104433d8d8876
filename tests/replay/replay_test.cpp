// The headless runner: how it splits entries, reads random files, writes the log stream and the
// trace, and stops when the random values run out.
#include "replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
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

TEST(ReplaySeed, WholeNumbersOnly) {
    EXPECT_EQ(ParseSeed("0"), 0U);
    EXPECT_EQ(ParseSeed("18446744073709551615"), 18446744073709551615ULL);
    for (const char* bad : {"", "-1", "1.5", "12a", "18446744073709551616"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSeed(bad).has_value());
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

TEST(ReplayDump, GlobalsThenPlayersWithRoundTripDoubles) {
    Options options;
    options.dump = true;
    options.decimalSeparator = ",";
    const std::string out = Play(options, std::vector<float>{}, "2\nA\nB\n");
    const std::size_t state = out.find("\n#state\n");
    ASSERT_NE(state, std::string::npos);
    const std::string dump = out.substr(state + 1);
    EXPECT_EQ(dump.rfind("#state\nPauseMs 500\nWorkerDemand 0\nYear 2137\n", 0), 0U);
    EXPECT_NE(dump.find("\nPlayerCount 2\nCurrentPlayer 0\nPhase 2\nNamingPlayer 0\nAmount 0\n"
                        "Players(1).Name A\nPlayers(1).Credits 200\n"),
              std::string::npos);
    EXPECT_NE(dump.find("Players(2).Transports 1\n"), std::string::npos);
    EXPECT_EQ(dump.find("Players(3)"), std::string::npos);
}

}  // namespace
}  // namespace selvarn::replay
