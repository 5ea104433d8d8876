// A random source that hands out given values in order: for the replay's random files, the
// tests' scripted draws and the fuzz harness's input bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "console.h"

namespace selvarn {

// Hands out its values in order. Once they are all drawn, every further draw is a miss: it calls
// the handler set with onRunOut, if any, and gives the fallback value. Reseeding changes nothing:
// the values are the whole sequence.
class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<float> values = {}, float fallback = 0);

    // Values to hand out after those not yet drawn.
    void push(std::span<const float> more);
    void push(std::initializer_list<float> more);
    // Starts again with these values: the draws, misses and reseeds are counted afresh.
    void restart(std::span<const float> values);
    // What each miss does before the fallback value is handed out.
    void onRunOut(std::function<void()> handler);

    float next() override;
    void reseed() override;

    // Draws since the start, those of them that found no value, the values not yet drawn, and
    // the reseeds asked for.
    std::size_t draws() const { return draws_; }
    std::size_t misses() const { return misses_; }
    std::size_t left() const { return values_.size() - next_; }
    std::size_t reseeds() const { return reseeds_; }

  private:
    std::vector<float> values_;
    std::size_t next_ = 0;
    float fallback_;
    std::function<void()> onRunOut_;
    std::size_t draws_ = 0;
    std::size_t misses_ = 0;
    std::size_t reseeds_ = 0;
};

}  // namespace selvarn
