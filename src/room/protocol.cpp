// The room protocol's bodies, ids and links.
#include "protocol.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace selvarn::room {
namespace {

// A digit's position in this table is its value: Hex and SeedHex index it to write a digit,
// FromHex searches it to read one back, and IsHex uses it as the set of permitted characters. As
// it has no capitals, a hex field has just one spelling.
constexpr std::string_view HexDigits = "0123456789abcdef";
// Position is value here too, 0 to 31: RoomIdText indexes the table and ValidRoomId searches it,
// so reordering it would change the id of every room.
constexpr std::string_view Base32 = "abcdefghijklmnopqrstuvwxyz234567";

// These words go into the encoded body as "kind", and KindOf compares against them, so a changed
// word makes bodies written with the old one unreadable.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Open:
            return "open";
        case Kind::Seat:
            return "seat";
        case Kind::Leave:
            return "leave";
        case Kind::Free:
            return "free";
        case Kind::Computer:
            return "computer";
        case Kind::Entry:
            return "entry";
        case Kind::Here:
            return "here";
    }
    return "";
}

// The inverse of KindName, found by trying each kind's own word, so the two cannot drift apart.
// The match is exact: "Seat" gives nothing.
std::optional<Kind> KindOf(std::string_view name) {
    // A new Kind must be added to this list as well; otherwise Encode could write it while Parse
    // answered UnknownKind.
    for (const Kind kind : {Kind::Open, Kind::Seat, Kind::Leave, Kind::Free, Kind::Computer,
                            Kind::Entry, Kind::Here}) {
        if (name == KindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// The keys of a kind after the four every body holds, in their order.
std::vector<std::string_view> KindKeys(Kind kind) {
    // Encode writes the keys in this order and Parse uses their number to detect extra ones. A key
    // added here also needs its branch in Encode, or the key is written without a value, and its
    // reading in Parse.
    switch (kind) {
        case Kind::Open:
            return {"rules", "seed", "players", "name"};
        case Kind::Seat:
            return {"seat", "name"};
        case Kind::Leave:
        case Kind::Free:
            return {"seat"};
        case Kind::Computer:
            return {"seat", "on"};
        case Kind::Entry:
            return {"seat", "prompt", "text", "digest", "computer"};
        case Kind::Here:
            return {"read"};
    }
    return {};
}

// A string in the canonical form: only '"' and '\' escaped. Callers allow no control character.
void AppendString(std::string_view text, std::string& out) {
    out += '"';
    for (const char c : text) {
        // Going byte by byte is enough for UTF-8, since the bytes of a multi-byte character are
        // all 0x80 or above and never equal either of these two. The text a"b comes out as "a\"b"
        // with its quotes.
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// The comma is written unconditionally, which works because Encode has put "v" into the object
// before the first call.
void AppendKey(std::string_view key, std::string& out) {
    out += ',';
    AppendString(key, out);
    out += ':';
}

// The next code point of well-formed UTF-8 (no overlong forms, no surrogates), or nothing.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    // The caller must pass `at` inside the text, as the first byte is read unchecked. On success
    // `at` moves past the character; on failure it stays where it was. The bytes C3 A9 give 0x03
    // << 6 | 0x29 = 0xE9, and `at` grows by 2. The cast to unsigned keeps bytes from 0x80 up from
    // turning negative where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    // The smallest point that needs this many bytes; a smaller result means an overlong form.
    char32_t least = 0;
    if (first < 0x80) {
        ++at;
        return first;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2;
        point = first & 0x1F;
        least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        point = first & 0x0F;
        least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        point = first & 0x07;
        least = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) where a character should begin, or 0xF8 and above,
        // which begins none.
        return std::nullopt;
    }
    // A character cut off by the end of the text; checked before the loop so that it reads no byte
    // past the end.
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    // C0 80 decodes to 0, below its least of 0x80, and ED A0 80 decodes to 0xD800, a surrogate;
    // both have well-shaped bytes and are caught only here.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return point;
}

// Control characters, line and paragraph separators, and the marks that turn a text's
// direction.
bool Forbidden(char32_t c) {
    // Tested on decoded points, not bytes: 0x80 to 0x9F also occur as continuation bytes inside
    // ordinary letters. Tab and newline fall under the first range and are refused.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x200E ||
           c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// True only for exactly `digits` lowercase digits: a shorter, longer or uppercase text fails.
bool IsHex(std::string_view text, std::size_t digits) {
    return text.size() == digits && text.find_first_not_of(HexDigits) == std::string_view::npos;
}

std::string SeedHex(std::uint64_t seed) {
    std::string hex(16, '0');
    // Filled from the last digit backwards, lowest four bits first, so leading zeros remain: 0x2A
    // becomes "000000000000002a". The fixed width is what Parse demands of a seed.
    for (int i = 15; i >= 0; --i) {
        hex[static_cast<std::size_t>(i)] = HexDigits[seed & 0xF];
        seed >>= 4;
    }
    return hex;
}

// A host as links name it: a name of letters, digits, '-' and '.', or an IPv6 address in
// brackets; then ':' and a port 1..65535 (or, where `portOptional`, no port).
bool ValidHostPort(std::string_view text, bool portOptional) {
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        // The closing bracket's index is 3 for "[::]", the shortest IPv6 address; "[]" and "[:]"
        // fall below it.
        if (close == std::string_view::npos || close < 3) {
            return false;
        }
        const std::string_view inside = text.substr(1, close - 1);
        // Only the characters are checked, not the address's grammar.
        if (inside.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return false;
        }
        // The port is looked for after the bracket, since the colons inside it belong to the
        // address. Anything else than ':' directly after it is refused.
        host = text.substr(0, close + 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return false;
            }
            port = rest.substr(1);
            if (port.empty()) {
                return false;
            }
        }
    } else {
        // The last colon parts host and port. An IPv6 address without brackets fails, because a
        // colon is left in the host and the set below has none: "::1" splits into ":" and "1".
        const std::size_t colon = text.rfind(':');
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
            if (port.empty()) {
                return false;
            }
        }
        if (host.empty() || host.size() > 253 ||
            host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                   "-.") != std::string_view::npos ||
            host.front() == '-' || host.front() == '.') {
            return false;
        }
    }
    // A colon with nothing after it was refused above, so an empty port here means that no colon
    // was given.
    if (port.empty()) {
        return portOptional;
    }
    unsigned number = 0;
    // from_chars takes no sign or blank and reports overflow as an error; the test of `end`
    // refuses trailing characters such as "42x", and the test of the first digit refuses "04222",
    // so that a port has one spelling.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    return error == std::errc{} && end == port.data() + port.size() && number >= 1 &&
           number <= 65535 && port.front() != '0';
}

