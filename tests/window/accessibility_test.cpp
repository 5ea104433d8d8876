// What the window reports to assistive technology, as Qt hands it to the platform: the log's
// changes, the controls' names, the panel's visibility and the announcement of each entry's lines.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "form1.h"
#include "log_text.h"
#include "playing.h"
#include "printers.h"
#include "split_mix_random.h"

namespace selvarn {
namespace {

// One event as the update handler saw it.
struct Reported {
    QAccessible::Event type;
    QObject* object;
    int position = -1;
    QString removed;
    QString inserted;
};

std::vector<Reported>& Log() {
    static std::vector<Reported> reported;
    return reported;
}

void Record(QAccessibleEvent* event) {
    Reported r{event->type(), event->object(), -1, {}, {}};
    if (event->type() == QAccessible::TextInserted) {
        const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        r.position = e->changePosition();
        r.inserted = e->textInserted();
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        r.position = e->changePosition();
        r.removed = e->textRemoved();
    } else if (event->type() == QAccessible::TextUpdated) {
        const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        r.position = e->changePosition();
        r.removed = e->textRemoved();
        r.inserted = e->textInserted();
    }
    Log().push_back(r);
}

bool IsTextChange(const Reported& r) {
    return r.type == QAccessible::TextInserted || r.type == QAccessible::TextRemoved ||
           r.type == QAccessible::TextUpdated;
}

QAccessibleInterface* Interface(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The whole text of an object as its text interface reads it.
QString AccessibleText(QObject* object) {
    QAccessibleTextInterface* text = Interface(object)->textInterface();
    return text == nullptr ? QString() : text->text(0, text->characterCount());
}

// The lines of a text that hold something, each without its trailing blanks (an echo of an empty
// entry puts a blank behind a line; a voice says nothing for either).
QStringList Said(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString said = line;
        while (!said.isEmpty() && said.back().isSpace()) {
            said.chop(1);
        }
        if (!said.isEmpty()) {
            lines.push_back(said);
        }
    }
    return lines;
}

// What the log got after the echo on the prompt's line.
QString AfterTheEcho(const QString& inserted) {
    return inserted.mid(inserted.indexOf(QLatin1Char('\n')) + 1);
}

class AccessibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QAccessible::installUpdateHandler(Record);
        // The platform's bridge turns accessibility on once it has reached the bus.
        QElapsedTimer waited;
        waited.start();
        while (!QAccessible::isActive() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        ASSERT_TRUE(QAccessible::isActive())
            << "no accessibility bridge; run it in a desktop session";
        form.setPauseLength([this](int) {
            ++pauses;
            return 0;
        });
        form.setBeepFunction([] {});
        form.Form_Load();
    }
    void TearDown() override {
        QAccessible::installUpdateHandler(nullptr);
        Log().clear();
    }

    void type(const QString& text) { Type(form, text); }

    void playOpening() { PlayOpening(form); }

    // Whole turns until the log holds more than it keeps, back at a trade menu.
    void fillLog() {
        playOpening();
        while (form.logText().size() <= static_cast<qsizetype>(Log::Keep) ||
               form.game().Phase != Phase::Trade) {
            type(QStringLiteral("0"));
        }
    }

    // The text changes of the log reported since the last call.
    std::vector<Reported> takeLogChanges() {
        std::vector<Reported> changes;
        for (const Reported& r : Log()) {
            if (IsTextChange(r) && r.object == form.Text1) {
                changes.push_back(r);
            }
        }
        Log().clear();
        return changes;
    }

