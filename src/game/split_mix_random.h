// The built-in random generator, for the window, the replay without a random file, and tests.
#pragma once

#include <cstdint>

#include "console.h"

namespace selvarn {

// The built-in generator: a 64-bit SplitMix stream whose top 24 bits make the float, so every
// value is a multiple of 2^-24 below 1 and the sequence for a seed is the same on every machine.
class SplitMixRandom final : public RandomSource {
  public:
    // Seeded from the clock.
    SplitMixRandom();
    // Seeded with a fixed value: reseed() keeps the sequence going instead of restarting it from
    // the clock.
    explicit SplitMixRandom(std::uint64_t seed);

    float next() override;
    void reseed() override;

    // Where the sequence stands: a room's digest holds it.
    std::uint64_t state() const { return state_; }

  private:
    std::uint64_t state_;
    bool fixedSeed_;
};

}  // namespace selvarn