bool ValidWebSocket(std::string_view url) {
    std::string_view rest;
    bool secure = false;
    if (url.starts_with("ws://")) {
        rest = url.substr(5);
    } else if (url.starts_with("wss://")) {
        rest = url.substr(6);
        secure = true;
    } else {
        return false;
    }
    // Without a slash, `slash` is npos and substr takes all of `rest` as host and port.
    const std::size_t slash = rest.find('/');
    const std::string_view hostPort = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        const std::string_view path = rest.substr(slash);
        // The path may hold no '&', '=', '#' or ','. Those part a link's fields and a list's
        // addresses, and LinkText writes addresses without escaping, so allowing one here would
        // break ParseLink's splitting.
        if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                   "-._~/") != std::string_view::npos) {
            return false;
        }
    }
    return ValidHostPort(hostPort, secure);
}

// A cluster's nodes a link or "Opprett rom…" may name (a cluster has three).
constexpr std::size_t kMaxServers = 5;

// A list of up to kMaxServers addresses separated by commas, each one `valid` takes.
template <typename Valid>
bool ValidList(std::string_view text, Valid valid) {
    std::size_t count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        // The count goes up before the address is judged, so a sixth address ends the walk unread.
        // An empty text still counts as one empty address, and so does the end of "a:1,", which
        // both validators refuse.
        if (++count > kMaxServers || !valid(text.substr(0, comma))) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(comma + 1);
    }
}

