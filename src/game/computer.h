// The computer's player: the entries it types for a seat that a person has handed to it.
//
// It reads the phase, every base's record as it stands (for its own base what the Map panel shows
// now; for another base what the panel showed on that base's turn, changed since only by the
// battles and take-overs the log reports), this turn's greenhouse price and the greenhouses the
// workers need, and the rules with their stated chances. It draws nothing from the game's random
// source and keeps nothing between entries: the same game state always gives the same entry, so
// a seeded game with computer seats plays the same every time. docs/computer.md tells how it
// decides.
#pragma once

#include <optional>
#include <string>

#include "game.h"

namespace selvarn {

// The seat (1..6) whose entry the game waits for, when it waits at a prompt that a computer seat
// answers: the trade menu and its amounts, the build menu, the attack's and the take-over's
// questions, the Enter after the attack and the Enter after a bankruptcy. Nothing while the game
// waits for the number of players, a name, the Enter after the instructions or the Enter after a
// victory: those always wait for a person.
std::optional<int> SeatToMove(const Game& game);

// The computer's entry for the prompt the game waits at, for the seat SeatToMove names; the rules
// accept it as it stands. At a prompt SeatToMove names no seat for, an empty entry.
std::string ComputerEntry(const Game& game);

}  // namespace selvarn
