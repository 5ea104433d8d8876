// Rooms through the local room server (scripts/room-server on 127.0.0.1):
//   room_entry_to_screen_p99_ms  from Enter on one screen to the entry's echo on another's,
//                                pauses off (and p50, max);
//   room_join_replay_ms          joining the recorded, finished six-seat game of the fixture:
//                                from connecting to the whole game drawn (median of the runs).
// Prints one JSON object.
//   selvarn_room_bench --fixture bench/fixtures/six-seats-room.txt [--entries N] [--joins N]
//   selvarn_room_bench --make-fixture FILE     writes the fixture (a game to its victory)
// and, for bench/room-delay (two processes in network namespaces of their own, one link slowed):
//   selvarn_room_bench --sender SERVER --entries N --out FILE     opens a room, prints its link,
//       waits for another screen to be heard, then types N entries, one every 250 ms, writing
//       "INDEX MONOTONIC-NS" as each is entered;
//   selvarn_room_bench --receiver LINK --entries N --out FILE     watches the room, writing
//       "INDEX MONOTONIC-NS" as each entry's echo shows.
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "computer.h"
#include "game.h"
#include "nats_client.h"
#include "room.h"
#include "room_server.h"

namespace {

using namespace selvarn;
using namespace selvarn::room;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A key made from a fixed seed: the fixture is the same at every making.
KeyPair FixedKey(int n) {
    KeyPair key;
    unsigned char seed[crypto_sign_SEEDBYTES] = {};
    seed[0] = static_cast<unsigned char>(n);
    crypto_sign_seed_keypair(key.publicKey.data(), key.secretKey.data(), seed);
    return key;
}

// Drains a room's output: waits over at once, bodies signed and kept as the stream's.
struct Table {
    SodiumVerifier verifier;
    std::vector<std::pair<std::string, std::string>> stream;  // signature, body
    std::vector<KeyPair> keys;
    std::vector<std::unique_ptr<Room>> rooms;
    std::vector<std::size_t> read;

