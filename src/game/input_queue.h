// The input a front end hands over while something runs or waits: kept in order until its turn.
// While the computer has the move, commands still run in their turn, but typed entries wait for
// the next prompt a person answers.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "step.h"

namespace selvarn {

// One piece of input: an entry with its text, a command, or a colour asked for.
struct Input {
    enum class Kind { Entry, NewGame, Pauses, Map, Colour };
    Kind kind;
    std::string text;
    ColourTarget target = ColourTarget::Background;
};

class InputQueue {
  public:
    void push(Input input) { waiting_.push_back(std::move(input)); }
    bool empty() const { return waiting_.empty(); }
    void clear() { waiting_.clear(); }

    // The input whose turn it is, taken out of the queue: the oldest, or while the computer has
    // the move the oldest that is no entry. Nothing when no input may run.
    std::optional<Input> next(bool computerHasMove);

  private:
    std::deque<Input> waiting_;
};

}  // namespace selvarn