// One server's address, or a cluster's, each with its port.
bool ValidServers(std::string_view text) {
    // The port is required here because links carry complete addresses; ParseOneServer is what
    // fills in a missing one.
    return ValidList(text, [](std::string_view one) { return ValidHostPort(one, false); });
}

// The WebSocket listeners of one server or a cluster's nodes.
bool ValidWebSockets(std::string_view text) {
    return ValidList(text, ValidWebSocket);
}

// One address as a player types it: "nats://" and the port (4222) may be left out.
std::optional<std::string> ParseOneServer(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // Taken off after the blanks, as the prefix must be at the very front to be seen. The result
    // never contains it.
    if (text.starts_with("nats://")) {
        text.remove_prefix(7);
    }
    if (!ValidHostPort(text, true)) {
        return std::nullopt;
    }
    const bool bracketed = !text.empty() && text.front() == '[';
    // The colons within a bracketed address say nothing about a port, so the last character
    // decides: "[::1]" becomes "[::1]:4222", while "[::1]:5000" stays. Without brackets, a
    // validated address has a colon only before its port.
    const bool hasPort = bracketed ? text.back() != ']' : text.find(':') != std::string_view::npos;
    return hasPort ? std::string(text) : std::string(text) + ":4222";
}

}  // namespace

// The whole text is decoded before its length is judged, so a forbidden character is reported even
// in a text that is too long. Length counts code points, not bytes: "Åse" is 4 bytes but 3 points.
BodyError CheckText(std::string_view text, std::size_t limit, bool name) {
    std::size_t points = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> c = NextCodePoint(text, at);
        if (!c || Forbidden(*c)) {
            return BodyError::BadCharacter;
        }
        ++points;
    }
    if (points > limit) {
        return BodyError::FieldTooLong;
    }
    // Only names must be non-empty; an entry's text may have no characters at all.
    if (name && points == 0) {
        return BodyError::BadField;
    }
    return BodyError::None;
}

// Looks only at the fields of the body's own kind, besides room and key; values left in other
// fields are ignored, as Encode does not write them. Parse relies on this running before its
// re-encoding, because AppendString expects text without control characters.
BodyError Validate(const Body& body) {
    if (!ValidRoomId(body.room) || !IsHex(body.key, 64)) {
        return BodyError::BadField;
    }
    // The lowest seat differs: 1 where a player's seat is meant, 0 for an entry whose prompt
    // belongs to no seat.
    const auto seatIn = [&](int lowest) { return body.seat >= lowest && body.seat <= kMaxSeats; };
    switch (body.kind) {
        case Kind::Open:
            // After the bound of 16 bytes the text cannot exceed 16 code points, so CheckText is
            // here for malformed UTF-8 and forbidden characters. Any fault in the rules becomes
            // BadField, while the name's error is passed on as it is.
            if (body.rules.empty() || body.rules.size() > 16 ||
                CheckText(body.rules, 16, true) != BodyError::None || body.players < 2 ||
                body.players > kMaxSeats) {
                return BodyError::BadField;
            }
            return CheckText(body.name, kMaxName, true);
        case Kind::Seat:
            if (!seatIn(1)) {
                return BodyError::BadField;
            }
            return CheckText(body.name, kMaxName, true);
        case Kind::Leave:
        case Kind::Free:
        case Kind::Computer:
            return seatIn(1) ? BodyError::None : BodyError::BadField;
        case Kind::Entry:
            if (!seatIn(0) || body.prompt > kMaxInteger || !IsHex(body.digest, 64)) {
                return BodyError::BadField;
            }
            return CheckText(body.text, kMaxText, false);
        case Kind::Here:
            return body.read <= kMaxInteger ? BodyError::None : BodyError::BadField;
    }
    return BodyError::BadField;
}

