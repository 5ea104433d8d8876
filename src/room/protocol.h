// The room protocol: the bodies a room's stream holds, in their one canonical form, the room ids,
// the subjects and the links players share. Plain C++ without network or toolkit: the window,
// selvarn-replay and the page (in WebAssembly) judge every message with this same code.
//
// A body is canonical JSON: one object, its keys in the fixed order of its kind, each once, no
// blanks, whole numbers from 0 to 2^53 - 1 in plain digits, true or false, strings of well-formed
// UTF-8 with only `\"` and `\\` escaped (every other character as it is; control characters are
// never allowed). A body is at most kMaxBody bytes. Every body begins with
//     {"v":1,"kind":"KIND","room":"ROOM ID","key":"SIGNER'S PUBLIC KEY, 64 hex digits", ...
// and goes on with its kind's fields:
//     open      "rules":"1.0","seed":"16 hex digits","players":2..6,"name":"opener's name"
//     seat      "seat":1..6,"name":"display name"              a seat taken
//     leave     "seat":1..6                                      a seat given up by its holder
//     free      "seat":1..6                                      a seat whose device is gone freed
//     computer  "seat":1..6,"on":true|false                     the computer plays the seat or not
//     entry     "seat":0..6,"prompt":N,"text":"...","digest":"64 hex digits","computer":bool
//     here      "read":N                                         presence, outside the stream
// Names are 1 to kMaxName code points, texts 0 to kMaxText, neither with a control character, a
// line or paragraph separator or a direction mark. Hex digits are lowercase.
//
// On the stream each body is the payload of one message on RoomSubject(id), with the header
// kSignatureHeader holding the Ed25519 signature of the body's exact bytes (128 lowercase hex
// digits), Nats-Msg-Id the body's SHA-256 in hex and Nats-Expected-Last-Subject-Sequence the last
// sequence its sender had read (0 for the opening).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace selvarn::room {

inline constexpr int kProtocolVersion = 1;
// The rules' version: rooms whose opening names another are only watched.
inline constexpr std::string_view kRulesVersion = "1.0";
inline constexpr std::size_t kMaxBody = 1024;
inline constexpr std::size_t kMaxName = 24;
inline constexpr std::size_t kMaxText = 64;
inline constexpr std::uint64_t kMaxInteger = (std::uint64_t{1} << 53) - 1;
inline constexpr int kMaxSeats = 6;
// The header of a message that holds its body's signature.
inline constexpr std::string_view kSignatureHeader = "Selvarn-Signature";
// The stream every room is kept in, and the description the server script gives it: a client
// finding another description is on a server of another protocol version.
inline constexpr std::string_view kStreamName = "SELVARN";
inline constexpr std::string_view kStreamDescription = "Selvarn rooms, protocol 1";

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;
using RoomBits = std::array<std::uint8_t, 16>;

enum class Kind { Open, Seat, Leave, Free, Computer, Entry, Here };

// A body's fields; those its kind does not hold stay as they are here.
struct Body {
    Kind kind = Kind::Entry;
    std::string room;  // the room id, as RoomIdText writes it
    std::string key;   // the signer's public key, 64 hex digits
    // open
    std::string rules;
    std::uint64_t seed = 0;
    int players = 0;
    // open, seat
    std::string name;
    // seat, leave, free, computer, entry (0: a prompt of no seat)
    int seat = 0;
    // computer
    bool on = false;
    // entry: the prompt's number (the entries the game took before it), the text, the digest of
    // the game before it and whether the computer made it.
    std::uint64_t prompt = 0;
    std::string text;
    std::string digest;
    bool computer = false;
    // here: the last stream sequence the sender has read.
    std::uint64_t read = 0;

    bool operator==(const Body&) const = default;
};

// Why a body is no body of the protocol.
enum class BodyError {
    None,
    TooLong,       // over kMaxBody bytes
    Malformed,     // not one JSON object of strings, whole numbers and booleans
    OtherVersion,  // "v" is not kProtocolVersion
    UnknownKind,
    BadField,      // a field missing, of the wrong type, out of range, or one too many
    FieldTooLong,  // a name or text over its limit
    BadCharacter,  // a control character, separator or direction mark in a name or text
    NotCanonical,  // not byte for byte its own re-encoding
};

