// The input that waits its turn.
#include "input_queue.h"

#include <algorithm>
#include <utility>

namespace selvarn {

std::optional<Input> InputQueue::next(bool computerHasMove) {
    auto turn = waiting_.begin();
    if (computerHasMove) {
        turn = std::find_if(waiting_.begin(), waiting_.end(),
                            [](const Input& input) { return input.kind != Input::Kind::Entry; });
    }
    // An empty queue ends here too, since begin() then equals end().
    if (turn == waiting_.end()) {
        return std::nullopt;
    }
    // Moved out before the erase, which destroys the element and invalidates the iterator.
    Input input = std::move(*turn);
    waiting_.erase(turn);
    return input;
}

}  // namespace selvarn
