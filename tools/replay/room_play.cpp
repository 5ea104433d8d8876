// selvarn-replay as a room's client.
#include "room_play.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "digest.h"
#include "nats_client.h"
#include "replay.h"
#include "room.h"

namespace selvarn::replay {
namespace {

using Clock = std::chrono::steady_clock;
using namespace selvarn::room;

// Standard input read on a thread of its own, line by line, so the room goes on meanwhile. The
// thread may outlive the run (it waits on a read), so what it fills is shared with it.
class Lines {
  public:
    explicit Lines(std::istream& in) : state_(std::make_shared<State>()) {
        std::thread([state = state_, &in] {
            std::string line;
            while (ReadEntry(in, line)) {
                std::lock_guard lock(state->mutex);
                state->lines.push_back(line);
            }
            std::lock_guard lock(state->mutex);
            state->done = true;
        }).detach();
    }
    std::optional<std::string> next() {
        std::lock_guard lock(state_->mutex);
        if (state_->lines.empty()) {
            return std::nullopt;
        }
        std::string line = std::move(state_->lines.front());
        state_->lines.pop_front();
        return line;
    }
    bool ended() {
        std::lock_guard lock(state_->mutex);
        return state_->done && state_->lines.empty();
    }

  private:
    struct State {
        std::mutex mutex;
        std::deque<std::string> lines;
        bool done = false;
    };
    std::shared_ptr<State> state_;
};

// The log's edits as the plain run writes the log: each line begun by LF, an echo after a
// blank, a clear as a form feed on a line of its own.
void WriteEdits(const Steps& steps, std::ostream& out) {
    for (const Step& step : steps) {
        if (step.kind != Step::Kind::Edit) {
            continue;
        }
        const std::string& append = step.edit.append;
        if (append.empty()) {
            out << "\n\f";
        } else if (append.starts_with("\r\n")) {
            out << '\n' << std::string_view(append).substr(2);
        } else {
            out << append;
        }
    }
}

class Client {
  public:
    Client(const RoomOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    int run(std::istream& in) {
        std::string server;
        std::string id;
        Servers servers;
        if (!options_.server.empty()) {
            // The server's addresses as the window's "Opprett rom…" takes them; the link carries
            // the page's too when they are given (or the local server's is known).
            const std::optional<Servers> parsed = ParseServers(options_.server);
            if (!parsed) {
                return fail("Adressen " + options_.server + " er ikke en adresse til en tjener.");
            }
            if (parsed->nats.empty()) {
                return fail("Adressen " + options_.server +
                            " har ingen adresse dette programmet kan bruke.");
            }
            servers = *parsed;
            server = servers.nats;
            id = RoomIdText(RandomRoomBits());
        } else {
            const ParsedLink parsed = ParseLink(options_.link);
            if (!parsed.link) {
                return fail(LinkErrorText(parsed.error));
            }
            if (parsed.link->nats.empty()) {
                return fail("Lenken har ingen adresse dette programmet kan bruke.");
            }
            server = parsed.link->nats;
            id = parsed.link->room;
        }
        std::string error;
        client_ = NatsClient::Connect(server, error);
        if (!client_) {
            return fail(error);
        }
        const std::string folder = options_.keys.empty() ? KeyFolder() : options_.keys;
        const std::optional<KeyPair> key = DeviceKey(id, folder, error);
        if (!key) {
            return fail(error);
        }
        key_ = *key;
        room_ = std::make_unique<Room>(id, key_.publicKey, verifier_, options_.decimalSeparator);
        if (!client_->follow(id, error)) {
            return fail(error);
        }
        if (!options_.server.empty()) {
            const std::uint64_t seed = options_.seed ? *options_.seed : RandomSeed();
            const std::string body = room_->openingBody(seed, options_.players, options_.name);
            if (client_->publish(body, SignHex(body, key_), 0) != Published::Stored) {
                return fail("Rommet kunne ikke åpnes på tjeneren " + server + ".");
            }
            Link link;
            link.room = id;
            link.nats = servers.nats;
            link.ws = servers.ws;
            out_ << LinkText(link) << '\n';
            out_.flush();
            opener_ = true;
        }
        sendHere();
        Lines lines(in);
        for (;;) {
            if (options_.until && room_->entries().size() >= *options_.until && idle()) {
                break;
            }
            if (lines.ended() && idle() && room_->typed().empty() && room_->pending().empty() &&
                caughtUp_) {
                break;
            }
            if (caughtUp_) {
                while (const std::optional<std::string> line = lines.next()) {
                    handle(room_->enter(*line));
                }
            }
            const auto now = Clock::now();
            if (alarm_ && *alarm_ <= now) {
                alarm_.reset();
                handle(room_->alarm());
            }
            if (now - lastHere_ > std::chrono::seconds(5)) {
                sendHere();
            }
            // A message the server did not answer (on a cluster, while it elects a new leader
            // the connection stays up): the same bytes again a second later, until the room
            // reads them back or passes them over.
            if (resendAt_ && *resendAt_ <= now) {
                resendAt_.reset();
                for (const std::string& body : room_->pending()) {
                    publish(body);
                }
            }
            int wait = 20;
            if (alarm_) {
                wait = static_cast<int>(std::clamp<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(*alarm_ - now).count(), 0,
                    20));
            }
            const std::optional<ClientEvent> event = client_->next(wait);
            if (!event) {
                continue;
            }
            if (const int status = take(*event); status != 0) {
                return status;
            }
        }
        out_.flush();
        return 0;
    }

  private:
    int fail(const std::string& why) {
        err_ << "selvarn-replay: " << why << '\n';
        return kRoomError;
    }

