// The window's room client: the native client and this device's key for one room, read on the
// window's own thread by a short timer, and the Room that judges what it reads. The window hands
// its input to the Room and draws what comes back; this carries bytes and nothing more.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "nats_client.h"
#include "room.h"

namespace selvarn {

class RoomLink final : public QObject {
    Q_OBJECT

  public:
    using Sink = std::function<void(room::Room::Output)>;

    // Connects to `server` and opens a new room there of `players` (with `name` for seat 1),
    // or joins the room of `link`. Nothing, with the Norwegian reason, when that cannot be.
    static std::unique_ptr<RoomLink> Open(const std::string& server, int players,
                                          const std::string& name, const std::string& separator,
                                          Sink sink, std::string& error);
    static std::unique_ptr<RoomLink> Join(const std::string& link, const std::string& separator,
                                          Sink sink, std::string& error);
    ~RoomLink() override;

    room::Room& room() { return *room_; }
    // The room's link, with the server's addresses for the native clients and for the page.
    const std::string& link() const { return link_; }
    // Hands the Room's output to the window after publishing its bodies and setting its alarm.
    void take(room::Room::Output output);

  private:
    RoomLink(std::unique_ptr<room::NatsClient> client, room::KeyPair key, std::string id,
             const room::Servers& servers, const std::string& separator, Sink sink);
    void poll();
    void publish(const std::string& body);

    std::unique_ptr<room::NatsClient> client_;
    room::KeyPair key_;
    room::SodiumVerifier verifier_;
    std::unique_ptr<room::Room> room_;
    std::string link_;
    Sink sink_;
    QTimer poll_;
    QTimer alarm_;
    QTimer here_;
    // A message the server did not answer is sent again a second later (on a cluster the
    // connection stays up while a new leader is elected).
    QTimer resend_;
    bool retry_ = false;
    bool joining_ = false;
    // What was read while joining, drawn at the first turn of the window's loop.
    std::optional<room::Room::Output> pendingJoin_;
};

}  // namespace selvarn
