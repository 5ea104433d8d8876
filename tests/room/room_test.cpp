// The Room on its own: screens fed one stream in its order, with real Ed25519 signatures, and no
// server (the server's part is in server_test.cpp).
#include <gtest/gtest.h>
#include <sodium.h>

#include <memory>
#include <string>
#include <vector>

#include "computer.h"
#include "game.h"
#include "nats_client.h"
#include "room.h"
#include "session.h"

namespace selvarn {

struct SessionBackdoor {
    static Game& RulesOf(Session& session) { return session.game_; }
};

namespace room {

struct RoomBackdoor {
    static Game& Judge(Room& room) { return SessionBackdoor::RulesOf(room.judgeSession()); }
};

namespace {

const std::string kId = "vqovnewqu4eg5gdszu3jn3zyhq";
constexpr std::uint64_t kSeed = 20270104;

KeyPair NewKey() {
    KeyPair key;
    crypto_sign_keypair(key.publicKey.data(), key.secretKey.data());
    return key;
}

struct Screen {
    explicit Screen(const Verifier& verifier, std::string separator = ".")
        : key(NewKey()), room(kId, key.publicKey, verifier, std::move(separator)) {}
    KeyPair key;
    Room room;
    std::size_t read = 0;
    Steps steps;
    std::vector<Notice> notices;
    std::vector<std::pair<std::uint64_t, Verdict>> verdicts;
    std::vector<int> alarms;  // every wait the room set for the computer's entry, in ms
    bool caughtUp = false;
};

// The room's stream as the server keeps it: every message published, in order.
class Stream {
  public:
    void publish(const std::string& body, const KeyPair& key) {
        messages_.push_back({body, SignHex(body, key), messages_.size() + 1});
    }
    void raw(Message message) {
        message.sequence = messages_.size() + 1;
        messages_.push_back(std::move(message));
    }
    // What the screen's room hands back, its bodies published and its waits over at once.
    void handle(Screen& screen, Room::Output out) {
        for (;;) {
            screen.steps.insert(screen.steps.end(), out.steps.begin(), out.steps.end());
            screen.notices.insert(screen.notices.end(), out.notices.begin(), out.notices.end());
            screen.verdicts.insert(screen.verdicts.end(), out.verdicts.begin(), out.verdicts.end());
            for (const std::string& body : out.publish) {
                publish(body, screen.key);
            }
            const bool wait = !out.steps.empty() && out.steps.back().kind == Step::Kind::Wait;
            if (wait) {
                out = screen.room.tick();
                continue;
            }
            if (out.alarmMs) {
                screen.alarms.push_back(*out.alarmMs);
            }
            if (out.alarmMs && *out.alarmMs <= Session::SwitchedPauseMs) {
                out = screen.room.alarm();
                continue;
            }
            return;
        }
    }
    // Everything published so far reaches the screens, in order, until nothing more comes.
    void deliver(std::vector<Screen*> screens) {
        for (bool more = true; more;) {
            more = false;
            for (Screen* screen : screens) {
                if (!screen->caughtUp) {
                    screen->caughtUp = true;
                    handle(*screen, screen->room.caughtUp());
                }
                while (screen->read < messages_.size()) {
                    const Message message = messages_[screen->read++];
                    handle(*screen, screen->room.receive(message));
                    more = true;
                }
            }
        }
    }
    const std::vector<Message>& messages() const { return messages_; }

  private:
    std::vector<Message> messages_;
};

// The log of the plain game given the same entries with the same seed.
std::u16string PlainLog(const std::vector<std::string>& entries, const std::string& separator) {
    Session session(Session::SeededRandom(kSeed));
    session.setDecimalSeparator(separator);
    session.recordStart();
    for (const std::string& entry : entries) {
        session.recordEntry(entry);
    }
    return std::u16string(session.log().text());
}

class RoomTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }

    // A opens a room of `players`, B takes seat 2.
    void Open(int players = 2) {
        stream.publish(a.room.openingBody(kSeed, players, "Anna"), a.key);
        stream.deliver({&a, &b});
        stream.handle(b, b.room.claim(2, "Bert"));
        stream.deliver({&a, &b});
        ASSERT_TRUE(a.room.seats()[2].holder == b.room.key());
    }

    void Type(Screen& screen, const std::string& text) {
        stream.handle(screen, screen.room.enter(text));
        stream.deliver({&a, &b});
    }

