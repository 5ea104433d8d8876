// The native room client on libnats and libsodium.
#include "nats_client.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nats/nats.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "digest.h"

namespace selvarn::room {
namespace {

// sodium_init() returns 0 the first time and 1 when the library is already set up, so both count
// as ready and only a negative result is failure. The function-local static runs it once, even
// when several threads get here together.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Makes a folder and its parents, each readable by its user alone when made here.
bool MakeFolders(const std::string& path) {
    // Starting at 1 skips the leading slash of an absolute path. For "/a/b" the loop makes "/a" at
    // index 2 and "/a/b" at index 4, the end. An empty path makes nothing and returns true.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            const std::string part = path.substr(0, at);
            // A part that exists already is accepted with whatever mode it has; 0700 goes only to
            // the folders made here.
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
    // Only an absolute XDG_DATA_HOME counts: an unset, empty or relative one falls through to
    // HOME, and without HOME the folder lies under the current directory.
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/selvarn/rooms";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/selvarn/rooms";
}

// Reads the stored key first and makes a new one only when the file cannot be opened. Each failure
// returns nothing with a Norwegian reason in `error`, and a key file that is there but not usable
// is reported, not replaced.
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
    // O_NOFOLLOW makes a symbolic link at this path fail to open. The code then goes on to the
    // creation below, where O_EXCL fails on the same link, so the result is an error and not a key
    // read from or written to elsewhere.
    const int in = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in >= 0) {
        struct stat info = {};
        // The checks are made on the open descriptor, so they hold for the very file that is read.
        // Mode 0600 passes, since 0600 & 077 is 0; 0640 leaves 040 and is refused. Another owner
        // or any size but 64 bytes is refused too.
        const bool own = fstat(in, &info) == 0 && (info.st_mode & 077) == 0 &&
                         info.st_uid == getuid() && info.st_size == 64;
        const bool read = own && ::read(in, pair.secretKey.data(), 64) == 64;
        close(in);
        if (!read) {
            error = "Nøkkelen til rommet er ikke brukbar: " + path;
            return std::nullopt;
        }
        // Only the secret key is stored: libsodium's 64-byte Ed25519 secret key contains the
        // public key, which is taken out of it here.
        crypto_sign_ed25519_sk_to_pk(pair.publicKey.data(), pair.secretKey.data());
        return pair;
    }
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    // O_EXCL lets the creation succeed only where no file exists. If another process stored a key
    // for this room since the open above, this call fails and leaves that key as it is.
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The key is returned only after all 64 bytes are written and fsync has succeeded, so the
    // device does not begin to sign with a key it has failed to keep.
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

// Signs exactly the bytes of `body`, so the same bytes must be published unchanged for verify() to
// accept them. The signature is detached: it travels in a header beside the body and not inside
// it.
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

// verify() does not set up libsodium itself, so making the verifier does it.
SodiumVerifier::SodiumVerifier() {
    SodiumReady();
}

// libsodium returns 0 for a signature that fits the body and key and -1 for one that does not,
// hence the comparison with 0.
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

// Every handle is tested for null, because Connect() also destroys clients that are only half
// made, and room_ is null whenever no consumer is reading.
NatsClient::~NatsClient() {
    // libnats calls back on threads of its own: the connection is closed and every
    // subscription has said it is done before this goes.
    for (__natsSubscription* sub : {here_, live_, room_}) {
        if (sub != nullptr) {
            natsSubscription_Unsubscribe(sub);
        }
    }
    if (connection_ != nullptr) {
        natsConnection_Close(connection_);
        std::unique_lock lock(mutex_);
        // Both callbacks take `this` as their closure and lock mutex_, so the members must outlive
        // them. The count also covers consumers that endConsumer() has destroyed already but whose
        // OnDone has yet to come. The wait lasts ten seconds at most.
        ready_.wait_for(lock, std::chrono::seconds(10),
                        [&] { return closed_ && subscriptions_ == 0; });
    }
    for (__natsSubscription* sub : {here_, live_, room_}) {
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

// Only a subscription whose callback was registered is counted. Counting one that will never call
// OnDone would keep the destructor waiting for its full ten seconds.
void NatsClient::watch(__natsSubscription* sub) {
    if (natsSubscription_SetOnCompleteCB(sub, &NatsClient::OnDone, this) == NATS_OK) {
        std::lock_guard lock(mutex_);
        ++subscriptions_;
    }
}

// Returns a client only when the connection, JetStream, the stream and its protocol description
// are all in order. On each earlier return the unique_ptr runs the destructor, which closes
// whatever was opened.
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
    // These pointers go into the strings of `urls`, so they are gathered only once that vector has
    // stopped growing: growth could move the strings and leave the pointers dangling.
    std::vector<const char*> urlTexts;
    for (const std::string& url : urls) {
        urlTexts.push_back(url.c_str());
    }
    natsStatus status = natsOptions_Create(&options);
    if (status == NATS_OK) {
        natsOptions_SetServers(options, urlTexts.data(), static_cast<int>(urlTexts.size()));
        natsOptions_SetUserInfo(options, kPlayerUser, kPlayerPassword);
        natsOptions_SetTimeout(options, 2000);
        // -1 means the library never gives up reconnecting. It waits 200 ms between tries, and
        // with a ping every 2000 ms and at most two unanswered, a silent link is given up after
        // about six seconds.
        natsOptions_SetMaxReconnect(options, -1);
        natsOptions_SetReconnectWait(options, 200);
        natsOptions_SetPingInterval(options, 2000);
        natsOptions_SetMaxPingsOut(options, 2);
        // The callbacks get the client's raw address. It stays valid when the unique_ptr is
        // returned, since only the pointer moves and the object stays where it is.
        natsOptions_SetDisconnectedCB(options, &NatsClient::OnDisconnected, client.get());
        natsOptions_SetReconnectedCB(options, &NatsClient::OnReconnected, client.get());
        // OnError takes the status as an int, so the header can declare it without nats.h; this
        // lambda converts between the two signatures.
        natsOptions_SetErrorHandler(
            options,
            [](natsConnection* nc, natsSubscription* sub, natsStatus err, void* closure) {
                NatsClient::OnError(nc, sub, static_cast<int>(err), closure);
            },
            client.get());
        natsOptions_SetClosedCB(options, &NatsClient::OnClosed, client.get());
        status = natsConnection_Connect(&client->connection_, options);
    }
    // The connection keeps its own copy of the options, so these are released whether or not it
    // was made.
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
    // The stream's description stands for the protocol it was made for. The comparison must come
    // before `info` is destroyed, since the text belongs to it.
    const bool same = description != nullptr && kStreamDescription == description;
    // Whether the stream gives live copies of its rooms: one made before them is read through
    // consumers alone.
    const jsRePublish* copies = info->Config != nullptr ? info->Config->RePublish : nullptr;
    // Copies with headers only have no body to deliver, and copies sent to another destination
    // would not reach the subject follow() listens on, so both count as no live copies at all.
    client->republished_ = copies != nullptr && !copies->HeadersOnly &&
                           copies->Destination != nullptr &&
                           std::string_view(copies->Destination) == kLiveDestination;
    jsStreamInfo_Destroy(info);
    if (!same) {
        error = "Tjeneren på " + std::string(server) +
                " bruker en annen utgave av romprotokollen enn dette spillet.";
        return nullptr;
    }
    return client;
}

// id_ is set before the first subscription because OnLive reads it on a libnats thread without
// taking mutex_. The subscriptions stay in place when a later step fails, and the destructor ends
// them.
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
    if (!republished_) {
        return subscribe(error);
    }
    // The room is heard live before the consumer reads what it holds, so that nothing stored
    // meanwhile is missed.
    if (natsConnection_Subscribe(&live_, connection_, LiveSubject(id_).c_str(), &NatsClient::OnLive,
                                 this) != NATS_OK) {
        live_ = nullptr;
        error = "Rommet kan ikke leses.";
        return false;
    }
    watch(live_);
    return subscribe(error);
}

// Replaces the consumer with one that starts right after the last sequence delivered. It takes
// mutex_ itself, so it is called without it, from follow() and next() and not from a libnats
// callback.
bool NatsClient::subscribe(std::string& error) {
    endConsumer();
    std::uint64_t from = 0;
    {
        std::lock_guard lock(mutex_);
        // The start sequence is inclusive: with 41 delivered, reading starts at 42, and a client
        // that has read nothing starts at 1.
        from = gate_.delivered() + 1;
    }
    jsSubOptions options;
    jsSubOptions_Init(&options);
    const std::string stream(kStreamName);
    options.Stream = stream.c_str();
    options.Config.DeliverPolicy = js_DeliverByStartSequence;
    options.Config.OptStartSeq = from;
    // Nothing is acknowledged: the gate's last delivered sequence is the only record of progress,
    // and a new consumer is started from it.
    options.Config.AckPolicy = js_AckNone;
    options.Config.MaxAckPending = 0;
    options.Config.MemoryStorage = true;  // it lives only while it reads
    const std::string subject = RoomSubject(id_);
    options.Config.FilterSubject = subject.c_str();
    // The server's heartbeat every second: on a cluster, a consumer lost with its node (while
    // this client's own node stays) is noticed when two are missed, and made again.
    options.Config.Heartbeat = 1000LL * 1000 * 1000;
    jsErrCode code = static_cast<jsErrCode>(0);
    __natsSubscription* sub = nullptr;
    // OnMessage may run on a libnats thread before this call returns, while room_ is still null.
    // It notes the subscription in caughtUpBy_, which is compared below.
    if (js_Subscribe(&sub, js_, subject.c_str(), &NatsClient::OnMessage, this, nullptr, &options,
                     &code) != NATS_OK) {
        error = "Rommet kan ikke leses fra tjeneren.";
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        room_ = sub;
        // Its last message may have come already.
        consumerDone_ = republished_ && caughtUpBy_ == sub;
    }
    watch(sub);
    // Nothing more to read: the consumer ends at once (one that delivered something says so
    // with its last message).
    jsConsumerInfo* info = nullptr;
    if (natsSubscription_GetConsumerInfo(&info, sub, nullptr, &code) == NATS_OK &&
        info != nullptr) {
        // Nothing pending is not enough: a consumer that has sent three messages also has none
        // pending, though they may still be on their way. CaughtUp raised here would overtake
        // them, so this case requires that nothing was delivered either.
        const bool empty = info->NumPending == 0 && info->Delivered.Consumer == 0;
        jsConsumerInfo_Destroy(info);
        std::lock_guard lock(mutex_);
        if (empty) {
            // Without live copies this stays false, and the consumer is kept to bring whatever is
            // published later.
            consumerDone_ = republished_;
            // CaughtUp is raised once in the client's life; consumers made later to mend a gap do
            // not raise it again.
            if (!caughtUp_) {
                caughtUp_ = true;
                ClientEvent event;
                event.kind = ClientEvent::Kind::CaughtUp;
                event.count = gate_.delivered();
                events_.push_back(std::move(event));
            }
            ready_.notify_all();
        }
    }
    return true;
}

// Takes room_ out under the lock but calls libnats after releasing it, as the callbacks need the
// same mutex. Calling it without a consumer only resets the two marks.
void NatsClient::endConsumer() {
    __natsSubscription* sub = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::swap(sub, room_);
        consumerDone_ = false;
        // Cleared because a later subscription may be given the same address as the one destroyed
        // here and would then seem to have caught up already.
        caughtUpBy_ = nullptr;
    }
    if (sub != nullptr) {
        natsSubscription_Unsubscribe(sub);
        natsSubscription_Destroy(sub);
    }
}

