// The window in a room: joined from a link to a room that selvarn-replay opened on a real room
// server, it plays the room's game as the plain run does, its seat taken from the Nett menu, the
// room's notices shown outside the log, and it leaves the room for an offline game again.
#include <gtest/gtest.h>
#include <sodium.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <chrono>
#include <thread>

#include "form1.h"
#include "protocol.h"
#include "room_server.h"
#include "session.h"

namespace selvarn {
namespace {

using room::testing::Child;
using room::testing::Server;

// The window with its Nett questions answered by the test, and the messages it would show kept.
class RoomForm : public Form1 {
  public:
    QStringList messages;
    QString answer = QStringLiteral("Bert");
    // The answers to the next questions, in turn; then `answer`.
    QStringList answers;

  protected:
    QString askRoomText(const QString&, const QString&, const QString&) override {
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    void showRoomMessage(const QString&, const QString& text) override { messages.push_back(text); }
};

template <typename Condition>
bool Until(Condition condition, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

QString PlainLog(std::uint64_t seed, const std::vector<std::string>& entries) {
    Session session(Session::SeededRandom(seed));
    session.setDecimalSeparator(QLocale::system().decimalPoint().toStdString());
    session.recordStart();
    for (const std::string& entry : entries) {
        session.recordEntry(entry);
    }
    const std::u16string_view text = session.log().text();
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A folder of the test's own, made afresh, where the window's room keys go too.
std::string TestFolder(const std::string& name) {
    const std::string dir = std::string(SELVARN_TEST_DIR) + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir + "/data"));
    return dir;
}

TEST(RoomWindow, JoinsPlaysAndLeaves) {
    ASSERT_GE(sodium_init(), 0);
    const std::string dir = TestFolder("window");
    Server server(dir + "/server");
    ASSERT_TRUE(server.ready());
    const std::uint64_t seed = 31;
    Child a({SELVARN_REPLAY, "--open", server.address(), "--players", "2", "--seed",
             std::to_string(seed), "--name", "Anna", "--keys", dir + "/keys-a", "--until", "4",
             "--record", dir + "/a.txt"});
    ASSERT_TRUE(a.waitFor("\n")) << a.err();
    const QString link = QString::fromStdString(a.out().substr(0, a.out().find('\n')));

    RoomForm form;
    form.setPauseLength([](int) { return 0; });
    form.Form_Load();
    ASSERT_TRUE(form.joinRoom(link)) << form.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(form.inRoom());
    EXPECT_FALSE(form.mnuNew->isEnabled());  // Ny is off in a room
    EXPECT_TRUE(form.mnuLeaveRoom->isEnabled());
    // The room's history read (the offline game's log gone), its seat 2 free to take.
    ASSERT_TRUE(Until([&] { return form.mnuNetSeat[1]->isEnabled(); }));
    EXPECT_TRUE(form.roomNotices().contains(QStringLiteral("Rommet er lest inn: 0 trekk.")));
    // Seat 2 from the Nett menu: taken once the room says so.
    form.mnuNetSeat[1]->trigger();
    ASSERT_TRUE(Until([&] { return form.mnuNetSeat[1]->isChecked(); }))
        << form.roomNotices().join(QLatin1Char('\n')).toStdString() << a.err()
        << form.mnuNetSeat[1]->isEnabled();
    EXPECT_TRUE(form.roomNotices().contains(QStringLiteral("Bert har tatt plass 2.")));
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("Bert har tatt plass 2."));
    // Spoken once: with no screen reader listening, it waits among the announcements.
    if (!QAccessible::isActive()) {
        EXPECT_EQ(form.Announcer->waiting().count(QStringLiteral("Bert har tatt plass 2.")), 1);
    }
    a.write("2\n");
    ASSERT_TRUE(Until([&] { return form.logText().contains(QStringLiteral("spiller 1?")); }));
    // Typed before its prompt: it waits, and goes when seat 2's name is asked.
    form.Text2->setText(QStringLiteral("Bert"));
    QTest::keyClick(form.Text2, Qt::Key_Return);
    EXPECT_EQ(form.Text2->text(), QString());
    EXPECT_EQ(form.roomNotices().back(), QStringLiteral("Venter på din tur: Bert"));
    a.write("Anna\n");
    ASSERT_TRUE(Until([&] { return form.logText().contains(QStringLiteral("spiller 2? Bert")); }))
        << form.logText().toStdString();
    a.write("\n");
    ASSERT_EQ(a.wait(), 0) << a.err();
    // The window's log becomes the plain run's of the room's four entries.
    const QString plain = PlainLog(seed, {"2", "Anna", "Bert", ""});
    EXPECT_TRUE(Until([&] { return !form.busy() && form.logText() == plain; }))
        << form.logText().toStdString();
    // The log is the game's own: no notice is in it.
    EXPECT_FALSE(form.logText().contains(QStringLiteral("plass 2")));

