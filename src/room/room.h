// A room as one screen sees it: the room's stream, read in its order, judged message by message,
// and the game it makes. The Room knows no network: a room client reads the stream and hands
// each message over in stream order; the Room hands back the steps to draw (as a session's), the
// bodies to sign and publish, and the notices to show and speak outside the log. The same code
// runs in the window, in selvarn-replay and in the page.
//
// Two games are kept: the judge, which takes every counted entry at once and decides what the
// next message may be, and the screen's session, which plays the same entries in the same order
// on this screen's own timeline (its pauses, panel, colours and decimal separator). The
// computer's entries travel through the stream like typed ones; the screen's session never plays
// a seat itself.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.h"
#include "session.h"

namespace selvarn::room {

// Checks an Ed25519 signature of a body's exact bytes: libsodium's crypto_sign_verify_detached
// natively, libsodium-wrappers in the page.
class Verifier {
  public:
    virtual ~Verifier() = default;
    virtual bool verify(std::string_view body, const Signature& signature,
                        const PublicKey& key) const = 0;
};

// One message of the room's stream as the client read it.
struct Message {
    std::string body;            // the payload's exact bytes
    std::string signature;       // the kSignatureHeader's value (128 hex digits), empty if none
    std::uint64_t sequence = 0;  // the stream's sequence of the message
};

// Why a message was passed over, or Counted.
enum class Verdict {
    Counted,
    Unsigned,          // no signature header, or not 128 hex digits
    BadSignature,      // the signature does not verify with the body's key
    BadBody,           // no body of the protocol (Parse's error says which)
    OtherRoom,         // names another room
    NotOpened,         // anything before the opening, or an opening after it
    OtherRules,        // an opening of another rules version: the room is only watched
    SeatOutOfRange,    // a seat beyond the room's number of players
    SeatTaken,         // a claim of a seat someone holds
    NotHolder,         // a seat given up, freed or set by a key with no right to it
    StalePrompt,       // an entry whose prompt number is not the game's
    NotSeatsPrompt,    // an entry for a seat whose prompt is not up
    WrongDigest,       // an entry whose digest is not this screen's
    ComputerMismatch,  // marked as the computer's while its seat is not checked, or the
                       // other way round, or not the computer's move
    WrongCount,        // a player count that is not the opening's
    Watching,          // this screen only watches (out of step, other rules)
};

// A line the room says, outside the log: shown in the status line and spoken once.
struct Notice {
    enum class Kind {
        Opened,     // the room is open: its link
        Joined,     // a seat was taken (seat, name)
        Left,       // a seat was given up or freed (seat, name)
        Computer,   // the computer took or gave back a seat (seat)
        Connected,  // a screen is heard (seat of the key's lowest seat, or 0)
        Gone,       // a screen is no longer heard
        ServerLost,
        ServerFound,
        Waiting,     // a line typed early waits for this screen's prompt (text)
        Refused,     // a line sent was passed over: back in the input line (text, with reason)
        OutOfStep,   // this screen's game differs: it reads the room again (once), then only
                     // watches if it still differs
        OtherRules,  // the room is of another rules version: only watched
        Full,        // the room holds all it can: what was played stays
        CaughtUp,    // the stream's history is read
    };
    Kind kind = Kind::Joined;
    int seat = 0;
    std::string text;  // the whole Norwegian line to show and speak

    bool operator==(const Notice&) const = default;
};

// One seat as the menu and the seat list show it.
struct Seat {
    std::string holder;  // the holder's key in hex, empty when free
    std::string name;    // the holder's display name
    bool mine = false;   // held with this screen's key
    bool computer = false;
    bool connected = false;  // the holder's screen is heard
};

class Room {
  public:
    // What every call hands back.
    struct Output {
        // The log was the offline game's or another room's: empty it before the steps.
        bool reset = false;
        // The screen's steps, as Session's: draw them in order; a Wait step is the last and
        // asks for tick() after its time.
        Steps steps;
        // Bodies to sign with this screen's key and publish on the room's subject, in order.
        // The client retries each with the same bytes until it reads it back (see pending()).
        std::vector<std::string> publish;
        // Lines to show and speak outside the log, once each.
        std::vector<Notice> notices;
        // Call alarm() after so many milliseconds (the computer's entry is due); a later alarm
        // replaces an earlier one.
        std::optional<int> alarmMs;
        // How each message handed to receive() was judged, in order (for tests and --watch).
        std::vector<std::pair<std::uint64_t, Verdict>> verdicts;
    };

    // This screen's key in the room `id`, and what checks signatures. The verifier must outlive
    // the room. `separator` is the screen's decimal separator.
    Room(std::string id, const PublicKey& key, const Verifier& verifier,
         std::string separator = ".");
    ~Room();

