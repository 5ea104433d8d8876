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
    // An entry made at another screen of a room, for this seat (0: a prompt of no seat).
    bool elsewhere = false;
    int seat = 0;
};

class InputQueue {
  public:
    void push(Input input) { waiting_.push_back(std::move(input)); }
    bool empty() const { return waiting_.empty(); }
    void clear() { waiting_.clear(); }

    // Whether a command (any input but an entry) waits.
    bool holdsCommand() const;

    // The input whose turn it is, taken out of the queue: the oldest, or while the computer has
    // the move the oldest that is no entry. Nothing when no input may run. A new game taken
    // past entries takes them with it: they were typed for the old game's next person.
    std::optional<Input> next(bool computerHasMove);

  private:
    std::deque<Input> waiting_;
};

}  // namespace selvarn
