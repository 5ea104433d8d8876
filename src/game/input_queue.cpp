// The input that waits its turn.
#include "input_queue.h"

#include <algorithm>
#include <utility>

namespace selvarn {

namespace {

bool Command(const Input& input) {
    return input.kind != Input::Kind::Entry;
}

}  // namespace

bool InputQueue::holdsCommand() const {
    return std::any_of(waiting_.begin(), waiting_.end(), Command);
}

std::optional<Input> InputQueue::next(bool computerHasMove) {
    auto turn = waiting_.begin();
    if (computerHasMove) {
        turn = std::find_if(waiting_.begin(), waiting_.end(), Command);
    }
    if (turn == waiting_.end()) {
        return std::nullopt;
    }
    Input input = std::move(*turn);
    // Only entries can wait before the input taken: each was typed before it.
    waiting_.erase(input.kind == Input::Kind::NewGame ? waiting_.begin() : turn, turn + 1);
    return input;
}

}  // namespace selvarn
