// The window's room client.
#include "room_link.h"

#include <utility>

namespace selvarn {

using namespace room;

// Members are built in the order the header declares them, so key_ and verifier_ exist before the
// Room that is given them. The id is copied into the Room first and moved into the link only in
// the body. The timers are set up here but not started: Open and Join start poll_ and here_ once
// nothing more can fail.
RoomLink::RoomLink(std::unique_ptr<NatsClient> client, KeyPair key, std::string id,
                   const Servers& servers, const std::string& separator, Sink sink)
    : client_(std::move(client)),
      key_(key),
      room_(std::make_unique<Room>(id, key_.publicKey, verifier_, separator)),
      sink_(std::move(sink)) {
    Link link;
    link.room = std::move(id);
    link.nats = servers.nats;
    link.ws = servers.ws;
    link_ = LinkText(link);
    // The client's thread queues what it reads; the window takes it between its own events.
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, &RoomLink::poll);
    alarm_.setSingleShot(true);
    // Fires once for each alarmMs. What the Room answers goes through take() again, so one alarm
    // can set the next.
    connect(&alarm_, &QTimer::timeout, this, [this] { take(room_->alarm()); });
    resend_.setSingleShot(true);
    connect(&resend_, &QTimer::timeout, this, [this] {
        for (const std::string& body : room_->pending()) {
            publish(body);
        }
    });
    here_.setInterval(5000);
    connect(&here_, &QTimer::timeout, this, [this] {
        const std::string body = room_->heartbeat();
        client_->publishHere(body, SignHex(body, key_));
    });
}

RoomLink::~RoomLink() = default;

// Every failure returns null with the reason in error, and a half-made link is destroyed on the
// way out. The sink is not called from here; output reaches it first from the timers, once the
// event loop runs.
std::unique_ptr<RoomLink> RoomLink::Open(const std::string& server, int players,
                                         const std::string& name, const std::string& separator,
                                         Sink sink, std::string& error) {
    // Both kinds of screens join by the room's link: it needs the server's address for the
    // window and selvarn-replay and its WebSocket listener's for the page.
    const std::optional<Servers> servers = ParseServers(server);
    if (!servers) {
        error = "Adressen " + server + " er ikke en adresse til en tjener.";
        return nullptr;
    }
    if (servers->nats.empty() || servers->ws.empty()) {
        error = "Adressen " + server + " mangler " +
                (servers->nats.empty() ? "tjenerens adresse for vinduet"
                                       : "tjenerens adresse for nettsiden") +
                ". Skriv begge, slik tjeneren viser dem: maskin:port ws://maskin:port.";
        return nullptr;
    }
    std::unique_ptr<NatsClient> client = NatsClient::Connect(servers->nats, error);
    if (!client) {
        return nullptr;
    }
    const std::string id = RoomIdText(RandomRoomBits());
    const std::optional<KeyPair> key = DeviceKey(id, KeyFolder(), error);
    if (!key) {
        return nullptr;
    }
    std::unique_ptr<RoomLink> link(
        new RoomLink(std::move(client), *key, id, *servers, separator, std::move(sink)));
    if (!link->client_->follow(id, error)) {
        return nullptr;
    }
    const std::string body = link->room_->openingBody(RandomSeed(), players, name);
    // The 0 stands where publish() gives the last sequence read: a new room has no message before
    // its opening.
    if (link->client_->publish(body, SignHex(body, *key), 0) != Published::Stored) {
        error = "Rommet kunne ikke åpnes på tjeneren " + servers->nats + ".";
        return nullptr;
    }
    link->poll_.start();
    link->here_.start();
    return link;
}