    // The opening of a new room with this screen's key: publish it expecting sequence 0, then
    // read the stream from its start. `seed` seeds the game's generator.
    std::string openingBody(std::uint64_t seed, int players, std::string_view name) const;

    // The next message of the stream, in stream order, every one of them.
    Output receive(const Message& message);
    // The stream had no more messages when this screen joined: what was history is read, and
    // the game is shown as it stands (drawn once; no pauses, beeps or speech while catching up).
    Output caughtUp();

    // Enter in this screen's input line. At a prompt of a seat this screen plays (or a prompt
    // of no seat), once the screen shows it, the line becomes an entry to publish; typed
    // earlier it waits (a Waiting notice) and is sent when the prompt shows.
    Output enter(std::string_view text);
    // The wait of the last Wait step has ended.
    Output tick();
    // The time of the last alarmMs has passed.
    Output alarm();

    // The seats: take a free one with a display name, give one up, free a seat whose device is
    // gone (the opener; for the opener's seat, over half of the other human holders), check or
    // uncheck the computer for it.
    Output claim(int seat, std::string_view name);
    Output giveUp(int seat);
    Output freeSeat(int seat);
    Output setComputer(int seat, bool on);

    // This screen's own commands, on its own timeline.
    Output switchPauses();
    Output mapButton();
    Output chooseColour(ColourTarget target);
    Output colourEntered(std::string_view entry);

    // The connection to the server was lost or is back.
    Output connection(bool up);
    // The server refused a message (its body) because the room holds all it can.
    Output roomFull(std::string_view refused);
    // A presence message of the room's here subject; and a key no longer heard.
    Output heard(const Message& message);
    Output silent(std::string_view key);
    // The body of this screen's heartbeat (sign it and publish it on HereSubject).
    std::string heartbeat() const;

    // The room id, this screen's key in hex, and the last sequence read.
    const std::string& id() const { return id_; }
    const std::string& key() const { return keyHex_; }
    std::uint64_t lastSequence() const { return last_; }
    // Whether the opening was read, and the room's number of players (0 before).
    bool opened() const;
    int players() const;
    // Whether this screen only watches: out of step, or a room of other rules.
    bool watching() const { return watching_; }
    bool outOfStep() const { return outOfStep_; }
    // Seats 1 to 6 (index 0 unused).
    const std::array<Seat, 7>& seats() const { return seats_; }
    // The key with the opener's rights (the opening's, until they pass on), in hex; empty
    // before the opening.
    const std::string& opener() const;
    // The bodies this screen published that are not read back yet: the client sends them again
    // (with the same bytes) when the server is back or refused them.
    std::vector<std::string> pending() const;
    // Lines typed early that wait for this screen's prompt.
    const std::deque<std::string>& typed() const { return typed_; }
    // Every entry the room counted so far, in order: the same run of selvarn-replay with the
    // opening's seed gives the same log.
    const std::vector<std::string>& entries() const { return entries_; }
    std::uint64_t seed() const;
    // The game's digest as this screen's judge has it now.
    std::string digest() const;
    // The screen's session (its log, panel, pauses), and the judge's game.
    const Session& screen() const;
    const Game& judged() const;

  private:
    struct State;
    // What the steps of the screen's session become in a room, and the room's own work once the
    // screen's session is idle.
    void pump(Output& out);
    void sendTyped(Output& out);
    void armComputer(Output& out);
    Verdict judge(const Message& message, Output& out);
    void count(const Body& body, Output& out);
    void countBody(const Body& body, Output& out);
    void replay(Output& out);
    void keep(Steps steps, Output& out);
    // The seats the computer plays, as the Datamaskin menu checks them.
    Seats computerSeats() const;
    void notify(Output& out, Notice::Kind kind, int seat, std::string text);
    bool holds(std::string_view key) const;
    std::string publishOwn(Body body, Output& out);

    friend struct RoomBackdoor;  // tests alter the judge's game
    Session& judgeSession();

    std::string id_;
    PublicKey keyBytes_;
    std::string keyHex_;
    const Verifier& verifier_;
    std::string separator_;
    std::unique_ptr<State> state_;
    std::uint64_t last_ = 0;
    bool watching_ = false;
    bool outOfStep_ = false;
    std::array<Seat, 7> seats_ = {};
    std::deque<std::string> typed_;
    std::vector<std::string> entries_;
    // Every message read, in order, for reading the room again when this screen is out of step.
    std::vector<Message> history_;
    bool replayWanted_ = false;
    bool replayed_ = false;
};

// The text of a verdict, for traces ("counted", "unsigned", ...).
const char* VerdictName(Verdict verdict);

}  // namespace selvarn::room
