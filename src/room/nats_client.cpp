// The native room client on libnats and libsodium.
#include "nats_client.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nats/nats.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "digest.h"

namespace selvarn::room {
namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Makes a folder and its parents, each readable by its user alone when made here.
bool MakeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            const std::string part = path.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::string KeyFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/selvarn/rooms";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/selvarn/rooms";
}

std::optional<KeyPair> DeviceKey(std::string_view id, const std::string& folder,
                                 std::string& error) {
    if (!SodiumReady() || !ValidRoomId(id)) {
        error = "Nøkkelen til rommet kan ikke lages.";
        return std::nullopt;
    }
    if (!MakeFolders(folder)) {
        error = "Mappen for romnøkler kan ikke lages: " + folder;
        return std::nullopt;
    }
    const std::string path = folder + "/" + std::string(id) + ".key";
    KeyPair pair;
    const int in = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in >= 0) {
        struct stat info = {};
        const bool own = fstat(in, &info) == 0 && (info.st_mode & 077) == 0 &&
                         info.st_uid == getuid() && info.st_size == 64;
        const bool read = own && ::read(in, pair.secretKey.data(), 64) == 64;
        close(in);
        if (!read) {
            error = "Nøkkelen til rommet er ikke brukbar: " + path;
            return std::nullopt;
        }
        crypto_sign_ed25519_sk_to_pk(pair.publicKey.data(), pair.secretKey.data());
        return pair;
    }
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 || write(out, pair.secretKey.data(), 64) != 64 || fsync(out) != 0) {
        if (out >= 0) {
            close(out);
        }
        error = "Nøkkelen til rommet kan ikke lagres: " + path;
        return std::nullopt;
    }
    close(out);
    return pair;
}

std::string SignHex(std::string_view body, const KeyPair& key) {
    SodiumReady();
    Signature signature;
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         key.secretKey.data());
    return Hex(signature);
}

RoomBits RandomRoomBits() {
    SodiumReady();
    RoomBits bits;
    randombytes_buf(bits.data(), bits.size());
    return bits;
}

std::uint64_t RandomSeed() {
    SodiumReady();
    std::uint64_t seed = 0;
    randombytes_buf(&seed, sizeof seed);
    return seed;
}

SodiumVerifier::SodiumVerifier() {
    SodiumReady();
}

bool SodiumVerifier::verify(std::string_view body, const Signature& signature,
                            const PublicKey& key) const {
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(body.data()),
                                       body.size(), key.data()) == 0;
}

std::string UnreachableText(std::string_view server) {
    return "Fant ingen tjener for rom på " + std::string(server) +
           ". Spillet fortsetter uten nett.";
}

NatsClient::~NatsClient() {
    // libnats calls back on threads of its own: the connection is closed and every
    // subscription has said it is done before this goes.
    for (__natsSubscription* sub : {here_, room_}) {
        if (sub != nullptr) {
            natsSubscription_Unsubscribe(sub);
        }
    }
    if (connection_ != nullptr) {
        natsConnection_Close(connection_);
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, std::chrono::seconds(10),
                        [&] { return closed_ && subscriptions_ == 0; });
    }
    for (__natsSubscription* sub : {here_, room_}) {
        if (sub != nullptr) {
            natsSubscription_Destroy(sub);
        }
    }
    if (js_ != nullptr) {
        jsCtx_Destroy(js_);
    }
    if (connection_ != nullptr) {
        natsConnection_Destroy(connection_);
    }
}

void NatsClient::OnClosed(__natsConnection*, void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    std::lock_guard lock(self->mutex_);
    self->closed_ = true;
    self->ready_.notify_all();
}

void NatsClient::OnDone(void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    std::lock_guard lock(self->mutex_);
    --self->subscriptions_;
    self->ready_.notify_all();
}

void NatsClient::watch(__natsSubscription* sub) {
    if (natsSubscription_SetOnCompleteCB(sub, &NatsClient::OnDone, this) == NATS_OK) {
        std::lock_guard lock(mutex_);
        ++subscriptions_;
    }
}