    Form1 form{std::make_unique<SplitMixRandom>(7)};
    int pauses = 0;
};

TEST_F(AccessibilityTest, AnEntryOnAFullLogIsTheCutAtTheFrontAndTheNewTextAtTheEnd) {
    fillLog();
    const QString before = form.Text1->toPlainText();
    takeLogChanges();
    type(QStringLiteral("0"));
    const QString after = form.Text1->toPlainText();

    const std::vector<Reported> changes = takeLogChanges();
    ASSERT_EQ(changes.size(), 2U);
    const Reported& cut = changes[0];
    const Reported& added = changes[1];
    EXPECT_EQ(cut.type, QAccessible::TextRemoved);
    EXPECT_EQ(cut.position, 0);
    ASSERT_FALSE(cut.removed.isEmpty());
    EXPECT_EQ(cut.removed, before.left(cut.removed.size()));
    EXPECT_EQ(added.type, QAccessible::TextInserted);
    EXPECT_EQ(added.position, before.size() - cut.removed.size());
    EXPECT_TRUE(added.inserted.startsWith(QStringLiteral(" 0")));  // the echo, behind the prompt
    EXPECT_EQ(before.mid(cut.removed.size()) + added.inserted, after);
    // The offsets are those of the text a screen reader reads from the log.
    EXPECT_EQ(AccessibleText(form.Text1), after);
    // The log is cut to what the rules keep, counted in the document's characters.
    EXPECT_EQ(after, Shown(form.logText()));
}

TEST_F(AccessibilityTest, EntriesBeforeTheLogIsFullAreInsertionsAtTheEnd) {
    takeLogChanges();
    const QString before = form.Text1->toPlainText();
    type(QStringLiteral("2"));
    const std::vector<Reported> changes = takeLogChanges();
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].type, QAccessible::TextInserted);
    EXPECT_EQ(changes[0].position, before.size());
    EXPECT_EQ(before + changes[0].inserted, form.Text1->toPlainText());
}

TEST_F(AccessibilityTest, ANewGameRemovesTheWholeLogThenInsertsTheGreeting) {
    playOpening();
    const QString before = form.Text1->toPlainText();
    takeLogChanges();
    form.mnuNew->trigger();
    const std::vector<Reported> changes = takeLogChanges();
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].type, QAccessible::TextRemoved);
    EXPECT_EQ(changes[0].position, 0);
    EXPECT_EQ(changes[0].removed, before);
    EXPECT_EQ(changes[1].type, QAccessible::TextInserted);
    EXPECT_EQ(changes[1].position, 0);
    EXPECT_EQ(changes[1].inserted, form.Text1->toPlainText());
}

TEST_F(AccessibilityTest, ControlsHaveShortNorwegianNames) {
    struct Named {
        QObject* control;
        const char* name;
        QAccessible::Role role;
    };
    for (const Named& n : {Named{form.Text1, "Logg", QAccessible::EditableText},
                           Named{form.Text2, "Inndata", QAccessible::EditableText},
                           Named{form.Label1, "Status", QAccessible::StaticText},
                           Named{form.Command1, "Map", QAccessible::Button}}) {
        SCOPED_TRACE(n.name);
        QAccessibleInterface* control = Interface(n.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(n.name));
        EXPECT_EQ(control->role(), n.role);
    }
    EXPECT_TRUE(Interface(form.Text1)->state().readOnly);
}

TEST_F(AccessibilityTest, ThePanelIsReportedShowingOnlyWhileItShows) {
    playOpening();
    QAccessibleInterface* panel = Interface(form.Label1);
    QAccessibleInterface* log = Interface(form.Text1);
    EXPECT_TRUE(panel->state().invisible);
    EXPECT_FALSE(log->state().invisible);

    Log().clear();
    form.Command1->click();
    EXPECT_FALSE(panel->state().invisible);
    EXPECT_TRUE(log->state().invisible);
    EXPECT_EQ(AccessibleText(form.Label1), Shown(form.statusText()));
    EXPECT_TRUE(
        AccessibleText(form.Label1).startsWith(QStringLiteral("\n Spiller:           1\n")));
    const auto shows = [&](QObject* object, QAccessible::Event type) {
        return std::count_if(Log().begin(), Log().end(), [&](const Reported& r) {
            return r.object == object && r.type == type;
        });
    };
    EXPECT_EQ(shows(form.Label1, QAccessible::ObjectShow), 1);
    EXPECT_EQ(shows(form.Text1, QAccessible::ObjectHide), 1);

    Log().clear();
    form.Command1->click();
    EXPECT_TRUE(panel->state().invisible);
    EXPECT_FALSE(log->state().invisible);
    EXPECT_EQ(shows(form.Label1, QAccessible::ObjectHide), 1);
    EXPECT_EQ(shows(form.Text1, QAccessible::ObjectShow), 1);
    // Still beneath the log, and painted there as before.
    EXPECT_FALSE(form.Label1->isHidden());
}

