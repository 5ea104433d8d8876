// The digest of a game's canonical state, and the SHA-256 it rests on.
//
// SHA-256 is written out here because the page's WebAssembly has no libsodium C library to link:
// the same few lines run on every screen, and the tests hold them to FIPS 180-4's examples and to
// libsodium's crypto_hash_sha256.
#include "digest.h"

#include <bit>
#include <cstring>

#include "game.h"
#include "protocol.h"

namespace selvarn::room {
namespace {

// One constant for each of the 64 rounds in Compress, used in this order; a single changed digit
// changes the digests.
constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Mixes one block into the running state h. It reads exactly 64 bytes, which the caller must
// provide, and blocks must come in message order because each starts from the state the last one
// left.
void Compress(std::uint32_t (&h)[8], const unsigned char* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Builds each word with the first byte highest, whatever the machine's own byte order: 61
        // 62 63 80 becomes 0x61626380. Widening to 32 bits before the shift keeps a high byte out
        // of the sign bit of an int.
        w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
               std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Each word needs only earlier ones, so the loop must run upwards. The sums are meant to
        // wrap at 32 bits, as unsigned arithmetic does.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The eighth working variable is k because h is the state array; it is not the table K.
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = k + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +
                                 ((e & f) ^ (~e & g)) + K[i] + w[i];
        const std::uint32_t t2 =
            (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The values move down one place from the far end, each copied before it is overwritten.
        // t1 and t2 are worked out first because they need the old values.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The result is added to the state from before the block, not put in its place.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

// Shifts give the low byte first on any machine: 258 becomes 02 01 and six zero bytes.
void AppendWhole(std::uint64_t value, std::string& out) {
    for (int i = 0; i < 8; ++i) {
        out += static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

// The conversion keeps the two's complement bits, so -1 becomes eight FF bytes.
void AppendSigned(std::int64_t value, std::string& out) {
    AppendWhole(static_cast<std::uint64_t>(value), out);
}

// Equal values with different bits give different digests: 0.0 and -0.0 do, though they compare
// equal.
void AppendDouble(double value, std::string& out) {
    // A double's bits (the page's standard library has no std::bit_cast yet).
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    AppendWhole(bits, out);
}

// The length in front keeps neighbouring fields apart, whatever bytes a name holds.
void AppendText(std::string_view text, std::string& out) {
    AppendWhole(text.size(), out);
    out += text;
}

}  // namespace

// Hashes the full 64-byte blocks straight from the input, then one or two padded blocks built in
// tail. For 3 bytes there is no full block: tail gets the 3 bytes, 0x80, zeros, and the bit length
// 24 in its byte 63.
Sha256Digest Sha256(std::string_view bytes) {
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t whole = bytes.size() / 64 * 64;
    for (std::size_t at = 0; at < whole; at += 64) {
        Compress(h, data + at);
    }
    unsigned char tail[128] = {};
    const std::size_t rest = bytes.size() - whole;
    // An empty view may have a null data pointer, which memcpy must not be given even for a length
    // of 0.
    if (rest > 0) {
        std::memcpy(tail, data + whole, rest);
    }
    tail[rest] = 0x80;
    // The padding needs 9 bytes, the 0x80 mark and 8 for the length. A rest of 55 just fits one
    // block; 56 needs a second.
    const std::size_t blocks = rest + 9 <= 64 ? 1 : 2;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i) {
        // The length is written backwards from the end of the last block, so its highest byte
        // comes first.
        tail[blocks * 64 - 1 - static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(bits >> (8 * i));
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        Compress(h, tail + 64 * b);
    }
    Sha256Digest digest;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Takes each word's highest byte first, again independent of the machine's byte order.
            digest[static_cast<std::size_t>(4 * i + j)] =
                static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

std::string Sha256Hex(std::string_view bytes) {
    return Hex(Sha256(bytes));
}

// The order and width of the fields are the format itself: screens agree only if they write the
// same fields in the same order, so adding, dropping or moving one changes the digest even of an
// unchanged game.
std::string StateBytes(const Game& game, std::uint64_t entries, std::uint64_t generator) {
    std::string out = "selvarn-state-1";
    AppendDouble(game.WorkerDemand, out);
    AppendSigned(game.Year, out);
    AppendSigned(game.Thieves, out);
    AppendDouble(game.StolenGold, out);
    AppendSigned(game.ThievesCaught, out);
    AppendSigned(game.ThiefReward, out);
    AppendDouble(game.GreenhousePrice, out);
    AppendDouble(game.WaterPrice, out);
    AppendSigned(game.DestroyedGreenhouses, out);
    AppendDouble(game.FuelPrice, out);
    AppendDouble(game.GreenhousesNeeded, out);
    AppendSigned(game.PlayerCount, out);
    AppendSigned(game.CurrentPlayer, out);
    AppendSigned(PhaseNumber(game.Phase), out);
    AppendSigned(game.NamingPlayer, out);
    AppendDouble(game.Amount, out);
    // The count goes before the players, so the bytes show where their fields end and the entries
    // begin.
    AppendWhole(game.Players.size(), out);
    for (const Player& p : game.Players) {
        AppendText(p.Name, out);
        AppendDouble(p.Credits, out);
        AppendDouble(p.DrillTowers, out);
        AppendDouble(p.Workers, out);
        AppendDouble(p.Greenhouses, out);
        AppendSigned(p.Rank, out);
        AppendSigned(p.StationModules, out);
        AppendSigned(p.Restaurants, out);
        AppendSigned(p.Lasers, out);
        AppendSigned(p.SmelterModules, out);
        AppendDouble(p.Land, out);
        AppendSigned(p.NewWorkers, out);
        AppendDouble(p.Quitters, out);
        AppendDouble(p.GoldFound, out);
        AppendDouble(p.MineralsFound, out);
        AppendDouble(p.Water, out);
        AppendSigned(p.Jedi, out);
        AppendSigned(p.Transports, out);
    }
    AppendWhole(entries, out);
    AppendWhole(generator, out);
    return out;
}

std::string GameDigest(const Game& game, std::uint64_t entries, std::uint64_t generator) {
    return Sha256Hex(StateBytes(game, entries, generator));
}

}  // namespace selvarn::room
