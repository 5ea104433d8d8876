// The computer's turn-taking in a session: the seats it plays (the Datamaskin menu's check
// marks), the seats whose items can be chosen (those of the game's players), and its pause
// before each of its entries.
#pragma once

#include "step.h"

namespace selvarn {

class ComputerTurns {
  public:
    // Whether the computer plays seat n (1 to kMaxPlayers).
    bool plays(int seat) const;
    // The computer plays seat n or gives it back; false, and nothing changes, when the seat's
    // item cannot be chosen.
    bool set(int seat, bool on);

    // The items open for a game of `playerCount` players, as the menu starts: no step.
    void openFor(int playerCount);
    // The menu's step, its open items following the game's number of players.
    void step(int playerCount, Steps& steps);
    // The menu's step, only when its open items no longer follow the game's number of players.
    void follow(int playerCount, Steps& steps);

    // Whether the computer's pause before its entry runs.
    bool pausing() const { return pausing_; }
    void setPausing(bool on) { pausing_ = on; }

  private:
    // The seats the computer plays.
    Seats seats_ = {};
    // The seats whose items can be chosen: 1 to open_.
    int open_ = 0;
    bool pausing_ = false;
};

}  // namespace selvarn