// Stamps each message with its stream sequence and queues it in the order the gate gave.
void NatsClient::hand(std::vector<std::pair<std::uint64_t, Message>> messages) {
    for (auto& [sequence, message] : messages) {
        ClientEvent event;
        event.message = std::move(message);
        event.message.sequence = sequence;
        events_.push_back(std::move(event));
    }
    // Only messages really handed on count as heard. When the gate hands on nothing, the idle time
    // in next() runs on, so a missing message is still looked for.
    if (!messages.empty()) {
        heard_ = std::chrono::steady_clock::now();
        idleMs_ = 2000;
        ready_.notify_all();
    }
}

// Locks mutex_ itself, and std::mutex is not recursive, so a caller must have released it first,
// as OnDisconnected does.
void NatsClient::push(ClientEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    ready_.notify_all();
}

namespace {

// A message's body and signature as the Room reads them.
Message Carried(natsMsg* msg) {
    Message message;
    // The body is copied with its explicit length, since it may hold zero bytes and the library's
    // buffer goes with the message.
    message.body.assign(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    const char* signature = nullptr;
    // A message without the header keeps an empty signature and is still passed on; the verdict is
    // left to the Room.
    if (natsMsgHeader_Get(msg, std::string(kSignatureHeader).c_str(), &signature) == NATS_OK &&
        signature != nullptr) {
        message.signature = signature;
    }
    return message;
}

// Gives every value of a repeated header, so that a reader can tell one value from several; a
// missing header gives an empty list.
std::vector<std::string> HeaderValues(natsMsg* msg, std::string_view key) {
    const char** values = nullptr;
    int count = 0;
    std::vector<std::string> out;
    if (natsMsgHeader_Values(msg, std::string(key).c_str(), &values, &count) == NATS_OK) {
        for (int i = 0; i < count; ++i) {
            out.emplace_back(values[i]);
        }
        // The library allocates the array for the caller to free, while the strings in it still
        // belong to the message.
        std::free(static_cast<void*>(values));
    }
    return out;
}

}  // namespace

void NatsClient::OnMessage(__natsConnection*, __natsSubscription* sub, __natsMsg* msg,
                           void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    jsMsgMetaData* meta = nullptr;
    if (natsMsg_GetMetaData(&meta, msg) == NATS_OK && meta != nullptr) {
        const std::uint64_t sequence = meta->Sequence.Stream;
        // NumPending counts what the consumer has yet to send after this message, so 0 marks the
        // last one for now.
        const bool last = meta->NumPending == 0;
        jsMsgMetaData_Destroy(meta);
        Message message = Carried(msg);
        std::lock_guard lock(self->mutex_);
        self->hand(self->gate_.fromConsumer(sequence, std::move(message)));
        // The gate must also have handed the message on. CaughtUp is queued under the same lock as
        // the messages, so it follows them in events_.
        if (last && sequence <= self->gate_.delivered()) {
            if (!self->caughtUp_) {
                self->caughtUp_ = true;
                ClientEvent caught;
                caught.kind = ClientEvent::Kind::CaughtUp;
                caught.count = self->gate_.delivered();
                self->events_.push_back(std::move(caught));
            }
            // All the room held is read: it is heard live from here.
            self->caughtUpBy_ = sub;
            // A late message from a replaced consumer must not end the current one, hence the
            // comparison with room_.
            self->consumerDone_ = self->republished_ && sub == self->room_;
            self->ready_.notify_all();
        }
    }
    natsMsg_Destroy(msg);
}

void NatsClient::OnLive(__natsConnection*, __natsSubscription*, __natsMsg* msg, void* closure) {
    auto* self = static_cast<NatsClient*>(closure);
    const std::optional<LivePlace> place =
        ReadLivePlace(HeaderValues(msg, kLiveStreamHeader), HeaderValues(msg, kLiveSubjectHeader),
                      HeaderValues(msg, kLiveSequenceHeader),
                      HeaderValues(msg, kLivePreviousHeader), kStreamName, RoomSubject(self->id_));
    Message message = Carried(msg);
    natsMsg_Destroy(msg);
    std::lock_guard lock(self->mutex_);
    if (place) {
        self->hand(self->gate_.fromLive(*place, std::move(message)));
    }
    // A copy that is not the server's word alone, or one ahead of what was read: the stream
    // itself says what came (a consumer that still reads will bring it).
    if ((!place || self->gate_.gap()) && self->room_ == nullptr) {
        // Raised only while no consumer reads. A gap seen during a read is checked in next() once
        // that consumer has ended.
        self->resubscribe_ = true;
        self->ready_.notify_all();
    }
}

// Presence goes past the gate, as it has no place in the stream. It does not renew heard_ either,
// so heartbeats alone do not put off the idle check in next().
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
        // online_ becomes true again only when next() has resubscribed, so a link that drops
        // several times before that gives a single Lost.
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
    // The consumer's heartbeat stopped (lost with its node), or the library dropped live copies
    // (this screen fell behind): the stream is read on from the last sequence delivered, from
    // the app's thread.
    if ((status == NATS_MISSED_HEARTBEAT && sub != nullptr && sub == self->room_) ||
        (status == NATS_SLOW_CONSUMER && sub != nullptr && sub == self->live_)) {
        self->resubscribe_ = true;
        self->ready_.notify_all();
    }
}