    bool idle() const { return !room_->opened() || !room_->screen().busy(); }

    void sendHere() {
        lastHere_ = Clock::now();
        const std::string body = room_->heartbeat();
        client_->publishHere(body, SignHex(body, key_));
    }

    int take(const ClientEvent& event) {
        if (event.kind == ClientEvent::Kind::CaughtUp) {
            caughtUp_ = true;
            if (!room_->opened() && !opener_) {
                return fail("Rommet finnes ikke på tjeneren.");
            }
        }
        const std::vector<std::string> pending = room_->pending();
        const bool mine =
            event.kind == ClientEvent::Kind::Message &&
            std::find(pending.begin(), pending.end(), event.message.body) != pending.end();
        handle(Answer(*room_, event));
        if (mine) {
            // This screen's own message read back from the room: its fate is known.
            err_ << "room: #" << event.message.sequence << " read back\n";
        }
        if (event.kind == ClientEvent::Kind::Message && retry_) {
            retry_ = false;  // a refused message: sent again now that the one before it is read
            for (const std::string& body : room_->pending()) {
                publish(body);
            }
        }
        if (caughtUp_ && room_->opened()) {
            takeSeats();
        }
        return 0;
    }

    // The seats asked for: taken when free, and the computer's handed to it once held.
    void takeSeats() {
        if (!room_->pending().empty()) {
            return;  // one thing at a time: what was sent is read back first
        }
        const auto& seats = room_->seats();
        for (int seat = 1; seat <= room_->players(); ++seat) {
            const bool wanted = options_.seats[static_cast<std::size_t>(seat)] ||
                                options_.computer[static_cast<std::size_t>(seat)];
            const Seat& held = seats[static_cast<std::size_t>(seat)];
            if (wanted && held.holder.empty() && !asked_[static_cast<std::size_t>(seat)]) {
                asked_[static_cast<std::size_t>(seat)] = true;
                handle(room_->claim(seat, options_.name));
                return;
            }
            if (options_.computer[static_cast<std::size_t>(seat)] && held.mine && !held.computer &&
                !handed_[static_cast<std::size_t>(seat)]) {
                handed_[static_cast<std::size_t>(seat)] = true;
                handle(room_->setComputer(seat, true));
                return;
            }
        }
    }

    void handle(Room::Output output) {
        for (;;) {
            for (const auto& [sequence, verdict] : output.verdicts) {
                err_ << "room: #" << sequence << ' ' << VerdictName(verdict) << '\n';
            }
            for (const Notice& notice : output.notices) {
                err_ << "room: " << notice.text << '\n';
            }
            WriteEdits(output.steps, out_);
            if (room_->opened() && !room_->screen().busy()) {
                out_.flush();  // an entry played: a program on the other end of a pipe sees it
            }
            if (options_.record != nullptr) {
                while (recorded_ < room_->entries().size()) {
                    *options_.record << RecordLine(room_->entries()[recorded_++]);
                }
                options_.record->flush();
            }
            for (const std::string& body : output.publish) {
                publish(body);
            }
            if (output.alarmMs) {
                // This program never sleeps for the screen: the holder's pause is no pause
                // here; the others' turns to stand in for a silent holder are real time.
                const int ms = *output.alarmMs <= Session::SwitchedPauseMs ? 0 : *output.alarmMs;
                alarm_ = Clock::now() + std::chrono::milliseconds(ms);
            }
            const bool wait = !output.steps.empty() && output.steps.back().kind == Step::Kind::Wait;
            if (wait) {
                output = room_->tick();  // no sleeping: the wait is over at once
                continue;
            }
            if (alarm_ && *alarm_ <= Clock::now()) {
                alarm_.reset();
                output = room_->alarm();
                if (!output.publish.empty() || !output.steps.empty()) {
                    continue;
                }
            }
            break;
        }
    }

    void publish(const std::string& body) {
        std::uint64_t sequence = 0;
        const Published result =
            client_->publish(body, SignHex(body, key_), room_->lastSequence(), &sequence);
        if (result == Published::Stored) {
            // The server's word only: what counts is what is read back.
            err_ << "room: #" << sequence << " acknowledged " << Sha256Hex(body) << '\n';
        } else if (result == Published::Full) {
            handle(room_->roomFull(body));
        } else if (result == Published::TooLarge) {
            err_ << "room: the server refused a message as too large\n";
        } else if (result == Published::Offline || result == Published::Refused) {
            // Not taken, for a reason that may pass (a cluster still electing the stream's
            // leader after a restart answers with an error of its own): the same bytes again.
            if (result == Published::Refused) {
                err_ << "room: the server did not take a message; it is sent again\n";
            }
            if (!resendAt_) {
                resendAt_ = Clock::now() + std::chrono::seconds(1);
            }
        } else if (result == Published::WrongSequence) {
            // Someone's message came first: it is read, then the Room decides whether this one
            // still stands; it is sent again with the same bytes when it does.
            retry_ = true;
        }
    }

    const RoomOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    SodiumVerifier verifier_;
    std::unique_ptr<NatsClient> client_;
    KeyPair key_;
    std::unique_ptr<Room> room_;
    bool opener_ = false;
    bool caughtUp_ = false;
    bool retry_ = false;
    std::array<bool, 7> asked_ = {};
    std::array<bool, 7> handed_ = {};
    std::size_t recorded_ = 0;
    std::optional<Clock::time_point> alarm_;
    std::optional<Clock::time_point> resendAt_;
    Clock::time_point lastHere_;
};

}  // namespace

int RunRoom(const RoomOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    Client client(options, out, err);
    return client.run(in);
}

}  // namespace selvarn::replay
