// The digest of a game: SHA-256 of its canonical state, which every screen of a room computes
// alike, native or WebAssembly. The state is every global of the game but PauseMs and the decimal
// separator (each screen's own), every player's fields, the phase, the entries taken and the
// generator's state; whole numbers as 8 bytes little-endian, doubles by their bits, names by
// their length and bytes. Built with -ffp-contract=off and no fast math.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace selvarn {
class Game;
}

namespace selvarn::room {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) of bytes.
Sha256Digest Sha256(std::string_view bytes);
// The same in lowercase hex.
std::string Sha256Hex(std::string_view bytes);

// The canonical state's bytes, and its digest in hex.
std::string StateBytes(const Game& game, std::uint64_t entries, std::uint64_t generator);
std::string GameDigest(const Game& game, std::uint64_t entries, std::uint64_t generator);

}  // namespace selvarn::room