// Whether the object is one of the announcer's notifications.
bool IsAnnouncement(const Form1& form, const QObject* object) {
    return object != nullptr && object->parent() == form.Announcer &&
           qobject_cast<const Announcement*>(object) != nullptr;
}

TEST_F(AccessibilityTest, EachEntryShowsItsNewLinesAsANotification) {
    fillLog();
    Log().clear();
    type(QStringLiteral("0"));
    QString inserted;
    bool announcedAfterTheLog = false;
    for (const Reported& r : Log()) {
        if (r.type == QAccessible::TextInserted && r.object == form.Text1) {
            inserted = r.inserted;
        } else if (r.type == QAccessible::ObjectShow && IsAnnouncement(form, r.object)) {
            announcedAfterTheLog = !inserted.isEmpty();
        }
    }
    ASSERT_TRUE(announcedAfterTheLog);
    ASSERT_GT(Said(AfterTheEcho(inserted)).size(), 3);

    QAccessibleInterface* announcement = Interface(form.Announcer->last());
    EXPECT_EQ(announcement->role(), QAccessible::Notification);
    EXPECT_EQ(Said(announcement->text(QAccessible::Name)), Said(AfterTheEcho(inserted)));
    // Empty lines are left out of what is said.
    EXPECT_FALSE(announcement->text(QAccessible::Name).contains(QStringLiteral("\n\n")));
    EXPECT_FALSE(announcement->state().invisible);
    EXPECT_EQ(form.Announcer->last()->size(), QSize(0, 0));
    EXPECT_EQ(form.focusWidget(), form.Text2);
}

// The notifications shown since the log was last cleared, each one's lines, in order.
std::vector<QStringList> Announced(const Form1& form) {
    std::vector<QStringList> said;
    for (const Reported& r : Log()) {
        if (r.type == QAccessible::ObjectShow && IsAnnouncement(form, r.object)) {
            said.push_back(Said(Interface(r.object)->text(QAccessible::Name)));
        }
    }
    return said;
}