    form.mnuLeaveRoom->trigger();
    EXPECT_FALSE(form.inRoom());
    EXPECT_TRUE(form.mnuNew->isEnabled());
    EXPECT_FALSE(form.mnuNetSeat[1]->isVisible());
    EXPECT_TRUE(form.logText().startsWith(QStringLiteral("\r\nVelkommen til Selvarn")))
        << form.logText().toStdString();
}

// The window opens a room with the addresses the room server says to give: the room's link
// carries the server's address for the native screens and its WebSocket listener's for the page.
// selvarn-replay, given the link with only its native part, plays the second seat of the
// window's game. (tests/web/room_links_test.py joins the page by the page's part of such a link.)
TEST(RoomWindow, OpensARoomForEveryKindOfScreen) {
    ASSERT_GE(sodium_init(), 0);
    const std::string dir = TestFolder("window-opens");
    Server server(dir + "/server");
    ASSERT_TRUE(server.ready());
    ASSERT_EQ(server.given(), server.address() + " " + server.webSocket());

    RoomForm form;
    form.setPauseLength([](int) { return 0; });
    form.Form_Load();
    // Addresses that make no link for every screen: the reason, and no room.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("127.0.0.1 :1"),
         QStringLiteral("Adressen 127.0.0.1 :1 er ikke en adresse til en tjener.")},
        {QString::fromStdString(server.address()),
         QString::fromStdString("Adressen " + server.address() +
                                " mangler tjenerens adresse for nettsiden. Skriv begge, slik "
                                "tjeneren viser dem: maskin:port ws://maskin:port.")},
        {QString::fromStdString(server.webSocket()),
         QString::fromStdString("Adressen " + server.webSocket() +
                                " mangler tjenerens adresse for vinduet. Skriv begge, slik "
                                "tjeneren viser dem: maskin:port ws://maskin:port.")},
    };
    for (const auto& [address, said] : refused) {
        form.messages.clear();
        form.answers = {address, QStringLiteral("2"), QStringLiteral("Anna")};
        form.mnuOpenRoom->trigger();
        EXPECT_EQ(form.messages, QStringList{said});
        EXPECT_FALSE(form.inRoom());
    }

    form.messages.clear();
    form.answers = {QString::fromStdString(server.given()), QStringLiteral("2"),
                    QStringLiteral("Anna")};
    form.mnuOpenRoom->trigger();
    ASSERT_TRUE(form.inRoom()) << form.messages.join(QLatin1Char('\n')).toStdString();
    const std::string link = form.roomLink().toStdString();
    const room::ParsedLink parsed = room::ParseLink(link);
    ASSERT_TRUE(parsed.link.has_value()) << link;
    EXPECT_EQ(parsed.link->nats, server.address());
    EXPECT_EQ(parsed.link->ws, server.webSocket());
    EXPECT_EQ(form.messages,
              QStringList{QStringLiteral("Rommets lenke (kopiert):\n") + form.roomLink()});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), form.roomLink());
    ASSERT_TRUE(Until([&] { return form.mnuNetSeat[0]->isChecked(); }));

    Child b({SELVARN_REPLAY, "--room", room::LinkText({parsed.link->room, parsed.link->nats, ""}),
             "--seats", "2", "--name", "Bo", "--keys", dir + "/keys-b", "--until", "4"});
    ASSERT_TRUE(Until([&] {
        return form.roomNotices().contains(QStringLiteral("Bo har tatt plass 2."));
    })) << b.err()
        << form.roomNotices().join(QLatin1Char('\n')).toStdString();
    const auto type = [&](const QString& text) {
        form.Text2->setText(text);
        QTest::keyClick(form.Text2, Qt::Key_Return);
    };
    type(QStringLiteral("2"));
    type(QStringLiteral("Anna"));
    ASSERT_TRUE(Until([&] { return form.logText().contains(QStringLiteral("spiller 2?")); }))
        << form.logText().toStdString() << b.err();
    b.write("Bo\n");
    ASSERT_TRUE(Until([&] { return form.logText().contains(QStringLiteral("spiller 2? Bo")); }))
        << form.logText().toStdString() << b.err();
    type(QString());
    ASSERT_EQ(b.wait(), 0) << b.err();
    // The room's seed, from its opening as the server keeps it.
    room::testing::Raw op(server.address(), "operator", server.operatorPassword());
    const std::optional<std::string> got =
        op.request("$JS.API.STREAM.MSG.GET.SELVARN", R"({"seq":1})");
    ASSERT_TRUE(got.has_value());
    const std::size_t data = got->find(R"("data":")");
    ASSERT_NE(data, std::string::npos) << *got;
    const std::string base64 = got->substr(data + 8, got->find('"', data + 8) - data - 8);
    std::string opening(room::kMaxBody, '\0');
    std::size_t length = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(opening.data()), opening.size(),
                                base64.data(), base64.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    opening.resize(length);
    const room::Parsed body = room::Parse(opening);
    ASSERT_TRUE(body.body.has_value()) << opening;
    ASSERT_EQ(body.body->kind, room::Kind::Open);
    const std::uint64_t seed = body.body->seed;
    const QString plain = PlainLog(seed, {"2", "Anna", "Bo", ""});
    EXPECT_TRUE(Until([&] { return !form.busy() && form.logText() == plain; }))
        << form.logText().toStdString();
    form.mnuLeaveRoom->trigger();
}

// A link that cannot be used: the reason in Norwegian, and the game offline as before.
TEST(RoomWindow, ABadLinkLeavesTheGameOffline) {
    RoomForm form;
    form.Form_Load();
    ASSERT_TRUE(Until([&] { return !form.busy(); }));
    const QString before = form.logText();
    EXPECT_FALSE(form.joinRoom(QStringLiteral("selvarn://rom")));
    EXPECT_EQ(form.messages,
              QStringList{QStringLiteral("Lenken er ikke en lenke til et rom i Selvarn.")});
    EXPECT_FALSE(form.inRoom());
    EXPECT_EQ(form.logText(), before);
    EXPECT_TRUE(form.mnuNew->isEnabled());
}

}  // namespace
}  // namespace selvarn