    SodiumVerifier verifier;
    Screen a{verifier};
    Screen b{verifier, ","};
    Stream stream;
};

TEST_F(RoomTest, TwoScreensPlayOneGameAsThePlainGameDoes) {
    Open();
    Type(a, "2");
    Type(a, "Anna");
    Type(b, "Bert");
    // Both hand their seats to the computer, which plays through the stream.
    stream.handle(a, a.room.setComputer(1, true));
    stream.handle(b, b.room.setComputer(2, true));
    stream.deliver({&a, &b});
    while (a.room.entries().size() < 300 &&
           (a.room.judged().Phase != Phase::NewGame || a.room.entries().size() < 4)) {
        const std::size_t before = a.room.entries().size();
        // The Enters of a year's start wait for a person: either screen gives them.
        if (!SeatToMove(a.room.judged())) {
            Type(a.room.entries().size() % 2 == 0 ? a : b, "");
        }
        stream.deliver({&a, &b});
        ASSERT_GT(a.room.entries().size(), before) << "the game stands still";
    }
    EXPECT_EQ(a.room.entries(), b.room.entries());
    EXPECT_EQ(a.room.digest(), b.room.digest());
    EXPECT_EQ(a.room.screen().log().text(), PlainLog(a.room.entries(), "."));
    EXPECT_EQ(b.room.screen().log().text(), PlainLog(b.room.entries(), ","));
    for (const auto& [sequence, verdict] : a.verdicts) {
        EXPECT_EQ(verdict, Verdict::Counted) << sequence;
    }
}

// Another screen's entries reach this screen's screen reader as the computer's do: each spoken
// with its prompt, and the computer's turn heard as a plain session with the computer at that
// seat hands it out, its menus not read again.
TEST_F(RoomTest, OtherSeatsTurnsAreAnnouncedAsTheComputersAre) {
    const auto announced = [](const Steps& all) {
        std::vector<std::vector<std::string>> lines;
        for (const Step& step : all) {
            if (step.kind == Step::Kind::Announce) {
                lines.push_back(step.lines);
            }
        }
        return lines;
    };
    Open();
    Type(a, "2");
    Type(a, "Anna");
    const std::size_t before = announced(b.steps).size();
    Type(b, "Bert");
    EXPECT_EQ(announced(b.steps).size(), before + 1);
    // What A typed is heard on B with the line it answered; what B typed, B heard as it typed.
    const std::vector<std::vector<std::string>> opening = announced(b.steps);
    ASSERT_GE(opening.size(), 3u);
    EXPECT_EQ(opening[opening.size() - 2].front(), "Hva er ditt navn, spiller 1? Anna");
    EXPECT_NE(opening.back().front(), "Hva er dittt navn, spiller 2? Bert");
    Type(a, "");
    const std::size_t turn = announced(b.steps).size();
    stream.handle(a, a.room.setComputer(1, true));
    stream.deliver({&a, &b});
    const std::vector<std::string> entries = b.room.entries();
    ASSERT_GT(entries.size(), 10u);

    Session plain(Session::SeededRandom(kSeed));
    plain.setDecimalSeparator(",");
    plain.start();
    for (int i = 0; i < 4; ++i) {
        plain.enter(entries[static_cast<std::size_t>(i)]);
        while (plain.waiting()) {
            plain.tick();
        }
    }
    Steps computerTurn = plain.setComputer(1, true);
    while (plain.entries() < entries.size() || plain.waiting()) {
        ASSERT_TRUE(plain.waiting()) << "the plain game's computer stopped";
        Steps more = plain.tick();
        computerTurn.insert(computerTurn.end(), more.begin(), more.end());
    }
    // The seat-change line is the plain session's own: the room tells it as a notice.
    std::vector<std::vector<std::string>> expected = announced(computerTurn);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.front().front(), "Spiller 1 spilles av datamaskinen");
    expected.front().erase(expected.front().begin());
    if (expected.front().empty()) {
        expected.erase(expected.begin());
    }
    const std::vector<std::vector<std::string>> all = announced(b.steps);
    EXPECT_EQ(
        std::vector<std::vector<std::string>>(all.begin() + static_cast<long>(turn), all.end()),
        expected);
}