// Hands out queued events first and mends the stream only when none are left. Nothing returned may
// mean the time ran out or that a consumer was just ended or remade, possibly before `timeoutMs`;
// the caller simply calls again.
std::optional<ClientEvent> NatsClient::next(int timeoutMs) {
    bool again = false;
    bool done = false;
    {
        std::unique_lock lock(mutex_);
        if (events_.empty() && !resubscribe_ && !consumerDone_) {
            ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return !events_.empty() || resubscribe_ || consumerDone_; });
        }
        if (!events_.empty()) {
            ClientEvent event = std::move(events_.front());
            events_.pop_front();
            return event;
        }
        // Nothing heard for a while on a connection that is up: the stream is read on from
        // the last sequence delivered (a live copy lost on its way is found so).
        const auto now = std::chrono::steady_clock::now();
        if (republished_ && !resubscribe_ && online_ && room_ == nullptr &&
            now - heard_ > std::chrono::milliseconds(idleMs_)) {
            heard_ = now;
            // A quiet room is checked after 2, 4, 8, 16 and 32 seconds and then every 60, as 64000
            // is cut to 60000. The next message handed on sets it back to 2.
            idleMs_ = std::min(idleMs_ * 2, 60000);
            resubscribe_ = true;
        }
        again = resubscribe_;
        // A wanted resubscription goes first, since subscribe() ends the old consumer itself.
        done = consumerDone_ && !again;
    }
    if (done) {
        endConsumer();
        bool gap = false;
        {
            std::lock_guard lock(mutex_);
            // Live copies that came during the read may lie ahead of what was delivered. OnLive
            // left that to the consumer, so it is checked here after the consumer has gone.
            gap = gate_.gap();
            resubscribe_ = resubscribe_ || gap;
        }
        if (!gap) {
            return std::nullopt;
        }
        again = true;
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
                // Found is reported only when the stream can be read again, not as soon as the
                // connection is back, and only if a Lost came before it.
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
            // resubscribe_ is still set, so the next call will not wait at its start. This pause
            // of at most 200 ms keeps a caller's loop from spinning while the server is not ready.
            ready_.wait_for(lock, std::chrono::milliseconds(std::min(timeoutMs, 200)));
        }
    }
    return std::nullopt;
}