// Builds the bytes by hand rather than through the JSON library, since Parse compares them one by
// one: key order, spacing and escapes must be exactly these. A leave of seat 3 ends in ,"seat":3}
// after the room and key.
std::string Encode(const Body& body) {
    std::string out = "{\"v\":" + std::to_string(kProtocolVersion);
    AppendKey("kind", out);
    AppendString(KindName(body.kind), out);
    AppendKey("room", out);
    AppendString(body.room, out);
    AppendKey("key", out);
    AppendString(body.key, out);
    // KindKeys decides which fields are written and in what order; the branches below only supply
    // the value for each key.
    for (const std::string_view key : KindKeys(body.kind)) {
        AppendKey(key, out);
        if (key == "rules") {
            AppendString(body.rules, out);
        } else if (key == "seed") {
            // Sent as a string of hex digits because a 64-bit seed can exceed kMaxInteger, the
            // limit for the protocol's numbers.
            AppendString(SeedHex(body.seed), out);
        } else if (key == "players") {
            out += std::to_string(body.players);
        } else if (key == "name") {
            AppendString(body.name, out);
        } else if (key == "seat") {
            out += std::to_string(body.seat);
        } else if (key == "on") {
            out += body.on ? "true" : "false";
        } else if (key == "prompt") {
            out += std::to_string(body.prompt);
        } else if (key == "text") {
            AppendString(body.text, out);
        } else if (key == "digest") {
            AppendString(body.digest, out);
        } else if (key == "computer") {
            out += body.computer ? "true" : "false";
        } else if (key == "read") {
            out += std::to_string(body.read);
        }
    }
    out += '}';
    return out;
}

// Each stage relies on the ones before it: size, JSON shape, version, kind, fields, their values,
// and last the comparison with the re-encoding. `body` is set only when all have passed; otherwise
// `error` holds the first failure.
Parsed Parse(std::string_view bytes) {
    Parsed parsed;
    // Checked first, so that the JSON parser never works on more than kMaxBody bytes.
    if (bytes.size() > kMaxBody) {
        parsed.error = BodyError::TooLong;
        return parsed;
    }
    // nlohmann's parser without exceptions: a malformed text comes back discarded.
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // Empty input and broken UTF-8 also come back discarded.
    if (json.is_discarded() || !json.is_object()) {
        parsed.error = BodyError::Malformed;
        return parsed;
    }
    for (const auto& [name, value] : json.items()) {
        // A number too large for 64 bits is parsed as floating point, and so is 1.0, so neither
        // counts as unsigned. This runs before the version check: a body with a nested list is
        // BadField whatever its "v" says.
        if (!value.is_string() && !value.is_number_unsigned() && !value.is_boolean()) {
            parsed.error = BodyError::BadField;  // a negative or broken number, null, a list
            return parsed;
        }
    }
    // The three readers below give nothing both for a missing key and for one of another type; no
    // conversion takes place, so "1" in quotes is no number.
    const auto text = [&](const char* name) -> std::optional<std::string> {
        const auto it = json.find(name);
        if (it == json.end() || !it->is_string()) {
            return std::nullopt;
        }
        return it->get<std::string>();
    };
    const auto number = [&](const char* name) -> std::optional<std::uint64_t> {
        const auto it = json.find(name);
        if (it == json.end() || !it->is_number_unsigned()) {
            return std::nullopt;
        }
        return it->get<std::uint64_t>();
    };
    const auto flag = [&](const char* name) -> std::optional<bool> {
        const auto it = json.find(name);
        if (it == json.end() || !it->is_boolean()) {
            return std::nullopt;
        }
        return it->get<bool>();
    };
    const std::optional<std::uint64_t> version = number("v");
    if (!version) {
        parsed.error = BodyError::BadField;
        return parsed;
    }
    // Judged before the kind, so a body of another version with a kind unknown here is reported as
    // OtherVersion and not as UnknownKind.
    if (*version != static_cast<std::uint64_t>(kProtocolVersion)) {
        parsed.error = BodyError::OtherVersion;
        return parsed;
    }
    const std::optional<std::string> kindName = text("kind");
    const std::optional<Kind> kind = kindName ? KindOf(*kindName) : std::nullopt;
    if (!kind) {
        // A string that names no kind is UnknownKind; a "kind" that is missing or no string is
        // BadField.
        parsed.error = kindName ? BodyError::UnknownKind : BodyError::BadField;
        return parsed;
    }
    Body body;
    body.kind = *kind;
    const std::optional<std::string> room = text("room");
    const std::optional<std::string> key = text("key");
    if (!room || !key) {
        parsed.error = BodyError::BadField;
        return parsed;
    }
    body.room = *room;
    body.key = *key;
    const auto seat = [&]() -> bool {
        const std::optional<std::uint64_t> value = number("seat");
        // The upper bound is tested on the 64-bit value before it is narrowed to int; otherwise
        // 2^32 + 1 could turn into seat 1. The lower bound depends on the kind and is left to
        // Validate.
        if (!value || *value > static_cast<std::uint64_t>(kMaxSeats)) {
            return false;
        }
        body.seat = static_cast<int>(*value);
        return true;
    };
    bool ok = true;
    switch (body.kind) {
        case Kind::Open: {
            const std::optional<std::string> rules = text("rules");
            const std::optional<std::string> seed = text("seed");
            const std::optional<std::uint64_t> players = number("players");
            const std::optional<std::string> name = text("name");
            // The length and digits of the seed are settled here, so from_chars below can neither
            // fail nor overflow. The players' upper bound guards the cast to int; the lower bound
            // of 2 is Validate's.
            ok = rules && seed && IsHex(*seed, 16) && players && *players <= kMaxSeats && name;
            if (ok) {
                body.rules = *rules;
                std::from_chars(seed->data(), seed->data() + seed->size(), body.seed, 16);
                body.players = static_cast<int>(*players);
                body.name = *name;
            }
            break;
        }
        case Kind::Seat: {
            const std::optional<std::string> name = text("name");
            ok = seat() && name;
            if (ok) {
                body.name = *name;
            }
            break;
        }
        case Kind::Leave:
        case Kind::Free:
            ok = seat();
            break;
        case Kind::Computer: {
            const std::optional<bool> on = flag("on");
            ok = seat() && on;
            if (ok) {
                body.on = *on;
            }
            break;
        }
        case Kind::Entry: {
            const std::optional<std::uint64_t> prompt = number("prompt");
            const std::optional<std::string> entry = text("text");
            const std::optional<std::string> digest = text("digest");
            const std::optional<bool> computer = flag("computer");
            ok = seat() && prompt && entry && digest && computer;
            if (ok) {
                body.prompt = *prompt;
                body.text = *entry;
                body.digest = *digest;
                body.computer = *computer;
            }
            break;
        }
        case Kind::Here: {
            const std::optional<std::uint64_t> read = number("read");
            ok = read.has_value();
            if (ok) {
                body.read = *read;
            }
            break;
        }
    }
    // The 4 are v, kind, room and key. A seat body must therefore have 4 + 2 = 6 members; as the
    // required ones were all found, a seventh is a key its kind does not have.
    if (!ok || json.size() != 4 + KindKeys(body.kind).size()) {
        parsed.error = BodyError::BadField;
        return parsed;
    }
    if (const BodyError error = Validate(body); error != BodyError::None) {
        parsed.error = error;
        return parsed;
    }
    if (Encode(body) != bytes) {
        parsed.error = BodyError::NotCanonical;
        return parsed;
    }
    parsed.body = std::move(body);
    return parsed;
}

