// A room read live: the server republishes every message its stream stores on the room's live
// subject (selvarn.live.<id>), with the message's stream sequence and the sequence of the room's
// message before it, so that a screen hears its room by a plain subscription. A consumer of the
// stream is made only to read what came before (joining, coming back) and to mend a gap. The
// stream's order stays the one truth: a live copy is handed on only when it follows the last
// message handed on; anything else is read from the stream itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selvarn::room {

// The headers the server puts on a live copy, and the live subject of a room.
inline constexpr std::string_view kLiveStreamHeader = "Nats-Stream";
inline constexpr std::string_view kLiveSubjectHeader = "Nats-Subject";
inline constexpr std::string_view kLiveSequenceHeader = "Nats-Sequence";
inline constexpr std::string_view kLivePreviousHeader = "Nats-Last-Sequence";
// Where the stream republishes its rooms (the operator's stream says so in its settings).
inline constexpr std::string_view kLiveDestination = "selvarn.live.{{wildcard(1)}}";
inline std::string LiveSubject(std::string_view id) {
    return "selvarn.live." + std::string(id);
}

// Where a live copy stands in its room: its sequence and the room's message before it (0 for
// the room's first).
struct LivePlace {
    std::uint64_t sequence = 0;
    std::uint64_t previous = 0;
};

// The place a live copy names, from every value of each of its headers. The server adds its own
// values after the sender's, and a sender may have put copies of these headers on its message:
// so each must be there exactly once, name the stream and the room's subject, and hold a
// number; else nothing, and the screen reads the stream itself.
inline std::optional<LivePlace> ReadLivePlace(const std::vector<std::string>& stream,
                                              const std::vector<std::string>& subject,
                                              const std::vector<std::string>& sequence,
                                              const std::vector<std::string>& previous,
                                              std::string_view streamName,
                                              std::string_view roomSubject) {
    if (stream.size() != 1 || subject.size() != 1 || sequence.size() != 1 || previous.size() != 1 ||
        stream[0] != streamName || subject[0] != roomSubject) {
        return std::nullopt;
    }
    auto number = [](const std::string& text) -> std::optional<std::uint64_t> {
        if (text.empty() || text.size() > 19) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    };
    const std::optional<std::uint64_t> at = number(sequence[0]);
    const std::optional<std::uint64_t> before = number(previous[0]);
    if (!at || !before || *at == 0 || *before >= *at) {
        return std::nullopt;
    }
    return LivePlace{*at, *before};
}

// A screen's reading of its room from the two ways messages come: the consumer's (in the
// stream's order, each with the sequence the stream gave it) and the live copies. Every message
// is handed on once, in the stream's order. A live copy that does not follow the last one handed
// on waits (a few at most) and the screen mends the gap with a consumer from the sequence after
// the last one handed on.
template <class M>
class LiveGate {
  public:
    // The copies kept while the gap before them is mended; beyond, the oldest go (the consumer
    // reads them too).
    static constexpr std::size_t kKept = 256;

    explicit LiveGate(std::uint64_t delivered = 0) : delivered_(delivered) {}

    // The last sequence handed on.
    std::uint64_t delivered() const { return delivered_; }

    // A message the consumer read: after the last handed on, it is the room's next (the
    // consumer gives every message of the room in order); with it, the kept copies that follow.
    std::vector<std::pair<std::uint64_t, M>> fromConsumer(std::uint64_t sequence, M message) {
        std::vector<std::pair<std::uint64_t, M>> out;
        if (sequence > delivered_) {
            delivered_ = sequence;
            out.emplace_back(sequence, std::move(message));
            drain(out);
        }
        return out;
    }

    // A live copy: handed on when it follows the last one handed on, with the kept copies that
    // follow it; kept when it is ahead (gap() then says the stream must be read); passed over
    // when it was handed on before.
    std::vector<std::pair<std::uint64_t, M>> fromLive(LivePlace place, M message) {
        std::vector<std::pair<std::uint64_t, M>> out;
        if (place.sequence <= delivered_) {
            return out;
        }
        if (place.previous == delivered_) {
            delivered_ = place.sequence;
            out.emplace_back(place.sequence, std::move(message));
            drain(out);
            return out;
        }
        ahead_.insert_or_assign(place.sequence, Kept{place.previous, std::move(message)});
        if (ahead_.size() > kKept) {
            ahead_.erase(ahead_.begin());
        }
        return out;
    }

    // Whether a live copy waits for a message not yet handed on: the stream is to be read from
    // the sequence after delivered().
    bool gap() const { return !ahead_.empty(); }

  private:
    struct Kept {
        std::uint64_t previous;
        M message;
    };
    void drain(std::vector<std::pair<std::uint64_t, M>>& out) {
        while (!ahead_.empty()) {
            auto first = ahead_.begin();
            if (first->first <= delivered_) {
                ahead_.erase(first);
                continue;
            }
            if (first->second.previous != delivered_) {
                break;
            }
            delivered_ = first->first;
            out.emplace_back(first->first, std::move(first->second.message));
            ahead_.erase(first);
        }
    }

    std::uint64_t delivered_ = 0;
    std::map<std::uint64_t, Kept> ahead_;
};

}  // namespace selvarn::room