// The body in canonical form. The fields must be valid (Validate); the encoding of an invalid
// body is not a body any screen takes.
std::string Encode(const Body& body);

// The body of `bytes`, or why not: it parses, every field is valid, and its re-encoding is
// exactly `bytes`.
struct Parsed {
    std::optional<Body> body;
    BodyError error = BodyError::None;
};
Parsed Parse(std::string_view bytes);

// Whether the fields of `body` are valid for its kind (BodyError::None), or the first fault.
BodyError Validate(const Body& body);

// A name or an entry's text as the protocol allows it: well-formed UTF-8, at most `limit` code
// points (names at least one), no control character, line or paragraph separator or direction
// mark.
BodyError CheckText(std::string_view text, std::size_t limit, bool name);

// The lowercase hex digits of bytes, and the bytes of hex digits (nothing unless exactly
// `size` bytes of lowercase hex).
std::string Hex(const std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
    return Hex(bytes.data(), N);
}
std::optional<std::string> FromHex(std::string_view hex, std::size_t size);

// A room id: 128 random bits in base32 (RFC 4648's alphabet in lowercase, no padding), 26
// characters whose last carries 3 bits and two zero bits.
std::string RoomIdText(const RoomBits& bits);
bool ValidRoomId(std::string_view id);

// The subjects of a room: its stream of bodies, and its presence outside the stream.
std::string RoomSubject(std::string_view id);
std::string HereSubject(std::string_view id);

// A link to a room. Its text is anything up to '#' (the page's address, or "selvarn:" when no
// page is named) and then the fragment
//     v=1&room=ID&nats=HOST:PORT&ws=WS-URL
// in this order, with at least one of nats (the server's address for the native clients) and
// ws (its WebSocket listener for the page: ws://HOST:PORT or wss://HOST[:PORT][/PATH]). HOST is
// a name of letters, digits, '-' and '.', or an IPv4 address, or an IPv6 address in brackets.
// A cluster's link names every node, in both: nats=A:P,B:P,C:P&ws=ws://A:W,ws://B:W,ws://C:W
// (up to five of each, separated by commas), so that every screen goes on at another node when
// its own is lost.
struct Link {
    std::string room;
    std::string nats;  // "HOST:PORT", or a cluster's separated by commas, or empty
    std::string ws;    // "ws://HOST:PORT" or "wss://...", or a cluster's, or empty

    bool operator==(const Link&) const = default;
};

enum class LinkError { None, Malformed, OtherVersion, BadRoom, BadServer };

// The link's text with `page` before the fragment ("selvarn:" for none).
std::string LinkText(const Link& link, std::string_view page = "selvarn:");
struct ParsedLink {
    std::optional<Link> link;
    LinkError error = LinkError::None;
};
ParsedLink ParseLink(std::string_view text);
// A server's address as "Opprett rom…" takes it: "HOST:PORT" or "HOST" (port 4222), or a
// cluster's nodes, up to five of them separated by commas; nothing when it is none.
std::optional<std::string> ParseServer(std::string_view text);

// The local room server of scripts/room-server's defaults: its address for the window and
// selvarn-replay, and its WebSocket listener for the page.
inline constexpr std::string_view kLocalServer = "127.0.0.1:4222";
inline constexpr std::string_view kLocalWebSocket = "ws://127.0.0.1:4223";

// A server's addresses as an opener of a room gives them, for a room's link: what
// scripts/room-server and scripts/room-cluster print to give the players, "HOST:PORT
// ws://HOST:WSPORT", or a cluster's "A:P,B:P,C:P ws://A:W,ws://B:W,ws://C:W". Words are
// separated by blanks, addresses within a word by commas; a ws:// or wss:// address is the
// page's, any other the native clients' (as ParseServer takes it: "nats://" and the port 4222
// may be left out). The local server's defaults each bring the other. Nothing when a word is no
// address, or there are over five of a kind, or none at all.
struct Servers {
    std::string nats;  // as Link::nats
    std::string ws;    // as Link::ws
    bool operator==(const Servers&) const = default;
};
std::optional<Servers> ParseServers(std::string_view text);

// What the player is told of a link that cannot be used, in Norwegian.
std::string LinkErrorText(LinkError error);

}  // namespace selvarn::room