TEST_F(AccessibilityTest, AnAttackIsAnnouncedPauseByPauseAsItsLinesShow) {
    playOpening();
    type(QStringLiteral("0"));  // on to the build menu
    PlayToAnAttackTarget(form);
    Log().clear();
    pauses = 0;
    // At each pause, what has been announced so far: the lines shown before it.
    std::vector<std::size_t> announcedAtPause;
    form.setPauseLength([&](int) {
        ++pauses;
        announcedAtPause.push_back(Announced(form).size());
        return 0;
    });
    type(QStringLiteral("2"));
    ASSERT_EQ(pauses, 2);
    const std::vector<QStringList> said = Announced(form);
    ASSERT_EQ(said.size(), 3U);
    EXPECT_EQ(announcedAtPause, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(said[0], QStringList{QStringLiteral("Sender alle jedier til base 2")});
    EXPECT_EQ(said[1], QStringList{QStringLiteral("ANGRIPER!")});
    ASSERT_FALSE(said[2].isEmpty());
    EXPECT_TRUE(said[2].back().startsWith(QStringLiteral("(Press Enter)")) ||
                said[2].back().startsWith(QStringLiteral("(Trykk Enter)")));
    // Every notification keeps its own lines: none was renamed for the next.
    QStringList all;
    for (const QStringList& lines : said) {
        all += lines;
    }
    QString inserted;
    for (const Reported& r : Log()) {
        if (r.type == QAccessible::TextInserted && r.object == form.Text1) {
            inserted += r.inserted;
        }
    }
    EXPECT_EQ(all, Said(AfterTheEcho(inserted)));
}

TEST_F(AccessibilityTest, FastEntriesHaveEveryLineOfEachAnnounced) {
    playOpening();
    Log().clear();
    // "0" and Enter at the trade menu (the year end, then the build menu), "1" and Enter (a
    // restaurant and its pause), and "0" and Enter typed during that pause, ending the turn. Each
    // notification is read only at the end, as a screen reader busy speaking would read it.
    form.setPauseLength([&](int) { return 30; });
    for (const char* entry : {"0", "1", "0"}) {
        QTest::keyClicks(form.Text2, QString::fromUtf8(entry));
        QTest::keyClick(form.Text2, Qt::Key_Return);
    }
    ASSERT_TRUE(form.busy());
    ASSERT_TRUE(WaitUntilIdle(form));
    ASSERT_EQ(form.game().CurrentPlayer, 2);
    QString inserted;
    for (const Reported& r : Log()) {
        if (r.type == QAccessible::TextInserted && r.object == form.Text1) {
            inserted += r.inserted;
        }
    }
    QStringList all;
    for (const QStringList& lines : Announced(form)) {
        all += lines;
    }
    // Every line the entries wrote, and nothing else, in order; a prompt was announced before
    // the echo of the entry that answered it was put behind it.
    const QStringList written = Said(AfterTheEcho(inserted));
    ASSERT_EQ(all.size(), written.size()) << all.join(QLatin1Char('|')).toStdString();
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(written[i] == all[i] || written[i].startsWith(all[i] + QLatin1Char(' ')))
            << written[i].toStdString() << " | " << all[i].toStdString();
    }
    EXPECT_TRUE(all.contains(QStringLiteral("En resturang ble laget")));
    EXPECT_GT(all.size(), 8);
    // Still there to be asked for.
    for (const QWidget* kept : form.Announcer->shown()) {
        EXPECT_FALSE(Interface(const_cast<QWidget*>(kept))->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(AccessibilityTest, ThePanelIsAnnouncedAsItOpensAndTheCaptionAsTheLogComesBack) {
    playOpening();
    Log().clear();
    form.Command1->click();
    std::vector<QStringList> said = Announced(form);
    ASSERT_EQ(said.size(), 1U);
    EXPECT_EQ(said[0], Said(Shown(form.statusText())));
    EXPECT_EQ(said[0].size(), 14);  // the panel's lines without its empty ones
    EXPECT_EQ(Interface(form.Command1)->text(QAccessible::Name), QStringLiteral("Text"));
    Log().clear();
    form.Command1->click();
    said = Announced(form);
    ASSERT_EQ(said.size(), 1U);
    EXPECT_EQ(said[0], QStringList{QStringLiteral("Map")});
    EXPECT_EQ(Interface(form.Command1)->text(QAccessible::Name), QStringLiteral("Map"));
}

TEST_F(AccessibilityTest, TheButtonsCaptionChangesWithoutANameChangeReport) {
    // The platform bridge hands a name change to screen readers with the object where the new
    // name belongs; Orca then speaks nothing. The caption is announced instead (above).
    playOpening();
    Log().clear();
    form.Command1->setFocus();
    form.Command1->click();
    form.Command1->click();
    EXPECT_TRUE(std::none_of(Log().begin(), Log().end(), [&](const Reported& r) {
        return r.object == form.Command1 && r.type == QAccessible::NameChanged;
    }));
    QAccessibleInterface* button = Interface(form.Command1);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->actionInterface()->actionNames().front(),
              QAccessibleActionInterface::pressAction());
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(form.Text1->isHidden());
}

TEST_F(AccessibilityTest, TheGreetingIsAnnouncedAndEchoesAreNot) {
    EXPECT_EQ(Interface(form.Announcer->last())->text(QAccessible::Name),
              QStringLiteral("Velkommen til Selvarn v.1.0\nHvor mangen spillere? (2-6)"));
    // An entry the game answers with nothing new: only the echo goes to the log.
    playOpening();
    form.Command1->click();
    form.Command1->click();
    Log().clear();
    form.Command1->click();
    Log().clear();
    type(QStringLiteral("5"));
    EXPECT_TRUE(Announced(form).empty());
}

}  // namespace
}  // namespace selvarn