// Two digits per byte, high half first, so 0x0F gives "0f" and the result is always size * 2 long.
std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += HexDigits[bytes[i] >> 4];
        hex += HexDigits[bytes[i] & 0xF];
    }
    return hex;
}

std::optional<std::string> FromHex(std::string_view hex, std::size_t size) {
    if (!IsHex(hex, size * 2)) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // IsHex has vouched for every character, so find never returns npos: "3f" gives 3 << 4 |
        // 15 = 63. The string holds raw bytes and may contain zeros, so its size counts, not a
        // terminator.
        bytes[i] =
            static_cast<char>(HexDigits.find(hex[2 * i]) << 4 | HexDigits.find(hex[2 * i + 1]));
    }
    return bytes;
}

std::string RoomIdText(const RoomBits& bits) {
    std::string id;
    unsigned buffer = 0;
    int held = 0;
    for (const std::uint8_t byte : bits) {
        // `held` counts the low bits of the buffer not yet written. At most 4 remain from the
        // previous byte, so 12 of the 16 kept bits are in use and the mask drops only bits already
        // written.
        buffer = (buffer << 8 | byte) & 0xFFFF;
        held += 8;
        // A first byte of 0xFF gives 0xFF >> 3 = 31, the character '7', and leaves 3 bits for the
        // next byte.
        while (held >= 5) {
            held -= 5;
            id += Base32[(buffer >> held) & 0x1F];
        }
    }
    // 128 bits are 25 groups of 5 and 3 bits over; those are shifted up by 2, which leaves the two
    // zero bits that ValidRoomId demands.
    if (held > 0) {
        id += Base32[(buffer << (5 - held)) & 0x1F];
    }
    return id;
}

