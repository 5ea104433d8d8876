// A screen's reading of its room from live copies and a consumer (live.h): every message handed
// on once, in the stream's order, and a gap said whenever a copy waits for one not read.
#include "live.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace selvarn::room {
namespace {

// One arrival: from the consumer (previous unused) or live, with the sequence and the room's
// message before it.
struct Arrival {
    bool live;
    std::uint64_t sequence;
    std::uint64_t previous;
};

struct Case {
    const char* what;
    std::uint64_t from;  // the last sequence read before
    std::vector<Arrival> arrivals;
    std::vector<std::uint64_t> handed;  // what is handed on, in order
    bool gap;                           // a copy still waits at the end
};

TEST(LiveGateTest, HandsEachMessageOnOnceInTheStreamsOrder) {
    const Case cases[] = {
        {"live copies that follow each other",
         0,
         {{true, 1, 0}, {true, 4, 1}, {true, 9, 4}},
         {1, 4, 9},
         false},
        {"a copy read before is passed over",
         4,
         {{true, 4, 1}, {true, 2, 0}, {true, 7, 4}},
         {7},
         false},
        {"a copy ahead waits for the one before it", 4, {{true, 9, 7}}, {}, true},
        {"the consumer mends the gap and the kept copy follows",
         4,
         {{true, 9, 7}, {false, 7, 0}},
         {7, 9},
         false},
        {"several kept copies follow in order",
         1,
         {{true, 12, 9}, {true, 9, 5}, {true, 15, 12}, {false, 5, 0}},
         {5, 9, 12, 15},
         false},
        {"the consumer and live copies of the same messages",
         0,
         {{false, 1, 0}, {true, 1, 0}, {true, 3, 1}, {false, 3, 0}, {false, 6, 0}, {true, 6, 3}},
         {1, 3, 6},
         false},
        {"a consumer's message after a later live copy is the next one",
         0,
         {{true, 2, 0}, {false, 1, 0}, {false, 2, 0}, {true, 5, 2}},
         {2, 5},
         false},
        {"a copy whose room message before it was passed by the consumer",
         3,
         {{true, 8, 6}, {false, 6, 0}, {false, 8, 0}},
         {6, 8},
         false},
        {"a kept copy the consumer overtakes goes", 3, {{true, 8, 6}, {false, 10, 0}}, {10}, false},
    };
    for (const Case& c : cases) {
        LiveGate<std::string> gate(c.from);
        std::vector<std::uint64_t> handed;
        for (const Arrival& a : c.arrivals) {
            const std::string body = std::to_string(a.sequence);
            const auto out = a.live ? gate.fromLive({a.sequence, a.previous}, body)
                                    : gate.fromConsumer(a.sequence, body);
            for (const auto& [sequence, message] : out) {
                EXPECT_EQ(message, std::to_string(sequence)) << c.what;
                handed.push_back(sequence);
            }
        }
        EXPECT_EQ(handed, c.handed) << c.what;
        EXPECT_EQ(gate.gap(), c.gap) << c.what;
        EXPECT_EQ(gate.delivered(), c.handed.empty() ? c.from : c.handed.back()) << c.what;
    }
}

// Only the server's own headers, once each, naming the stream and the room, are a live copy's
// place.
TEST(LiveGateTest, ReadsThePlaceOnlyFromTheServersOwnHeaders) {
    using V = std::vector<std::string>;
    const std::string room = "selvarn.room.abc";
    struct PlaceCase {
        const char* what;
        V stream, subject, sequence, previous;
        bool read;
        std::uint64_t at, before;
    };
    const PlaceCase cases[] = {
        {"the server's headers", {"SELVARN"}, {room}, {"12"}, {"7"}, true, 12, 7},
        {"the room's first message", {"SELVARN"}, {room}, {"1"}, {"0"}, true, 1, 0},
        {"a sequence given twice (one by the sender)",
         {"SELVARN"},
         {room},
         {"9", "12"},
         {"7"},
         false,
         0,
         0},
        {"the previous given twice", {"SELVARN"}, {room}, {"12"}, {"0", "7"}, false, 0, 0},
        {"the stream given twice", {"SELVARN", "SELVARN"}, {room}, {"12"}, {"7"}, false, 0, 0},
        {"the subject given twice", {"SELVARN"}, {room, room}, {"12"}, {"7"}, false, 0, 0},
        {"no sequence", {"SELVARN"}, {room}, {}, {"7"}, false, 0, 0},
        {"another stream", {"OTHER"}, {room}, {"12"}, {"7"}, false, 0, 0},
        {"another room", {"SELVARN"}, {"selvarn.room.abd"}, {"12"}, {"7"}, false, 0, 0},
        {"not a number", {"SELVARN"}, {room}, {"12x"}, {"7"}, false, 0, 0},
        {"a sign", {"SELVARN"}, {room}, {"+12"}, {"7"}, false, 0, 0},
        {"empty", {"SELVARN"}, {room}, {""}, {"7"}, false, 0, 0},
        {"beyond 64 bits", {"SELVARN"}, {room}, {"99999999999999999999"}, {"7"}, false, 0, 0},
        {"a previous not before it", {"SELVARN"}, {room}, {"7"}, {"7"}, false, 0, 0},
        {"sequence 0", {"SELVARN"}, {room}, {"0"}, {"0"}, false, 0, 0},
    };
    for (const PlaceCase& c : cases) {
        const auto place =
            ReadLivePlace(c.stream, c.subject, c.sequence, c.previous, "SELVARN", room);
        ASSERT_EQ(place.has_value(), c.read) << c.what;
        if (place) {
            EXPECT_EQ(place->sequence, c.at) << c.what;
            EXPECT_EQ(place->previous, c.before) << c.what;
        }
    }
}

// Copies kept while a gap is mended are bounded: the oldest go, and the consumer reads them.
TEST(LiveGateTest, KeepsABoundedNumberOfCopies) {
    LiveGate<int> gate(0);
    const std::uint64_t many = LiveGate<int>::kKept + 10;
    for (std::uint64_t s = 2; s < 2 + many; ++s) {
        EXPECT_TRUE(gate.fromLive({s, s - 1}, 0).empty());
    }
    // The consumer brings the first messages up to the oldest copy still kept.
    std::vector<std::uint64_t> handed;
    for (std::uint64_t s = 1; s <= 11; ++s) {
        for (const auto& [sequence, message] : gate.fromConsumer(s, 0)) {
            handed.push_back(sequence);
        }
    }
    EXPECT_EQ(handed.size(), many + 1);
    EXPECT_EQ(handed.back(), 1 + many);
    EXPECT_FALSE(gate.gap());
}

}  // namespace
}  // namespace selvarn::room
