// Rooms through a real room server: Debian's nats-server as scripts/room-server starts it, the
// native client, and selvarn-replay as the room's screens.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "nats_client.h"
#include "protocol.h"
#include "room.h"
#include "room_server.h"

namespace selvarn::room {
namespace {

using testing::Child;
using testing::Raw;
using testing::Server;

const std::string kReplay = SELVARN_REPLAY;

std::string Folder(const std::string& name) {
    const std::string path = std::string(SELVARN_TEST_DIR) + "/" + name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// The key a selvarn-replay screen made for the room in its key folder.
KeyPair KeyOf(const std::string& folder, const std::string& id) {
    std::string error;
    return *DeviceKey(id, folder, error);
}

// A screen of the test's own: the native client and a Room, read on until something holds.
class Watcher {
  public:
    Watcher(const std::string& server, const std::string& id, const std::string& keys) {
        std::string error;
        client_ = NatsClient::Connect(server, error);
        key_ = *DeviceKey(id, keys, error);
        room_ = std::make_unique<Room>(id, key_.publicKey, verifier_);
        client_->follow(id, error);
    }
    // Reads the room until `done` holds, at most 30 s.
    bool until(const std::function<bool(const Room&)>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done(*room_)) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            const std::optional<ClientEvent> event = client_->next(20);
            if (!event) {
                continue;
            }
            Room::Output out;
            if (event->kind == ClientEvent::Kind::Message) {
                out = room_->receive(event->message);
            } else if (event->kind == ClientEvent::Kind::CaughtUp) {
                out = room_->caughtUp();
            }
            while (!out.steps.empty() && out.steps.back().kind == Step::Kind::Wait) {
                out = room_->tick();
            }
            for (const auto& verdict : out.verdicts) {
                verdicts_.push_back(verdict);
            }
        }
        return true;
    }
    Room& room() { return *room_; }
    const std::vector<std::pair<std::uint64_t, Verdict>>& verdicts() const { return verdicts_; }

  private:
    SodiumVerifier verifier_;
    std::unique_ptr<NatsClient> client_;
    KeyPair key_;
    std::unique_ptr<Room> room_;
    std::vector<std::pair<std::uint64_t, Verdict>> verdicts_;
};

// The plain run's log of the entries in `record`, with the seed.
std::string PlainLog(const std::string& record, std::uint64_t seed,
                     const std::string& separator = ".") {
    Child plain({kReplay, "--seed", std::to_string(seed), "--decimal-separator", separator});
    std::ifstream in(record);
    std::stringstream entries;
    entries << in.rdbuf();
    plain.write(entries.str());
    plain.closeInput();
    plain.wait();
    return plain.out();
}

std::string Record(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RoomIdOf(const std::string& link) {
    return ParseLink(link).link->room;
}

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        dir = Folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server = std::make_unique<Server>(dir + "/server");
        ASSERT_TRUE(server->ready()) << "the room server did not start";
    }
    std::string dir;
    std::unique_ptr<Server> server;
};

// The players' user may play and nothing more: deleting, purging, listing or changing streams,
// deleting messages and publishing a room's live copies are refused by the server; what the room
// held is still there.
TEST_F(ServerTest, PlayersCannotDeletePurgeOrListRooms) {
    Raw player(server->address(), "selvarn", "selvarn");
    ASSERT_TRUE(player.connected());
    const std::string subject = "selvarn.room.aaaqeayeaudaocajbifqydiob4";
    ASSERT_EQ(player.publish(subject, "{}", "").status, NATS_OK);
    // What the player may ask: the stream's description.
    const std::optional<std::string> info = player.request("$JS.API.STREAM.INFO.SELVARN", "");
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("Selvarn rooms, protocol 1"), std::string::npos) << *info;
    const std::pair<std::string, std::string> refused[] = {
        {"$JS.API.STREAM.DELETE.SELVARN", ""},
        {"$JS.API.STREAM.PURGE.SELVARN", ""},
        {"$JS.API.STREAM.PURGE.SELVARN", "{\"filter\":\"" + subject + "\"}"},
        {"$JS.API.STREAM.LIST", ""},
        {"$JS.API.STREAM.NAMES", ""},
        {"$JS.API.STREAM.MSG.DELETE.SELVARN", "{\"seq\":1}"},
        {"$JS.API.STREAM.UPDATE.SELVARN", "{\"name\":\"SELVARN\",\"subjects\":[\">\"]}"},
        {"$JS.API.STREAM.CREATE.OTHER", "{\"name\":\"OTHER\",\"subjects\":[\"x.>\"]}"},
        {"$JS.API.CONSUMER.LIST.SELVARN", ""},
        // A room's live copies come from the stream alone.
        {"selvarn.live.aaaqeayeaudaocajbifqydiob4", "{}"},
    };
    for (const auto& [request, body] : refused) {
        EXPECT_TRUE(player.refused(request, body)) << request;
    }
    // The operator may (so the refusals are the permissions', not a dead server).
    Raw op(server->address(), "operator", server->operatorPassword());
    ASSERT_TRUE(op.connected());
    const std::optional<std::string> names = op.request("$JS.API.STREAM.NAMES", "");
    ASSERT_TRUE(names.has_value());
    EXPECT_NE(names->find("SELVARN"), std::string::npos);
    const std::optional<std::string> after = op.request("$JS.API.STREAM.INFO.SELVARN", "");
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after->find("\"messages\":1,"), std::string::npos) << *after;
}

