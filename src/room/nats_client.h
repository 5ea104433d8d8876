// The native room client: carries a room's bytes between the server (libnats, as the public
// player user) and the Room, and holds this device's key for the room (libsodium). It decides
// nothing: the Room judges every message.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "live.h"
#include "protocol.h"
#include "room.h"

struct __natsConnection;
struct __natsSubscription;
struct __jsCtx;
struct __natsMsg;

namespace selvarn::room {

// The players' user of every room server: public, no secret; it may only play.
inline constexpr const char* kPlayerUser = "selvarn";
inline constexpr const char* kPlayerPassword = "selvarn";

// An Ed25519 key pair of this device for one room.
struct KeyPair {
    PublicKey publicKey = {};
    std::array<std::uint8_t, 64> secretKey = {};
};

// The folder of this device's room keys: $XDG_DATA_HOME/selvarn/rooms, or
// ~/.local/share/selvarn/rooms.
std::string KeyFolder();
// The key of room `id` on this device, made and kept (readable by its user alone) the first
// time; nothing, with the reason, when the folder cannot be used.
std::optional<KeyPair> DeviceKey(std::string_view id, const std::string& folder,
                                 std::string& error);
// The body's signature with the key, in hex as the header holds it.
std::string SignHex(std::string_view body, const KeyPair& key);
// 128 random bits for a new room, and a random seed.
RoomBits RandomRoomBits();
std::uint64_t RandomSeed();

// libsodium's check of a signature.
class SodiumVerifier final : public Verifier {
  public:
    SodiumVerifier();
    bool verify(std::string_view body, const Signature& signature,
                const PublicKey& key) const override;
};

// What the client has read or learnt.
struct ClientEvent {
    enum class Kind {
        Message,   // the room's next message
        CaughtUp,  // every message the room held when it was followed has been delivered
        Here,      // a presence message
        Lost,      // the connection to the server is lost
        Found,     // and back (the room is read on from its last sequence)
    };
    Kind kind = Kind::Message;
    Message message;
    std::uint64_t count = 0;  // CaughtUp: the messages the room held
};

// The Room's answer to an event of its client: the message judged, the room's history read to
// its end, a heartbeat heard, the server lost or found again.
Room::Output Answer(Room& room, const ClientEvent& event);

// How a publish went.
enum class Published { Stored, Refused, WrongSequence, TooLarge, Full, Offline };

class NatsClient {
  public:
    ~NatsClient();
    NatsClient(const NatsClient&) = delete;
    NatsClient& operator=(const NatsClient&) = delete;

    // Connects to "HOST:PORT" as the player user and checks that the server keeps Selvarn's
    // rooms of this protocol. Nothing, with the Norwegian reason, when not.
    static std::unique_ptr<NatsClient> Connect(std::string_view server, std::string& error);

    // Reads room `id` from its start: every message, then CaughtUp, then what comes; after a
    // lost connection, on from the last sequence delivered. Also listens to its presence. What
    // comes is heard live (live.h); a consumer of the stream reads what the room held, and reads
    // on from the last sequence delivered whenever a live copy does not follow it, the
    // connection comes back, or nothing was heard for a while.
    bool follow(std::string_view id, std::string& error);

    // The next event, waiting at most `timeoutMs`.
    std::optional<ClientEvent> next(int timeoutMs);

    // Publishes a signed body on the room's subject, with the body's hash as its message id and
    // the expected last sequence of the subject (none when `expected` is nothing). When stored,
    // the sequence the server acknowledged it with goes to `sequence` (where given).
    Published publish(std::string_view body, std::string_view signature,
                      std::optional<std::uint64_t> expected, std::uint64_t* sequence = nullptr);
    // Publishes a signed presence message.
    void publishHere(std::string_view body, std::string_view signature);

    bool connected() const;

  private:
    NatsClient() = default;
    bool subscribe(std::string& error);
    void push(ClientEvent event);
    static void OnMessage(__natsConnection*, __natsSubscription* sub, __natsMsg* msg,
                          void* closure);
    static void OnLive(__natsConnection*, __natsSubscription*, __natsMsg* msg, void* closure);
    static void OnHere(__natsConnection*, __natsSubscription*, __natsMsg* msg, void* closure);
    static void OnDisconnected(__natsConnection*, void* closure);
    static void OnReconnected(__natsConnection*, void* closure);
    static void OnError(__natsConnection*, __natsSubscription* sub, int status, void* closure);
    static void OnClosed(__natsConnection*, void* closure);
    static void OnDone(void* closure);
    // Counts a subscription until libnats says its deliveries are over.
    void watch(__natsSubscription* sub);
    // Ends the consumer once it has caught up (the room is heard live).
    void endConsumer();
    // The messages the gate hands on, as events (mutex_ held).
    void hand(std::vector<std::pair<std::uint64_t, Message>> messages);

    __natsConnection* connection_ = nullptr;
    __jsCtx* js_ = nullptr;
    __natsSubscription* room_ = nullptr;  // the consumer, while it catches up or mends
    __natsSubscription* here_ = nullptr;
    __natsSubscription* live_ = nullptr;
    std::string id_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ClientEvent> events_;
    LiveGate<Message> gate_;  // the last sequence delivered, and live copies ahead of it
    bool caughtUp_ = false;
    bool resubscribe_ = false;   // the stream is to be read on from the last sequence delivered
    bool republished_ = false;   // the stream gives live copies of its rooms
    bool consumerDone_ = false;  // the consumer has read all the room held
    const void* caughtUpBy_ = nullptr;  // the consumer whose message said all was read
    std::chrono::steady_clock::time_point heard_ = std::chrono::steady_clock::now();
    int idleMs_ = 2000;  // nothing heard this long: the stream is read (then twice as long)
    bool online_ = true;
    bool closed_ = false;
    int subscriptions_ = 0;
};

// A Norwegian line for a server that cannot be reached.
std::string UnreachableText(std::string_view server);

}  // namespace selvarn::room
