// A room behind the web page: the rules' Room (the same judge as the window's and
// selvarn-replay's), its signatures checked by the page's libsodium, and the protocol's links,
// room ids and hashes. The page's room client only carries the bytes the Room hands out and the
// messages it reads, in the stream's order.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "digest.h"
#include "protocol.h"
#include "room.h"
#include "session.h"
#include "web_steps.h"

namespace selvarn {
namespace {

using emscripten::val;

// A copy of bytes as a Uint8Array of the page.
val Bytes(std::string_view bytes) {
    const val view(emscripten::typed_memory_view(
        bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
    return val::global("Uint8Array").new_(view);
}

template <std::size_t N>
val Bytes(const std::array<std::uint8_t, N>& bytes) {
    return Bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

// Checks signatures with the page's function verify(body, signature, key) (libsodium's
// crypto_sign_verify_detached), each argument a Uint8Array.
class PageVerifier final : public room::Verifier {
  public:
    explicit PageVerifier(val verify) : verify_(std::move(verify)) {}
    bool verify(std::string_view body, const room::Signature& signature,
                const room::PublicKey& key) const override {
        return verify_(Bytes(body), Bytes(signature), Bytes(key)).as<bool>();
    }

  private:
    val verify_;
};

room::PublicKey KeyOf(const std::string& hex) {
    room::PublicKey key{};
    if (const std::optional<std::string> bytes = room::FromHex(hex, key.size())) {
        std::copy(bytes->begin(), bytes->end(), key.begin());
    }
    return key;
}

val Strings(const std::vector<std::string>& texts) {
    val list = val::array();
    for (const std::string& text : texts) {
        list.call<void>("push", Bytes(text));
    }
    return list;
}

// What a call of the Room hands back, for the page: {reset, steps (their values), publish (the
// bodies as Uint8Array), notices ({kind, seat, text}), alarmMs (-1 for none), verdicts (sequence
// and the verdict's name, two items each)}.
val Out(const room::Room::Output& output) {
    val out = val::object();
    out.set("reset", output.reset);
    out.set("steps", StepValues(output.steps));
    out.set("publish", Strings(output.publish));
    val notices = val::array();
    for (const room::Notice& notice : output.notices) {
        val one = val::object();
        one.set("kind", static_cast<int>(notice.kind));
        one.set("seat", notice.seat);
        one.set("text", notice.text);
        notices.call<void>("push", one);
    }
    out.set("notices", notices);
    out.set("alarmMs", output.alarmMs.value_or(-1));
    val verdicts = val::array();
    for (const auto& [sequence, verdict] : output.verdicts) {
        verdicts.call<void>("push", static_cast<double>(sequence));
        verdicts.call<void>("push", std::string(room::VerdictName(verdict)));
    }
    out.set("verdicts", verdicts);
    return out;
}

room::Message MessageOf(const std::string& body, const std::string& signature, double sequence) {
    room::Message message;
    message.body = body;
    message.signature = signature;
    message.sequence = sequence > 0 ? static_cast<std::uint64_t>(sequence) : 0;
    return message;
}

// One room as this screen sees it.
class WebRoom {
  public:
    // key: this screen's public key in hex; verify: the page's check of a signature.
    WebRoom(const std::string& id, const std::string& key, const std::string& separator, val verify)
        : verifier_(std::move(verify)), room_(id, KeyOf(key), verifier_, separator) {}

    // body: the message's exact bytes (a Uint8Array); signature: its header's text.
    val receive(const std::string& body, const std::string& signature, double sequence) {
        return Out(room_.receive(MessageOf(body, signature, sequence)));
    }
    val caughtUp() { return Out(room_.caughtUp()); }
    val enter(const std::string& text) { return Out(room_.enter(text)); }
    val tick() { return Out(room_.tick()); }
    val alarm() { return Out(room_.alarm()); }
    val claim(int seat, const std::string& name) { return Out(room_.claim(seat, name)); }
    val giveUp(int seat) { return Out(room_.giveUp(seat)); }
    val freeSeat(int seat) { return Out(room_.freeSeat(seat)); }
    val setComputer(int seat, bool on) { return Out(room_.setComputer(seat, on)); }
    val switchPauses() { return Out(room_.switchPauses()); }
    val mapButton() { return Out(room_.mapButton()); }
    // target: 'background' or 'text', as TargetName names them.
    val chooseColour(const std::string& target) {
        return Out(room_.chooseColour(target == TargetName(ColourTarget::Text)
                                          ? ColourTarget::Text
                                          : ColourTarget::Background));
    }
    val colourEntered(const std::string& entry) { return Out(room_.colourEntered(entry)); }
    val connection(bool up) { return Out(room_.connection(up)); }
    val roomFull(const std::string& body) { return Out(room_.roomFull(body)); }
    val heard(const std::string& body, const std::string& signature) {
        return Out(room_.heard(MessageOf(body, signature, 0)));
    }
    val silent(const std::string& key) { return Out(room_.silent(key)); }
    val heartbeat() const { return Bytes(room_.heartbeat()); }
    // The seed in two 32-bit halves (a JavaScript number holds 53 bits).
    val openingBody(double high, double low, int players, const std::string& name) const {
        const std::uint64_t seed =
            static_cast<std::uint64_t>(high) << 32 | static_cast<std::uint64_t>(low);
        return Bytes(room_.openingBody(seed, players, name));
    }

    // Seats 1 to 6 (index 0 unused): {holder, name, mine, computer, connected, opener (the
    // holder has the opener's rights)}.
    val seats() const {
        val list = val::array();
        for (const room::Seat& seat : room_.seats()) {
            val one = val::object();
            one.set("holder", seat.holder);
            one.set("name", seat.name);
            one.set("mine", seat.mine);
            one.set("computer", seat.computer);
            one.set("connected", seat.connected);
            one.set("opener", !seat.holder.empty() && seat.holder == room_.opener());
            list.call<void>("push", one);
        }
        return list;
    }
    // Whether this screen holds the opener's rights: it frees seats whose devices are gone.
    bool opener() const { return room_.opened() && room_.opener() == room_.key(); }
    double lastSequence() const { return static_cast<double>(room_.lastSequence()); }
    val pending() const { return Strings(room_.pending()); }
    val entries() const {
        val list = val::array();
        for (const std::string& entry : room_.entries()) {
            list.call<void>("push", entry);
        }
        return list;
    }
    std::string digest() const { return room_.digest(); }
    bool opened() const { return room_.opened(); }
    int players() const { return room_.players(); }
    bool watching() const { return room_.watching(); }
    bool outOfStep() const { return room_.outOfStep(); }
    // The opening's seed, 16 hex digits.
    std::string seed() const {
        std::array<std::uint8_t, 8> bytes{};
        const std::uint64_t seed = room_.seed();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(seed >> (56 - 8 * i));
        }
        return room::Hex(bytes);
    }

    // What the page's drawing asks of the game it draws, as of the offline game.
    bool busy() const { return room_.screen().busy(); }
    int pauseMs() const { return room_.screen().pauses() ? Session::SwitchedPauseMs : 0; }
    int screenEntries() const { return static_cast<int>(room_.screen().entries()); }
    bool underWay() const { return room_.screen().underWay(); }
    val nameSpans(const std::string& line) { return NameSpans(room_.screen().names(), line); }

  private:
    PageVerifier verifier_;
    room::Room room_;
};

// A link's parts, or why it cannot be used: {room, nats, ws, error (0 for none), message}.
val ParseRoomLink(const std::string& text) {
    const room::ParsedLink parsed = room::ParseLink(text);
    val out = val::object();
    out.set("error", static_cast<int>(parsed.error));
    out.set("message", parsed.link ? std::string() : room::LinkErrorText(parsed.error));
    out.set("room", parsed.link ? parsed.link->room : std::string());
    out.set("nats", parsed.link ? parsed.link->nats : std::string());
    out.set("ws", parsed.link ? parsed.link->ws : std::string());
    return out;
}

// A server's addresses as an opener of a room gives them (room::ParseServers): {ok, nats, ws}.
val RoomServers(const std::string& text) {
    const std::optional<room::Servers> servers = room::ParseServers(text);
    val out = val::object();
    out.set("ok", servers.has_value());
    out.set("nats", servers ? servers->nats : std::string());
    out.set("ws", servers ? servers->ws : std::string());
    return out;
}

// A room id from 16 random bytes (a Uint8Array of the page's crypto values).
std::string RoomIdFromBytes(const std::string& bytes) {
    room::RoomBits bits{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), bits.size()), bits.begin());
    return room::RoomIdText(bits);
}

std::string RoomLinkText(const std::string& id, const std::string& nats, const std::string& ws,
                         const std::string& page) {
    return room::LinkText(room::Link{id, nats, ws}, page);
}

std::string BodyHash(const std::string& body) {
    return room::Sha256Hex(body);
}

// Whether a display name is one a room takes.
bool RoomName(const std::string& name) {
    return room::CheckText(name, room::kMaxName, true) == room::BodyError::None;
}

}  // namespace
}  // namespace selvarn

