// selvarn-room-bots: headless players of rooms, for the room server's fault tests and its load
// benchmark. Each seat it plays is a screen of its own, as the game's screens read a room
// (src/room/live.h): it hears the room's live copies on a plain subscription and reads the stream
// through a consumer of its own (pushed, no acknowledgements, from a start sequence, with the
// server's heartbeat) only to catch up and to mend a gap: when it starts, when its link comes
// back, when a live copy does not follow the last message it read, when the consumer's heartbeat
// stops, and when it has heard nothing for a while (after 2 s, then twice as long each time);
// it counts an entry only at its place (its prompt number is the count so far, so an entry sent
// twice is passed over), and at its own seat's prompt sends the next entry one interval
// after the last one arrived, with the room's headers: the message id is the body's SHA-256, the
// expected last subject sequence the last one it read. It learns that an entry counted only by
// reading it back, and sends the same bytes again until then. It writes down every acknowledgement
// the server gave, so the tests can check that none of them is lost.
//
//   selvarn-room-bots play --servers URL[,URL...] (--room ID ... | --rooms N --prefix P)
//       [--players 4] [--seats 1,2,3,4] [--entries N] [--interval-ms 100] [--duration-s S]
//       [--deadline-s S] [--connections C] [--retry-ms 2000] [--heartbeat-ms 1000]
//       [--report FILE] [--events]
//   selvarn-room-bots read --servers URL[,URL...] (--room ID ... | --rooms N --prefix P)
//       [--report FILE]
//
// play ends when every screen has counted --entries entries (or its room is full and it holds all
// the room acknowledged; or, with --duration-s, when no more entries are started and the last
// ones have arrived); it fails at --deadline-s. read replays each
// room's stream from its first message to its last, as a screen joining it would: each message
// as [sequence, prompt, message id, the body's SHA-256, the server's time in nanoseconds].
#include <nats/nats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sodium.h>

#include "../../src/room/live.h"

