// A room as one screen sees it.
#include "room.h"

#include <algorithm>
#include <map>
#include <utility>

#include "computer.h"
#include "digest.h"
#include "game.h"
#include "split_mix_random.h"

namespace selvarn::room {
namespace {

// The built-in generator held by the room, so that its state goes into the digest; the session
// draws from it through this.
class Forward final : public RandomSource {
  public:
    explicit Forward(SplitMixRandom& generator) : generator_(generator) {}
    float next() override { return generator_.next(); }
    void reseed() override { generator_.reseed(); }

  private:
    // Held by reference, not owned: the State that holds the generator must outlive the session
    // that draws through this.
    SplitMixRandom& generator_;
};

// The seat whose prompt is up: the one the computer could answer, the name's seat, or 0 for a
// prompt of no seat (the number of players, the Enters of the year's start and after a victory).
int PromptSeat(const Game& game) {
    if (const std::optional<int> seat = SeatToMove(game)) {
        return *seat;
    }
    // The range check matters because callers use the result as an index into seats_; a
    // NamingPlayer outside 1..kMaxSeats falls through to 0.
    if (game.Phase == Phase::Names && game.NamingPlayer >= 1 && game.NamingPlayer <= kMaxSeats) {
        return game.NamingPlayer;
    }
    return 0;
}

// Why a line of this screen was not counted, as the player is told.
std::string Reason(Verdict verdict) {
    switch (verdict) {
        case Verdict::StalePrompt:
            return "et annet svar kom først.";
        case Verdict::NotSeatsPrompt:
            return "det er ikke din tur.";
        case Verdict::WrongCount:
            return "rommet er for et annet antall spillere.";
        case Verdict::Watching:
            return "denne skjermen ser bare på.";
        case Verdict::NotHolder:
            return "plassen er ikke din.";
        case Verdict::SeatTaken:
            return "plassen er tatt.";
        default:
            return "rommet tok det ikke.";
    }
}

}  // namespace

// Holds what a replay throws away and builds anew. Two sessions play the same entries: the judge
// takes each one as soon as it counts, and the screen plays it later through toShow, at the pace
// the player sees. Rules, prompts and digests are read from the judge, since the screen may lag
// behind it.
struct Room::State {
    Body opening;
    std::string opener;  // the key with the opener's rights
    // Declared before the judge, which draws from it through a reference: members are destroyed in
    // reverse order, so the judge goes first.
    std::unique_ptr<SplitMixRandom> judgeGenerator;
    std::unique_ptr<Session> judge;
    std::unique_ptr<Session> screen;
    // Counted entries the screen has not played yet: the text, the seat of its prompt, and
    // whether it was made at another screen or by the computer (heard as the computer's).
    struct Shown {
        std::string text;
        int seat = 0;
        bool elsewhere = false;
    };
    std::deque<Shown> toShow;
    // True from construction until caughtUp() or the end of a replay. While it holds, pauses are
    // skipped and nothing is drawn, announced or sent.
    bool catchingUp = true;
    // The pause setting to give back to the screen's session once catching up ends, as its pauses
    // are off until then.
    bool screenPauses = true;
    // This screen's bodies not read back yet, in order; the entry among them, if any.
    std::vector<std::string> pending;
    // The one hand-typed entry on its way. While it is set, sendTyped() holds back the next line
    // and alarm() sends nothing.
    std::optional<Body> pendingEntry;
    // Keys whose entries were passed over for their digest since the last entry counted.
    std::set<std::string> mismatched;
    // Votes to free the opener's seat.
    std::set<std::string> votes;
    // The prompt the computer's alarm is set for.
    std::optional<std::uint64_t> alarmFor;
    // Keys heard on the presence subject.
    std::set<std::string> heard;
    bool connected = true;
};

Room::Room(std::string id, const PublicKey& key, const Verifier& verifier, std::string separator)
    : id_(std::move(id)),
      keyBytes_(key),
      keyHex_(Hex(key)),
      verifier_(verifier),
      separator_(std::move(separator)),
      state_(std::make_unique<State>()) {}

// Defined here, where State is a complete type, as the unique_ptr needs that to delete it.
Room::~Room() = default;

// Only builds the bytes: nothing is published or put in pending, and the room stays unopened until
// such a body comes back through receive().
std::string Room::openingBody(std::uint64_t seed, int players, std::string_view name) const {
    Body body;
    body.kind = Kind::Open;
    body.room = id_;
    body.key = keyHex_;
    body.rules = std::string(kRulesVersion);
    body.seed = seed;
    body.players = players;
    body.name = std::string(name);
    return Encode(body);
}

bool Room::opened() const {
    return state_->judge != nullptr;
}

// Being 0 before the opening, this makes a check such as seat > players() refuse every seat until
// then.
int Room::players() const {
    return opened() ? state_->opening.players : 0;
}

const std::string& Room::opener() const {
    return state_->opener;
}

std::uint64_t Room::seed() const {
    return state_->opening.seed;
}

// Taken from the judge, so it does not depend on how far the screen has played. The generator's
// state is part of it, so two games that look alike but have drawn differently still give
// different digests.
std::string Room::digest() const {
    if (!opened()) {
        return std::string(64, '0');
    }
    return GameDigest(state_->judge->game(), state_->judge->entries(),
                      state_->judgeGenerator->state());
}

// May be called only once opened() is true: the judge and the screen are made together when the
// opening counts, and the pointer is null before that.
const Session& Room::screen() const {
    return *state_->screen;
}

const Game& Room::judged() const {
    return state_->judge->game();
}

Session& Room::judgeSession() {
    return *state_->judge;
}

std::vector<std::string> Room::pending() const {
    return state_->pending;
}

// Starts at index 1 because seats_ is indexed by seat number and 0 stands for no seat.
bool Room::holds(std::string_view key) const {
    return std::any_of(seats_.begin() + 1, seats_.end(),
                       [&](const Seat& seat) { return seat.holder == key; });
}

void Room::notify(Output& out, Notice::Kind kind, int seat, std::string text) {
    out.notices.push_back({kind, seat, std::move(text)});
}

// Every body of this screen's that goes into the stream passes through here. The exact bytes are
// kept in pending, since receive() knows its own messages by comparing bytes and connection()
// sends the same ones again. Nothing in the room changes yet; that happens when the body is read
// back and counts.
std::string Room::publishOwn(Body body, Output& out) {
    body.room = id_;
    body.key = keyHex_;
    std::string bytes = Encode(body);
    state_->pending.push_back(bytes);
    out.publish.push_back(bytes);
    return bytes;
}

Room::Output Room::receive(const Message& message) {
    Output out;
    // Sequences must rise but may have gaps: after 7, another 7 or a 5 is dropped, while 9 is
    // read.
    if (message.sequence <= last_) {
        return out;  // delivered again after a reconnect: read already
    }
    last_ = message.sequence;
    // Kept whatever the verdict turns out to be, because a replay judges the whole stream again
    // and may come to other verdicts.
    history_.push_back(message);
    const Verdict verdict = judge(message, out);
    out.verdicts.emplace_back(message.sequence, verdict);
    // judge() only asks for the replay. It runs here, after judge() has returned, because it
    // replaces state_, to which judge() still holds references. Setting replayed_ first makes a
    // mismatch found during the replay itself lead to watching instead of a second replay.
    if (replayWanted_) {
        replayWanted_ = false;
        replayed_ = true;
        replay(out);
    }
    // One of this screen's own bodies read back: it counted or it did not; either way it is no
    // longer to be sent.
    auto& pending = state_->pending;
    const auto own = std::find(pending.begin(), pending.end(), message.body);
    if (own != pending.end()) {
        pending.erase(own);
        // pending also holds seat claims and the computer's entries. Only the hand-typed entry has
        // a line to give back, so only that one is compared here.
        if (state_->pendingEntry && Encode(*state_->pendingEntry) == message.body) {
            if (verdict != Verdict::Counted) {
                const std::string text = state_->pendingEntry->text;
                out.steps.push_back({Step::Kind::RestoreInput, text, 0, {}, {}, {}});
                notify(out, Notice::Kind::Refused, state_->pendingEntry->seat,
                       "Ikke sendt, " + Reason(verdict) + " Linjen er tilbake i feltet.");
            }
            state_->pendingEntry.reset();
        }
    }
    // An entry of this screen's that another entry for the same prompt came before: it goes
    // back to the input line at once, and its copy, when it comes, is passed over as stale.
    if (verdict == Verdict::Counted && state_->pendingEntry && opened() &&
        state_->pendingEntry->prompt < state_->judge->entries()) {
        const std::string stale = Encode(*state_->pendingEntry);
        // Taken out of pending so that a reconnect does not send it again.
        pending.erase(std::remove(pending.begin(), pending.end(), stale), pending.end());
        out.steps.push_back({Step::Kind::RestoreInput, state_->pendingEntry->text, 0, {}, {}, {}});
        notify(out, Notice::Kind::Refused, state_->pendingEntry->seat,
               "Ikke sendt, " + Reason(Verdict::StalePrompt) + " Linjen er tilbake i feltet.");
        state_->pendingEntry.reset();
    }
    // Comes after the pending entry is settled, because sendTyped() sends the next waiting line
    // only when none is on its way.
    pump(out);
    return out;
}

// Decides from the message and the state built by earlier messages alone who may do what, so
// screens reading the same stream can reach the same verdicts. The checks go from form to
// signature to room to rights, and the first that fails names the verdict. Only a message that
// passes them all reaches count(), the one place where the room's seats and game move on.
Verdict Room::judge(const Message& message, Output& out) {
    const std::optional<std::string> signature = FromHex(message.signature, 64);
    if (!signature) {
        return Verdict::Unsigned;
    }
    const Parsed parsed = Parse(message.body);
    // Presence bodies have their own way in, heard(), and have no place in the numbered stream.
    if (!parsed.body || parsed.body->kind == Kind::Here) {
        return Verdict::BadBody;
    }
    const Body& body = *parsed.body;
    PublicKey key;
    Signature bytes;
    // The dereference relies on Parse() having let through only a key of 32 bytes in hex.
    const std::string keyBytes = *FromHex(body.key, 32);
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
    std::copy(signature->begin(), signature->end(), bytes.begin());
    // Checked over the received bytes, not a new encoding, and against the key the body itself
    // names. It ties the body to that key; what the key may do is decided further down from the
    // seats.
    if (!verifier_.verify(message.body, bytes, key)) {
        return Verdict::BadSignature;
    }
    if (body.room != id_) {
        return Verdict::OtherRoom;
    }
    if (!opened()) {
        // Once an opening with other rules has set watching_, a later opening cannot open the room
        // on this screen either.
        if (body.kind != Kind::Open || watching_) {
            return Verdict::NotOpened;
        }
        if (body.rules != kRulesVersion) {
            watching_ = true;
            notify(out, Notice::Kind::OtherRules, 0,
                   "Rommet er laget med en annen utgave av Selvarn. Denne skjermen ser bare på.");
            return Verdict::OtherRules;
        }
        count(body, out);
        return Verdict::Counted;
    }
    // The first opening that counts is the room's; any later one is refused, whoever sends it.
    if (body.kind == Kind::Open) {
        return Verdict::NotOpened;
    }
    if (watching_) {
        return Verdict::Watching;
    }
    // Checked before seats_ is indexed. Seat 0 passes, as entries for a prompt of no seat carry
    // it.
    if (body.seat > state_->opening.players) {
        return Verdict::SeatOutOfRange;
    }
    const Seat& seat = seats_[static_cast<std::size_t>(body.seat)];
    switch (body.kind) {
        case Kind::Seat:
            // Two screens may claim the same seat at the same time. The claim that comes first in
            // the stream gets it, and the later one ends here.
            if (!seat.holder.empty()) {
                return Verdict::SeatTaken;
            }
            break;
        case Kind::Leave:
            if (seat.holder != body.key) {
                return Verdict::NotHolder;
            }
            break;
        case Kind::Free:
            // A holder gives up their own seat with Leave, so Free is refused for an empty seat
            // and for the sender's own.
            if (seat.holder.empty() || seat.holder == body.key) {
                return Verdict::NotHolder;
            }
            if (body.key != state_->opener) {
                // Only the opener's seat may be freed by the others, each holding a seat.
                if (seat.holder != state_->opener || !holds(body.key)) {
                    return Verdict::NotHolder;
                }
            }
            break;
        case Kind::Computer:
            // A taken seat is switched by its holder alone. A free one may be handed over by any
            // key that already holds a seat, and countBody() relies on that when it looks for the
            // name to copy.
            if (seat.holder.empty() ? !holds(body.key) : seat.holder != body.key) {
                return Verdict::NotHolder;
            }
            break;
        case Kind::Entry: {
            const Game& game = state_->judge->game();
            // Tested before the seat and the holder: an entry that lost the race for its prompt
            // would otherwise be measured against the next prompt and refused for a misleading
            // reason.
            if (body.prompt < state_->judge->entries()) {
                return Verdict::StalePrompt;
            }
            const int prompt = PromptSeat(game);
            // An entry ahead of this screen answers a prompt that the judge has not reached, so
            // the seat and holder checks below would compare it with the wrong prompt and are
            // skipped.
            const bool ahead = body.prompt > state_->judge->entries();
            if (!ahead && body.seat != prompt) {
                return Verdict::NotSeatsPrompt;
            }
            if (!ahead &&
                ((prompt == 0 || body.computer) ? !holds(body.key) : seat.holder != body.key)) {
                return Verdict::NotHolder;
            }
            // An entry for a later prompt than this screen's means it passed over one that the
            // others counted: as good a sign of a game gone astray as another digest.
            if (ahead || body.digest != digest()) {
                // Only seats' holders bear witness: anyone else's key could be made at will.
                if (body.key != keyHex_ && holds(body.key)) {
                    state_->mismatched.insert(body.key);
                }
                // A set, so that a player with several seats counts once.
                std::set<std::string> others;
                for (int s = 1; s <= state_->opening.players; ++s) {
                    const std::string& holder = seats_[static_cast<std::size_t>(s)].holder;
                    if (!holder.empty() && holder != keyHex_) {
                        others.insert(holder);
                    }
                }
                // Two different keys must disagree with this screen, or the only other player
                // where there is just one. With holders A, B and C on three screens, B alone is
                // not enough for A; B and C are. The same key disagreeing twice still counts once,
                // and the tally starts over with each entry that counts.
                if (state_->mismatched.size() >= 2 ||
                    (others.size() == 1 && state_->mismatched.size() == 1)) {
                    if (!replayed_) {
                        // Once: the whole stream is read again from its start.
                        replayWanted_ = true;
                        notify(out, Notice::Kind::OutOfStep, 0,
                               "Denne skjermen er ute av takt med rommet og leser rommet på nytt.");
                    } else {
                        watching_ = true;
                        outOfStep_ = true;
                        notify(out, Notice::Kind::OutOfStep, 0,
                               "Denne skjermen er ute av takt med rommet og ser bare på fra nå "
                               "av.");
                    }
                }
                return Verdict::WrongDigest;
            }
            const bool computerMove = prompt > 0 && seat.computer && SeatToMove(game) == prompt;
            // Works both ways: an entry marked as the computer's is refused where a person should
            // answer, and a hand-made one is refused where the computer should. The text must
            // equal what this screen works out for itself, so whoever sends the computer's move
            // has no say in it.
            if (body.computer != computerMove ||
                (computerMove && body.text != ComputerEntry(game))) {
                return Verdict::ComputerMismatch;
            }
            // The number of players was fixed by the opening: in a room for 3, only "3" is
            // accepted here.
            if (game.Phase == Phase::PlayerCount &&
                body.text != std::to_string(state_->opening.players)) {
                return Verdict::WrongCount;
            }
            break;
        }
        case Kind::Open:
        case Kind::Here:
            return Verdict::BadBody;
    }
    count(body, out);
    return Verdict::Counted;
}

// Wraps countBody(), which has early returns, so that mine and connected are worked out afresh
// after every counted body. Both are derived fields: a seat of this screen's follows its own
// connection, another follows the keys heard.
void Room::count(const Body& body, Output& out) {
    countBody(body, out);
    for (int i = 1; i <= kMaxSeats; ++i) {
        Seat& seat = seats_[static_cast<std::size_t>(i)];
        seat.mine = !seat.holder.empty() && seat.holder == keyHex_;
        seat.connected = seat.mine ? state_->connected : state_->heard.contains(seat.holder);
    }
}

void Room::countBody(const Body& body, Output& out) {
    State& s = *state_;
    // While catching up, old events change the seats without telling the player about each one.
    const bool live = !s.catchingUp;
    const auto seatName = [&](int seat) {
        const std::string& name = seats_[static_cast<std::size_t>(seat)].name;
        return name.empty() ? "Plass " + std::to_string(seat) : name;
    };
    switch (body.kind) {
        case Kind::Open: {
            s.opening = body;
            s.opener = body.key;
            s.judgeGenerator = std::make_unique<SplitMixRandom>(body.seed);
            // The judge draws through Forward, so digest() can read the generator's state. The
            // screen below gets a generator of its own from the same seed: sharing one would let
            // the two sessions, which play the same entries at different times, take each other's
            // draws.
            s.judge = std::make_unique<Session>(std::make_unique<Forward>(*s.judgeGenerator));
            s.judge->setPauses(false);
            s.judge->recordStart();
            s.screen = std::make_unique<Session>(Session::SeededRandom(body.seed));
            s.screen->setDecimalSeparator(separator_);
            // The opener holds seat 1 from the opening itself, without a separate claim.
            seats_[1].holder = body.key;
            seats_[1].name = body.name;
            out.reset = true;
            keep(s.screen->start(), out);
            // Read before the pauses are switched off below, or the setting to go back to would be
            // lost.
            s.screenPauses = s.screen->pauses();
            if (s.catchingUp) {
                s.screen->setPauses(false);
            }
            if (live) {
                notify(out, Notice::Kind::Joined, 1,
                       body.name + " har åpnet rommet og tatt plass 1.");
            }
            return;
        }
        case Kind::Seat:
            seats_[static_cast<std::size_t>(body.seat)].holder = body.key;
            seats_[static_cast<std::size_t>(body.seat)].name = body.name;
            if (live) {
                notify(out, Notice::Kind::Joined, body.seat,
                       body.name + " har tatt plass " + std::to_string(body.seat) + ".");
            }
            break;
        case Kind::Leave:
        case Kind::Free: {
            Seat& seat = seats_[static_cast<std::size_t>(body.seat)];
            // The opener's Free and a holder's Leave take effect at once. Anyone else's Free is
            // one vote, and a repeated vote from the same key adds nothing.
            if (body.kind == Kind::Free && body.key != s.opener) {
                s.votes.insert(body.key);
                std::set<std::string> others;
                for (int i = 1; i <= s.opening.players; ++i) {
                    const std::string& holder = seats_[static_cast<std::size_t>(i)].holder;
                    if (!holder.empty() && holder != s.opener) {
                        others.insert(holder);
                    }
                }
                // More than half is needed: with three others, one vote gives 2 <= 3 and waits,
                // while two give 4 > 3 and free the seat. With two others both must vote; a single
                // other decides alone.
                if (s.votes.size() * 2 <= others.size()) {
                    return;  // not yet over half of the others
                }
                // The opener's rights pass to the lowest seat's holder among the others.
                for (int i = 1; i <= s.opening.players; ++i) {
                    const std::string& holder = seats_[static_cast<std::size_t>(i)].holder;
                    if (!holder.empty() && holder != s.opener) {
                        s.opener = holder;
                        // Stopping here is needed: s.opener has just changed, so going on would
                        // pass the rights to the next different holder.
                        break;
                    }
                }
                s.votes.clear();
            }
            // Fetched before the name is cleared, as the notice needs it. The computer flag is
            // left alone, so a seat handed to the computer is still played after its holder goes,
            // with the other holders' screens sending its moves.
            const std::string name = seatName(body.seat);
            seat.holder.clear();
            seat.name.clear();
            if (live) {
                notify(out, Notice::Kind::Left, body.seat,
                       name + " har forlatt plass " + std::to_string(body.seat) +
                           ". Plassen er ledig.");
            }
            break;
        }
        case Kind::Computer: {
            Seat& seat = seats_[static_cast<std::size_t>(body.seat)];
            if (seat.holder.empty()) {
                // A free seat is taken by the one who hands it to the computer.
                seat.holder = body.key;
                // The new holder's name comes from their lowest other seat. judge() has made sure
                // there is one.
                for (int i = 1; i <= kMaxSeats; ++i) {
                    if (seats_[static_cast<std::size_t>(i)].holder == body.key && i != body.seat) {
                        seat.name = seats_[static_cast<std::size_t>(i)].name;
                        break;
                    }
                }
            }
            seat.computer = body.on;
            Step step;
            step.kind = Step::Kind::Computer;
            step.value = std::clamp<int>(s.screen->game().PlayerCount, 0, kMaxSeats);
            step.seats = computerSeats();
            out.steps.push_back(std::move(step));
            if (live) {
                notify(out, Notice::Kind::Computer, body.seat,
                       body.on ? "Datamaskinen spiller plass " + std::to_string(body.seat) + "."
                               : "Plass " + std::to_string(body.seat) +
                                     " spilles ikke lenger av datamaskinen.");
            }
            break;
        }
        case Kind::Entry:
            // The judge moves on at once, so the next message is judged against the new prompt
            // even if the screen is still in a pause. The screen gets the entry through toShow
            // when pump() finds it ready.
            s.judge->recordEntry(body.text);
            entries_.push_back(body.text);
            s.toShow.push_back({body.text, body.seat, body.computer || body.key != keyHex_});
            s.mismatched.clear();
            // The prompt has been answered, so the alarm set for it lapses and armComputer() may
            // set one for the next.
            s.alarmFor.reset();
            break;
        case Kind::Here:
            break;
    }
}

Seats Room::computerSeats() const {
    Seats seats = {};
    for (int i = 1; i <= kMaxSeats; ++i) {
        seats[static_cast<std::size_t>(i)] = seats_[static_cast<std::size_t>(i)].computer;
    }
    return seats;
}

// Passes a session's steps on to the output, leaving out or changing those that do not suit a
// room. Steps the room itself makes are pushed straight to out.steps and skip this filter, which
// is how RestoreInput still reaches the input line.
void Room::keep(Steps steps, Output& out) {
    State& s = *state_;
    for (Step& step : steps) {
        if (step.kind == Step::Kind::ClearInput || step.kind == Step::Kind::RestoreInput) {
            continue;  // the input line is this screen's: the room's entries never touch it
        }
        if (step.kind == Step::Kind::Computer) {
            // The Datamaskin menu follows the room's seats, not the screen's session's.
            step.seats = computerSeats();
        }
        if (s.catchingUp && (step.kind == Step::Kind::Show || step.kind == Step::Kind::Announce ||
                             step.kind == Step::Kind::Beep || step.kind == Step::Kind::Wait)) {
            continue;  // catching up: the log is drawn once at the end, silently
        }
        out.steps.push_back(std::move(step));
    }
}

// Brings the screen as far towards the judge as it can go now, then sends what waits. It stops at
// a pause or an open panel, so whatever may end one of these has to call it again, as tick(),
// mapButton() and colourEntered() do.
void Room::pump(Output& out) {
    State& s = *state_;
    if (!s.screen) {
        return;
    }
    for (;;) {
        // While catching up no timer is waited for: each pause is ticked through on the spot until
        // the session no longer waits.
        if (s.catchingUp && s.screen->waiting()) {
            keep(s.screen->tick(), out);
            continue;
        }
        if (s.toShow.empty() || s.screen->busy() || s.screen->panelShowing()) {
            break;
        }
        const State::Shown entry = std::move(s.toShow.front());
        s.toShow.pop_front();
        keep(entry.elsewhere ? s.screen->enterFrom(entry.text, entry.seat)
                             : s.screen->enter(entry.text),
             out);
    }
    // A Wait step goes last.
    const auto wait = std::find_if(out.steps.begin(), out.steps.end(),
                                   [](const Step& step) { return step.kind == Step::Kind::Wait; });
    if (wait != out.steps.end() && wait + 1 != out.steps.end()) {
        // Moved out first, because erase() makes the iterator invalid.
        Step step = std::move(*wait);
        out.steps.erase(wait);
        out.steps.push_back(std::move(step));
    }
    // Only when the screen has shown everything that counted does the player see the prompt the
    // judge is at. Sending earlier would answer a prompt not yet on the screen.
    if (!s.catchingUp && s.toShow.empty() && !s.screen->busy()) {
        sendTyped(out);
        armComputer(out);
    }
}

// Sends at most one line, since pendingEntry then ends the loop; the loop goes round again only
// after a line refused here. Lines that must wait for another player's turn stay in typed_ in
// order.
void Room::sendTyped(Output& out) {
    State& s = *state_;
    while (!typed_.empty() && !s.pendingEntry && !watching_ && s.connected) {
        const Game& game = s.judge->game();
        const int seat = PromptSeat(game);
        const Seat& holder = seats_[static_cast<std::size_t>(seat)];
        const bool computerMove = seat > 0 && holder.computer && SeatToMove(game) == seat;
        // A prompt of no seat may be answered by any holder, and the first answer in the stream
        // counts. On a seat the computer plays, the holder's typed lines wait.
        const bool mine = seat == 0 ? holds(keyHex_) : holder.holder == keyHex_ && !computerMove;
        if (!mine) {
            return;
        }
        std::string text = std::move(typed_.front());
        typed_.pop_front();
        std::string why;
        const BodyError error = CheckText(text, kMaxText, false);
        if (error == BodyError::FieldTooLong) {
            why = "linjen er lengre enn " + std::to_string(kMaxText) + " tegn.";
        } else if (error != BodyError::None) {
            why = "linjen har tegn som ikke kan sendes.";
        } else if (game.Phase == Phase::PlayerCount && text != std::to_string(s.opening.players)) {
            why = "rommet er for " + std::to_string(s.opening.players) + " spillere.";
        }
        if (!why.empty()) {
            out.steps.push_back({Step::Kind::RestoreInput, text, 0, {}, {}, {}});
            notify(out, Notice::Kind::Refused, seat,
                   "Ikke sendt, " + why + " Linjen er tilbake i feltet.");
            continue;
        }
        Body body;
        body.kind = Kind::Entry;
        body.seat = seat;
        // The prompt's number and the digest tie the line to this exact position: if another entry
        // counts first, it becomes stale instead of answering the next prompt.
        body.prompt = s.judge->entries();
        body.text = std::move(text);
        body.digest = digest();
        body.computer = false;
        // Filled in although publishOwn() sets them too: the copy in pendingEntry must encode to
        // the very bytes that are published, or receive() would not know it again.
        body.room = id_;
        body.key = keyHex_;
        s.pendingEntry = body;
        publishOwn(body, out);
    }
}

void Room::armComputer(Output& out) {
    State& s = *state_;
    // pump() comes here often, so the alarm is set once for each prompt and not pushed back. An
    // unset alarmFor never equals a number, so the first call for a prompt gets through.
    if (watching_ || s.alarmFor == s.judge->entries()) {
        return;
    }
    const Game& game = s.judge->game();
    const std::optional<int> seat = SeatToMove(game);
    if (!seat || !seats_[static_cast<std::size_t>(*seat)].computer) {
        return;
    }
    // The holder's screen sends the computer's entry after the switchable pause; if none comes,
    // the other holders present (heard on the room's presence subject, and this screen), lowest
    // seat first, after 3 s, 6 s, ... A holder whose screen is gone takes no place in the line.
    int delay = 0;
    if (seats_[static_cast<std::size_t>(*seat)].holder == keyHex_) {
        delay = Session::SwitchedPauseMs;
    } else {
        std::vector<std::string> order;
        for (int i = 1; i <= s.opening.players; ++i) {
            const std::string& holder = seats_[static_cast<std::size_t>(i)].holder;
            const bool present = holder == keyHex_ || s.heard.contains(holder);
            // Each key takes one place, at its lowest seat. If the computer's seat is B's, and A
            // in seat 1 and C in seat 3 are present, A waits 3000 ms and C 6000 ms; with A gone, C
            // moves up to 3000 ms.
            if (present && holder != seats_[static_cast<std::size_t>(*seat)].holder &&
                std::find(order.begin(), order.end(), holder) == order.end()) {
                order.push_back(holder);
            }
        }
        const auto me = std::find(order.begin(), order.end(), keyHex_);
        // A screen without a seat does not send the computer's moves, as judge() would refuse
        // them.
        if (me == order.end()) {
            return;
        }
        delay = 3000 * static_cast<int>(me - order.begin() + 1);
    }
    s.alarmFor = s.judge->entries();
    out.alarmMs = delay;
}

// Everything is checked again, because an entry may have counted or the seat may have been taken
// back from the computer since the alarm was set. If two screens send the move all the same, the
// first to count makes the other stale.
Room::Output Room::alarm() {
    Output out;
    State& s = *state_;
    if (!opened() || watching_ || !s.alarmFor || *s.alarmFor != s.judge->entries() ||
        s.pendingEntry) {
        return out;
    }
    const Game& game = s.judge->game();
    const std::optional<int> seat = SeatToMove(game);
    if (!seat || !seats_[static_cast<std::size_t>(*seat)].computer) {
        return out;
    }
    Body body;
    body.kind = Kind::Entry;
    body.seat = *seat;
    body.prompt = s.judge->entries();
    body.text = ComputerEntry(game);
    body.digest = digest();
    body.computer = true;
    // Not kept as pendingEntry: nobody typed it, so a refusal must not put it in the input line.
    publishOwn(body, out);
    return out;
}

void Room::replay(Output& out) {
    // This screen's game starts again from the room's opening, and every message is judged
    // again in order, as when joining; what it sent and typed stays.
    std::unique_ptr<State> old = std::move(state_);
    // A fresh State starts in catching up, so the old messages are judged without notices about
    // seats and played without pauses. The keys heard are carried over before judging, as count()
    // reads them to mark seats connected.
    state_ = std::make_unique<State>();
    state_->pending = std::move(old->pending);
    state_->pendingEntry = std::move(old->pendingEntry);
    state_->connected = old->connected;
    state_->heard = std::move(old->heard);
    const bool pauses = old->screen ? old->screen->pauses() : true;
    old.reset();
    seats_ = {};
    entries_.clear();
    watching_ = false;
    const std::uint64_t last = last_;
    for (const Message& message : history_) {
        last_ = message.sequence;
        // Calls judge() and not receive(), which would add to history_ while it is being walked
        // and report each verdict a second time.
        judge(message, out);
    }
    last_ = last;
    // Two passes: this one plays the entries silently, and the one after catchingUp is cleared may
    // send typed lines and set the computer's alarm. The single Show between them draws the
    // result.
    pump(out);
    state_->catchingUp = false;
    if (state_->screen) {
        state_->screen->setPauses(pauses);
        state_->screenPauses = pauses;
        out.steps.push_back({Step::Kind::Show, {}, 0, {}, {}, {}});
    }
    pump(out);
}

// To be called when the stored messages have been read; a second call does nothing. Until then no
// typed line is sent and no computer alarm is set.
Room::Output Room::caughtUp() {
    Output out;
    State& s = *state_;
    if (!s.catchingUp) {
        return out;
    }
    pump(out);
    s.catchingUp = false;
    if (s.screen) {
        s.screen->setPauses(s.screenPauses);
        out.steps.push_back({Step::Kind::Show, {}, 0, {}, {}, {}});
        notify(out, Notice::Kind::CaughtUp, 0,
               "Rommet er lest inn: " + std::to_string(entries_.size()) + " trekk.");
    }
    pump(out);
    return out;
}

Room::Output Room::enter(std::string_view text) {
    Output out;
    State& s = *state_;
    if (s.screen && !s.screen->busy() && s.screen->panelShowing()) {
        return out;  // as offline: Enter does nothing while the panel shows
    }
    // The field is emptied first, so that a RestoreInput later in the same output puts the line
    // back instead of being wiped.
    out.steps.push_back({Step::Kind::ClearInput, {}, 0, {}, {}, {}});
    if (watching_) {
        out.steps.push_back({Step::Kind::RestoreInput, std::string(text), 0, {}, {}, {}});
        notify(out, Notice::Kind::Refused, 0,
               "Ikke sendt, " + Reason(Verdict::Watching) + " Linjen er tilbake i feltet.");
        return out;
    }
    // Each line goes through the queue, even if it can be sent at once, so lines leave in the
    // order typed. Before the room opens they simply wait here.
    typed_.emplace_back(text);
    if (opened()) {
        pump(out);
    }
    // Anything still queued is waiting for a turn, an answer or the connection. A line sent or
    // refused by pump() has already left the queue.
    if (!typed_.empty()) {
        notify(out, Notice::Kind::Waiting, 0, "Venter på din tur: " + std::string(text));
    }
    return out;
}

Room::Output Room::tick() {
    Output out;
    if (!state_->screen) {
        return out;
    }
    keep(state_->screen->tick(), out);
    pump(out);
    return out;
}

// Asks for the seat without taking it: seats_ changes when the claim is read back and counts, and
// another screen's claim may come first.
Room::Output Room::claim(int seat, std::string_view name) {
    Output out;
    if (!opened() || seat < 1 || seat > players() ||
        !seats_[static_cast<std::size_t>(seat)].holder.empty()) {
        return out;
    }
    Body body;
    body.kind = Kind::Seat;
    body.seat = seat;
    body.name = std::string(name);
    body.room = id_;
    body.key = keyHex_;
    // The room and key are set above because the body is checked as a whole before publishOwn()
    // gets it. A name that does not pass sends nothing.
    if (Validate(body) != BodyError::None) {
        return out;
    }
    publishOwn(body, out);
    return out;
}

Room::Output Room::giveUp(int seat) {
    Output out;
    if (!opened() || seat < 1 || seat > players() ||
        seats_[static_cast<std::size_t>(seat)].holder != keyHex_) {
        return out;
    }
    Body body;
    body.kind = Kind::Leave;
    body.seat = seat;
    publishOwn(body, out);
    return out;
}

// Whether this screen may free the seat is left to judge() when the body is read back. For anyone
// but the opener it is only a vote.
Room::Output Room::freeSeat(int seat) {
    Output out;
    if (!opened() || seat < 1 || seat > players()) {
        return out;
    }
    Body body;
    body.kind = Kind::Free;
    body.seat = seat;
    publishOwn(body, out);
    return out;
}

Room::Output Room::setComputer(int seat, bool on) {
    Output out;
    if (!opened() || seat < 1 || seat > players()) {
        return out;
    }
    Body body;
    body.kind = Kind::Computer;
    body.seat = seat;
    body.on = on;
    publishOwn(body, out);
    return out;
}

Room::Output Room::switchPauses() {
    Output out;
    if (state_->screen) {
        keep(state_->screen->switchPauses(), out);
        state_->screenPauses = state_->screen->pauses();
        pump(out);
    }
    return out;
}

Room::Output Room::mapButton() {
    Output out;
    if (state_->screen) {
        keep(state_->screen->mapButton(), out);
        // The button may have closed the panel that held entries back, so they are played now.
        pump(out);
    }
    return out;
}

Room::Output Room::chooseColour(ColourTarget target) {
    Output out;
    if (state_->screen) {
        keep(state_->screen->chooseColour(target), out);
    }
    return out;
}

Room::Output Room::colourEntered(std::string_view entry) {
    Output out;
    if (state_->screen) {
        keep(state_->screen->colourEntered(entry), out);
        pump(out);
    }
    return out;
}

Room::Output Room::connection(bool up) {
    Output out;
    if (up == state_->connected) {
        return out;
    }
    state_->connected = up;
    if (up) {
        notify(out, Notice::Kind::ServerFound, 0, "Forbindelsen til tjeneren er tilbake.");
        // A body that got through before the break may then be read twice. For an entry the second
        // copy answers a prompt already passed and is refused as stale, and as its bytes have left
        // pending, nothing goes back to the input line.
        out.publish = state_->pending;  // sent again, the same bytes
        pump(out);
    } else {
        notify(out, Notice::Kind::ServerLost, 0,
               "Forbindelsen til tjeneren er brutt. Det du skriver, sendes når den er tilbake.");
    }
    return out;
}

Room::Output Room::roomFull(std::string_view refused) {
    Output out;
    State& s = *state_;
    s.pending.erase(std::remove(s.pending.begin(), s.pending.end(), refused), s.pending.end());
    // The entry the server refused will never count: it goes back to the input line with the
    // lines typed after it, as lines that wait come back.
    const bool restored = s.pendingEntry && Encode(*s.pendingEntry) == refused;
    if (restored) {
        std::string back = s.pendingEntry->text;
        for (const std::string& text : typed_) {
            back += text;
        }
        typed_.clear();
        s.pendingEntry.reset();
        out.steps.push_back({Step::Kind::RestoreInput, back, 0, {}, {}, {}});
    }
    notify(out, Notice::Kind::Full, 0,
           restored ? "Rommet er fullt. Det som er spilt, står. Linjen er tilbake i feltet."
                    : "Rommet er fullt. Det som er spilt, står.");
    // From here on judge() counts nothing more and typed lines come straight back, while the game
    // so far stays on the screen.
    watching_ = true;
    return out;
}

// Takes presence messages, which are neither numbered nor kept in history_. A key without a seat
// is remembered too, so that count() marks its seat connected if it claims one later.
Room::Output Room::heard(const Message& message) {
    Output out;
    const std::optional<std::string> signature = FromHex(message.signature, 64);
    const Parsed parsed = Parse(message.body);
    if (!signature || !parsed.body || parsed.body->kind != Kind::Here || parsed.body->room != id_) {
        return out;
    }
    PublicKey key;
    Signature bytes;
    const std::string keyBytes = *FromHex(parsed.body->key, 32);
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
    std::copy(signature->begin(), signature->end(), bytes.begin());
    if (!verifier_.verify(message.body, bytes, key)) {
        return out;
    }
    const std::string& who = parsed.body->key;
    // insert() reports false for a key already known, so repeated heartbeats give no new notice
    // until silent() has removed the key. This screen's own key is remembered but not announced.
    if (!state_->heard.insert(who).second || who == keyHex_) {
        return out;
    }
    for (int i = 1; i <= kMaxSeats; ++i) {
        Seat& seat = seats_[static_cast<std::size_t>(i)];
        if (seat.holder == who) {
            seat.connected = true;
        }
    }
    for (int i = 1; i <= kMaxSeats; ++i) {
        const Seat& seat = seats_[static_cast<std::size_t>(i)];
        if (seat.holder == who) {
            notify(out, Notice::Kind::Connected, i, seat.name + " er tilkoblet.");
            break;
        }
    }
    return out;
}

// The counterpart of heard(). All of the key's seats are marked, but the player is told once, at
// the lowest of them.
Room::Output Room::silent(std::string_view key) {
    Output out;
    if (state_->heard.erase(std::string(key)) == 0) {
        return out;
    }
    bool told = false;
    for (int i = 1; i <= kMaxSeats; ++i) {
        Seat& seat = seats_[static_cast<std::size_t>(i)];
        if (seat.holder == key) {
            seat.connected = false;
            if (!told) {
                notify(out, Notice::Kind::Gone, i, seat.name + " er ikke lenger tilkoblet.");
                told = true;
            }
        }
    }
    return out;
}

// Encoded without publishOwn(), so a beat that is lost is not sent again after a reconnect. It
// carries the last sequence this screen has read.
std::string Room::heartbeat() const {
    Body body;
    body.kind = Kind::Here;
    body.room = id_;
    body.key = keyHex_;
    body.read = last_;
    return Encode(body);
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Counted:
            return "counted";
        case Verdict::Unsigned:
            return "unsigned";
        case Verdict::BadSignature:
            return "bad-signature";
        case Verdict::BadBody:
            return "bad-body";
        case Verdict::OtherRoom:
            return "other-room";
        case Verdict::NotOpened:
            return "not-opened";
        case Verdict::OtherRules:
            return "other-rules";
        case Verdict::SeatOutOfRange:
            return "seat-out-of-range";
        case Verdict::SeatTaken:
            return "seat-taken";
        case Verdict::NotHolder:
            return "not-holder";
        case Verdict::StalePrompt:
            return "stale-prompt";
        case Verdict::NotSeatsPrompt:
            return "not-seats-prompt";
        case Verdict::WrongDigest:
            return "wrong-digest";
        case Verdict::ComputerMismatch:
            return "computer-mismatch";
        case Verdict::WrongCount:
            return "wrong-count";
        case Verdict::Watching:
            return "watching";
    }
    // Reached only by a value that is none of the enumerators. With no default above, compilers
    // can warn when a new verdict lacks its name.
    return "";
}

}  // namespace selvarn::room