// The messages a client hands on, up to `count` (at most 30 s): each with its sequence.
std::vector<std::pair<std::uint64_t, std::string>> Read(NatsClient& client, std::size_t count) {
    std::vector<std::pair<std::uint64_t, std::string>> read;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read.size() < count && std::chrono::steady_clock::now() < end) {
        const std::optional<ClientEvent> event = client.next(20);
        if (event && event->kind == ClientEvent::Kind::Message) {
            read.emplace_back(event->message.sequence, event->message.body);
        }
    }
    return read;
}

// Waits for the client's word that it has read what the room held, and lets it end its
// consumer: from here the room is heard live.
void UntilLive(NatsClient& client) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        const std::optional<ClientEvent> event = client.next(20);
        if (event && event->kind == ClientEvent::Kind::CaughtUp) {
            break;
        }
    }
    client.next(0);
}

// A sender may put the headers of a live copy on its own message: the server adds its own after
// them, and a screen takes neither for the stream's word, but reads the room in the stream's
// order all the same (with the sender's copies believed, the first would be taken for sequence
// 9 and the second passed over as read before).
TEST_F(ServerTest, ForgedLiveHeadersChangeNoScreensOrder) {
    const std::string id = RoomIdText(RandomRoomBits());
    std::string error;
    std::unique_ptr<NatsClient> client = NatsClient::Connect(server->address(), error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->follow(id, error)) << error;
    UntilLive(*client);
    Raw player(server->address(), "selvarn", "selvarn");
    const std::string subject = RoomSubject(id);
    const std::vector<std::pair<std::string, std::string>> forged = {
        {"Nats-Stream", "SELVARN"},
        {"Nats-Subject", subject},
        {"Nats-Sequence", "9"},
        {"Nats-Last-Sequence", "0"},
    };
    ASSERT_EQ(player.publish(subject, "first", "", std::nullopt, forged).sequence, 1u);
    ASSERT_EQ(player.publish(subject, "second", "", std::nullopt).sequence, 2u);
    ASSERT_EQ(player.publish(subject, "third", "", std::nullopt, forged).sequence, 3u);
    const std::vector<std::pair<std::uint64_t, std::string>> expected = {
        {1, "first"}, {2, "second"}, {3, "third"}};
    EXPECT_EQ(Read(*client, 3), expected);
}

// The rooms' stream as it was made before its messages were republished.
const std::string kStreamBeforeLiveCopies =
    "{\"name\":\"SELVARN\",\"description\":\"Selvarn rooms, protocol 1\","
    "\"subjects\":[\"selvarn.room.*\"],\"max_msgs_per_subject\":20000,"
    "\"max_msg_size\":2048,\"discard\":\"new\",\"discard_new_per_subject\":true,"
    "\"storage\":\"file\",\"num_replicas\":1,\"deny_delete\":true,"
    "\"duplicate_window\":120000000000}";