// Accepts only spellings RoomIdText can produce, so a room has one id. Of the final characters 'a'
// to 'e', with values 0 to 4, only 'a' and 'e' pass; 'b' would stand for the same 128 bits as 'a'.
bool ValidRoomId(std::string_view id) {
    if (id.size() != 26 || id.find_first_not_of(Base32) != std::string_view::npos) {
        return false;
    }
    // 128 bits fill 25 characters and 3 bits of the last: its two low bits are zero.
    return (Base32.find(id.back()) & 0x3) == 0;
}

// The id is put in as it is. A valid one has no '.', '*' or '>', which NATS reads as separator and
// wildcards, so it forms a single token of the subject.
std::string RoomSubject(std::string_view id) {
    return "selvarn.room." + std::string(id);
}

std::string HereSubject(std::string_view id) {
    return "selvarn.here." + std::string(id);
}

std::string LinkText(const Link& link, std::string_view page) {
    // A fragment already on the page's address is cut off, since ParseLink starts at the first
    // '#'.
    std::string text(page.substr(0, page.find('#')));
    text += "#v=" + std::to_string(kProtocolVersion) + "&room=" + link.room;
    // An empty address is left out with its key. A link with neither address is still written, but
    // ParseLink answers it with BadServer.
    if (!link.nats.empty()) {
        text += "&nats=" + link.nats;
    }
    if (!link.ws.empty()) {
        text += "&ws=" + link.ws;
    }
    return text;
}

ParsedLink ParseLink(std::string_view text) {
    ParsedLink parsed;
    // Blanks around a pasted link are no part of it.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    const std::size_t hash = text.find('#');
    if (hash == std::string_view::npos) {
        parsed.error = LinkError::Malformed;
        return parsed;
    }
    // `fragment` and the pairs in `fields` are views into `text`; the values are copied only when
    // they go into `link`.
    std::string_view fragment = text.substr(hash + 1);
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    while (!fragment.empty()) {
        const std::size_t amp = fragment.find('&');
        const std::string_view field = fragment.substr(0, amp);
        // Split at the first '=', so a later one would stay in the value. A field without any
        // makes the link Malformed.
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos) {
            parsed.error = LinkError::Malformed;
            return parsed;
        }
        fields.emplace_back(field.substr(0, eq), field.substr(eq + 1));
        fragment = amp == std::string_view::npos ? std::string_view{} : fragment.substr(amp + 1);
    }
    if (fields.empty() || fields[0].first != "v") {
        parsed.error = LinkError::Malformed;
        return parsed;
    }
    // The version is settled before any later field is looked at, so a link of another version may
    // have other fields and still be named as such: "v=2" gives OtherVersion, "v=x" Malformed.
    if (fields[0].second != std::to_string(kProtocolVersion)) {
        const bool number =
            !fields[0].second.empty() &&
            fields[0].second.find_first_not_of("0123456789") == std::string_view::npos;
        parsed.error = number ? LinkError::OtherVersion : LinkError::Malformed;
        return parsed;
    }
    Link link;
    // `at` moves on only when the expected name stands there, which enforces the order room, nats,
    // ws while letting either address be absent.
    std::size_t at = 1;
    if (at >= fields.size() || fields[at].first != "room") {
        parsed.error = LinkError::Malformed;
        return parsed;
    }
    link.room = std::string(fields[at++].second);
    if (at < fields.size() && fields[at].first == "nats") {
        link.nats = std::string(fields[at++].second);
    }
    if (at < fields.size() && fields[at].first == "ws") {
        link.ws = std::string(fields[at++].second);
    }
    // Something is left over when a field is unknown, repeated or out of order: with ws before
    // nats, ws is taken and nats remains.
    if (at != fields.size()) {
        parsed.error = LinkError::Malformed;
        return parsed;
    }
    if (!ValidRoomId(link.room)) {
        parsed.error = LinkError::BadRoom;
        return parsed;
    }
    // "nats=" with no value counts the same as no nats field, so one address of either sort is
    // enough, but each one given must be valid.
    if ((link.nats.empty() && link.ws.empty()) ||
        (!link.nats.empty() && !ValidServers(link.nats)) ||
        (!link.ws.empty() && !ValidWebSockets(link.ws))) {
        parsed.error = LinkError::BadServer;
        return parsed;
    }
    parsed.link = std::move(link);
    return parsed;
}

