// The window in a room: joined from a link to a room that selvarn-replay opened on a real room
// server, it plays the room's game as the plain run does, its seat taken from the Nett menu, the
// room's notices shown outside the log, and it leaves the room for an offline game again.
#include <gtest/gtest.h>
#include <sodium.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <chrono>
#include <thread>

#include "form1.h"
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

  protected:
    QString askRoomText(const QString&, const QString&, const QString&) override { return answer; }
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

TEST(RoomWindow, JoinsPlaysAndLeaves) {
    ASSERT_GE(sodium_init(), 0);
    const std::string dir = std::string(SELVARN_TEST_DIR) + "/window";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The window's room keys go to a folder of the test's own.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir + "/data"));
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