// The Datamaskin menu follows the room: once a seat's hand-over counts, every screen's latest
// menu step checks that seat and no other, with the game's seats open; given back, none.
TEST_F(RoomTest, EveryScreenChecksTheComputersSeats) {
    Open();
    Type(a, "2");
    Type(a, "Anna");
    Type(b, "Bert");
    const auto menu = [](const Screen& screen) -> const Step* {
        const auto found =
            std::find_if(screen.steps.rbegin(), screen.steps.rend(),
                         [](const Step& s) { return s.kind == Step::Kind::Computer; });
        return found == screen.steps.rend() ? nullptr : &*found;
    };
    for (const bool on : {true, false}) {
        stream.handle(b, b.room.setComputer(2, on));
        stream.deliver({&a, &b});
        Seats checked = {};
        checked[2] = on;
        for (const Screen* screen : {&a, &b}) {
            const Step* step = menu(*screen);
            ASSERT_NE(step, nullptr);
            EXPECT_EQ(step->value, 2);
            EXPECT_EQ(step->seats, checked) << on;
        }
    }
}

// Both screens answer the prompt of no seat at once: the first in the stream counts on both,
// the other is passed over on both, and its text goes back into its screen's input line.
TEST_F(RoomTest, TwoAnswersToOnePromptOneCounts) {
    Open();
    stream.handle(a, a.room.enter("2"));
    stream.handle(b, b.room.enter("2"));
    ASSERT_EQ(stream.messages().size(), 4u);  // the opening, the claim and the two answers
    stream.deliver({&a, &b});
    EXPECT_EQ(a.room.entries(), std::vector<std::string>{"2"});
    EXPECT_EQ(b.room.entries(), std::vector<std::string>{"2"});
    EXPECT_EQ(a.verdicts.back(), std::make_pair(std::uint64_t{4}, Verdict::StalePrompt));
    EXPECT_EQ(b.verdicts.back(), std::make_pair(std::uint64_t{4}, Verdict::StalePrompt));
    const auto restored = std::find_if(b.steps.begin(), b.steps.end(), [](const Step& step) {
        return step.kind == Step::Kind::RestoreInput;
    });
    ASSERT_NE(restored, b.steps.end());
    EXPECT_EQ(restored->text, "2");
    EXPECT_EQ(b.notices.back().kind, Notice::Kind::Refused);
    EXPECT_EQ(b.notices.back().text,
              "Ikke sendt, et annet svar kom først. Linjen er tilbake i feltet.");
    EXPECT_TRUE(b.room.pending().empty());
    EXPECT_EQ(std::count_if(a.steps.begin(), a.steps.end(),
                            [](const Step& s) { return s.kind == Step::Kind::RestoreInput; }),
              0);
}

// A line typed before this screen's prompt waits, said so, and is sent when the prompt shows.
TEST_F(RoomTest, EarlyTypingWaitsForItsPrompt) {
    Open();
    Type(a, "2");
    Type(b, "Bert");  // seat 1's name is asked first
    EXPECT_EQ(stream.messages().size(), 3u);
    ASSERT_EQ(b.room.typed().size(), 1u);
    EXPECT_EQ(b.notices.back().text, "Venter på din tur: Bert");
    Type(a, "Anna");
    EXPECT_TRUE(b.room.typed().empty());
    EXPECT_EQ(a.room.entries(), (std::vector<std::string>{"2", "Anna", "Bert"}));
}

// The server refuses the room's next message when the room holds all it may: an entry refused so
// goes back to the input line with what was typed after it, and the screen only watches. A
// refused message that was no entry gives nothing back.
TEST_F(RoomTest, AFullRoomGivesTheRefusedLineBack) {
    Open();
    Type(a, "2");
    const Room::Output sent = a.room.enter("Anna");
    ASSERT_EQ(sent.publish.size(), 1u);
    stream.handle(a, a.room.enter("Al"));  // typed while Anna's entry is on its way
    a.steps.clear();
    stream.handle(a, a.room.roomFull(sent.publish[0]));
    ASSERT_EQ(a.steps.size(), 1u);
    EXPECT_EQ(a.steps[0].kind, Step::Kind::RestoreInput);
    EXPECT_EQ(a.steps[0].text, "AnnaAl");
    EXPECT_EQ(a.notices.back().text,
              "Rommet er fullt. Det som er spilt, står. Linjen er tilbake i feltet.");
    EXPECT_TRUE(a.room.pending().empty());
    EXPECT_TRUE(a.room.typed().empty());
    EXPECT_EQ(a.room.entries(), (std::vector<std::string>{"2"}));
    Type(a, "Anna");
    EXPECT_EQ(a.notices.back().text,
              "Ikke sendt, denne skjermen ser bare på. Linjen er tilbake i feltet.");
    EXPECT_EQ(stream.messages().size(), 3u);  // the opening, Bert's seat, "2"

    const Room::Output seat = b.room.giveUp(2);
    ASSERT_EQ(seat.publish.size(), 1u);
    b.steps.clear();
    stream.handle(b, b.room.roomFull(seat.publish[0]));
    EXPECT_TRUE(b.steps.empty());
    EXPECT_EQ(b.notices.back().text, "Rommet er fullt. Det som er spilt, står.");
}