// A stream made before rooms were republished (nats-server 2.9 cannot add that to it) is read
// through a consumer that stays: its screens hear their rooms as ever. On one that republishes,
// a screen that has read its room holds no consumer: it hears the room live.
TEST_F(ServerTest, AScreenKeepsAConsumerOnlyWhereTheStreamGivesNoLiveCopies) {
    Raw op(server->address(), "operator", server->operatorPassword());
    const auto consumers = [&] {
        const std::optional<std::string> names = op.request("$JS.API.CONSUMER.NAMES.SELVARN", "");
        const auto at = names ? names->find("\"total\":") : std::string::npos;
        return at == std::string::npos ? -1 : std::atoi(names->c_str() + at + 8);
    };
    for (const bool live : {true, false}) {
        if (!live) {
            ASSERT_TRUE(op.request("$JS.API.STREAM.DELETE.SELVARN", "").has_value());
            const std::optional<std::string> made =
                op.request("$JS.API.STREAM.CREATE.SELVARN", kStreamBeforeLiveCopies);
            ASSERT_TRUE(made.has_value());
            ASSERT_EQ(made->find("republish"), std::string::npos) << *made;
        }
        const std::string id = RoomIdText(RandomRoomBits());
        Raw player(server->address(), "selvarn", "selvarn");
        const std::string subject = RoomSubject(id);
        ASSERT_EQ(player.publish(subject, "before", "", std::nullopt).sequence, 1u);
        std::string error;
        std::unique_ptr<NatsClient> client = NatsClient::Connect(server->address(), error);
        ASSERT_TRUE(client) << error;
        ASSERT_TRUE(client->follow(id, error)) << error;
        const std::vector<std::pair<std::uint64_t, std::string>> before = {{1, "before"}};
        EXPECT_EQ(Read(*client, 1), before) << live;
        UntilLive(*client);
        EXPECT_EQ(consumers(), live ? 0 : 1) << live;
        ASSERT_EQ(player.publish(subject, "after", "", std::nullopt).sequence, 2u);
        const std::vector<std::pair<std::uint64_t, std::string>> after = {{2, "after"}};
        EXPECT_EQ(Read(*client, 1), after) << live;
    }
}

// A store whose stream was made before its messages were republished (nats-server 2.9 cannot
// add that to a stream): the server starts on it all the same, with its rooms, and its screens
// read them.
TEST_F(ServerTest, AStoreFromBeforeLiveCopiesStartsWithItsRooms) {
    {
        Raw op(server->address(), "operator", server->operatorPassword());
        ASSERT_TRUE(op.request("$JS.API.STREAM.DELETE.SELVARN", "").has_value());
        ASSERT_TRUE(op.request("$JS.API.STREAM.CREATE.SELVARN", kStreamBeforeLiveCopies));
    }
    const std::string id = RoomIdText(RandomRoomBits());
    {
        Raw player(server->address(), "selvarn", "selvarn");
        ASSERT_EQ(player.publish(RoomSubject(id), "kept", "", std::nullopt).sequence, 1u);
    }
    server->stop();
    server->start();
    // The script makes its stream before it says it listens; it stops when it cannot.
    ASSERT_TRUE(server->ready());
    std::optional<std::string> info;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        Raw player(server->address(), "selvarn", "selvarn");
        info =
            player.connected() ? player.request("$JS.API.STREAM.INFO.SELVARN", "") : std::nullopt;
        if (info && info->find("\"messages\":1,") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("\"messages\":1,"), std::string::npos) << *info;
    EXPECT_EQ(info->find("republish"), std::string::npos) << *info;
    std::string error;
    std::unique_ptr<NatsClient> client = NatsClient::Connect(server->address(), error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->follow(id, error)) << error;
    const std::vector<std::pair<std::uint64_t, std::string>> kept = {{1, "kept"}};
    EXPECT_EQ(Read(*client, 1), kept);
}

// A message over the stream's 2 KiB is refused by the server; one within it is kept.
TEST_F(ServerTest, TooLargeIsRefusedByTheServer) {
    Raw player(server->address(), "selvarn", "selvarn");
    const std::string subject = "selvarn.room.aaaqeayeaudaocajbifqydiob4";
    const Raw::Result large = player.publish(subject, std::string(3000, 'x'), "");
    EXPECT_NE(large.status, NATS_OK);
    EXPECT_EQ(large.code, 10054);
    const Raw::Result small = player.publish(subject, std::string(1500, 'x'), "");
    EXPECT_EQ(small.status, NATS_OK);
    EXPECT_EQ(small.sequence, 1u);
}

// A room holds 20 000 messages: the server refuses the next, the client says the room is full,
// and the room's opening is still its first message.
TEST_F(ServerTest, AFullRoomRefusesMoreAndKeepsItsOpening) {
    const std::string id = RoomIdText(RandomRoomBits());
    std::string error;
    std::unique_ptr<NatsClient> client = NatsClient::Connect(server->address(), error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->follow(id, error)) << error;
    for (int i = 1; i <= 20000; ++i) {
        const std::string body = "message " + std::to_string(i);
        ASSERT_EQ(client->publish(body, "", std::nullopt), Published::Stored) << i;
    }
    EXPECT_EQ(client->publish("one more", "", std::nullopt), Published::Full);
    Raw op(server->address(), "operator", server->operatorPassword());
    const std::optional<std::string> first =
        op.request("$JS.API.STREAM.MSG.GET.SELVARN", "{\"seq\":1}");
    ASSERT_TRUE(first.has_value());
    // "message 1" in base64.
    EXPECT_NE(first->find("\"data\":\"bWVzc2FnZSAx\""), std::string::npos) << *first;
}