    void handle(std::size_t i, Room::Output out) {
        for (;;) {
            for (const std::string& body : out.publish) {
                stream.emplace_back(SignHex(body, keys[i]), body);
            }
            if (!out.steps.empty() && out.steps.back().kind == Step::Kind::Wait) {
                out = rooms[i]->tick();
                continue;
            }
            if (out.alarmMs && *out.alarmMs <= Session::SwitchedPauseMs) {
                out = rooms[i]->alarm();
                continue;
            }
            return;
        }
    }
    void deliver() {
        for (bool more = true; more;) {
            more = false;
            for (std::size_t i = 0; i < rooms.size(); ++i) {
                while (read[i] < stream.size()) {
                    const auto& [signature, body] = stream[read[i]];
                    ++read[i];
                    handle(i, rooms[i]->receive({body, signature, read[i]}));
                    more = true;
                }
            }
        }
    }
};

int MakeFixture(const std::string& path) {
    const std::string id = "selvarnbenchsixseatsroomaa";
    if (!ValidRoomId(id)) {
        std::cerr << "bad fixture room id\n";
        return 1;
    }
    Table table;
    for (int i = 0; i < 6; ++i) {
        table.keys.push_back(FixedKey(i + 1));
        table.rooms.push_back(
            std::make_unique<Room>(id, table.keys.back().publicKey, table.verifier));
        table.read.push_back(0);
        table.handle(static_cast<std::size_t>(i), table.rooms.back()->caughtUp());
    }
    const std::string opening = table.rooms[0]->openingBody(20270105, 6, "Anna");
    table.stream.emplace_back(SignHex(opening, table.keys[0]), opening);
    table.deliver();
    const char* names[] = {"Anna", "Bert", "Cato", "Dina", "Eli", "Frode"};
    for (std::size_t i = 1; i < 6; ++i) {
        table.handle(i, table.rooms[i]->claim(static_cast<int>(i + 1), names[i]));
        table.deliver();
    }
    table.handle(0, table.rooms[0]->enter("6"));
    table.deliver();
    for (std::size_t i = 0; i < 6; ++i) {
        table.handle(i, table.rooms[i]->enter(names[i]));
        table.deliver();
    }
    for (std::size_t i = 0; i < 6; ++i) {
        table.handle(i, table.rooms[i]->setComputer(static_cast<int>(i + 1), true));
        table.deliver();
    }
    Room& first = *table.rooms[0];
    while (first.judged().Phase != Phase::NewGame && table.stream.size() < 19000) {
        const std::size_t before = table.stream.size();
        if (!SeatToMove(first.judged())) {
            table.handle(0, first.enter(""));  // the Enters of a year's start
        }
        table.deliver();
        if (table.stream.size() == before) {
            std::cerr << "the game stands still\n";
            return 1;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [signature, body] : table.stream) {
        out << signature << ' ' << body << '\n';
    }
    std::cerr << table.stream.size() << " messages, " << first.entries().size() << " entries, "
              << (first.judged().Phase == Phase::NewGame ? "won" : "not won") << '\n';
    return 0;
}

std::vector<std::pair<std::string, std::string>> ReadFixture(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> messages;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blank = line.find(' ');
        messages.emplace_back(line.substr(0, blank), line.substr(blank + 1));
    }
    return messages;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(
        values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

// One screen of the bench: the native client and a Room, read until something holds.
struct Screen {
    Screen(const std::string& server, const std::string& id, const KeyPair& own,
           const Verifier& verifier) {
        std::string error;
        client = NatsClient::Connect(server, error);
        if (!client) {
            std::cerr << error << '\n';
            std::exit(1);
        }
        key = own;
        room = std::make_unique<Room>(id, own.publicKey, verifier);
        client->follow(id, error);
    }
    void handle(Room::Output out) {
        for (;;) {
            for (const std::string& body : out.publish) {
                client->publish(body, SignHex(body, key), room->lastSequence());
            }
            if (!out.steps.empty() && out.steps.back().kind == Step::Kind::Wait) {
                out = room->tick();
                continue;
            }
            return;
        }
    }
    template <typename Done>
    bool until(Done done) {
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (Clock::now() > end) {
                return false;
            }
            const std::optional<ClientEvent> event = client->next(5);
            if (!event) {
                continue;
            }
            if (event->kind == ClientEvent::Kind::Message) {
                handle(room->receive(event->message));
            } else if (event->kind == ClientEvent::Kind::CaughtUp) {
                handle(room->caughtUp());
                caughtUp = true;
            }
        }
        return true;
    }
    bool caughtUp = false;  // the room's history is read
    std::unique_ptr<NatsClient> client;
    KeyPair key;
    std::unique_ptr<Room> room;
};

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// What a person at screen A would type: the computer's entries, and the names and Enters.
std::string Typed(const Game& game) {
    if (game.Phase == Phase::PlayerCount) {
        return "2";
    }
    if (game.Phase == Phase::Names) {
        return game.NamingPlayer == 1 ? "A" : "B";
    }
    return SeatToMove(game) ? ComputerEntry(game) : "";
}

int Sender(const std::string& server, std::size_t entries, const std::string& path) {
    SodiumVerifier verifier;
    const std::string id = RoomIdText(RandomRoomBits());
    Screen a(server, id, FixedKey(21), verifier);
    a.handle(a.room->caughtUp());
    const std::string opening = a.room->openingBody(7, 2, "A");
    a.client->publish(opening, SignHex(opening, a.key), 0);
    a.until([&] { return a.room->opened(); });
    a.handle(a.room->claim(2, "B"));
    a.until([&] { return a.room->seats()[2].mine; });
    Link link;
    link.room = id;
    link.nats = server;
    std::printf("%s\n", LinkText(link).c_str());
    std::fflush(stdout);
    // The other screen is there once it is heard.
    const auto end = Clock::now() + std::chrono::seconds(60);
    for (bool heard = false; !heard;) {
        if (Clock::now() > end) {
            std::cerr << "no other screen was heard\n";
            return 1;
        }
        const std::optional<ClientEvent> event = a.client->next(20);
        if (event && event->kind == ClientEvent::Kind::Here) {
            const Parsed parsed = Parse(event->message.body);
            heard = parsed.body && parsed.body->key != a.room->key();
        } else if (event && event->kind == ClientEvent::Kind::Message) {
            a.handle(a.room->receive(event->message));
        }
    }
    std::ofstream out(path);
    for (std::size_t n = 0; n < entries; ++n) {
        const std::size_t before = a.room->entries().size();
        const std::string text = Typed(a.room->judged());
        out << before << ' ' << Now() << '\n';
        a.handle(a.room->enter(text));
        a.until([&] { return a.room->entries().size() > before && !a.room->screen().busy(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return 0;
}

int Receiver(const std::string& text, std::size_t entries, const std::string& path) {
    SodiumVerifier verifier;
    const ParsedLink parsed = ParseLink(text);
    if (!parsed.link) {
        std::cerr << LinkErrorText(parsed.error) << '\n';
        return 1;
    }
    Screen b(parsed.link->nats, parsed.link->room, FixedKey(22), verifier);
    std::ofstream out(path);
    auto lastHere = Clock::now() - std::chrono::seconds(10);
    std::size_t shown = 0;
    const auto end = Clock::now() + std::chrono::seconds(30 + entries);
    while (shown < entries && Clock::now() < end) {
        if (Clock::now() - lastHere > std::chrono::milliseconds(500)) {
            lastHere = Clock::now();
            const std::string body = b.room->heartbeat();
            b.client->publishHere(body, SignHex(body, b.key));
        }
        const std::optional<ClientEvent> event = b.client->next(5);
        if (!event) {
            continue;
        }
        if (event->kind == ClientEvent::Kind::Message) {
            b.handle(b.room->receive(event->message));
        } else if (event->kind == ClientEvent::Kind::CaughtUp) {
            b.handle(b.room->caughtUp());
            b.handle(b.room->switchPauses());
        }
        while (b.room->opened() && !b.room->screen().busy() && shown < b.room->entries().size()) {
            out << shown++ << ' ' << Now() << '\n';
        }
        out.flush();
    }
    return shown == entries ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        return 1;
    }
    std::string fixture;
    std::string sender;
    std::string receiver;
    std::string outPath;
    std::size_t entries = 300;
    int joins = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--make-fixture") {
            return MakeFixture(argv[i + 1]);
        }
        if (arg == "--fixture") {
            fixture = argv[i + 1];
        } else if (arg == "--entries") {
            entries = std::stoul(argv[i + 1]);
        } else if (arg == "--joins") {
            joins = std::stoi(argv[i + 1]);
        } else if (arg == "--sender") {
            sender = argv[i + 1];
        } else if (arg == "--receiver") {
            receiver = argv[i + 1];
        } else if (arg == "--out") {
            outPath = argv[i + 1];
        }
    }
    if (!sender.empty()) {
        return Sender(sender, entries, outPath);
    }
    if (!receiver.empty()) {
        return Receiver(receiver, entries, outPath);
    }
    const std::string dir =
        std::filesystem::temp_directory_path() / ("selvarn-room-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    testing::Server server(dir + "/server");
    if (!server.ready()) {
        std::cerr << "the room server did not start\n";
        return 1;
    }
    SodiumVerifier verifier;

    // Enter on screen A to the echo on screen B: A holds both seats and types what the
    // computer would; B only watches, its pauses off.
    const std::string id = RoomIdText(RandomRoomBits());
    Screen a(server.address(), id, FixedKey(11), verifier);
    Screen b(server.address(), id, FixedKey(12), verifier);
    a.handle(a.room->caughtUp());
    const std::string opening = a.room->openingBody(7, 2, "A");
    a.client->publish(opening, SignHex(opening, a.key), 0);
    a.until([&] { return a.room->opened(); });
    a.handle(a.room->claim(2, "B"));
    a.until([&] { return a.room->seats()[2].mine; });
    b.until([&] { return b.room->opened() && !b.room->seats()[2].holder.empty(); });
    b.handle(b.room->switchPauses());
    std::vector<double> latencies;
    for (std::size_t n = 0; n < entries; ++n) {
        const Game& game = a.room->judged();
        std::string text;
        if (game.Phase == Phase::PlayerCount) {
            text = "2";
        } else if (game.Phase == Phase::Names) {
            text = game.NamingPlayer == 1 ? "A" : "B";
        } else if (SeatToMove(game)) {
            text = ComputerEntry(game);
        }
        const std::size_t before = b.room->entries().size();
        const auto start = Clock::now();
        a.handle(a.room->enter(text));
        if (!b.until(
                [&] { return b.room->entries().size() > before && !b.room->screen().busy(); })) {
            std::cerr << "screen B did not see entry " << n << '\n';
            return 1;
        }
        latencies.push_back(Ms(Clock::now() - start));
        a.until([&] { return a.room->entries().size() > before && !a.room->screen().busy(); });
    }

    // Joining the fixture's finished game.
    std::vector<double> joinsMs;
    std::size_t messages = 0;
    if (!fixture.empty()) {
        const auto stream = ReadFixture(fixture);
        messages = stream.size();
        testing::Raw raw(server.address(), "selvarn", "selvarn");
        const std::string fixtureId =
            ParseLink("selvarn:#v=1&room=selvarnbenchsixseatsroomaa&nats=h:1").link->room;
        for (const auto& [signature, body] : stream) {
            raw.publish(RoomSubject(fixtureId), body, signature);
        }
        for (int j = 0; j < joins; ++j) {
            const auto start = Clock::now();
            Screen joiner(server.address(), fixtureId, FixedKey(40 + j), verifier);
            bool caught = false;
            // Read to its end: the stream's sequences are the server's, shared with the other
            // rooms (the room of the entries above came first), so the end is the client's word.
            joiner.until([&] {
                return caught = joiner.caughtUp && joiner.room->opened() &&
                                !joiner.room->screen().busy() && joiner.room->typed().empty();
            });
            if (!caught) {
                std::cerr << "the join did not catch up\n";
                return 1;
            }
            // The fixture is a game every screen of this build counts to its end: one made by
            // another computer is passed over from its first computer entry on.
            if (joiner.room->watching() || joiner.room->judged().Phase != Phase::NewGame) {
                std::cerr << "the join did not count the fixture's game to its victory (made"
                             " by another build: selvarn_room_bench --make-fixture FILE)\n";
                return 1;
            }
            joinsMs.push_back(Ms(Clock::now() - start));
        }
    }
    server.stop();
    std::filesystem::remove_all(dir);
    std::printf(
        "{\"room_entry_to_screen_p50_ms\":%.3f,\"room_entry_to_screen_p99_ms\":%.3f,"
        "\"room_entry_to_screen_max_ms\":%.3f,\"entries\":%zu",
        Percentile(latencies, 0.5), Percentile(latencies, 0.99), Percentile(latencies, 1.0),
        latencies.size());
    if (!joinsMs.empty()) {
        std::printf(
            ",\"room_join_replay_ms\":%.3f,\"room_join_replay_max_ms\":%.3f,"
            "\"fixture_messages\":%zu",
            Percentile(joinsMs, 0.5), Percentile(joinsMs, 1.0), messages);
    }
    std::printf("}\n");
    return 0;
}