// Only the native address is required, since this client connects with nothing else. The other is
// carried along, perhaps empty, into the link that link() shows.
std::unique_ptr<RoomLink> RoomLink::Join(const std::string& text, const std::string& separator,
                                         Sink sink, std::string& error) {
    const ParsedLink parsed = ParseLink(text);
    if (!parsed.link) {
        error = LinkErrorText(parsed.error);
        return nullptr;
    }
    if (parsed.link->nats.empty()) {
        error = "Lenken har ingen adresse vinduet kan bruke.";
        return nullptr;
    }
    std::unique_ptr<NatsClient> client = NatsClient::Connect(parsed.link->nats, error);
    if (!client) {
        return nullptr;
    }
    const std::optional<KeyPair> key = DeviceKey(parsed.link->room, KeyFolder(), error);
    if (!key) {
        return nullptr;
    }
    std::unique_ptr<RoomLink> link(new RoomLink(std::move(client), *key, parsed.link->room,
                                                Servers{parsed.link->nats, parsed.link->ws},
                                                separator, std::move(sink)));
    if (!link->client_->follow(parsed.link->room, error)) {
        return nullptr;
    }
    // The room's history is read before the window shows it: a room that does not exist is
    // said at once.
    link->joining_ = true;
    // Events are gathered before the Room sees them, so a room with no messages is refused without
    // any of them being judged.
    std::vector<ClientEvent> early;
    // Each turn takes at most one event, and a turn that finds none counts too. If 500 turns pass
    // without CaughtUp, the join goes on with what was read and poll() takes the rest later.
    for (int i = 0; i < 500; ++i) {
        const std::optional<ClientEvent> event = link->client_->next(10);
        if (!event) {
            continue;
        }
        if (event->kind == ClientEvent::Kind::CaughtUp) {
            if (event->count == 0) {
                error = "Rommet finnes ikke på tjeneren.";
                return nullptr;
            }
            early.push_back(*event);
            break;
        }
        early.push_back(*event);
    }
    Room::Output all;
    // The outputs become one, so the window draws the history in a single step. A reset in any of
    // them holds for the whole, lists keep their order, and the last alarm given wins: 500, none,
    // 200 leaves 200.
    for (const ClientEvent& event : early) {
        Room::Output out = event.kind == ClientEvent::Kind::Message
                               ? link->room_->receive(event.message)
                           : event.kind == ClientEvent::Kind::CaughtUp ? link->room_->caughtUp()
                                                                       : Room::Output{};
        all.reset = all.reset || out.reset;
        all.steps.insert(all.steps.end(), out.steps.begin(), out.steps.end());
        all.publish.insert(all.publish.end(), out.publish.begin(), out.publish.end());
        all.notices.insert(all.notices.end(), out.notices.begin(), out.notices.end());
        if (out.alarmMs) {
            all.alarmMs = out.alarmMs;
        }
    }
    link->joining_ = false;
    link->pendingJoin_ = std::move(all);
    link->poll_.start();
    link->here_.start();
    return link;
}

// The bodies are published before the output is moved into the sink. An output without alarmMs
// leaves a running alarm as it is; a new one replaces it.
void RoomLink::take(Room::Output output) {
    for (const std::string& body : output.publish) {
        publish(body);
    }
    if (output.alarmMs) {
        alarm_.start(*output.alarmMs);
    }
    sink_(std::move(output));
}

void RoomLink::poll() {
    if (pendingJoin_) {
        Room::Output join = std::move(*pendingJoin_);
        // Emptied before take(), so a poll entered again from within the sink cannot deliver the
        // join twice.
        pendingJoin_.reset();
        take(std::move(join));
    }
    // At most 200 events a tick, so a long backlog still lets the window handle its own events;
    // the rest waits for the next tick.
    for (int i = 0; i < 200; ++i) {
        const std::optional<ClientEvent> event = client_->next(0);
        if (!event) {
            return;
        }
        take(Answer(*room_, *event));
        if (event->kind == ClientEvent::Kind::Message && retry_) {
            // Cleared before publishing, because publish() may set it again. The message has
            // already gone through take(), so lastSequence() is now current: a body refused after
            // 7 because another message became 8 goes out again after 8.
            retry_ = false;  // a refused message: sent again now that the one before it is read
            for (const std::string& body : room_->pending()) {
                publish(body);
            }
        }
    }
}

void RoomLink::publish(const std::string& body) {
    if (!client_->connected()) {
        return;  // the window does not wait on a server that is away: the Room sends it again
    }
    const Published result = client_->publish(body, SignHex(body, key_), room_->lastSequence());
    if (result == Published::Full) {
        sink_(room_->roomFull(body));
    } else if (result == Published::WrongSequence) {
        retry_ = true;  // sent again once the message that came first is read
    } else if (result == Published::Offline && !resend_.isActive()) {
        resend_.start(1000);
    }
}

}  // namespace selvarn