// Two screens answer one prompt at once. Without the expected sequence both are kept by the
// server, and the first counts on every screen; with it the server refuses the second.
TEST_F(ServerTest, TwoAnswersAtOnceOneCounts) {
    const std::string id = RoomIdText(RandomRoomBits());
    const KeyPair a = KeyOf(dir + "/keys-a", id);
    const KeyPair b = KeyOf(dir + "/keys-b", id);
    SodiumVerifier verifier;
    Room ra(id, a.publicKey, verifier);
    Raw player(server->address(), "selvarn", "selvarn");
    const std::string subject = RoomSubject(id);
    const std::string opening = ra.openingBody(99, 2, "Anna");
    ASSERT_EQ(player.publish(subject, opening, SignHex(opening, a), 0).sequence, 1u);
    Body claim;
    claim.kind = Kind::Seat;
    claim.room = id;
    claim.key = Hex(b.publicKey);
    claim.seat = 2;
    claim.name = "Bert";
    ASSERT_EQ(player.publish(subject, Encode(claim), SignHex(Encode(claim), b), 1).sequence, 2u);
    Watcher watcher(server->address(), id, dir + "/keys-w");
    ASSERT_TRUE(watcher.until([](const Room& r) { return !r.seats()[2].holder.empty(); }));
    const auto answer = [&](const KeyPair& key, std::uint64_t prompt) {
        Body body;
        body.kind = Kind::Entry;
        body.room = id;
        body.key = Hex(key.publicKey);
        body.seat = 0;
        body.prompt = prompt;
        body.text = "2";
        body.digest = watcher.room().digest();
        return Encode(body);
    };
    // Without the header: both stored.
    const std::string fromA = answer(a, 0);
    const std::string fromB = answer(b, 0);
    const Raw::Result first = player.publish(subject, fromA, SignHex(fromA, a));
    const Raw::Result second = player.publish(subject, fromB, SignHex(fromB, b));
    ASSERT_EQ(first.sequence, 3u);
    ASSERT_EQ(second.sequence, 4u);
    Child replay({kReplay, "--room", LinkText({id, server->address(), ""}), "--watch", "--keys",
                  dir + "/keys-r", "--until", "2"});
    ASSERT_TRUE(watcher.until([](const Room& r) { return r.lastSequence() >= 4; }));
    EXPECT_EQ(watcher.room().entries(), std::vector<std::string>{"2"});
    EXPECT_EQ(watcher.verdicts()[2], std::make_pair(std::uint64_t{3}, Verdict::Counted));
    EXPECT_EQ(watcher.verdicts()[3], std::make_pair(std::uint64_t{4}, Verdict::StalePrompt));
    // With the header: the second, expecting the sequence the first moved past, is refused.
    const std::string nameA = [&] {
        Body body = *Parse(answer(a, 1)).body;
        body.seat = 1;
        body.text = "Anna";
        return Encode(body);
    }();
    const std::string nameA2 = [&] {
        Body body = *Parse(nameA).body;
        body.text = "Åse";
        return Encode(body);
    }();
    const Raw::Result third = player.publish(subject, nameA, SignHex(nameA, a), 4);
    const Raw::Result fourth = player.publish(subject, nameA2, SignHex(nameA2, a), 4);
    EXPECT_EQ(third.status, NATS_OK);
    EXPECT_EQ(third.sequence, 5u);
    EXPECT_NE(fourth.status, NATS_OK);
    EXPECT_EQ(fourth.code, 10071);
    ASSERT_TRUE(watcher.until([](const Room& r) { return r.entries().size() == 2; }));
    EXPECT_EQ(watcher.room().entries(), (std::vector<std::string>{"2", "Anna"}));
    // selvarn-replay, another screen, judged alike.
    ASSERT_EQ(replay.wait(), 0) << replay.err();
    EXPECT_NE(replay.err().find("room: #3 counted\nroom: #4 stale-prompt\nroom: #5 counted\n"),
              std::string::npos)
        << replay.err();
}