// Waits for the server's answer, up to two seconds, and sorts a failure by what the caller can do
// about it. `sequence` is written only when an acknowledgement came.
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
    // JetStream drops a message whose id it has seen within its duplicate window, so the same body
    // can be sent again after a timeout without being stored twice.
    options.MsgId = id.c_str();
    options.MaxWait = 2000;
    if (expected) {
        // A sequence of 0 in the options means that no expectation is set, so an empty room needs
        // its own flag. With 0 expected the message is stored only as the room's first; with 7,
        // only while 7 is the room's last.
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
        // The room holds a message this screen has not read: the stream is read on.
        std::lock_guard lock(mutex_);
        resubscribe_ = true;
        ready_.notify_all();
        return Published::WrongSequence;
    }
    if (static_cast<int>(code) == 10054 || status == NATS_MAX_PAYLOAD) {
        return Published::TooLarge;
    }
    // This case is told from the server's error text, not from a code.
    if (text.find("maximum messages") != std::string::npos) {
        return Published::Full;
    }
    // A timeout does not tell whether the message was stored: the acknowledgement alone may have
    // been lost.
    if (status == NATS_TIMEOUT || status == NATS_CONNECTION_CLOSED ||
        status == NATS_CONNECTION_DISCONNECTED || status == NATS_NO_RESPONDERS) {
        return Published::Offline;
    }
    return Published::Refused;
}

// Sent as a plain NATS message, not through JetStream: nothing is stored or acknowledged, and a
// failure is not reported.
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

// Asks the library for the state right now. It can be true before next() has returned Found, which
// also waits for the stream to be readable.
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
            // Found leaves the switch for the return below it, so the function returns a value on
            // every path without a default case.
            break;
    }
    return room.connection(true);
}

}  // namespace selvarn::room