EMSCRIPTEN_BINDINGS(selvarn_web_room) {
    using selvarn::WebRoom;
    emscripten::class_<WebRoom>("WebRoom")
        .constructor<const std::string&, const std::string&, const std::string&, emscripten::val>()
        .function("receive", &WebRoom::receive)
        .function("caughtUp", &WebRoom::caughtUp)
        .function("enter", &WebRoom::enter)
        .function("tick", &WebRoom::tick)
        .function("alarm", &WebRoom::alarm)
        .function("claim", &WebRoom::claim)
        .function("giveUp", &WebRoom::giveUp)
        .function("freeSeat", &WebRoom::freeSeat)
        .function("setComputer", &WebRoom::setComputer)
        .function("switchPauses", &WebRoom::switchPauses)
        .function("mapButton", &WebRoom::mapButton)
        .function("chooseColour", &WebRoom::chooseColour)
        .function("colourEntered", &WebRoom::colourEntered)
        .function("connection", &WebRoom::connection)
        .function("roomFull", &WebRoom::roomFull)
        .function("heard", &WebRoom::heard)
        .function("silent", &WebRoom::silent)
        .function("heartbeat", &WebRoom::heartbeat)
        .function("openingBody", &WebRoom::openingBody)
        .function("seats", &WebRoom::seats)
        .function("opener", &WebRoom::opener)
        .function("lastSequence", &WebRoom::lastSequence)
        .function("pending", &WebRoom::pending)
        .function("entries", &WebRoom::entries)
        .function("digest", &WebRoom::digest)
        .function("opened", &WebRoom::opened)
        .function("players", &WebRoom::players)
        .function("watching", &WebRoom::watching)
        .function("outOfStep", &WebRoom::outOfStep)
        .function("seed", &WebRoom::seed)
        .function("busy", &WebRoom::busy)
        .function("pauseMs", &WebRoom::pauseMs)
        .function("screenEntries", &WebRoom::screenEntries)
        .function("underWay", &WebRoom::underWay)
        .function("nameSpans", &WebRoom::nameSpans);
    emscripten::function("parseRoomLink", &selvarn::ParseRoomLink);
    emscripten::function("roomIdFromBytes", &selvarn::RoomIdFromBytes);
    emscripten::function("roomLinkText", &selvarn::RoomLinkText);
    emscripten::function("roomServers", &selvarn::RoomServers);
    emscripten::function("bodyHash", &selvarn::BodyHash);
    emscripten::function("roomName", &selvarn::RoomName);
}
