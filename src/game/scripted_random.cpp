// The scripted random source.
#include "scripted_random.h"

#include <utility>

namespace selvarn {

// Draws walk an index through a list that grows by push() and is replaced by restart(). Drawn
// values stay in the list, so values pushed after a run-out are found by the next draw.
ScriptedRandom::ScriptedRandom(std::vector<float> values, float fallback)
    : values_(std::move(values)), fallback_(fallback) {}

void ScriptedRandom::push(std::span<const float> more) {
    values_.insert(values_.end(), more.begin(), more.end());
}

void ScriptedRandom::push(std::initializer_list<float> more) {
    push(std::span<const float>(more.begin(), more.size()));
}

// The fallback and the run-out handler stay as they were.
void ScriptedRandom::restart(std::span<const float> values) {
    values_.assign(values.begin(), values.end());
    next_ = 0;
    draws_ = 0;
    misses_ = 0;
    reseeds_ = 0;
}

void ScriptedRandom::onRunOut(std::function<void()> handler) {
    onRunOut_ = std::move(handler);
}

float ScriptedRandom::next() {
    ++draws_;
    if (next_ < values_.size()) {
        return values_[next_++];
    }
    ++misses_;
    if (onRunOut_) {
        // Values the handler pushes serve the next draw; this one still gives the fallback.
        onRunOut_();
    }
    return fallback_;
}

void ScriptedRandom::reseed() {
    ++reseeds_;
}

}  // namespace selvarn
