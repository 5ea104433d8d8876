// The built-in random generator.
#include "split_mix_random.h"

#include <chrono>

namespace selvarn {
namespace {

std::uint64_t ClockSeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

SplitMixRandom::SplitMixRandom() : state_(ClockSeed()), fixedSeed_(false) {}

SplitMixRandom::SplitMixRandom(std::uint64_t seed) : state_(seed), fixedSeed_(true) {}

float SplitMixRandom::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // 24 bits fill a float's mantissa exactly: the largest value is 1 - 2^-24.
    return static_cast<float>(z >> 40) * 0x1p-24f;
}

void SplitMixRandom::reseed() {
    if (!fixedSeed_) {
        state_ = ClockSeed();
    }
}

}  // namespace selvarn