// A player count other than the room's is not sent: it goes back with the reason.
TEST_F(RoomTest, ThePlayerCountIsTheRooms) {
    Open(3);
    Type(a, "2");
    EXPECT_TRUE(a.room.entries().empty());
    EXPECT_EQ(a.notices.back().text,
              "Ikke sendt, rommet er for 3 spillere. Linjen er tilbake i feltet.");
    EXPECT_EQ(a.steps.back().kind, Step::Kind::RestoreInput);
    EXPECT_EQ(a.steps.back().text, "2");
}

// A screen whose game differs is told by the entries of the others: it passes them over, says
// so and reads the room again; if it still differs after that, it only watches.
TEST_F(RoomTest, OutOfStepIsSaid) {
    Screen c{verifier};
    stream.publish(a.room.openingBody(kSeed, 3, "Anna"), a.key);
    stream.deliver({&a, &b, &c});
    stream.handle(b, b.room.claim(2, "Bert"));
    stream.handle(c, c.room.claim(3, "Cato"));
    stream.deliver({&a, &b, &c});
    Type(a, "3");
    stream.deliver({&a, &b, &c});
    RoomBackdoor::Judge(c.room).Players[1].Credits += 1;  // this screen's game goes astray
    stream.handle(a, a.room.enter("Anna"));
    stream.deliver({&a, &b, &c});
    EXPECT_FALSE(c.room.outOfStep());  // one key's entry: it may be that key's screen
    EXPECT_EQ(c.verdicts.back().second, Verdict::WrongDigest);
    const std::size_t before = c.steps.size();
    stream.handle(b, b.room.enter("Bert"));
    stream.deliver({&a, &b, &c});
    EXPECT_EQ(c.notices.back().text,
              "Denne skjermen er ute av takt med rommet og leser rommet på nytt.");
    // Read again from the start, it is where the others are.
    EXPECT_FALSE(c.room.outOfStep());
    EXPECT_EQ(c.room.entries(), a.room.entries());
    EXPECT_EQ(c.room.digest(), a.room.digest());
    EXPECT_EQ(c.room.screen().log().text(), a.room.screen().log().text());
    EXPECT_TRUE(std::any_of(c.steps.begin() + static_cast<std::ptrdiff_t>(before), c.steps.end(),
                            [](const Step& s) { return s.kind == Step::Kind::Show; }));
    stream.handle(c, c.room.enter("Cato"));
    stream.deliver({&a, &b, &c});
    EXPECT_EQ(a.room.entries(), (std::vector<std::string>{"3", "Anna", "Bert", "Cato"}));
    // Astray again: this time it stops taking entries and says so.
    RoomBackdoor::Judge(c.room).Year += 1;
    stream.handle(a, a.room.setComputer(1, true));
    stream.handle(b, b.room.setComputer(2, true));
    stream.deliver({&a, &b, &c});
    Type(a, "");  // the year's start; then the computer plays seats 1 and 2 through the stream
    stream.deliver({&a, &b, &c});
    ASSERT_GT(a.room.entries().size(), 6u);
    EXPECT_TRUE(c.room.outOfStep());
    EXPECT_TRUE(c.room.watching());
    EXPECT_EQ(c.notices.back().text,
              "Denne skjermen er ute av takt med rommet og ser bare på fra nå av.");
    EXPECT_EQ(c.room.entries().size(), 4u);
    stream.handle(c, c.room.enter("J"));
    EXPECT_EQ(c.steps.back().kind, Step::Kind::RestoreInput);
    EXPECT_FALSE(a.room.outOfStep());
}