std::unique_ptr<NatsClient> NatsClient::Connect(std::string_view server, std::string& error) {
    std::unique_ptr<NatsClient> client(new NatsClient());
    natsOptions* options = nullptr;
    // Every node of a cluster ("HOST:PORT,HOST:PORT,..."): the client goes on with another when
    // the one it is on is lost.
    std::vector<std::string> urls;
    for (std::string_view rest = server; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        urls.push_back("nats://" + std::string(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    std::vector<const char*> urlTexts;
    for (const std::string& url : urls) {
        urlTexts.push_back(url.c_str());
    }
    natsStatus status = natsOptions_Create(&options);
    if (status == NATS_OK) {
        natsOptions_SetServers(options, urlTexts.data(), static_cast<int>(urlTexts.size()));
        natsOptions_SetUserInfo(options, kPlayerUser, kPlayerPassword);
        natsOptions_SetTimeout(options, 2000);
        natsOptions_SetMaxReconnect(options, -1);
        natsOptions_SetReconnectWait(options, 200);
        natsOptions_SetPingInterval(options, 2000);
        natsOptions_SetMaxPingsOut(options, 2);
        natsOptions_SetDisconnectedCB(options, &NatsClient::OnDisconnected, client.get());
        natsOptions_SetReconnectedCB(options, &NatsClient::OnReconnected, client.get());
        natsOptions_SetErrorHandler(
            options,
            [](natsConnection* nc, natsSubscription* sub, natsStatus err, void* closure) {
                NatsClient::OnError(nc, sub, static_cast<int>(err), closure);
            },
            client.get());
        natsOptions_SetClosedCB(options, &NatsClient::OnClosed, client.get());
        status = natsConnection_Connect(&client->connection_, options);
    }
    natsOptions_Destroy(options);
    if (status == NATS_CONNECTION_AUTH_FAILED || status == NATS_NOT_PERMITTED) {
        error = "Tjeneren på " + std::string(server) + " tok ikke imot spilleren.";
        return nullptr;
    }
    if (status != NATS_OK) {
        error = UnreachableText(server);
        return nullptr;
    }
    jsOptions jsOptions;
    jsOptions_Init(&jsOptions);
    jsOptions.Wait = 3000;
    if (natsConnection_JetStream(&client->js_, client->connection_, &jsOptions) != NATS_OK) {
        error = UnreachableText(server);
        return nullptr;
    }
    jsStreamInfo* info = nullptr;
    jsErrCode code = static_cast<jsErrCode>(0);
    status = js_GetStreamInfo(&info, client->js_, std::string(kStreamName).c_str(), nullptr, &code);
    if (status != NATS_OK || info == nullptr) {
        error = "Tjeneren på " + std::string(server) + " har ingen rom for Selvarn.";
        return nullptr;
    }
    const char* description = info->Config != nullptr ? info->Config->Description : nullptr;
    const bool same = description != nullptr && kStreamDescription == description;
    jsStreamInfo_Destroy(info);
    if (!same) {
        error = "Tjeneren på " + std::string(server) +
                " bruker en annen utgave av romprotokollen enn dette spillet.";
        return nullptr;
    }
    return client;
}

bool NatsClient::follow(std::string_view id, std::string& error) {
    id_ = std::string(id);
    const std::string here = HereSubject(id_);
    if (natsConnection_Subscribe(&here_, connection_, here.c_str(), &NatsClient::OnHere, this) !=
        NATS_OK) {
        here_ = nullptr;
        error = "Rommet kan ikke leses.";
        return false;
    }
    watch(here_);
    return subscribe(error);
}

bool NatsClient::subscribe(std::string& error) {
    if (room_ != nullptr) {
        natsSubscription_Unsubscribe(room_);
        natsSubscription_Destroy(room_);
        room_ = nullptr;
    }
    std::uint64_t from = 0;
    {
        std::lock_guard lock(mutex_);
        from = delivered_ + 1;
    }
    jsSubOptions options;
    jsSubOptions_Init(&options);
    const std::string stream(kStreamName);
    options.Stream = stream.c_str();
    options.Config.DeliverPolicy = js_DeliverByStartSequence;
    options.Config.OptStartSeq = from;
    options.Config.AckPolicy = js_AckNone;
    options.Config.MaxAckPending = 0;
    const std::string subject = RoomSubject(id_);
    options.Config.FilterSubject = subject.c_str();
    // The server's heartbeat every second: on a cluster, a consumer lost with its node (while
    // this client's own node stays) is noticed when two are missed, and made again.
    options.Config.Heartbeat = 1000LL * 1000 * 1000;
    jsErrCode code = static_cast<jsErrCode>(0);
    if (js_Subscribe(&room_, js_, subject.c_str(), &NatsClient::OnMessage, this, nullptr, &options,
                     &code) != NATS_OK) {
        room_ = nullptr;
        error = "Rommet kan ikke leses fra tjeneren.";
        return false;
    }
    watch(room_);
    jsConsumerInfo* info = nullptr;
    if (natsSubscription_GetConsumerInfo(&info, room_, nullptr, &code) == NATS_OK &&
        info != nullptr) {
        const bool empty = info->NumPending == 0 && info->Delivered.Consumer == 0;
        jsConsumerInfo_Destroy(info);
        std::lock_guard lock(mutex_);
        if (empty && !caughtUp_) {
            caughtUp_ = true;
            ClientEvent event;
            event.kind = ClientEvent::Kind::CaughtUp;
            event.count = delivered_;
            events_.push_back(std::move(event));
            ready_.notify_all();
        }
    }
    return true;
}

void NatsClient::push(ClientEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    ready_.notify_all();
}

void NatsClient::OnMessage(__natsConnection*, __natsSubscription*, __natsMsg* msg, void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    jsMsgMetaData* meta = nullptr;
    if (natsMsg_GetMetaData(&meta, msg) == NATS_OK && meta != nullptr) {
        ClientEvent event;
        event.message.sequence = meta->Sequence.Stream;
        event.message.body.assign(natsMsg_GetData(msg),
                                  static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
        const char* signature = nullptr;
        if (natsMsgHeader_Get(msg, std::string(kSignatureHeader).c_str(), &signature) == NATS_OK &&
            signature != nullptr) {
            event.message.signature = signature;
        }
        const bool last = meta->NumPending == 0;
        jsMsgMetaData_Destroy(meta);
        std::lock_guard lock(self->mutex_);
        if (event.message.sequence > self->delivered_) {
            self->delivered_ = event.message.sequence;
            self->events_.push_back(std::move(event));
            if (last && !self->caughtUp_) {
                self->caughtUp_ = true;
                ClientEvent caught;
                caught.kind = ClientEvent::Kind::CaughtUp;
                caught.count = self->delivered_;
                self->events_.push_back(std::move(caught));
            }
            self->ready_.notify_all();
        }
    }
    natsMsg_Destroy(msg);
}

void NatsClient::OnHere(__natsConnection*, __natsSubscription*, __natsMsg* msg, void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    ClientEvent event;
    event.kind = ClientEvent::Kind::Here;
    event.message.body.assign(natsMsg_GetData(msg),
                              static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    const char* signature = nullptr;
    if (natsMsgHeader_Get(msg, std::string(kSignatureHeader).c_str(), &signature) == NATS_OK &&
        signature != nullptr) {
        event.message.signature = signature;
    }
    natsMsg_Destroy(msg);
    self->push(std::move(event));
}

void NatsClient::OnDisconnected(__natsConnection*, void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    {
        std::lock_guard lock(self->mutex_);
        if (!self->online_) {
            return;
        }
        self->online_ = false;
    }
    ClientEvent event;
    event.kind = ClientEvent::Kind::Lost;
    self->push(std::move(event));
}

void NatsClient::OnReconnected(__natsConnection*, void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    std::lock_guard lock(self->mutex_);
    self->resubscribe_ = true;  // the consumer is made again from the app's thread
    self->ready_.notify_all();
}

void NatsClient::OnError(__natsConnection*, __natsSubscription* sub, int status, void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    std::lock_guard lock(self->mutex_);
    if (status == NATS_MISSED_HEARTBEAT && sub != nullptr) {  // only the room's consumer beats
        self->resubscribe_ = true;  // from the last sequence delivered, from the app's thread
        self->ready_.notify_all();
    }
}

std::optional<ClientEvent> NatsClient::next(int timeoutMs) {
    bool again = false;
    {
        std::unique_lock lock(mutex_);
        if (events_.empty() && !resubscribe_) {
            ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return !events_.empty() || resubscribe_; });
        }
        if (!events_.empty()) {
            ClientEvent event = std::move(events_.front());
            events_.pop_front();
            return event;
        }
        again = resubscribe_;
    }
    if (again) {
        // The server is back: the room is read on from the last sequence delivered. Its
        // JetStream may need a moment after a restart; the next call tries again.
        std::string error;
        if (subscribe(error)) {
            bool found = false;
            {
                std::lock_guard lock(mutex_);
                resubscribe_ = false;
                found = !online_;
                online_ = true;
            }
            if (found) {
                ClientEvent event;
                event.kind = ClientEvent::Kind::Found;
                return event;
            }
        } else {
            std::unique_lock lock(mutex_);
            ready_.wait_for(lock, std::chrono::milliseconds(std::min(timeoutMs, 200)));
        }
    }
    return std::nullopt;
}

Published NatsClient::publish(std::string_view body, std::string_view signature,
                              std::optional<std::uint64_t> expected, std::uint64_t* sequence) {
    natsMsg* msg = nullptr;
    const std::string subject = RoomSubject(id_);
    if (natsMsg_Create(&msg, subject.c_str(), nullptr, body.data(),
                       static_cast<int>(body.size())) != NATS_OK) {
        return Published::Refused;
    }
    const std::string sig(signature);
    natsMsgHeader_Set(msg, std::string(kSignatureHeader).c_str(), sig.c_str());
    const std::string id = Sha256Hex(body);
    jsPubOptions options;
    jsPubOptions_Init(&options);
    options.MsgId = id.c_str();
    options.MaxWait = 2000;
    if (expected) {
        if (*expected == 0) {
            options.ExpectNoMessage = true;
        } else {
            options.ExpectLastSubjectSeq = *expected;
        }
    }
    jsPubAck* ack = nullptr;
    jsErrCode code = static_cast<jsErrCode>(0);
    const natsStatus status = js_PublishMsg(&ack, js_, msg, &options, &code);
    natsMsg_Destroy(msg);
    if (ack != nullptr) {
        if (sequence != nullptr) {
            *sequence = ack->Sequence;
        }
        jsPubAck_Destroy(ack);
    }
    if (status == NATS_OK) {
        return Published::Stored;
    }
    const std::string text =
        nats_GetLastError(nullptr) != nullptr ? nats_GetLastError(nullptr) : "";
    if (static_cast<int>(code) == 10071) {
        return Published::WrongSequence;
    }
    if (static_cast<int>(code) == 10054 || status == NATS_MAX_PAYLOAD) {
        return Published::TooLarge;
    }
    if (text.find("maximum messages") != std::string::npos) {
        return Published::Full;
    }
    if (status == NATS_TIMEOUT || status == NATS_CONNECTION_CLOSED ||
        status == NATS_CONNECTION_DISCONNECTED || status == NATS_NO_RESPONDERS) {
        return Published::Offline;
    }
    return Published::Refused;
}

void NatsClient::publishHere(std::string_view body, std::string_view signature) {
    natsMsg* msg = nullptr;
    const std::string subject = HereSubject(id_);
    if (natsMsg_Create(&msg, subject.c_str(), nullptr, body.data(),
                       static_cast<int>(body.size())) != NATS_OK) {
        return;
    }
    const std::string sig(signature);
    natsMsgHeader_Set(msg, std::string(kSignatureHeader).c_str(), sig.c_str());
    natsConnection_PublishMsg(connection_, msg);
    natsMsg_Destroy(msg);
}

bool NatsClient::connected() const {
    return connection_ != nullptr &&
           natsConnection_Status(connection_) == NATS_CONN_STATUS_CONNECTED;
}

Room::Output Answer(Room& room, const ClientEvent& event) {
    switch (event.kind) {
        case ClientEvent::Kind::Message:
            return room.receive(event.message);
        case ClientEvent::Kind::CaughtUp:
            return room.caughtUp();
        case ClientEvent::Kind::Here:
            return room.heard(event.message);
        case ClientEvent::Kind::Lost:
            return room.connection(false);
        case ClientEvent::Kind::Found:
            break;
    }
    return room.connection(true);
}

}  // namespace selvarn::room