// The bad messages, sent through the server while the game waits for seat 2's name (and one
// while it waits for the number of players), to the three selvarn-replay screens of a room of
// three (so that one key's other digest is no proof that a screen is out of step):
// each screen passes over each alike, none stops, and the game goes on to the computer's moves,
// every screen's log the plain run's of the entries it counted.
TEST_F(ServerTest, BadMessagesChangeNothingOnAnyScreen) {
    const std::uint64_t seed = 4242;
    const std::string until = "60";
    Child a({kReplay, "--open", server->address(), "--players", "3", "--seed", std::to_string(seed),
             "--name", "Anna", "--keys", dir + "/keys-a", "--computer", "1", "--until", until,
             "--record", dir + "/a.txt"});
    ASSERT_TRUE(a.waitFor("\n")) << a.err();
    const std::string link = a.out().substr(0, a.out().find('\n'));
    const std::string id = RoomIdOf(link);
    Child b({kReplay, "--room", link, "--name", "Bert", "--keys", dir + "/keys-b", "--computer",
             "2", "--until", until, "--record", dir + "/b.txt", "--decimal-separator", ","});
    Child w({kReplay, "--room", link, "--name", "Cato", "--keys", dir + "/keys-w", "--computer",
             "3", "--until", until, "--record", dir + "/w.txt"});
    Watcher watcher(server->address(), id, dir + "/keys-t");
    ASSERT_TRUE(watcher.until([](const Room& r) {
        return r.opened() && r.seats()[1].computer && r.seats()[2].computer &&
               r.seats()[3].computer;
    }));
    const KeyPair ka = KeyOf(dir + "/keys-a", id);
    const KeyPair kb = KeyOf(dir + "/keys-b", id);
    const std::string keyA = Hex(ka.publicKey);
    const std::string keyB = Hex(kb.publicKey);
    Raw raw(server->address(), "selvarn", "selvarn");
    const std::string subject = RoomSubject(id);
    const auto entry = [&](const std::string& key, int seat, std::string text) {
        Body body;
        body.kind = Kind::Entry;
        body.room = id;
        body.key = key;
        body.seat = seat;
        body.prompt = watcher.room().entries().size();
        body.text = std::move(text);
        body.digest = watcher.room().digest();
        return body;
    };
    struct Sent {
        const char* what;
        std::uint64_t sequence;
        const char* verdict;
    };
    std::vector<Sent> sent;
    const auto send = [&](const char* what, const std::string& body, const std::string& signature,
                          const char* verdict) {
        const Raw::Result result = raw.publish(subject, body, signature);
        ASSERT_EQ(result.status, NATS_OK) << what;
        sent.push_back({what, result.sequence, verdict});
        ASSERT_TRUE(
            watcher.until([&](const Room& r) { return r.lastSequence() >= result.sequence; }));
    };
    // At the number of players: another number.
    {
        const std::string body = Encode(entry(keyA, 0, "2"));
        send("a player count not the room's", body, SignHex(body, ka), "wrong-count");
    }
    a.write("3\nAnna\n");
    ASSERT_TRUE(watcher.until([](const Room& r) { return r.entries().size() == 2; }));
    // At seat 2's name.
    const std::string old = Encode([&] {
        Body body = entry(keyA, 1, "Anna");
        body.prompt = 1;
        return body;
    }());
    const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> bad = {
        {"unsigned", {Encode(entry(keyB, 2, "Bert")), ""}},
        {"signed by another seat's key",
         {Encode(entry(keyB, 2, "Bert")), SignHex(Encode(entry(keyB, 2, "Bert")), ka)}},
        {"a seat whose prompt is not up",
         {Encode(entry(keyA, 1, "Anna")), SignHex(Encode(entry(keyA, 1, "Anna")), ka)}},
        {"malformed JSON", {"{\"v\":1,", SignHex("{\"v\":1,", kb)}},
        {"an unknown kind",
         {"{\"v\":1,\"kind\":\"chat\",\"room\":\"" + id + "\",\"key\":\"" + keyB + "\",\"seat\":2}",
          SignHex("{\"v\":1,\"kind\":\"chat\",\"room\":\"" + id + "\",\"key\":\"" + keyB +
                      "\",\"seat\":2}",
                  kb)}},
        {"a body not canonical",
         {" " + Encode(entry(keyB, 2, "Bert")), SignHex(" " + Encode(entry(keyB, 2, "Bert")), kb)}},
        {"a field too long",
         {Encode(entry(keyB, 2, std::string(65, 'B'))),
          SignHex(Encode(entry(keyB, 2, std::string(65, 'B'))), kb)}},
    };
    const char* const verdicts[] = {"unsigned", "bad-signature", "not-seats-prompt", "bad-body",
                                    "bad-body", "bad-body",      "bad-body"};
    for (std::size_t i = 0; i < bad.size(); ++i) {
        send(bad[i].first, bad[i].second.first, bad[i].second.second, verdicts[i]);
    }
    {
        // The old entry again: the same bytes and signature as A's name (with no message id,
        // so the server keeps it).
        const Raw::Result result = raw.publish(subject, old, SignHex(old, ka));
        ASSERT_EQ(result.status, NATS_OK);
        sent.push_back({"an old entry sent again", result.sequence, "stale-prompt"});
    }
    {
        Body claim;
        claim.kind = Kind::Seat;
        claim.room = id;
        claim.key = keyB;
        claim.seat = 1;
        claim.name = "Bert";
        send("a claim of a seat that is taken", Encode(claim), SignHex(Encode(claim), kb),
             "seat-taken");
    }
    {
        Body body = entry(keyB, 2, "Bert");
        body.digest = std::string(64, '0');
        send("another digest", Encode(body), SignHex(Encode(body), kb), "wrong-digest");
    }
    {
        Body body = entry(keyB, 2, "Bert");
        body.computer = true;
        send("marked as the computer's", Encode(body), SignHex(Encode(body), kb),
             "computer-mismatch");
    }
    // Over the server's size: refused there, so no screen sees it.
    EXPECT_EQ(raw.publish(subject, std::string(3000, '{'), SignHex("x", kb)).code, 10054);
    // The game goes on: B names its seat, and the computer plays both seats; the Enters of
    // the year's start, which wait for a person, come from A.
    b.write("Bert\n");
    w.write("Cato\n");
    a.write(std::string(100, '\n'));
    for (Child* screen : {&a, &b, &w}) {
        ASSERT_EQ(screen->wait(120), 0) << screen->err();
    }
    for (Child* screen : {&a, &b, &w}) {
        for (const Sent& s : sent) {
            const std::string line =
                "room: #" + std::to_string(s.sequence) + " " + s.verdict + "\n";
            EXPECT_NE(screen->err().find(line), std::string::npos)
                << s.what << ": " << line << screen->err();
        }
        EXPECT_EQ(screen->err().find("ute av takt"), std::string::npos) << screen->err();
    }
    const std::string ra = Record(dir + "/a.txt");
    const std::string rb = Record(dir + "/b.txt");
    const std::string rw = Record(dir + "/w.txt");
    EXPECT_GE(std::count(ra.begin(), ra.end(), '\n'), 60);
    // Each screen counted the same entries, as far as it read.
    EXPECT_EQ(rb.substr(0, std::min(ra.size(), rb.size())),
              ra.substr(0, std::min(ra.size(), rb.size())));
    EXPECT_EQ(rw.substr(0, std::min(ra.size(), rw.size())),
              ra.substr(0, std::min(ra.size(), rw.size())));
    // And each screen's log is the plain run's of its entries.
    const std::string aLog = a.out().substr(link.size() + 1);
    EXPECT_EQ(aLog, PlainLog(dir + "/a.txt", seed));
    EXPECT_EQ(b.out(), PlainLog(dir + "/b.txt", seed, ","));
    EXPECT_EQ(w.out(), PlainLog(dir + "/w.txt", seed));
}

