// One screen of a room, for the tests that play one room from several screens at once: the game's
// own window, on the display it is given, driven line by line from its standard input as a
// player's keys and menus drive it, and telling on its standard output, one JSON object a line,
// what it shows. The test waits on what it tells, never on the clock.
//
//   open SERVER PLAYERS NAME   Nett, Opprett rom…, its three questions answered so: {"link"}
//   join LINK                  Nett, Bli med i rom…, the link given: {"joined", "messages"}
//   seat N NAME                Nett, Spiller N, the name given: {}
//   computer N                 Datamaskin, Spiller N: {"enabled"}
//   type TEXT                  the text typed key by key into the input line, then Enter: {}
//   state                      {"busy", "seed", "shown", "entries", "seat", "year", "seats",
//                               "open", "computer", "typed", "pending", "outOfStep",
//                               "watching", "separator"}
//   log                        {"log"}: the log's exact text
//   notices                    {"notices"}: what the room said, outside the log
//   quit                       the window closes and the program ends
//
// The first argument, when given, is the longest any pause of the game may last in
// milliseconds (default 0: the waits of the game's own timeline pass at once).
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QSocketNotifier>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "computer.h"
#include "form1.h"
#include "numbers.h"
#include "room.h"

namespace selvarn {
namespace {

// The window with the Nett menu's questions answered from what the test gave, and its messages
// kept instead of shown in a box that waits for a click.
class DrivenForm : public Form1 {
  public:
    std::deque<QString> answers;
    QStringList messages;

  protected:
    QString askRoomText(const QString&, const QString&, const QString&) override {
        if (answers.empty()) {
            return {};  // cancelled
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showRoomMessage(const QString&, const QString& text) override { messages.push_back(text); }
};

// The seat whose prompt the room's game is at: the seat to move, the seat whose name is asked,
// or 0 for a prompt of no seat.
int PromptSeatOf(const Game& game) {
    if (const std::optional<int> seat = SeatToMove(game)) {
        return *seat;
    }
    if (game.Phase == Phase::Names) {
        return game.NamingPlayer;
    }
    return 0;
}

void Answer(const QJsonObject& answer) {
    const QByteArray line = QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

QJsonObject State(const DrivenForm& form) {
    QJsonObject state;
    state[QStringLiteral("busy")] = form.busy();
    state[QStringLiteral("separator")] = QLocale::system().decimalPoint();
    const room::Room* room = form.room();
    if (room == nullptr || !room->opened()) {
        return state;
    }
    state[QStringLiteral("seed")] = QString::number(room->seed());
    state[QStringLiteral("shown")] = static_cast<qint64>(room->screen().entries());
    state[QStringLiteral("entries")] = static_cast<qint64>(room->entries().size());
    state[QStringLiteral("seat")] = PromptSeatOf(room->judged());
    state[QStringLiteral("year")] = static_cast<qint64>(room->judged().Year);
    QJsonArray seats;
    QJsonArray open;
    QJsonArray computer;
    for (int seat = 1; seat <= room->players(); ++seat) {
        seats.push_back(form.mnuNetSeat[static_cast<std::size_t>(seat - 1)]->isChecked());
        open.push_back(form.mnuNetSeat[static_cast<std::size_t>(seat - 1)]->isEnabled());
        computer.push_back(form.mnuSeat[static_cast<std::size_t>(seat - 1)]->isChecked());
    }
    state[QStringLiteral("seats")] = seats;
    state[QStringLiteral("open")] = open;
    state[QStringLiteral("computer")] = computer;
    state[QStringLiteral("typed")] = static_cast<qint64>(room->typed().size());
    state[QStringLiteral("pending")] = static_cast<qint64>(room->pending().size());
    state[QStringLiteral("outOfStep")] = room->outOfStep();
    state[QStringLiteral("watching")] = room->watching();
    return state;
}

// One command of the test, as the top of this file lists them.
bool Run(DrivenForm& form, const QString& line) {
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString command = blank < 0 ? line : line.left(blank);
    const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QJsonObject answer;
    if (command == QLatin1String("open") && words.size() == 3) {
        form.answers = {words[0], words[1], words[2]};
        form.messages.clear();
        form.mnuOpenRoom->trigger();
        answer[QStringLiteral("link")] = form.inRoom() ? form.roomLink() : QString();
        answer[QStringLiteral("messages")] = QJsonArray::fromStringList(form.messages);
    } else if (command == QLatin1String("join") && words.size() == 1) {
        form.answers = {words[0]};
        form.messages.clear();
        form.mnuJoinRoom->trigger();
        answer[QStringLiteral("joined")] = form.inRoom();
        answer[QStringLiteral("messages")] = QJsonArray::fromStringList(form.messages);
    } else if (command == QLatin1String("seat") && words.size() == 2) {
        const int seat = words[0].toInt();
        if (seat < 1 || seat > static_cast<int>(form.mnuNetSeat.size())) {
            return false;
        }
        form.answers = {words[1]};
        form.mnuNetSeat[static_cast<std::size_t>(seat - 1)]->trigger();
    } else if (command == QLatin1String("computer") && words.size() == 1) {
        const int seat = words[0].toInt();
        if (seat < 1 || seat > static_cast<int>(form.mnuSeat.size())) {
            return false;
        }
        QAction* item = form.mnuSeat[static_cast<std::size_t>(seat - 1)];
        answer[QStringLiteral("enabled")] = item->isEnabled();
        item->trigger();
    } else if (command == QLatin1String("type")) {
        QTest::keyClicks(form.Text2, rest);
        QTest::keyClick(form.Text2, Qt::Key_Return);
    } else if (command == QLatin1String("state")) {
        answer = State(form);
    } else if (command == QLatin1String("log")) {
        answer[QStringLiteral("log")] = form.logText();
    } else if (command == QLatin1String("notices")) {
        answer[QStringLiteral("notices")] = QJsonArray::fromStringList(form.roomNotices());
    } else if (command == QLatin1String("quit")) {
        form.close();
        QCoreApplication::quit();
    } else {
        return false;
    }
    Answer(answer);
    return true;
}

}  // namespace
}  // namespace selvarn

int main(int argc, char* argv[]) {
    const std::optional<std::uint64_t> longest =
        argc >= 2 ? selvarn::ParseSeed(argv[1]) : std::optional<std::uint64_t>(0);
    if (!longest || *longest > 3000 || argc > 2) {
        std::fprintf(stderr, "usage: %s [LONGEST-PAUSE-MS]\n", argv[0]);
        return 2;
    }
    int count = 1;  // the argument is not the toolkit's
    QApplication app(count, argv);
    QApplication::setApplicationName(QStringLiteral("Selvarn"));
    selvarn::DrivenForm form;
    const int cap = static_cast<int>(*longest);
    form.setPauseLength([cap](int ms) { return std::min(ms, cap); });
    form.Form_Load();

    // The commands come one a line; the test waits for each answer before it sends the next.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &form, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {  // the test is gone: so is this screen
            input.setEnabled(false);
            form.close();
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<qsizetype>(got));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (!selvarn::Run(form, line)) {
                std::fprintf(stderr, "room-screen: not a command: %s\n", qPrintable(line));
                selvarn::Answer(QJsonObject{{QStringLiteral("error"), line}});
            }
        }
    });
    return QApplication::exec();
}
