// The fuzz harness: plays one game from a byte string and checks the invariants after every
// entry. Shared by the libFuzzer target and the corpus check of the normal test run.
//
// Input format:
//   - Up to the first NUL byte (or the end): the entries, one per line. A line ends at LF, which
//     is not part of the entry; every other byte, CR included, is typed as it is. A last line
//     without LF is an entry too. The first entries answer the number of players and the names,
//     as at the keyboard.
//   - After the NUL byte: the random values the rules draw, two bytes each (low byte first),
//     v / 65536. When they run out, every further draw is 0.5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "invariants.h"

namespace selvarn::fuzz {

// Entries beyond this many are ignored, so that no input runs for long.
inline constexpr std::int64_t kMaxEntries = 20000;

// Random values taken from the input's bytes; a fixed value when they run out.
class ByteRandom final : public RandomSource {
  public:
    ByteRandom(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    float next() override {
        if (size_ - position_ < 2) {
            return 0.5f;
        }
        const unsigned low = data_[position_];
        const unsigned high = data_[position_ + 1];
        position_ += 2;
        return static_cast<float>(low | (high << 8)) * 0x1p-16f;
    }
    void reseed() override {}  // the input decides every value

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

struct RunResult {
    // The first broken invariant, with the entry that broke it; nothing when all held.
    std::optional<std::string> violation;
    check::Tally tally;
};

// Starts a game as the window does (pauses on, Game_Start), then types every entry of the input.
RunResult RunInput(const std::uint8_t* data, std::size_t size);

}  // namespace selvarn::fuzz