// The server stopped and started again: a screen carries on where it was, having lost nothing
// acknowledged, and a line typed while the server was away is sent once it is back.
TEST_F(ServerTest, AScreenCarriesOnAfterTheServerRestarts) {
    const std::uint64_t seed = 77;
    Child a({kReplay, "--open", server->address(), "--players", "2", "--seed", std::to_string(seed),
             "--name", "Anna", "--keys", dir + "/keys-a", "--until", "4", "--record",
             dir + "/a.txt"});
    ASSERT_TRUE(a.waitFor("\n")) << a.err();
    const std::string link = a.out().substr(0, a.out().find('\n'));
    Child b({kReplay, "--room", link, "--name", "Bert", "--keys", dir + "/keys-b", "--seats", "2",
             "--until", "4", "--record", dir + "/b.txt"});
    ASSERT_TRUE(b.waitFor("room: Bert har tatt plass 2.", 30, true)) << b.err();
    a.write("2\nAnna\n");
    ASSERT_TRUE(b.waitFor("Hva er dittt navn, spiller 2?")) << b.out() << a.err() << b.err();
    server->stop();
    ASSERT_TRUE(b.waitFor("room: Forbindelsen til tjeneren er brutt.", 30, true)) << b.err();
    b.write("Bert\n");  // typed while the server is away
    server->start();
    ASSERT_TRUE(server->ready());
    ASSERT_TRUE(b.waitFor("room: Forbindelsen til tjeneren er tilbake.", 60, true)) << b.err();
    ASSERT_TRUE(a.waitFor("spiller 2? Bert", 60)) << a.out() << a.err();
    a.write("\n");
    for (Child* screen : {&a, &b}) {
        ASSERT_EQ(screen->wait(60), 0) << screen->err();
    }
    EXPECT_EQ(Record(dir + "/a.txt"), "2\nAnna\nBert\n\n");
    EXPECT_EQ(Record(dir + "/b.txt"), "2\nAnna\nBert\n\n");
    EXPECT_EQ(b.out(), PlainLog(dir + "/b.txt", seed));
}

