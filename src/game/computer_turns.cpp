// The computer's seats and its pause in a session.
#include "computer_turns.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace selvarn {

namespace {

// Clamping keeps open_ within 0 to kMaxPlayers, the range of seats plays() accepts.
int OpenSeats(int playerCount) {
    return std::clamp<int>(playerCount, 0, kMaxPlayers);
}

}  // namespace

bool ComputerTurns::plays(int seat) const {
    // Tests against kMaxPlayers, not open_: a seat marked while four were open still counts as
    // played after openFor(2).
    return seat >= 1 && seat <= kMaxPlayers && seats_[static_cast<std::size_t>(seat)];
}

bool ComputerTurns::set(int seat, bool on) {
    // With open_ still 0, every seat is refused.
    if (seat < 1 || seat > open_) {
        return false;
    }
    seats_[static_cast<std::size_t>(seat)] = on;
    return true;
}

void ComputerTurns::openFor(int playerCount) {
    open_ = OpenSeats(playerCount);
}

void ComputerTurns::step(int playerCount, Steps& steps) {
    open_ = OpenSeats(playerCount);
    Step step = MakeStep(Step::Kind::Computer, open_);
    step.seats = seats_;
    steps.push_back(std::move(step));
}

void ComputerTurns::follow(int playerCount, Steps& steps) {
    // step() updates open_, so repeating the call with the same count adds nothing.
    if (OpenSeats(playerCount) != open_) {
        step(playerCount, steps);
    }
}

}  // namespace selvarn