namespace {

using Clock = std::chrono::steady_clock;

// The message id of a body: its SHA-256 in lowercase hex, as every screen of a room makes it.
std::string sha256Hex(const std::string& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char text[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(text, sizeof text, hash, sizeof hash);
    return text;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Options {
    std::string mode;
    std::vector<std::string> servers;
    std::vector<std::string> rooms;
    int players = 4;
    std::vector<int> seats;
    int entries = 0;
    int intervalMs = 100;
    double durationS = 0;
    double deadlineS = 600;
    int connections = 1;
    int retryMs = 2000;
    int heartbeatMs = 1000;
    std::string report;
    bool events = false;
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "selvarn-room-bots: %s\n", why.c_str());
    std::exit(2);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

int number(const char* text, const char* name) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 100000000)
        usage(std::string(name) + " needs a number");
    return static_cast<int>(value);
}

// A room id is a subject's token: letters and digits only.
bool roomIdOk(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

Options parse(int argc, char** argv) {
    Options o;
    if (argc < 2)
        usage("play or read?");
    o.mode = argv[1];
    if (o.mode != "play" && o.mode != "read")
        usage("play or read?");
    int count = 0;
    std::string prefix;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--servers")
            o.servers = split(value(), ',');
        else if (a == "--room")
            o.rooms.push_back(value());
        else if (a == "--rooms")
            count = number(value(), "--rooms");
        else if (a == "--prefix")
            prefix = value();
        else if (a == "--players")
            o.players = number(value(), "--players");
        else if (a == "--seats")
            for (const auto& s : split(value(), ','))
                o.seats.push_back(number(s.c_str(), "--seats"));
        else if (a == "--entries")
            o.entries = number(value(), "--entries");
        else if (a == "--interval-ms")
            o.intervalMs = number(value(), "--interval-ms");
        else if (a == "--duration-s")
            o.durationS = std::atof(value());
        else if (a == "--deadline-s")
            o.deadlineS = std::atof(value());
        else if (a == "--connections")
            o.connections = std::max(1, number(value(), "--connections"));
        else if (a == "--retry-ms")
            o.retryMs = std::max(100, number(value(), "--retry-ms"));
        else if (a == "--heartbeat-ms")
            o.heartbeatMs = std::max(100, number(value(), "--heartbeat-ms"));
        else if (a == "--report")
            o.report = value();
        else if (a == "--events")
            o.events = true;
        else
            usage("unknown option " + a);
    }
    for (int i = 0; i < count; ++i)
        o.rooms.push_back(prefix + "r" + std::to_string(i));
    if (o.servers.empty())
        usage("--servers is missing");
    if (o.rooms.empty())
        usage("no room");
    for (const auto& r : o.rooms)
        if (!roomIdOk(r))
            usage("bad room id " + r);
    if (o.players < 1 || o.players > 6)
        usage("--players is 1 to 6");
    if (o.seats.empty())
        for (int s = 1; s <= o.players; ++s)
            o.seats.push_back(s);
    for (int s : o.seats)
        if (s < 1 || s > o.players)
            usage("a seat beyond the players");
    if (o.mode == "play" && o.entries == 0 && o.durationS <= 0)
        usage("play needs --entries or --duration-s");
    return o;
}

void check(natsStatus s, const char* what) {
    if (s != NATS_OK) {
        std::fprintf(stderr, "selvarn-room-bots: %s: %s\n", what, natsStatus_GetText(s));
        nats_PrintLastErrorStack(stderr);
        std::exit(1);
    }
}

// The prompt number an entry's body names, or -1.
long promptOf(const char* data, int length) {
    std::string body(data, static_cast<size_t>(length));
    auto at = body.find("\"prompt\":");
    if (at == std::string::npos)
        return -1;
    return std::strtol(body.c_str() + at + 9, nullptr, 10);
}

std::string headerOf(natsMsg* msg, const char* key) {
    const char* value = nullptr;
    if (natsMsgHeader_Get(msg, key, &value) == NATS_OK && value)
        return value;
    return {};
}

struct Counted {
    uint64_t sequence;
    long prompt;
    std::string id;
    int64_t receivedMs;
};

struct Room;

// What a screen keeps of a message until it is counted at its place.
struct Arrival {
    long prompt = -1;
    std::string id;
};

struct Screen {
    Room* room = nullptr;
    int seat = 0;
    size_t link = 0;
    jsCtx* js = nullptr;
    natsSubscription* sub = nullptr;   // the consumer, while it catches up or mends
    natsSubscription* live = nullptr;  // the room's live copies
    selvarn::room::LiveGate<Arrival> gate;
    std::vector<Counted> log;
    uint64_t lastSequence = 0;
    int passedOver = 0;
    int64_t heardMs = 0;   // the last message counted or passed over
    int idleMs = 2000;     // how long it waits with nothing heard before it reads the stream
    bool mending = false;  // a consumer is made or asked for (under lostMutex)
};

struct Sent {
    std::string body;
    std::string id;
    long prompt = 0;
    int seat = 0;
    uint64_t expected = 0;
    int64_t firstMs = 0;
    int attempts = 0;
};

struct Ack {
    std::string id;
    uint64_t sequence;
    bool duplicate;
    int64_t ms;
};

struct Room {
    std::string id;
    std::string subject;
    std::mutex mutex;
    std::vector<std::unique_ptr<Screen>> screens;
    std::map<long, Sent> sent;  // by prompt
    std::map<std::string, long> promptOfId;
    std::vector<Ack> acks;
    std::map<std::string, int> errors;
    bool stopped = false;
    bool full = false;  // the server refused an entry: the room holds all it may
};

struct Event {
    int64_t dueMs;
    Screen* screen;
    long prompt;
    bool retry;
    bool operator>(const Event& other) const { return dueMs > other.dueMs; }
};

Options options;
std::vector<std::unique_ptr<Room>> rooms;
std::mutex queueMutex;
std::condition_variable queueWake;
std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
std::mutex latencyMutex;
std::vector<int> latencies;
std::atomic<long> published{0};
int64_t startMs = 0;
bool stopStarting() {
    return options.durationS > 0 &&
           nowMs() - startMs > static_cast<int64_t>(options.durationS * 1000);
}

void schedule(Event e) {
    {
        std::lock_guard lock(queueMutex);
        events.push(e);
    }
    queueWake.notify_one();
}

int seatOf(long prompt) {
    return static_cast<int>(prompt % options.players) + 1;
}

// After a screen's count changed (room mutex held): if the next prompt is its seat's, the entry
// goes one interval after the last one arrived.
void next(Screen& screen, int64_t lastMs) {
    long prompt = static_cast<long>(screen.log.size());
    if (seatOf(prompt) != screen.seat)
        return;
    if (options.entries > 0 && prompt >= options.entries)
        return;
    if (stopStarting())
        return;
    if (options.events) {
        std::printf("prompt %ld seat %d room %s at %lld\n", prompt, screen.seat,
                    screen.room->id.c_str(), static_cast<long long>(nowMs()));
        std::fflush(stdout);
    }
    schedule({lastMs + options.intervalMs, &screen, prompt, false});
}

// A message at its place in the room (room mutex held).
void take(Screen& screen, uint64_t sequence, const Arrival& arrival, int64_t ms) {
    Room& room = *screen.room;
    screen.lastSequence = sequence;
    screen.heardMs = ms;
    screen.idleMs = 2000;
    const long prompt = arrival.prompt;
    if (prompt != static_cast<long>(screen.log.size())) {
        ++screen.passedOver;
        if (options.events) {
            std::printf("passed over %ld at %llu seat %d\n", prompt,
                        static_cast<unsigned long long>(sequence), screen.seat);
            std::fflush(stdout);
        }
    } else {
        screen.log.push_back({sequence, prompt, arrival.id, ms});
        if (options.events) {
            std::printf("counted %ld seat %d at %lld\n", prompt, screen.seat,
                        static_cast<long long>(ms));
            std::fflush(stdout);
        }
        auto sent = room.sent.find(prompt);
        if (sent != room.sent.end() && sent->second.id == arrival.id) {
            std::lock_guard lat(latencyMutex);
            latencies.push_back(static_cast<int>(ms - sent->second.firstMs));
        }
        next(screen, ms);
    }
}

// Screens whose stream is to be read (their consumer made afresh from the sequence after the
// last one read), and consumers that have caught up, for the thread that makes and ends them.
std::mutex lostMutex;
std::condition_variable lostWake;
std::vector<size_t> relinked;
std::vector<Screen*> stale;
std::vector<std::pair<Screen*, natsSubscription*>> over;
std::map<natsSubscription*, Screen*> screenOf;

void mend(Screen& screen) {
    {
        std::lock_guard lock(lostMutex);
        if (screen.mending)
            return;
        screen.mending = true;
        stale.push_back(&screen);
    }
    lostWake.notify_one();
}

void onMessage(natsConnection*, natsSubscription* sub, natsMsg* msg, void* closure) {
    auto& screen = *static_cast<Screen*>(closure);
    Room& room = *screen.room;
    jsMsgMetaData* meta = nullptr;
    if (natsMsg_GetMetaData(&meta, msg) != NATS_OK) {
        natsMsg_Destroy(msg);
        return;
    }
    uint64_t sequence = meta->Sequence.Stream;
    const bool last = meta->NumPending == 0;
    jsMsgMetaData_Destroy(meta);
    Arrival arrival{promptOf(natsMsg_GetData(msg), natsMsg_GetDataLength(msg)),
                    headerOf(msg, "Nats-Msg-Id")};
    natsMsg_Destroy(msg);
    int64_t ms = nowMs();
    {
        std::lock_guard lock(room.mutex);
        for (auto& [at, a] : screen.gate.fromConsumer(sequence, std::move(arrival)))
            take(screen, at, a, ms);
    }
    if (last) {  // caught up: the room goes on live
        {
            std::lock_guard lock(lostMutex);
            over.emplace_back(&screen, sub);
        }
        lostWake.notify_one();
    }
}

std::vector<std::string> headerValues(natsMsg* msg, std::string_view key) {
    const char** values = nullptr;
    int count = 0;
    std::vector<std::string> out;
    if (natsMsgHeader_Values(msg, std::string(key).c_str(), &values, &count) == NATS_OK) {
        for (int i = 0; i < count; ++i)
            out.emplace_back(values[i]);
        std::free(static_cast<void*>(values));
    }
    return out;
}

void onLive(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto& screen = *static_cast<Screen*>(closure);
    Room& room = *screen.room;
    using namespace selvarn::room;
    const std::optional<LivePlace> place =
        ReadLivePlace(headerValues(msg, kLiveStreamHeader), headerValues(msg, kLiveSubjectHeader),
                      headerValues(msg, kLiveSequenceHeader),
                      headerValues(msg, kLivePreviousHeader), "SELVARN", room.subject);
    Arrival arrival{promptOf(natsMsg_GetData(msg), natsMsg_GetDataLength(msg)),
                    headerOf(msg, "Nats-Msg-Id")};
    natsMsg_Destroy(msg);
    if (!place) {  // not the server's word alone: the stream says what it is
        mend(screen);
        return;
    }
    int64_t ms = nowMs();
    bool gap = false;
    {
        std::lock_guard lock(room.mutex);
        for (auto& [at, a] : screen.gate.fromLive(*place, std::move(arrival)))
            take(screen, at, a, ms);
        gap = screen.gate.gap();
    }
    if (gap)
        mend(screen);
}

void onAck(jsCtx*, natsMsg* msg, jsPubAck* pa, jsPubAckErr* pae, void* closure) {
    auto& room = *static_cast<Room*>(closure);
    std::string id = headerOf(msg, "Nats-Msg-Id");
    {
        std::lock_guard lock(room.mutex);
        if (pa)
            room.acks.push_back({id, pa->Sequence, pa->Duplicate, nowMs()});
        else if (pae) {
            ++room.errors[(pae->ErrCode ? std::to_string(pae->ErrCode)
                                        : natsStatus_GetText(pae->Err)) +
                          (pae->ErrText ? std::string(" ") + pae->ErrText : std::string())];
            // Discard-new per subject: the room is full, and what it holds stays.
            if (pae->ErrText && std::strstr(pae->ErrText, "maximum messages") && !room.full) {
                room.full = true;
                if (options.events) {
                    std::printf("full room %s at %lld\n", room.id.c_str(),
                                static_cast<long long>(nowMs()));
                    std::fflush(stdout);
                }
            }
        }
    }
    natsMsg_Destroy(msg);
}

std::string entryBody(const Room& room, int seat, long prompt) {
    // An entry as a room holds it; the bots sign nothing: the server's order is what is tried.
    std::string body = "{\"v\":1,\"kind\":\"entry\",\"room\":\"" + room.id +
                       "\",\"seat\":" + std::to_string(seat) +
                       ",\"prompt\":" + std::to_string(prompt) + ",\"text\":\"bot " +
                       std::to_string(seat) + " " + std::to_string(prompt) +
                       "\",\"computer\":true}";
    return body;
}

void send(Screen& screen, const Sent& sent) {
    natsMsg* msg = nullptr;
    check(natsMsg_Create(&msg, screen.room->subject.c_str(), nullptr, sent.body.data(),
                         static_cast<int>(sent.body.size())),
          "message");
    natsMsgHeader_Set(msg, "Nats-Msg-Id", sent.id.c_str());
    natsMsgHeader_Set(msg, "Nats-Expected-Last-Subject-Sequence",
                      std::to_string(sent.expected).c_str());
    // No time limit of libnats's own on the acknowledgement (its timer over the pending
    // acknowledgements crashes while the link is down): the screen's own retry sends the same
    // bytes again until it reads them back.
    natsStatus s = js_PublishMsgAsync(screen.js, &msg, nullptr);
    if (s != NATS_OK) {
        std::lock_guard lock(screen.room->mutex);
        ++screen.room->errors[std::string("send ") + natsStatus_GetText(s)];
        natsMsg_Destroy(msg);
    }
    published.fetch_add(1);
}

void timerLoop(std::atomic<bool>& done) {
    std::unique_lock lock(queueMutex);
    while (!done) {
        if (events.empty()) {
            queueWake.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        Event e = events.top();
        int64_t wait = e.dueMs - nowMs();
        if (wait > 0) {
            queueWake.wait_for(lock, std::chrono::milliseconds(std::min<int64_t>(wait, 50)));
            continue;
        }
        events.pop();
        lock.unlock();
        Screen& screen = *e.screen;
        Room& room = *screen.room;
        Sent copy;
        bool go = false;
        {
            std::lock_guard roomLock(room.mutex);
            bool counted = static_cast<long>(screen.log.size()) > e.prompt;
            if (!counted && !room.stopped) {
                auto it = room.sent.find(e.prompt);
                if (!e.retry && it == room.sent.end()) {
                    Sent fresh;
                    fresh.body = entryBody(room, screen.seat, e.prompt);
                    fresh.id = sha256Hex(fresh.body);
                    fresh.prompt = e.prompt;
                    fresh.seat = screen.seat;
                    fresh.expected = screen.lastSequence;
                    fresh.firstMs = nowMs();
                    it = room.sent.emplace(e.prompt, fresh).first;
                    room.promptOfId[fresh.id] = e.prompt;
                    go = true;
                } else if (e.retry && it != room.sent.end()) {
                    go = true;  // not read back yet: the same bytes again
                }
                if (go) {
                    ++it->second.attempts;
                    copy = it->second;
                }
            }
        }
        if (go) {
            send(screen, copy);
            schedule({nowMs() + options.retryMs, &screen, e.prompt, true});
        }
        lock.lock();
    }
}

// Links back after a loss: their screens read their rooms on from their last sequence.

void onReconnected(natsConnection*, void* closure) {
    {
        std::lock_guard lock(lostMutex);
        relinked.push_back(reinterpret_cast<size_t>(closure));
    }
    lostWake.notify_one();
    if (options.events) {
        std::printf("reconnected at %lld\n", static_cast<long long>(nowMs()));
        std::fflush(stdout);
    }
}

// A consumer whose heartbeat stopped (lost with its node), or live copies the library dropped
// (a slow screen): the stream is read again.
void onError(natsConnection*, natsSubscription* sub, natsStatus status, void*) {
    if ((status != NATS_MISSED_HEARTBEAT && status != NATS_SLOW_CONSUMER) || !sub)
        return;
    {
        std::lock_guard lock(lostMutex);
        auto it = screenOf.find(sub);
        if (it == screenOf.end())
            return;
        Screen* screen = it->second;
        if (status == NATS_MISSED_HEARTBEAT && screen->sub != sub)
            return;
        screen->mending = true;
        stale.push_back(screen);
    }
    lostWake.notify_one();
}

natsOptions* connectionOptions(size_t index) {
    natsOptions* opts = nullptr;
    check(natsOptions_Create(&opts), "options");
    std::vector<const char*> urls;
    for (const auto& s : options.servers)
        urls.push_back(s.c_str());
    check(natsOptions_SetServers(opts, urls.data(), static_cast<int>(urls.size())), "servers");
    check(natsOptions_SetUserInfo(opts, "selvarn", "selvarn"), "user");
    check(natsOptions_SetMaxReconnect(opts, -1), "reconnect");
    check(natsOptions_SetReconnectWait(opts, 200), "reconnect wait");
    check(natsOptions_SetRetryOnFailedConnect(opts, true, nullptr, nullptr), "retry");
    // A link that stops answering is given up after three pings a second apart, so the screen
    // tries the other nodes.
    check(natsOptions_SetPingInterval(opts, 1000), "ping");
    check(natsOptions_SetMaxPingsOut(opts, 3), "pings out");
    check(natsOptions_SetReconnectBufSize(opts, 8 * 1024 * 1024), "buffer");
    check(natsOptions_UseGlobalMessageDelivery(opts, true), "delivery");
    check(natsOptions_SetTimeout(opts, 2000), "timeout");
    check(natsOptions_SetReconnectedCB(opts, onReconnected, reinterpret_cast<void*>(index)),
          "reconnected");
    check(natsOptions_SetErrorHandler(opts, onError, nullptr), "errors");
    return opts;
}

struct Link {
    natsConnection* nc = nullptr;
    jsCtx* js = nullptr;
};

std::vector<Link> connect(int count, Room* ackRoomFor /* unused: acks find their room */) {
    (void)ackRoomFor;
    std::vector<Link> links(static_cast<size_t>(count));
    for (size_t i = 0; i < links.size(); ++i) {
        auto& l = links[i];
        natsOptions* opts = connectionOptions(i);
        check(natsConnection_Connect(&l.nc, opts), "connect");
        natsOptions_Destroy(opts);
    }
    return links;
}

std::string jsonString(const std::string& s) {
    return "\"" + s + "\"";
}  // ids: hex and [A-Za-z0-9]

void subscribe(Screen& screen, jsCtx* js, uint64_t startSequence) {
    jsSubOptions so;
    jsSubOptions_Init(&so);
    so.Stream = "SELVARN";
    so.Config.AckPolicy = js_AckNone;
    so.Config.MemoryStorage = true;  // the consumer lives only while it reads
    so.Config.FilterSubject = screen.room->subject.c_str();
    // The server's heartbeat (every second by default): a consumer lost with its node is noticed
    // after two missed ones and made again from the next sequence on a node that holds the stream.
    so.Config.Heartbeat = static_cast<int64_t>(options.heartbeatMs) * 1000 * 1000;
    so.Config.DeliverPolicy = js_DeliverByStartSequence;
    so.Config.OptStartSeq = std::max<uint64_t>(startSequence, 1);
    jsErrCode jerr = static_cast<jsErrCode>(0);
    natsStatus s = NATS_ERR;
    // A consumer is made through the stream's leader: while one is elected, try again.
    for (int attempt = 0; attempt < 300; ++attempt) {
        s = js_Subscribe(&screen.sub, js, screen.room->subject.c_str(), onMessage, &screen, nullptr,
                         &so, &jerr);
        if (s == NATS_OK)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    check(s, "subscribe");
    {
        std::lock_guard lock(lostMutex);
        screenOf[screen.sub] = &screen;
    }
    // A room with nothing more to read: the consumer is ended at once (with what it delivered,
    // its last message says so itself).
    jsConsumerInfo* info = nullptr;
    if (natsSubscription_GetConsumerInfo(&info, screen.sub, nullptr, &jerr) == NATS_OK && info) {
        const bool nothing = info->NumPending == 0 && info->Delivered.Consumer == 0;
        jsConsumerInfo_Destroy(info);
        if (nothing) {
            {
                std::lock_guard lock(lostMutex);
                over.emplace_back(&screen, screen.sub);
            }
            lostWake.notify_one();
        }
    }
}

int percentile(std::vector<int>& v, double p) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

int play() {
    nats_SetMessageDeliveryPoolSize(4);
    auto links = connect(options.connections, nullptr);
    size_t next_link = 0;
    for (const auto& id : options.rooms) {
        auto room = std::make_unique<Room>();
        room->id = id;
        room->subject = "selvarn.room." + id;
        rooms.push_back(std::move(room));
    }
    // One publishing context a room (its acknowledgements come to that room), on the link of
    // its first screen.
    std::map<Room*, jsCtx*> publishers;
    for (auto& room : rooms) {
        for (int seat : options.seats) {
            auto screen = std::make_unique<Screen>();
            screen->room = room.get();
            screen->seat = seat;
            room->screens.push_back(std::move(screen));
        }
        Link& link = links[next_link++ % links.size()];
        jsOptions jo;
        jsOptions_Init(&jo);
        jo.Wait = options.retryMs;
        jo.PublishAsync.AckHandler = onAck;
        jo.PublishAsync.AckHandlerClosure = room.get();
        jo.PublishAsync.MaxPending = 100000;
        jsCtx* js = nullptr;
        check(natsConnection_JetStream(&js, link.nc, &jo), "jetstream");
        publishers[room.get()] = js;
        for (auto& screen : room->screens)
            screen->js = js;
    }
    startMs = nowMs();
    std::atomic<bool> done{false};
    std::thread timer([&] { timerLoop(done); });
    size_t readers = 0;
    std::vector<jsCtx*> readContexts;
    for (auto& l : links) {
        jsCtx* js = nullptr;
        jsOptions jo;
        jsOptions_Init(&jo);
        check(natsConnection_JetStream(&js, l.nc, &jo), "jetstream");
        readContexts.push_back(js);
    }
    // Every screen hears its room live before its consumer reads what the room holds.
    for (auto& room : rooms) {
        for (auto& screen : room->screens) {
            screen->link = readers++ % readContexts.size();
            const std::string live = selvarn::room::LiveSubject(room->id);
            check(natsConnection_Subscribe(&screen->live, links[screen->link].nc, live.c_str(),
                                           onLive, screen.get()),
                  "live");
            {
                std::lock_guard lock(lostMutex);
                screenOf[screen->live] = screen.get();
                screen->mending = true;
            }
            subscribe(*screen, readContexts[screen->link], 1);
        }
    }
    // The thread that makes consumers afresh (a link back, a gap, a stopped heartbeat, a screen
    // that heard nothing for a while) and ends those that have caught up.
    std::thread resubscriber([&] {
        std::unique_lock lock(lostMutex);
        while (!done) {
            if (relinked.empty() && stale.empty() && over.empty()) {
                lostWake.wait_for(lock, std::chrono::milliseconds(100));
                continue;
            }
            std::vector<Screen*> again;
            for (size_t index : relinked)
                for (auto& room : rooms)
                    for (auto& screen : room->screens)
                        if (screen->link == index) {
                            screen->mending = true;
                            again.push_back(screen.get());
                        }
            again.insert(again.end(), stale.begin(), stale.end());
            std::vector<Screen*> ended;
            for (auto& [screen, sub] : over)
                if (screen->sub == sub)
                    ended.push_back(screen);
            relinked.clear();
            stale.clear();
            over.clear();
            std::sort(again.begin(), again.end());
            again.erase(std::unique(again.begin(), again.end()), again.end());
            std::sort(ended.begin(), ended.end());
            ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
            for (Screen* screen : again)
                if (screen->sub)
                    screenOf.erase(screen->sub);
            for (Screen* screen : ended)
                if (screen->sub && !std::binary_search(again.begin(), again.end(), screen))
                    screenOf.erase(screen->sub);
            lock.unlock();
            // Caught up: the consumer goes (what it delivered is counted), and the room is heard
            // live; a copy still waiting for a message not read has the stream read again.
            for (Screen* screen : ended) {
                if (!screen->sub || std::binary_search(again.begin(), again.end(), screen))
                    continue;
                natsSubscription_Unsubscribe(screen->sub);
                natsSubscription_Destroy(screen->sub);
                screen->sub = nullptr;
                bool gap = false;
                {
                    std::lock_guard roomLock(screen->room->mutex);
                    gap = screen->gate.gap();
                }
                std::lock_guard lostLock(lostMutex);
                screen->mending = gap;
                if (gap)
                    again.push_back(screen);
            }
            for (Screen* screen : again) {
                uint64_t from = 0;
                {
                    std::lock_guard roomLock(screen->room->mutex);
                    from = screen->gate.delivered() + 1;
                }
                if (screen->sub) {
                    natsSubscription_Unsubscribe(screen->sub);
                    natsSubscription_Destroy(screen->sub);
                    screen->sub = nullptr;
                }
                subscribe(*screen, readContexts[screen->link], from);
                if (options.events) {
                    std::printf("followed anew from %llu seat %d at %lld\n",
                                static_cast<unsigned long long>(from), screen->seat,
                                static_cast<long long>(nowMs()));
                    std::fflush(stdout);
                }
            }
            lock.lock();
        }
    });
    // The game starts once every screen follows its room and has read what it holds (the timed
    // run is counted from here).
    for (bool reading = true;
         reading && static_cast<double>(nowMs() - startMs) < options.deadlineS * 1000;) {
        reading = false;
        {
            std::lock_guard lock(lostMutex);
            for (auto& room : rooms)
                for (auto& screen : room->screens)
                    reading = reading || screen->mending;
        }
        if (reading)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    startMs = nowMs();
    for (auto& room : rooms) {
        std::lock_guard lock(room->mutex);
        for (auto& screen : room->screens)
            if (screen->log.empty() && screen->lastSequence == 0)
                next(*screen, startMs - options.intervalMs);
    }
    // The entries a second are counted from a second after every screen follows its room to the
    // end of the timed run.
    const int64_t steadyFrom = nowMs() + 1000;
    if (options.events) {
        std::printf("started %zu screens at %lld\n", readers, static_cast<long long>(nowMs()));
        std::fflush(stdout);
    }
    // Until every screen has what it waits for.
    bool finished = false;
    int64_t quietSince = 0;
    int64_t idleCheckMs = 0;
    while (!finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A screen that heard nothing for a while reads the stream on from its last message (a
        // live copy lost on its way is found so), then waits twice as long for the next time.
        if (nowMs() - idleCheckMs >= 500) {
            idleCheckMs = nowMs();
            for (auto& room : rooms)
                for (auto& screen : room->screens) {
                    bool idle = false;
                    {
                        std::lock_guard lock(room->mutex);
                        idle = idleCheckMs - std::max(screen->heardMs, startMs) > screen->idleMs;
                        if (idle) {
                            screen->heardMs = idleCheckMs;
                            screen->idleMs = std::min(screen->idleMs * 2, 60000);
                        }
                    }
                    if (idle)
                        mend(*screen);
                }
        }
        if (nowMs() - startMs > static_cast<int64_t>(options.deadlineS * 1000))
            break;
        finished = true;
        if (options.entries > 0) {
            for (auto& room : rooms) {
                std::lock_guard lock(room->mutex);
                // A full room is played out once its screens hold all it acknowledged.
                uint64_t lastAck = 0;
                for (const auto& a : room->acks)
                    lastAck = std::max(lastAck, a.sequence);
                for (auto& screen : room->screens) {
                    const bool all = static_cast<int>(screen->log.size()) >= options.entries;
                    const bool fullAndRead = room->full && screen->lastSequence >= lastAck;
                    if (!all && !fullAndRead)
                        finished = false;
                }
            }
        } else {
            // A timed run: once no more entries start, every screen has the room's last entry
            // sent from here (or none is on its way for a second).
            if (!stopStarting()) {
                finished = false;
                continue;
            }
            bool waiting = false;
            for (auto& room : rooms) {
                std::lock_guard lock(room->mutex);
                for (auto& screen : room->screens) {
                    long have = static_cast<long>(screen->log.size());
                    if (!room->sent.empty() && room->sent.rbegin()->first >= have)
                        waiting = true;
                }
            }
            if (waiting) {
                if (quietSince == 0)
                    quietSince = nowMs();
                finished = nowMs() - quietSince > 5000;
            }
        }
    }
    done = true;
    queueWake.notify_all();
    timer.join();
    lostWake.notify_all();
    resubscriber.join();
    for (auto& room : rooms) {
        std::lock_guard lock(room->mutex);
        room->stopped = true;
    }
    for (auto& room : rooms)
        for (auto& screen : room->screens)
            for (natsSubscription* sub : {screen->live, screen->sub}) {
                if (!sub)
                    continue;
                natsSubscription_Unsubscribe(sub);
                natsSubscription_Destroy(sub);
            }
    for (auto& [room, js] : publishers) {
        jsPubOptions po;
        jsPubOptions_Init(&po);
        po.MaxWait = 2000;
        js_PublishAsyncComplete(js, &po);
    }
    double seconds = static_cast<double>(nowMs() - startMs) / 1000.0;
    std::vector<int> lat;
    {
        std::lock_guard lock(latencyMutex);
        lat = latencies;
    }
    long steadyEntries = 0;
    const int64_t steadyTo =
        options.durationS > 0 ? startMs + static_cast<int64_t>(options.durationS * 1000) : nowMs();
    for (auto& room : rooms) {
        std::lock_guard lock(room->mutex);
        for (const auto& c : room->screens.front()->log)
            if (c.receivedMs >= steadyFrom && c.receivedMs < steadyTo)
                ++steadyEntries;
    }
    const double steadySeconds = static_cast<double>(steadyTo - steadyFrom) / 1000.0;
    std::ostringstream out;
    out << "{\"finished\":" << (finished ? "true" : "false") << ",\"seconds\":" << seconds
        << ",\"published\":" << published.load() << ",\"rooms\":[";
    bool firstRoom = true;
    for (auto& room : rooms) {
        std::lock_guard lock(room->mutex);
        out << (firstRoom ? "" : ",") << "{\"id\":" << jsonString(room->id)
            << ",\"full\":" << (room->full ? "true" : "false") << ",\"screens\":[";
        firstRoom = false;
        bool firstScreen = true;
        for (auto& screen : room->screens) {
            out << (firstScreen ? "" : ",") << "{\"seat\":" << screen->seat
                << ",\"passed_over\":" << screen->passedOver << ",\"log\":[";
            firstScreen = false;
            for (size_t i = 0; i < screen->log.size(); ++i) {
                const auto& c = screen->log[i];
                out << (i ? "," : "") << "[" << c.sequence << "," << c.prompt << ","
                    << jsonString(c.id) << "," << c.receivedMs << "]";
            }
            out << "]}";
        }
        out << "],\"sent\":[";
        bool firstSent = true;
        for (auto& [prompt, s] : room->sent) {
            out << (firstSent ? "" : ",") << "[" << prompt << "," << jsonString(s.id) << ","
                << s.firstMs << "," << s.attempts << "]";
            firstSent = false;
        }
        out << "],\"acks\":[";
        for (size_t i = 0; i < room->acks.size(); ++i) {
            const auto& a = room->acks[i];
            out << (i ? "," : "") << "[" << jsonString(a.id) << "," << a.sequence << ","
                << (a.duplicate ? "true" : "false") << "," << a.ms << "]";
        }
        out << "],\"errors\":{";
        bool firstError = true;
        for (auto& [what, n] : room->errors) {
            out << (firstError ? "" : ",") << jsonString(what) << ":" << n;
            firstError = false;
        }
        out << "}}";
    }
    // Every screen's time from an entry sent here to its arrival, by whole milliseconds (the last
    // bucket holds the rest), so that several runs' figures add up.
    std::vector<long> histogram(2001, 0);
    for (int ms : lat)
        ++histogram[static_cast<size_t>(std::clamp(ms, 0, 2000))];
    out << "],\"latency_histogram\":[";
    for (size_t i = 0; i < histogram.size(); ++i)
        out << (i ? "," : "") << histogram[i];
    out << "],\"latency_ms\":{\"count\":" << lat.size() << ",\"p50\":" << percentile(lat, 0.5)
        << ",\"p99\":" << percentile(lat, 0.99) << ",\"max\":" << percentile(lat, 1.0)
        << "},\"entries_per_second\":"
        << (steadySeconds > 0 ? static_cast<double>(steadyEntries) / steadySeconds : 0) << "}\n";
    if (!options.report.empty()) {
        std::ofstream file(options.report);
        file << out.str();
    } else {
        std::fputs(out.str().c_str(), stdout);
    }
    for (auto& [room, js] : publishers)
        jsCtx_Destroy(js);
    for (auto* js : readContexts)
        jsCtx_Destroy(js);
    for (auto& l : links)
        natsConnection_Destroy(l.nc);
    return finished ? 0 : 1;
}

// Every message of each room's stream, in order.
int read() {
    nats_SetMessageDeliveryPoolSize(2);
    auto links = connect(1, nullptr);
    jsCtx* js = nullptr;
    jsOptions jo;
    jsOptions_Init(&jo);
    check(natsConnection_JetStream(&js, links[0].nc, &jo), "jetstream");
    std::ostringstream out;
    out << "{\"rooms\":[";
    bool firstRoom = true;
    int status = 0;
    for (const auto& id : options.rooms) {
        std::string subject = "selvarn.room." + id;
        // How many messages the room holds, from the stream's description.
        jsOptions io;
        jsOptions_Init(&io);
        io.Stream.Info.SubjectsFilter = subject.c_str();
        jsStreamInfo* info = nullptr;
        jsErrCode jerr = static_cast<jsErrCode>(0);
        natsStatus s = NATS_ERR;
        for (int attempt = 0; attempt < 300 && s != NATS_OK; ++attempt) {
            s = js_GetStreamInfo(&info, js, "SELVARN", &io, &jerr);
            if (s != NATS_OK)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        check(s, "stream info");
        uint64_t expected = 0;
        // No list at all when the room holds nothing.
        for (int i = 0; info->State.Subjects && i < info->State.Subjects->Count; ++i)
            if (subject == info->State.Subjects->List[i].Subject)
                expected = info->State.Subjects->List[i].Msgs;
        jsStreamInfo_Destroy(info);
        natsSubscription* sub = nullptr;
        std::vector<std::string> lines;
        if (expected > 0) {
            jsSubOptions so;
            jsSubOptions_Init(&so);
            so.Stream = "SELVARN";
            so.Ordered = true;
            so.Config.DeliverPolicy = js_DeliverAll;
            check(js_SubscribeSync(&sub, js, subject.c_str(), nullptr, &so, &jerr), "subscribe");
            while (lines.size() < expected) {
                natsMsg* msg = nullptr;
                s = natsSubscription_NextMsg(&msg, sub, 10000);
                if (s != NATS_OK) {
                    std::fprintf(stderr, "selvarn-room-bots: room %s stopped at %zu of %llu\n",
                                 id.c_str(), lines.size(),
                                 static_cast<unsigned long long>(expected));
                    status = 1;
                    break;
                }
                jsMsgMetaData* meta = nullptr;
                check(natsMsg_GetMetaData(&meta, msg), "metadata");
                std::ostringstream line;
                line << "[" << meta->Sequence.Stream << ","
                     << promptOf(natsMsg_GetData(msg), natsMsg_GetDataLength(msg)) << ","
                     << jsonString(headerOf(msg, "Nats-Msg-Id")) << ","
                     << jsonString(sha256Hex(std::string(
                            natsMsg_GetData(msg), static_cast<size_t>(natsMsg_GetDataLength(msg)))))
                     << "," << meta->Timestamp << "]";
                lines.push_back(line.str());
                jsMsgMetaData_Destroy(meta);
                natsMsg_Destroy(msg);
            }
            natsSubscription_Unsubscribe(sub);
            natsSubscription_Destroy(sub);
        }
        out << (firstRoom ? "" : ",") << "{\"id\":" << jsonString(id) << ",\"messages\":[";
        firstRoom = false;
        for (size_t i = 0; i < lines.size(); ++i)
            out << (i ? "," : "") << lines[i];
        out << "]}";
    }
    out << "]}\n";
    if (!options.report.empty()) {
        std::ofstream file(options.report);
        file << out.str();
    } else {
        std::fputs(out.str().c_str(), stdout);
    }
    jsCtx_Destroy(js);
    natsConnection_Destroy(links[0].nc);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    options = parse(argc, argv);
    if (sodium_init() < 0)
        return 1;
    int status = options.mode == "play" ? play() : read();
    nats_Close();
    return status;
}