// A screen that joins late reads the history without pauses, beeps or speech, the log drawn
// once, and is then where the others are.
TEST_F(RoomTest, JoiningLateCatchesUpSilently) {
    Open();
    Type(a, "2");
    Type(a, "Anna");
    Type(b, "Bert");
    stream.handle(a, a.room.setComputer(1, true));
    stream.handle(b, b.room.setComputer(2, true));
    stream.deliver({&a, &b});
    // The Datamaskin menu of every screen follows the room's computer seats.
    for (const Screen* screen : {&a, &b}) {
        const auto menu =
            std::find_if(screen->steps.rbegin(), screen->steps.rend(),
                         [](const Step& step) { return step.kind == Step::Kind::Computer; });
        ASSERT_NE(menu, screen->steps.rend());
        EXPECT_EQ(menu->value, 2);
        EXPECT_EQ(menu->seats, (Seats{false, true, true, false, false, false, false}));
    }
    for (int i = 0; i < 20 && a.room.entries().size() < 40; ++i) {
        if (!SeatToMove(a.room.judged())) {
            Type(a, "");
        }
        stream.deliver({&a, &b});
    }
    Screen late{verifier};
    // The history arrives before the room says it has been read.
    for (const Message& message : stream.messages()) {
        stream.handle(late, late.room.receive(message));
        ++late.read;
    }
    stream.handle(late, late.room.caughtUp());
    late.caughtUp = true;
    int shows = 0;
    for (const Step& step : late.steps) {
        EXPECT_NE(step.kind, Step::Kind::Announce);
        EXPECT_NE(step.kind, Step::Kind::Beep);
        EXPECT_NE(step.kind, Step::Kind::Wait);
        shows += step.kind == Step::Kind::Show ? 1 : 0;
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(late.steps.back().kind, Step::Kind::Show);
    EXPECT_EQ(late.room.entries(), a.room.entries());
    EXPECT_EQ(late.room.screen().log().text(), a.room.screen().log().text());
    EXPECT_TRUE(late.room.screen().pauses());  // its pause switch as it was
}

// Seats given up and freed: the holder gives its seat up; the opener frees another's; the
// opener's own seat is freed by over half of the other holders, who then hold the opener's
// rights; anyone else's word frees nothing.
TEST_F(RoomTest, SeatsAreGivenUpAndFreed) {
    Open();
    stream.handle(b, b.room.giveUp(2));
    stream.deliver({&a, &b});
    EXPECT_TRUE(a.room.seats()[2].holder.empty());
    EXPECT_EQ(a.notices.back().text, "Bert har forlatt plass 2. Plassen er ledig.");
    stream.handle(b, b.room.claim(2, "Bert"));
    stream.deliver({&a, &b});
    ASSERT_EQ(a.room.seats()[2].holder, b.room.key());
    stream.handle(a, a.room.freeSeat(2));  // the opener frees a seat whose device is gone
    stream.deliver({&a, &b});
    EXPECT_EQ(a.verdicts.back().second, Verdict::Counted);
    EXPECT_TRUE(b.room.seats()[2].holder.empty());
    stream.handle(b, b.room.freeSeat(1));  // no seat: no right
    stream.deliver({&a, &b});
    EXPECT_EQ(a.verdicts.back().second, Verdict::NotHolder);
    stream.handle(b, b.room.claim(2, "Bert"));
    stream.handle(b, b.room.freeSeat(1));  // the only other holder: over half of them
    stream.deliver({&a, &b});
    EXPECT_EQ(b.verdicts.back().second, Verdict::Counted);
    EXPECT_TRUE(b.room.seats()[1].holder.empty());
    // The opener's rights are B's now: it frees a seat A takes again.
    stream.handle(a, a.room.claim(1, "Anna"));
    stream.deliver({&a, &b});
    stream.handle(b, b.room.freeSeat(1));
    stream.deliver({&a, &b});
    EXPECT_EQ(b.verdicts.back().second, Verdict::Counted);
    stream.handle(a, a.room.claim(1, "Anna"));
    stream.deliver({&a, &b});
    // A seat beyond the room's count cannot be taken, nor a seat freed by its own holder.
    Body claim;
    claim.kind = Kind::Seat;
    claim.room = kId;
    claim.key = a.room.key();
    claim.seat = 3;
    claim.name = "Anna";
    stream.publish(Encode(claim), a.key);
    stream.deliver({&a, &b});
    EXPECT_EQ(a.verdicts.back().second, Verdict::SeatOutOfRange);
    Body free;
    free.kind = Kind::Free;
    free.room = kId;
    free.key = a.room.key();
    free.seat = 1;
    stream.publish(Encode(free), a.key);  // its own seat
    stream.deliver({&a, &b});
    EXPECT_EQ(a.verdicts.back().second, Verdict::NotHolder);
    EXPECT_EQ(a.room.seats()[1].holder, a.room.key());
}

// The computer's seat whose holder's screen is gone: the other holders send its entry in turn,
// 3 s apart, lowest seat first, each counting only the holders it hears (and itself).
TEST_F(RoomTest, ComputerStandInsAreTheHoldersPresent) {
    struct Case {
        const char* what;
        bool hearsB;   // C hears B's heartbeat
        bool bGoes;    // and then no more of it
        int expected;  // C's wait before it sends seat 1's entry
    };
    const Case cases[] = {
        {"B heard: B first, C second", true, false, 6000},
        {"B never heard: C first", false, false, 3000},
        {"B heard, then gone: C first", true, true, 3000},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Screen anna{verifier}, bert{verifier}, cato{verifier};
        Stream room;
        const std::vector<Screen*> all{&anna, &bert, &cato};
        room.publish(anna.room.openingBody(kSeed, 3, "Anna"), anna.key);
        room.deliver(all);
        room.handle(bert, bert.room.claim(2, "Bert"));
        room.handle(cato, cato.room.claim(3, "Cato"));
        room.deliver(all);
        for (auto [screen, text] :
             {std::pair{&anna, "3"}, {&anna, "Anna"}, {&bert, "Bert"}, {&cato, "Cato"}}) {
            room.handle(*screen, screen->room.enter(text));
            room.deliver(all);
        }
        room.handle(anna, anna.room.setComputer(1, true));
        room.deliver(all);
        // Anna's screen is gone from here on; C hears, or does not hear, B's heartbeat.
        if (test.hearsB) {
            const std::string beat = bert.room.heartbeat();
            room.handle(cato, cato.room.heard({beat, SignHex(beat, bert.key), 0}));
            if (test.bGoes) {
                room.handle(cato, cato.room.silent(bert.room.key()));
            }
        }
        room.handle(bert, bert.room.enter(""));  // the year's start: seat 1's prompt is up
        room.deliver({&bert, &cato});
        ASSERT_EQ(SeatToMove(cato.room.judged()), std::optional<int>(1));
        ASSERT_FALSE(cato.alarms.empty());
        EXPECT_EQ(cato.alarms.back(), test.expected);
        ASSERT_FALSE(bert.alarms.empty());
        EXPECT_EQ(bert.alarms.back(), 3000);  // B hears nobody, A's screen included
        // C's entry, once its wait is over, counts on every screen that reads on.
        room.handle(cato, cato.room.alarm());
        room.deliver({&bert, &cato});
        EXPECT_EQ(bert.verdicts.back().second, Verdict::Counted);
        EXPECT_EQ(bert.room.entries(), cato.room.entries());
    }
}

struct Bad {
    const char* what;
    std::function<Message(const Room& a, const KeyPair& keyA, const KeyPair& keyB)> make;
    Verdict verdict;
};

Body EntryAt(const Room& room, const std::string& key, int seat, std::string text) {
    Body body;
    body.kind = Kind::Entry;
    body.room = kId;
    body.key = key;
    body.seat = seat;
    body.prompt = room.entries().size();
    body.text = std::move(text);
    body.digest = room.digest();
    return body;
}

// The bad messages of the protocol, at seat 2's name: each passed over alike on both screens,
// and the game goes on. (server_test.cpp sends the same through a real server.)
TEST_F(RoomTest, BadMessagesChangeNothing) {
    Open();
    Type(a, "2");
    Type(a, "Anna");
    const std::string keyA = a.room.key();
    const std::string keyB = b.room.key();
    const auto sign = [](const std::string& body, const KeyPair& key) {
        return Message{body, SignHex(body, key), 0};
    };
    const std::vector<Bad> cases = {
        {"unsigned",
         [&](const Room& r, const KeyPair&, const KeyPair&) {
             return Message{Encode(EntryAt(r, keyB, 2, "Bert")), "", 0};
         },
         Verdict::Unsigned},
        {"signed by another seat's key",
         [&](const Room& r, const KeyPair& ka, const KeyPair&) {
             return sign(Encode(EntryAt(r, keyB, 2, "Bert")), ka);
         },
         Verdict::BadSignature},
        {"a seat whose prompt is not up",
         [&](const Room& r, const KeyPair& ka, const KeyPair&) {
             return sign(Encode(EntryAt(r, keyA, 1, "Anna")), ka);
         },
         Verdict::NotSeatsPrompt},
        {"an old entry sent again",
         [&](const Room&, const KeyPair&, const KeyPair&) { return stream.messages()[3]; },
         Verdict::StalePrompt},
        {"malformed JSON",
         [&](const Room&, const KeyPair&, const KeyPair& kb) { return sign("{\"v\":1,", kb); },
         Verdict::BadBody},
        {"an unknown kind",
         [&](const Room&, const KeyPair&, const KeyPair& kb) {
             return sign("{\"v\":1,\"kind\":\"chat\",\"room\":\"" + kId + "\",\"key\":\"" + keyB +
                             "\",\"seat\":2}",
                         kb);
         },
         Verdict::BadBody},
        {"a body not canonical",
         [&](const Room& r, const KeyPair&, const KeyPair& kb) {
             std::string body = Encode(EntryAt(r, keyB, 2, "Bert"));
             body.insert(1, " ");
             return sign(body, kb);
         },
         Verdict::BadBody},
        {"a field too long",
         [&](const Room& r, const KeyPair&, const KeyPair& kb) {
             return sign(Encode(EntryAt(r, keyB, 2, std::string(65, 'B'))), kb);
         },
         Verdict::BadBody},
        {"a claim of a seat that is taken",
         [&](const Room&, const KeyPair&, const KeyPair& kb) {
             Body body;
             body.kind = Kind::Seat;
             body.room = kId;
             body.key = keyB;
             body.seat = 1;
             body.name = "Bert";
             return sign(Encode(body), kb);
         },
         Verdict::SeatTaken},
        {"marked as the computer's",
         [&](const Room& r, const KeyPair&, const KeyPair& kb) {
             Body body = EntryAt(r, keyB, 2, "Bert");
             body.computer = true;
             return sign(Encode(body), kb);
         },
         Verdict::ComputerMismatch},
        {"another room",
         [&](const Room& r, const KeyPair&, const KeyPair& kb) {
             Body body = EntryAt(r, keyB, 2, "Bert");
             body.room = "aaaqeayeaudaocajbifqydiob4";
             return sign(Encode(body), kb);
         },
         Verdict::OtherRoom},
        {"a second opening",
         [&](const Room& r, const KeyPair&, const KeyPair& kb) {
             Screen other{verifier};
             (void)r;
             Body body = *Parse(a.room.openingBody(1, 2, "X")).body;
             body.key = keyB;
             return sign(Encode(body), kb);
         },
         Verdict::NotOpened},
        {"a seat given up by another",
         [&](const Room&, const KeyPair& ka, const KeyPair&) {
             Body body;
             body.kind = Kind::Leave;
             body.room = kId;
             body.key = keyA;
             body.seat = 2;
             return sign(Encode(body), ka);
         },
         Verdict::NotHolder},
    };
    const std::string digest = a.room.digest();
    for (const Bad& bad : cases) {
        stream.raw(bad.make(a.room, a.key, b.key));
        stream.deliver({&a, &b});
        EXPECT_EQ(a.verdicts.back().second, bad.verdict) << bad.what;
        EXPECT_EQ(b.verdicts.back().second, bad.verdict) << bad.what;
        EXPECT_EQ(a.room.digest(), digest) << bad.what;
        EXPECT_EQ(b.room.digest(), digest) << bad.what;
        EXPECT_FALSE(a.room.outOfStep()) << bad.what;
    }
    Type(b, "Bert");
    EXPECT_EQ(a.room.entries(), (std::vector<std::string>{"2", "Anna", "Bert"}));
    EXPECT_EQ(b.room.entries(), a.room.entries());
}

}  // namespace
}  // namespace room
}  // namespace selvarn