// A screen closed mid-game and opened again with the link is where the others are.
TEST_F(ServerTest, AScreenOpenedAgainIsWhereTheOthersAre) {
    const std::uint64_t seed = 5;
    Child a({kReplay, "--open", server->address(), "--players", "2", "--seed", std::to_string(seed),
             "--name", "Anna", "--keys", dir + "/keys-a", "--until", "3"});
    ASSERT_TRUE(a.waitFor("\n")) << a.err();
    const std::string link = a.out().substr(0, a.out().find('\n'));
    {
        Child b(
            {kReplay, "--room", link, "--name", "Bert", "--keys", dir + "/keys-b", "--seats", "2"});
        ASSERT_TRUE(b.waitFor("room: Bert har tatt plass 2.", 30, true)) << b.err();
        b.closeInput();
        ASSERT_EQ(b.wait(), 0);
    }
    a.write("2\nAnna\n");
    ASSERT_TRUE(a.waitFor("Hva er dittt navn, spiller 2?"));
    // The same device comes back: its key holds seat 2 still, and it names the seat.
    Child b({kReplay, "--room", link, "--keys", dir + "/keys-b", "--seats", "2", "--record",
             dir + "/b.txt"});
    b.write("Bert\n");
    b.closeInput();
    ASSERT_EQ(b.wait(), 0) << b.err();
    ASSERT_EQ(a.wait(), 0) << a.err();
    EXPECT_EQ(Record(dir + "/b.txt"), "2\nAnna\nBert\n");
    EXPECT_EQ(b.out(), PlainLog(dir + "/b.txt", seed));
}

struct Address {
    const char* what;
    std::function<std::vector<std::string>(const std::string& server, const std::string& dir)> args;
    const char* message;
};

// Addresses that cannot be used: a clear message in Norwegian, and nothing played.
TEST_F(ServerTest, BadAddressesAreSaidInNorwegian) {
    int unused = 0;
    for (int port = 14299; port > 14222; --port) {
        if (testing::PortFree(port) && port != server->port() && port != server->port() + 1) {
            unused = port;
            break;
        }
    }
    ASSERT_NE(unused, 0);
    const std::string missing = "aaaqeayeaudaocajbifqydiob4";
    const Address cases[] = {
        {"a server that is not there",
         [&](const std::string&, const std::string&) {
             return std::vector<std::string>{
                 "--room", LinkText({missing, "127.0.0.1:" + std::to_string(unused), ""})};
         },
         "selvarn-replay: Fant ingen tjener for rom på 127.0.0.1:"},
        {"a room that does not exist",
         [&](const std::string& s, const std::string&) {
             return std::vector<std::string>{"--room", LinkText({missing, s, ""})};
         },
         "selvarn-replay: Rommet finnes ikke på tjeneren.\n"},
        {"a malformed link",
         [&](const std::string& s, const std::string&) {
             return std::vector<std::string>{"--room", "selvarn://" + s + "/" + missing};
         },
         "selvarn-replay: Lenken er ikke en lenke til et rom i Selvarn.\n"},
        {"a link of another protocol version",
         [&](const std::string& s, const std::string&) {
             return std::vector<std::string>{"--room",
                                             "selvarn:#v=2&room=" + missing + "&nats=" + s};
         },
         "selvarn-replay: Lenken er til et rom i en annen utgave av Selvarn.\n"},
    };
    for (const Address& c : cases) {
        std::vector<std::string> argv = {kReplay};
        for (const std::string& arg : c.args(server->address(), dir)) {
            argv.push_back(arg);
        }
        argv.push_back("--keys");
        argv.push_back(dir + "/keys");
        Child child(argv);
        child.closeInput();
        EXPECT_EQ(child.wait(), 6) << c.what;
        EXPECT_EQ(child.err().rfind(c.message, 0), 0u) << c.what << ": " << child.err();
        EXPECT_EQ(child.out(), "") << c.what;
    }
    // A server of another protocol version: its stream says so.
    Raw op(server->address(), "operator", server->operatorPassword());
    ASSERT_TRUE(op.request("$JS.API.STREAM.UPDATE.SELVARN",
                           "{\"name\":\"SELVARN\",\"description\":\"Selvarn rooms, protocol 2\","
                           "\"subjects\":[\"selvarn.room.*\"],\"max_msgs_per_subject\":20000,"
                           "\"max_msg_size\":2048,\"discard\":\"new\","
                           "\"discard_new_per_subject\":true,\"storage\":\"file\","
                           "\"num_replicas\":1,\"deny_delete\":true,"
                           "\"republish\":{\"src\":\"selvarn.room.*\","
                           "\"dest\":\"selvarn.live.{{wildcard(1)}}\"}}")
                    .has_value());
    Child child(
        {kReplay, "--room", LinkText({missing, server->address(), ""}), "--keys", dir + "/keys"});
    child.closeInput();
    EXPECT_EQ(child.wait(), 6);
    EXPECT_EQ(child.err(), "selvarn-replay: Tjeneren på " + server->address() +
                               " bruker en annen utgave av romprotokollen enn dette spillet.\n");
}