std::optional<std::string> ParseServer(std::string_view text) {
    std::string servers;
    std::size_t count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::optional<std::string> one = ParseOneServer(text.substr(0, comma));
        if (!one || ++count > kMaxServers) {
            return std::nullopt;
        }
        if (!servers.empty()) {
            servers += ',';
        }
        servers += *one;
        if (comma == std::string_view::npos) {
            return servers;
        }
        text.remove_prefix(comma + 1);
    }
}

std::optional<Servers> ParseServers(std::string_view text) {
    Servers servers;
    std::size_t nats = 0;
    std::size_t ws = 0;
    // Appends first and then reports whether the count is still within the limit; on false the
    // caller gives up the whole result. The two counts run across all words, so spreading
    // addresses over several words does not raise the limit.
    const auto add = [](std::string& list, std::size_t& count, std::string_view one) {
        if (!list.empty()) {
            list += ',';
        }
        list += one;
        return ++count <= kMaxServers;
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (true) {
        while (!text.empty() && blank(text.front())) {
            text.remove_prefix(1);
        }
        if (text.empty()) {
            break;
        }
        // Cuts off the next word; it has at least one character, as the blanks before it are gone
        // and the text is not empty.
        std::size_t end = 0;
        while (end < text.size() && !blank(text[end])) {
            ++end;
        }
        // A word: one address, or several separated by commas, none of them empty.
        std::string_view word = text.substr(0, end);
        text.remove_prefix(end);
        while (true) {
            const std::size_t comma = word.find(',');
            std::string_view one = word.substr(0, comma);
            if (one.starts_with("ws://") || one.starts_with("wss://")) {
                if (one.ends_with('/')) {
                    one.remove_suffix(1);
                }
                if (!ValidWebSocket(one) || !add(servers.ws, ws, one)) {
                    return std::nullopt;
                }
            } else {
                const std::optional<std::string> address =
                    one.empty() ? std::nullopt : ParseOneServer(one);
                if (!address || !add(servers.nats, nats, *address)) {
                    return std::nullopt;
                }
            }
            if (comma == std::string_view::npos) {
                break;
            }
            word.remove_prefix(comma + 1);
        }
    }
    // The local server of scripts/room-server's defaults is known by either of its addresses.
    if (servers.ws.empty() && servers.nats == kLocalServer) {
        // The comparison covers the whole list, so this applies only when the local server is the
        // sole address given; a counterpart that was given is never overwritten.
        servers.ws = kLocalWebSocket;
    } else if (servers.nats.empty() && servers.ws == kLocalWebSocket) {
        servers.nats = kLocalServer;
    }
    // Reached with both lists empty only when the text held nothing but blanks, since every word
    // adds an address or has already returned.
    if (servers.nats.empty() && servers.ws.empty()) {
        return std::nullopt;
    }
    return servers;
}

// An enumerator added to LinkError needs its own case here, or it gets the same answer as None and
// the player is told nothing.
std::string LinkErrorText(LinkError error) {
    switch (error) {
        case LinkError::None:
            return "";
        case LinkError::Malformed:
            return "Lenken er ikke en lenke til et rom i Selvarn.";
        case LinkError::OtherVersion:
            return "Lenken er til et rom i en annen utgave av Selvarn.";
        case LinkError::BadRoom:
            return "Lenken har ikke et gyldig rom.";
        case LinkError::BadServer:
            return "Lenken har ikke en gyldig adresse til en tjener.";
    }
    return "";
}

}  // namespace selvarn::room