// The three-node cluster of scripts/room-cluster, on 12 free ports of 127.0.0.1 (node K takes
// BASE+10(K-1) to BASE+10(K-1)+3), in a folder of the test's own; stopped at the end.
class ClusterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        dir = Folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (int candidate = 14540; candidate <= 14570 && base == 0; candidate += 10) {
            bool free = true;
            for (int node = 0; node < 3; ++node) {
                for (int port = 0; port < 4; ++port) {
                    free = free && testing::PortFree(candidate + 10 * node + port, true);
                }
            }
            base = free ? candidate : 0;
        }
        ASSERT_NE(base, 0) << "no free ports for the cluster";
        Child start(cluster("start"));
        ASSERT_EQ(start.wait(120), 0) << start.err();
    }
    void TearDown() override {
        if (base != 0) {
            Child stop(cluster("stop"));
            stop.wait(60);
        }
    }
    std::vector<std::string> cluster(const std::string& command) const {
        return {SELVARN_SOURCE_DIR "/scripts/room-cluster",
                command,
                "--store",
                dir + "/cluster",
                "--base-port",
                std::to_string(base)};
    }
    std::string servers() const {
        return "127.0.0.1:" + std::to_string(base) + ",127.0.0.1:" + std::to_string(base + 10) +
               ",127.0.0.1:" + std::to_string(base + 20);
    }
    // The node that leads the rooms' stream, as the cluster's script tells it (0: none).
    int leader() {
        Child status(cluster("status"));
        status.wait(30);
        const std::string out = status.out();
        const std::size_t at = out.find("stream leader n");
        return at == std::string::npos ? 0 : out[at + 15] - '0';
    }
    std::string dir;
    int base = 0;
};

// The stream's leader killed (SIGKILL) while the game waits for seat 2's name: both screens go
// on with the two other nodes, the name typed meanwhile is sent once, and both logs are the
// plain run's of the entries they counted.
TEST_F(ClusterTest, TheGameGoesOnWhenTheStreamsLeaderIsKilled) {
    const std::uint64_t seed = 78;
    Child a({kReplay, "--open", servers(), "--players", "2", "--seed", std::to_string(seed),
             "--name", "Anna", "--keys", dir + "/keys-a", "--until", "4", "--record",
             dir + "/a.txt"});
    ASSERT_TRUE(a.waitFor("\n")) << a.err();
    const std::string link = a.out().substr(0, a.out().find('\n'));
    ASSERT_NE(link.find("&nats=" + servers()), std::string::npos) << link;
    Child b({kReplay, "--room", link, "--name", "Bert", "--keys", dir + "/keys-b", "--seats", "2",
             "--until", "4", "--record", dir + "/b.txt"});
    ASSERT_TRUE(b.waitFor("room: Bert har tatt plass 2.", 30, true)) << b.err();
    a.write("2\nAnna\n");
    ASSERT_TRUE(b.waitFor("Hva er dittt navn, spiller 2?")) << b.out() << a.err() << b.err();
    const int killed = leader();
    ASSERT_GE(killed, 1);
    std::ifstream pidFile(dir + "/cluster/n" + std::to_string(killed) + "/pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    b.write("Bert\n");
    ASSERT_TRUE(a.waitFor("spiller 2? Bert", 90)) << a.out() << a.err() << b.err();
    a.write("\n");
    for (Child* screen : {&a, &b}) {
        ASSERT_EQ(screen->wait(90), 0) << screen->err();
    }
    EXPECT_EQ(Record(dir + "/a.txt"), "2\nAnna\nBert\n\n");
    EXPECT_EQ(Record(dir + "/b.txt"), "2\nAnna\nBert\n\n");
    EXPECT_EQ(a.out().substr(link.size() + 1), PlainLog(dir + "/a.txt", seed));
    EXPECT_EQ(b.out(), PlainLog(dir + "/b.txt", seed));
}

}  // namespace
}  // namespace selvarn::room
