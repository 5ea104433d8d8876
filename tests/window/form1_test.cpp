// The window: layout, the input line, the status panel, the menus and the playback of the pauses.
#include "form1.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

#include "log_text.h"
#include "palette.h"
#include "playing.h"
#include "printers.h"
#include "split_mix_random.h"
#include "text.h"

namespace selvarn {
namespace {

// The log right after Form_Load and again after a new game. The prompt has no line break behind it
// because an entry is echoed on the same line after a blank: "3" makes it "Hvor mangen spillere?
// (2-6) 3".
const QString Greeting =
    QStringLiteral("\r\nVelkommen til Selvarn v.1.0\r\n\r\nHvor mangen spillere? (2-6)");

// A window whose colour dialog answers from a script (nullopt: cancelled) and which counts its
// error messages instead of showing them.
class ScriptedForm : public Form1 {
  public:
    // The random source starts from a fixed 7, so the games the tests play take the same course at
    // each run and exact log lines can be expected.
    ScriptedForm() : Form1(std::make_unique<SplitMixRandom>(7)) {}
    // Each opening of the colour dialog takes one answer from the front. A test has to put an
    // answer in before it triggers a colour menu, since front() needs a deque that is not empty.
    std::deque<std::optional<QString>> answers;
    int errors = 0;

  protected:
    // A cancelled dialog becomes a null QString, which the form cannot tell from an empty entry by
    // its text. That is why ColourTest expects colour 0 for both Cancelled and Empty.
    QString askColourIndex() override {
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer.value_or(QString());
    }
    // Counting instead of opening the modal box keeps a test from blocking in it. RealDialogTest
    // covers the box itself.
    void showColourError() override { ++errors; }
};

// The fixture for the tests that play without real dialogs or real waiting. It feeds entries
// through the input line and compares three things: the log's text, the document that shows it and
// the log the rules hold. A test that sets its own pause function replaces the recording one, and
// the three lists below then get no further entries.
class WindowTest : public ::testing::Test {
  protected:
    // The pause and beep functions are set before Form_Load, so whatever the start-up plays
    // already goes through them and nothing waits or sounds.
    void SetUp() override {
        // Each pause is noted with what shows as it begins, and then waits no time on the timer.
        form.setPauseLength([this](int ms) {
            // The three lists grow together, so index i in each belongs to the same pause. The
            // attack test depends on this when it compares shownDuringPause[i] with
            // textDuringPause[i].
            pauses.push_back(ms);
            shownDuringPause.push_back(form.Text1->document()->toPlainText());
            textDuringPause.push_back(form.logText());
            return 0;
        });
        form.setBeepFunction([this] { ++beeps; });
        form.Form_Load();
    }

    // Types the text into the input line and ends it with the key, Return unless told otherwise.
    // Tests that look at the window before a playback has ended send the keys with QTest
    // themselves and then wait with WaitUntilIdle.
    void type(const QString& text, Qt::Key key = Qt::Key_Return,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Type(form, text, key, modifiers);
    }

    void playOpening() { PlayOpening(form); }

    // From the trade menu to the build menu of player 1.
    void playToTheBuildMenu() {
        // The opening ends at player 1's trade menu, where the entry 0 leads on to the build menu.
        playOpening();
        type(QStringLiteral("0"));
        // A fatal failure here ends this helper alone: the lists stay uncleared and the calling
        // test goes on.
        ASSERT_EQ(form.game().Phase, Phase::Build);
        // Dropping what the opening recorded lets a test find the pauses of its own entries from
        // index 0. The beeps are not reset here, so a test that counts them sets the count to 0
        // itself.
        pauses.clear();
        shownDuringPause.clear();
        textDuringPause.clear();
    }

    // Splits at CR LF. The last element is the text behind the last break, normally the prompt
    // still open, so after an answer that adds just one new line the answered prompt is at size()
    // - 2.
    QStringList logLines() const { return form.logText().split(CrLf); }

    // The log has CR LF between its lines and the document a plain line feed, so Shown() converts
    // the log before the two are compared. The caret at the end shows that the view followed the
    // text down to its last line.
    void expectDocumentShowsLog() {
        EXPECT_EQ(form.Text1->document()->toPlainText(), Shown(form.logText()));
        EXPECT_TRUE(form.Text1->textCursor().atEnd());
    }

    ScriptedForm form;
    std::vector<int> pauses;
    // The document's text as each pause began, with line feeds, so it compares with Shown() of the
    // entry at the same index in textDuringPause.
    std::vector<QString> shownDuringPause;
    // The log's own text at the same moments, still with CR LF, for checks such as a line ending
    // in "\r\nANGRIPER!".
    std::vector<QString> textDuringPause;
    int beeps = 0;
};

// --- Start-up and the window's properties
// ----------------------------------------------------------

TEST_F(WindowTest, StartsWithTheGreetingAndTheFocusInTheInputLine) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Selvarn v. 1.0"));
    EXPECT_FALSE(form.windowIcon().isNull());
    // The pause switch starts on, in step with the check mark on mnuStopp that MenusAreInPlace
    // expects.
    EXPECT_EQ(form.game().PauseMs, Session::SwitchedPauseMs);
    EXPECT_EQ(form.logText(), Greeting);
    expectDocumentShowsLog();
    // The form's focusWidget() names the child that has or would get the focus in this window, so
    // the check holds even when the window system has not made the window active.
    EXPECT_EQ(form.focusWidget(), form.Text2);
    EXPECT_EQ(form.Command1->caption(), QStringLiteral("&Map"));
    // The button stays off while there is no player to show. NewInTheMiddleOfATurnStartsAgain sees
    // it come on once the names are in and the Enter after them is given.
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_FALSE(form.Label1->isHidden());  // there, but behind the log
    EXPECT_TRUE(form.Text1->isVisible());
    // Taken from the system's locale, so it may be a point or a comma here. PanelTest sets the
    // separator itself to be free of the machine it runs on.
    EXPECT_EQ(form.game().DecimalSeparator, QLocale::system().decimalPoint().toStdString());
    EXPECT_TRUE(form.Text2->text().isEmpty());
}

// Plays 50 rounds of two entries, 100 in all, and checks that the announcer holds exactly
// LogAnnouncer::Kept of their announcements. Fewer rounds than fill that number would fail the
// size check.
TEST_F(WindowTest, WithoutAScreenReaderOnlyTheLastAnnouncementsWait) {
    // Played without assistive technology, a long game keeps only the last few entries' lines
    // for a screen reader that may yet come, not every line of the game.
    ASSERT_FALSE(QAccessible::isActive());
    playOpening();
    ASSERT_EQ(form.game().Phase, Phase::Trade);
    for (int i = 0; i < 50; ++i) {
        type(QStringLiteral("1"));  // buy greenhouses: how many?
        type(QStringLiteral("0"));  // none, and the trade menu again
    }
    const QStringList& waiting = form.Announcer->waiting();
    ASSERT_EQ(static_cast<std::size_t>(waiting.size()), LogAnnouncer::Kept);
    EXPECT_TRUE(waiting.front().contains(QStringLiteral("Hvor mangen drivhus vil du kjøpe?")));
    // The entries alternate between the amount question and the trade menu, so the newest
    // announcement reads the same as the one two places before it.
    EXPECT_EQ(waiting.back(), waiting[waiting.size() - 3]);
    // With no assistive technology active, the announcements stay waiting and none moves on to
    // shown().
    EXPECT_TRUE(form.Announcer->shown().empty());
}

// The factor changes the pixel ratio and not the sizes: with QT_SCALE_FACTOR=2 the ratio is 2 and
// the button is still 57 by 28. Without the variable the ratio has to be 1, so the test counts on
// a screen that has no scaling of its own.
TEST_F(WindowTest, ScalesOnlyThroughDeviceIndependentPixels) {
    // With QT_SCALE_FACTOR set, every size in these tests is still the 96 dpi one.
    const double factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                              ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                              : 1.0;
    EXPECT_DOUBLE_EQ(form.devicePixelRatioF(), factor);
    EXPECT_EQ(form.Command1->size(), QSize(57, 28));
}

TEST_F(WindowTest, ControlsHaveTheirLook) {
    for (QWidget* w : {static_cast<QWidget*>(form.Text1), static_cast<QWidget*>(form.Text2),
                       static_cast<QWidget*>(form.Label1)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->font().family(), QStringLiteral("Courier New"));
        EXPECT_EQ(w->font().pointSize(), 12);
    }
    // The fixed-width font is set on the log, the input line and the panel one by one. Set on the
    // whole window it would reach the button as well.
    EXPECT_NE(form.Command1->font().family(), QStringLiteral("Courier New"));
    for (QWidget* w : {static_cast<QWidget*>(form.Text1), static_cast<QWidget*>(form.Text2)}) {
        // White paper and black text are the colours ColourTest takes as its state before a failed
        // choice.
        EXPECT_EQ(w->palette().color(QPalette::Base), QColor(255, 255, 255));
        EXPECT_EQ(w->palette().color(QPalette::Text), QColor(0, 0, 0));
    }
    EXPECT_TRUE(form.Text1->isReadOnly());
    EXPECT_EQ(form.Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.Text1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The panel paints no background of its own, and a chosen background colour must not change
    // that. ColourTest checks it again afterwards.
    EXPECT_FALSE(form.Label1->autoFillBackground());
    EXPECT_EQ(form.Label1->frameShape(), QFrame::Box);
    EXPECT_EQ(form.Label1->lineWidth(), 1);
    EXPECT_EQ(form.Label1->focusPolicy(), Qt::NoFocus);
    // The panel lies beneath the other three controls.
    const QObjectList stack = form.Client->children();
    // A parent's child list runs from the bottom of the stack to the top, so index 0 is the
    // control beneath all its siblings.
    EXPECT_EQ(stack.indexOf(form.Label1), 0);
}

// Walks the chain with real Tab keys instead of asking for the order, so a control that kept the
// key for itself would be noticed too.
TEST_F(WindowTest, TabOrderIsLogButtonInputLine) {
    // Tab passes over a disabled control, and the button is disabled until a game has its players.
    form.Command1->setEnabled(true);
    QApplication::setActiveWindow(&form);
    // QApplication::focusWidget() is null while no window of the program is active, so the test
    // waits for the activation before it moves the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Text1->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == form.Text1; }));
    QTest::keyClick(form.Text1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Command1);
    QTest::keyClick(form.Command1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Text2);
}

// Compares each menu with its full list of captions in order, so an added, missing or moved entry
// fails at its place.
TEST_F(WindowTest, MenusAreInPlace) {
    const QList<QAction*> bar = form.menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("&Fil"));
    EXPECT_EQ(bar[1]->text(), QStringLiteral("&Rediger"));
    EXPECT_EQ(bar[2]->text(), QStringLiteral("&Datamaskin"));
    EXPECT_EQ(bar[3]->text(), QStringLiteral("&Nett"));
    struct Item {
        QMenu* menu;
        std::vector<const char*> captions;  // "" is a separator
    };
    for (const Item& item :
         {Item{form.mnuFile, {"&Ny", "", "&Avslutt"}},
          Item{form.mnuColor, {"&Bakgrunn", "&Skriftfarge", "", "&Vent litt når info skrives"}},
          Item{
              form.mnuComputer,
              {"Spiller &1", "Spiller &2", "Spiller &3", "Spiller &4", "Spiller &5", "Spiller &6"}},
          Item{form.mnuNet,
               {"&Opprett rom…", "&Bli med i rom…", "&Forlat rommet", "", "Spiller &1",
                "Spiller &2", "Spiller &3", "Spiller &4", "Spiller &5", "Spiller &6"}}}) {
        const QList<QAction*> actions = item.menu->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(item.captions.size()));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            // The captions are plain char strings holding UTF-8, such as the "å" in "når" and the
            // ellipsis after "rom", so they have to be decoded before the comparison.
            const QString caption = QString::fromUtf8(item.captions[static_cast<std::size_t>(i)]);
            // An empty caption stands for a separator. A separator's own text is empty too, so the
            // text check that follows holds for it unchanged.
            EXPECT_EQ(actions[i]->isSeparator(), caption.isEmpty());
            EXPECT_EQ(actions[i]->text(), caption);
            EXPECT_TRUE(actions[i]->shortcut().isEmpty());
        }
    }
    EXPECT_TRUE(form.mnuStopp->isCheckable());
    EXPECT_TRUE(form.mnuStopp->isChecked());
    // No seat is the computer's, and none can be before the game has its number of players.
    for (QAction* seat : form.mnuComputer->actions()) {
        EXPECT_TRUE(seat->isCheckable());
        EXPECT_FALSE(seat->isChecked());
        EXPECT_FALSE(seat->isEnabled());
    }
    // With no room: Forlat rommet is disabled, and the room's seats do not show.
    EXPECT_TRUE(form.mnuOpenRoom->isEnabled());
    EXPECT_TRUE(form.mnuJoinRoom->isEnabled());
    EXPECT_FALSE(form.mnuLeaveRoom->isEnabled());
    EXPECT_FALSE(form.mnuNetLine->isVisible());
    // Hidden actions still belong to actions(), which is why the caption list for the Nett menu
    // above includes the separator and the six seats although they do not show.
    for (QAction* seat : form.mnuNetSeat) {
        EXPECT_TRUE(seat->isCheckable());
        EXPECT_FALSE(seat->isVisible());
    }
    EXPECT_FALSE(form.inRoom());
}

// --- Layout
// ----------------------------------------------------------------------------------------

TEST_F(WindowTest, OpensWithTheClientAreaOf640x480) {
    // For a client area W by H the log is W - 2 by H - 28, and the button sits in the bottom right
    // corner at (W - 57, H - 28). The input line takes the W - 57 left of it and starts one pixel
    // higher, at H - 29. At 640 by 480 that is row 451, so the line covers the log's last row of
    // pixels.
    EXPECT_EQ(form.Client->size(), QSize(640, 480));
    EXPECT_EQ(form.Text1->geometry(), QRect(0, 0, 638, 452));
    EXPECT_EQ(form.Text2->geometry(), QRect(0, 451, 583, 28));
    EXPECT_EQ(form.Command1->geometry(), QRect(583, 452, 57, 28));
}

TEST_F(WindowTest, ResizingTheWindowLaysOutAgain) {
    // The window is grown by a difference, because its own size includes the menu bar and the
    // client area's does not: 640 + 160 and 480 + 120 give a client area of 800 by 600.
    form.resize(form.size() + QSize(160, 120));
    ASSERT_TRUE(WaitFor([&] { return form.Client->size() == QSize(800, 600); }));
    EXPECT_EQ(form.Text1->geometry(), QRect(0, 0, 798, 572));
    EXPECT_EQ(form.Text2->geometry(), QRect(0, 571, 743, 28));
    EXPECT_EQ(form.Command1->geometry(), QRect(743, 572, 57, 28));
}

// One size of the client area and the three rectangles it must lead to. In the braces a rectangle
// is written as x, y, width, height.
struct LayoutCase {
    const char* name;
    QSize client;
    QRect log, input, button;
};

SELVARN_PRINT_CASE_NAME(LayoutCase)

class LayoutTest : public WindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, FollowsTheClientArea) {
    const LayoutCase& c = GetParam();
    // The client area is resized directly and not through the window, so areas as small as 1 by 1
    // can be tried. A visible child gets its resize event within this call, so the geometry can be
    // read on the next line.
    form.Client->resize(c.client);
    EXPECT_EQ(form.Text1->geometry(), c.log);
    EXPECT_EQ(form.Text2->geometry(), c.input);
    EXPECT_EQ(form.Command1->geometry(), c.button);
}

// The small cases show where the sizes stop at 0. At 1 by 1 the log's 1 - 2 and 1 - 28 both become
// 0 and the button's corner stays at (0, 0). The input line lies one pixel above the button's top,
// so its y is -1 there. At 100 by 29 the button's top is 1 and the line's y is 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutTest,
    ::testing::Values(
        LayoutCase{"Initial", {640, 480}, {0, 0, 638, 452}, {0, 451, 583, 28}, {583, 452, 57, 28}},
        LayoutCase{"Wide", {1000, 300}, {0, 0, 998, 272}, {0, 271, 943, 28}, {943, 272, 57, 28}},
        LayoutCase{"ExactlyTheButton", {57, 28}, {0, 0, 55, 0}, {0, -1, 0, 28}, {0, 0, 57, 28}},
        // Smaller than the bottom row: every size stays at 0 or above.
        LayoutCase{"SmallerThanTheRow", {40, 20}, {0, 0, 38, 0}, {0, -1, 0, 28}, {0, 0, 57, 28}},
        LayoutCase{"OnePixel", {1, 1}, {0, 0, 0, 0}, {0, -1, 0, 28}, {0, 0, 57, 28}},
        LayoutCase{
            "OneAboveTheInputLine", {100, 29}, {0, 0, 98, 1}, {0, 0, 43, 28}, {43, 1, 57, 28}}),
    [](const ::testing::TestParamInfo<LayoutCase>& c) { return std::string(c.param.name); });

// A client area without width or height must leave the last layout standing, unlike the 1 by 1
// area in LayoutTest, which is laid out with sizes of 0.
TEST_F(WindowTest, ZeroWidthOrHeightChangesNothing) {
    for (const QSize size : {QSize(0, 300), QSize(300, 0), QSize(0, 0)}) {
        // Each round starts from an ordinary size, so the geometry read next belongs to a real
        // layout and not to the round before.
        form.Client->resize(700, 500);
        const QRect log = form.Text1->geometry();
        const QRect input = form.Text2->geometry();
        const QRect button = form.Command1->geometry();
        form.Client->resize(size);
        EXPECT_EQ(form.Text1->geometry(), log);
        EXPECT_EQ(form.Text2->geometry(), input);
        EXPECT_EQ(form.Command1->geometry(), button);
    }
}

// --- The input line
// --------------------------------------------------------------------------------

struct EnterCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

SELVARN_PRINT_CASE_NAME(EnterCase)

class EnterKeyTest : public WindowTest, public ::testing::WithParamInterface<EnterCase> {};

// The entry is echoed behind the open prompt, the next prompt starts a new line, and the input
// line is empty again, whichever Enter key was used.
TEST_P(EnterKeyTest, HandsTheLineToTheGameBehindItsPrompt) {
    type(QStringLiteral("3"), GetParam().key, GetParam().modifiers);
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Hvor mangen spillere? (2-6) 3"));
    EXPECT_EQ(lines.back(), QStringLiteral("Hva er ditt navn, spiller 1?"));
    EXPECT_EQ(form.game().PlayerCount, 3);
    EXPECT_TRUE(form.Text2->text().isEmpty());
    expectDocumentShowsLog();
}

// Qt has two key codes for this, Key_Return for the main key and Key_Enter for the one on the
// keypad. Both have to work, and so do the modifiers a player may still be holding.
INSTANTIATE_TEST_SUITE_P(
    Keys, EnterKeyTest,
    ::testing::Values(EnterCase{"Return", Qt::Key_Return, Qt::NoModifier},
                      EnterCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
                      EnterCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier},
                      EnterCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier},
                      EnterCase{"AltEnter", Qt::Key_Enter, Qt::AltModifier}),
    [](const ::testing::TestParamInfo<EnterCase>& c) { return std::string(c.param.name); });

// An empty line is an entry like others: its echo is just the blank behind the prompt, and the
// rules take it as two players.
TEST_F(WindowTest, EmptyEntryStillReachesTheGame) {
    type(QString());
    const QStringList lines = logLines();
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Hvor mangen spillere? (2-6) "));
    EXPECT_EQ(form.game().PlayerCount, 2);
}

// Printable keys stay in the input line and the others change nothing in the log. Only an Enter
// key hands text over.
TEST_F(WindowTest, OtherKeysNeverReachTheGame) {
    QTest::keyClicks(form.Text2, QStringLiteral("4 x"));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Up, Qt::Key_Home, Qt::Key_F1}) {
        QTest::keyClick(form.Text2, key);
    }
    EXPECT_EQ(form.logText(), Greeting);
    EXPECT_EQ(form.game().Phase, Phase::PlayerCount);
    EXPECT_EQ(form.Text2->text(), QStringLiteral("4 x"));
}

// The name passes through untrimmed. The echo shows three blanks after the question mark, one from
// the prompt and two from the name itself.
TEST_F(WindowTest, NamesKeepTheirBlanksAndLetters) {
    type(QStringLiteral("2"));
    type(QStringLiteral("  Åse Ø "));
    // Players is indexed by the player's number, so player 1 is at 1. The name is held as UTF-8,
    // the encoding of the literal it is compared with.
    EXPECT_EQ(form.game().Players[1].Name, std::string("  Åse Ø "));
    EXPECT_TRUE(logLines()[logLines().size() - 2].endsWith(QStringLiteral("spiller 1?   Åse Ø ")));
}

TEST_F(WindowTest, PauseShowsTheLogFirst) {
    playToTheBuildMenu();
    const QString before = form.logText();
    type(QStringLiteral("1"));  // a restaurant: its line, then the switchable pause
    ASSERT_EQ(pauses, std::vector<int>{Session::SwitchedPauseMs});
    // As the pause began the document already showed everything written before it, and only
    // that: the menu after the pause was still to come.
    EXPECT_EQ(shownDuringPause.front(), Shown(textDuringPause.front()));
    // Between the entry and the pause the echo and the restaurant's line were written, so the text
    // has grown by then. It grows again once the pause is over.
    EXPECT_GT(textDuringPause.front().size(), before.size());
    EXPECT_TRUE(textDuringPause.front().endsWith(QStringLiteral("En resturang ble laget")));
    EXPECT_GT(form.logText().size(), textDuringPause.front().size());
    expectDocumentShowsLog();
    // After the last pause the window's log must equal the one the rules hold: the pieces shown
    // one after the other leave nothing out and repeat nothing.
    EXPECT_EQ(form.logText(), RulesLog(form));
    EXPECT_TRUE(form.Text2->text().isEmpty());
}

TEST_F(WindowTest, AnAttackPlaysBackPauseByPause) {
    playToTheBuildMenu();
    // The pauses are not cleared after this, so the way to the target must play none itself.
    // Otherwise the exact list of 1000 and 2000 below would not match.
    PlayToAnAttackTarget(form);
    beeps = 0;
    type(QStringLiteral("2"));
    ASSERT_EQ(pauses, (std::vector<int>{1000, 2000}));
    EXPECT_TRUE(textDuringPause[0].endsWith(QStringLiteral("Sender alle jedier til base 2")));
    EXPECT_TRUE(textDuringPause[1].endsWith(QStringLiteral("\r\nANGRIPER!")));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(shownDuringPause[i], Shown(textDuringPause[i])) << i;
    }
    EXPECT_GE(beeps, 3);  // one before each pause and one with the result
    EXPECT_EQ(form.game().Phase, Phase::AfterAttack);
    EXPECT_EQ(form.logText(), RulesLog(form));
    expectDocumentShowsLog();
}

TEST_F(WindowTest, APauseWaitsOnTheEventLoopForItsMilliseconds) {
    playToTheBuildMenu();
    // This replaces the recording function of SetUp, and the pause now lasts as long as the rules
    // ask.
    form.setPauseLength([](int ms) { return ms; });  // the real length
    bool answered = false;
    QTest::keyClicks(form.Text2, QStringLiteral("1"));
    QElapsedTimer clock;
    // Started before Enter, so the measured time covers the whole pause.
    clock.start();
    QTest::keyClick(form.Text2, Qt::Key_Return);
    // Enter returns at once, the pause still to come; the window handles events meanwhile.
    EXPECT_TRUE(form.busy());
    EXPECT_TRUE(form.logText().endsWith(QStringLiteral("En resturang ble laget")));
    // Runs when the event loop next turns, which happens inside WaitUntilIdle. It notes true only
    // if the entry is still playing then, and so proves that the window handles events while the
    // pause lasts.
    QTimer::singleShot(0, &form, [&] { answered = form.busy(); });
    ASSERT_TRUE(WaitUntilIdle(form));
    EXPECT_TRUE(answered);
    EXPECT_GE(clock.elapsed(), Session::SwitchedPauseMs);
    EXPECT_EQ(form.logText(), RulesLog(form));
}

// Editing and handing over are separate here: keys change the input line during a pause, while the
// entry their Enter makes waits until the running one has played to its end.
TEST_F(WindowTest, KeysTypedDuringAPauseEditTheLineAtOnceAndTheirEntryWaits) {
    playToTheBuildMenu();
    // Keys arrive while the pause lasts: 0 and Enter, which end the turn at the build menu.
    bool posted = false;
    QString entryDuringPause;
    form.setPauseLength([&](int) {
        entryDuringPause = form.Text2->text();
        // The function runs again at later pauses, and the keys must be sent just once.
        if (!posted) {
            posted = true;
            for (const Qt::Key key : {Qt::Key_0, Qt::Key_Return}) {
                // Posted and not sent, so the event loop delivers the keys while the pause lasts
                // and not from within this function. The queue takes ownership of each event,
                // hence the plain new.
                QCoreApplication::postEvent(
                    form.Text2, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                              key == Qt::Key_0 ? QStringLiteral("0") : QString()));
            }
        }
        // A short but real pause gives the event loop time to deliver the posted keys before the
        // playback goes on.
        return 20;
    });
    QTest::keyClicks(form.Text2, QStringLiteral("1"));
    QTest::keyClick(form.Text2, Qt::Key_Return);
    ASSERT_TRUE(WaitUntilIdle(form));
    ASSERT_TRUE(posted);
    // Enter gave the line to the session at once, free for the next entry while this one plays.
    EXPECT_EQ(entryDuringPause, QString());
    // The keys edited it during the pause, and its Enter was handled afterwards, in order, as the
    // next entry, behind the restaurant's menu.
    EXPECT_TRUE(form.logText().contains(QStringLiteral("En resturang ble laget")));
    // Searched from the end for the newest echo of 0, which must stand behind the restaurant's
    // line. That order shows the waiting entry was played second.
    const qsizetype echo = form.logText().lastIndexOf(QStringLiteral("(0 for neste)  0"));
    EXPECT_GT(echo, form.logText().indexOf(QStringLiteral("En resturang ble laget")));
    // The waiting 0 ended player 1's turn at the build menu, so player 2 is at the trade menu.
    EXPECT_EQ(form.game().CurrentPlayer, 2);
    EXPECT_EQ(form.game().Phase, Phase::Trade);
    EXPECT_TRUE(form.Text2->text().isEmpty());
    EXPECT_EQ(form.logText(), RulesLog(form));
}

// Dropped text needs no Enter and no free moment of the game. It goes into the line while the
// pause lasts and is not taken as an entry.
TEST_F(WindowTest, ADropDuringAPauseGoesIntoTheLineAtOnce) {
    playToTheBuildMenu();
    QString lineDuringPause;
    bool dropped = false;
    form.setPauseLength([&](int) {
        if (!dropped) {
            dropped = true;
            QMimeData data;
            data.setText(QStringLiteral("0"));
            const QPoint at(5, 5);
            // A drag reports its entry before the drop, and the events are sent in that order.
            // Both point at the mime data on the stack, which is fine because sendEvent returns
            // after they are handled.
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.Text2, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.Text2, &drop);
            EXPECT_TRUE(drop.isAccepted());
            lineDuringPause = form.Text2->text();
        }
        return 0;
    });
    type(QStringLiteral("1"));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(lineDuringPause, QStringLiteral("0"));     // the line was free: the drop went in
    EXPECT_EQ(form.Text2->text(), QStringLiteral("0"));  // and stays, no Enter came after it
    EXPECT_EQ(form.game().Phase, Phase::Build);
}

// What is chosen during a playback waits for it, in the order it was chosen.
TEST_F(WindowTest, CommandsAndClicksDuringAPlaybackTakeEffectAfterwardsInOrder) {
    playToTheBuildMenu();
    bool chosen = false;
    form.setPauseLength([&](int) {
        // The function is called at each pause, and the three commands must be chosen only at the
        // first.
        if (!chosen) {
            chosen = true;
            // The pause switch off, a click on Map and a new game, all during the pause.
            form.mnuStopp->trigger();
            // click() emits its signal at once, yet the caption and the log's visibility checked
            // below have not changed: the window puts the click in line behind the running entry.
            form.Command1->click();
            form.mnuNew->trigger();
            EXPECT_EQ(form.Command1->caption(), QStringLiteral("&Map"));
            EXPECT_FALSE(form.Text1->isHidden());
            EXPECT_TRUE(form.game().PauseMs != 0);
            EXPECT_TRUE(form.mnuStopp->isChecked());  // the switch has not turned yet
        }
        return 20;
    });
    type(QStringLiteral("1"));
    ASSERT_TRUE(chosen);
    // The entry ended; then the switch went off, the panel opened on the entry's outcome, and
    // the new game brought the log back with the greeting.
    EXPECT_EQ(form.game().PauseMs, 0);
    EXPECT_FALSE(form.mnuStopp->isChecked());
    // The panel keeps its text after the new game hides it. One restaurant in that text proves
    // that the panel opened after the entry had taken effect and before the new game started.
    EXPECT_EQ(form.statusText().count(QStringLiteral("Resturanger:       1")), 1);
    EXPECT_EQ(form.logText(), Greeting);
    EXPECT_EQ(form.Command1->caption(), QStringLiteral("&Map"));
    EXPECT_TRUE(form.Text1->isVisible());
    EXPECT_EQ(form.game().Phase, Phase::PlayerCount);
}

// Map during a pause, then an entry: the panel comes up after the running entry, and the entry,
// which Enter would not have handed over while the panel shows, goes back into the input line.
TEST_F(WindowTest, AnEntryThatWaitedForThePanelGoesBackIntoTheInputLine) {
    playToTheBuildMenu();
    bool chosen = false;
    form.setPauseLength([&](int) {
        if (!chosen) {
            chosen = true;
            // The click on Map is chosen before the entry 5, so the panel is already up when that
            // entry's turn comes.
            form.Command1->click();
            QTest::keyClicks(form.Text2, QStringLiteral("5"));
            QTest::keyClick(form.Text2, Qt::Key_Return);
            // Enter took the 5 out of the line at once, as with any entry typed ahead. It is put
            // back later, when the panel turns out to be showing.
            EXPECT_TRUE(form.Text2->text().isEmpty());
            EXPECT_FALSE(form.Text1->isHidden());
        }
        return 20;
    });
    QTest::keyClicks(form.Text2, QStringLiteral("1"));
    QTest::keyClick(form.Text2, Qt::Key_Return);
    ASSERT_TRUE(WaitUntilIdle(form));
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(form.Text1->isHidden());
    EXPECT_EQ(form.Command1->caption(), QStringLiteral("&Text"));
    EXPECT_EQ(form.Text2->text(), QStringLiteral("5"));
    EXPECT_EQ(form.game().Phase, Phase::Build);  // the restaurant's menu, no entry after it
    // The equal logs show that the returned 5 left no echo and never reached the rules.
    EXPECT_EQ(form.logText(), RulesLog(form));
}

// Notes the size of the widget at each of its paints.
class PaintSizes final : public QObject {
  public:
    // Installs itself on the widget it is given. Qt drops the filter when this object is
    // destroyed, so it may go before the widget does.
    explicit PaintSizes(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QSize> sizes;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The cast holds because the filter is installed on nothing but the QWidget passed to
            // the constructor.
            sizes.push_back(static_cast<QWidget*>(watched)->size());
        }
        // Passes the event on. Returning true would swallow it, and the widget would not be
        // painted at all.
        return false;
    }
};

// The debt relief's pause of two seconds, in real time: the window is resized while it lasts and
// paints the log at the new size before it ends. (Run on a real X display too: window.xvfb.)
TEST_F(WindowTest, ResizedDuringALongPauseThePaintAtTheNewSizeComesBeforeItsEnd) {
    playToTheBuildMenu();
    Rules(form).Players[1].Credits = -1000;  // five more jedi, and the debts are too high
    bool paused = false;
    form.setPauseLength([&](int ms) {
        // Remembers whether the latest pause was the long one. The test checks it right after
        // Enter, while that pause is the only one begun.
        paused = ms == 2000;
        return ms;
    });
    QTest::keyClicks(form.Text2, QStringLiteral("6"));
    QTest::keyClick(form.Text2, Qt::Key_Return);
    ASSERT_TRUE(paused);
    EXPECT_TRUE(form.logText().contains(QStringLiteral("Viktig melding")));
    // Installed once the pause has begun, so sizes from earlier paints cannot satisfy the search
    // below.
    PaintSizes paints(form.Text1->viewport());
    QElapsedTimer clock;
    clock.start();
    form.resize(form.size() + QSize(200, 150));
    // The size to look for is read after the resize, because the viewport is smaller than the log
    // by its scroll bar and frame.
    const QSize resized = form.Text1->viewport()->size();
    ASSERT_TRUE(WaitFor([&] {
        return std::find(paints.sizes.begin(), paints.sizes.end(), resized) != paints.sizes.end();
    }));
    const qint64 paintedAfter = clock.elapsed();
    // Still being busy is the proof that the paint came within the pause. The elapsed time is only
    // for the message.
    EXPECT_TRUE(form.busy()) << "painted only after the pause, " << paintedAfter << " ms";
    std::printf("repainted at the new size %lld ms into the pause\n",
                static_cast<long long>(paintedAfter));
    ASSERT_TRUE(WaitUntilIdle(form));
    EXPECT_EQ(form.logText(), RulesLog(form));
}

TEST_F(WindowTest, ExitDuringAPauseClosesAtOnceAndPlaysNoMore) {
    playToTheBuildMenu();
    form.setPauseLength([&](int) {
        // Exit is chosen from within the pause function, before the pause itself has started to
        // run.
        form.mnuExit->trigger();
        // A length that would hold the test up for ten seconds if closing the window did not end
        // the playback.
        return 10000;
    });
    QTest::keyClicks(form.Text2, QStringLiteral("1"));
    QTest::keyClick(form.Text2, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.busy());
    EXPECT_TRUE(form.logText().endsWith(QStringLiteral("En resturang ble laget")));
    // Lets the event loop turn once more after the window has closed, so that anything still
    // queued could write. The log must end at the same line as before.
    QTest::qWait(30);
    EXPECT_TRUE(form.logText().endsWith(QStringLiteral("En resturang ble laget")));
}

// With the switch off the rules ask for no pause, so the pause function is not called at all. That
// differs from a function that returns 0, where the playback still passes through the event loop.
TEST_F(WindowTest, WithThePauseSwitchOffAnEntryPlaysBackAtOnce) {
    playToTheBuildMenu();
    form.mnuStopp->trigger();
    QTest::keyClicks(form.Text2, QStringLiteral("1"));
    QTest::keyClick(form.Text2, Qt::Key_Return);
    // No pause of 0 ms ever waits: the whole entry is shown before Enter returns.
    EXPECT_FALSE(form.busy());
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(form.logText(), RulesLog(form));
    expectDocumentShowsLog();
}

// Sixty entries make the log long enough for the rules to cut it, and the window's copy has to be
// cut in the same way.
TEST_F(WindowTest, LongGameKeepsTheLogToWhatTheRulesKeep) {
    playOpening();
    for (int i = 0; i < 30; ++i) {
        type(QStringLiteral("0"));  // trade menu: to the build menu
        type(QStringLiteral("0"));  // build menu: end of turn
    }
    // The last line's cut left exactly Keep characters in front of its CR LF; the line is the
    // prompt, not yet answered.
    const QString& log = form.logText();
    const QStringList lines = logLines();
    // Positions count from 0, so a last CR LF found at Keep has exactly Keep characters in front
    // of it.
    EXPECT_EQ(log.lastIndexOf(CrLf), static_cast<qsizetype>(Log::Keep));
    // The whole is those Keep characters, the two of CR LF and the open prompt behind them.
    EXPECT_EQ(log.size(), static_cast<qsizetype>(Log::Keep) + CrLf.size() + lines.back().size());
    EXPECT_EQ(log, RulesLog(form));
    expectDocumentShowsLog();
}

// --- The status panel
// ------------------------------------------------------------------------------

struct PanelCase {
    // The expected text is the whole panel with a carriage return before each line, as
    // statusText() gives it.
    const char* name;
    const char* separator;
    const char* expected;
};

SELVARN_PRINT_CASE_NAME(PanelCase)

class PanelTest : public WindowTest, public ::testing::WithParamInterface<PanelCase> {};

// Writes its values straight into the rules' player before the panel is opened, since the panel's
// text is made at the click.
TEST_P(PanelTest, ShowsTheCurrentPlayer) {
    playOpening();
    // Replaces the separator taken from the system, so both the point and the comma are tested on
    // one machine.
    Rules(form).DecimalSeparator = GetParam().separator;
    Player& p = Rules(form).Players[1];
    p.Name = "Ada";
    p.Rank = 3;
    p.Workers = 10.5;
    p.DrillTowers = -2.25;
    p.Greenhouses = 0.1;
    p.SmelterModules = 2;
    p.Credits = 12.5;
    p.Lasers = -3;
    p.Restaurants = 4;
    p.StationModules = 5;
    p.Jedi = 6;
    // Shows that 70000 is written out in full. The 1e15 further down is the case that switches to
    // an exponent, "1E+15".
    p.Transports = 70000;
    p.Water = -0.5;
    p.Land = 1e15;
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    const QString expected = QString::fromUtf8(GetParam().expected);
    EXPECT_EQ(form.statusText(), expected);
    QString shown = expected;
    // The label needs line feeds to break its lines, while statusText() keeps carriage returns.
    // Apart from that the two texts must be the same.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EXPECT_EQ(form.Label1->text(), shown);
    const QStringList lines = form.statusText().split(QLatin1Char('\r'));
    // The text begins with a break, so element 0 is empty. Twelve lines from Spiller to
    // Transport-romskip fill 1 to 12, element 13 is the blank line, and Vann and Land are 14 and
    // 15.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines[0].isEmpty());
    EXPECT_TRUE(lines[13].isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Locales, PanelTest,
                         ::testing::Values(PanelCase{"Point", ".",
                                                     "\r Spiller:           1"
                                                     "\r Navn:              Ada, Large Team"
                                                     "\r Arbeidere:         10.5"
                                                     "\r Boretårn:          -2.25"
                                                     "\r Drivhus:           0.1"
                                                     "\r Gullsmelteverk:    2"
                                                     "\r Kredritter:        12.5"
                                                     "\r Lasere:            -3"
                                                     "\r Resturanger:       4"
                                                     "\r Romstasjon:        5"
                                                     "\r Jedier:            6"
                                                     "\r Transport-romskip: 70000"
                                                     "\r"
                                                     "\r Vann:              -0.5"
                                                     "\r Land:              1E+15"},
                                           PanelCase{"Comma", ",",
                                                     "\r Spiller:           1"
                                                     "\r Navn:              Ada, Large Team"
                                                     "\r Arbeidere:         10,5"
                                                     "\r Boretårn:          -2,25"
                                                     "\r Drivhus:           0,1"
                                                     "\r Gullsmelteverk:    2"
                                                     "\r Kredritter:        12,5"
                                                     "\r Lasere:            -3"
                                                     "\r Resturanger:       4"
                                                     "\r Romstasjon:        5"
                                                     "\r Jedier:            6"
                                                     "\r Transport-romskip: 70000"
                                                     "\r"
                                                     "\r Vann:              -0,5"
                                                     "\r Land:              1E+15"}),
                         [](const ::testing::TestParamInfo<PanelCase>& c) {
                             return std::string(c.param.name);
                         });

// --- A name's direction controls
// ------------------------------------------------------------------------------

const QString Override = QString(QChar(0x202E));

// The strip of an image from top, height rows high.
QImage Strip(const QImage& image, int top, int height) {
    return image.copy(0, top, image.width(), height);
}

// Draws the same panel twice, with and without the override, and compares it strip by strip. Only
// the strip with the name may differ.
TEST_F(WindowTest, ANamesOverrideReachesNoFurtherThanItsLineInThePanel) {
    for (const QString& entry : {QStringLiteral("2"), Override + QStringLiteral("Eve 200"),
                                 QStringLiteral("Bo"), QString()}) {
        Enter(form, entry);
    }
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    const QStringList lines = form.statusText().split(QLatin1Char('\r'));
    ASSERT_EQ(lines[2], QStringLiteral(" Navn:              ") + Override +
                            QStringLiteral("Eve 200, Prospectors"));  // the text as it is
    // The panel drawn with the override, then with it taken out: every other line looks the same.
    const int step = form.Label1->fontMetrics().lineSpacing();
    // The two extra pixels make room for the panel's frame, one pixel above the lines and one
    // below.
    const QRect area(0, 0, 500, step * static_cast<int>(lines.size()) + 2);
    const QString shown = form.Label1->text();
    const QImage with = form.Label1->grab(area).toImage();
    form.Label1->setText(QString(shown).remove(Override));
    const QImage without = form.Label1->grab(area).toImage();
    // The grabbed image is in device pixels and the area in logical ones. At a pixel ratio of 2
    // the image is twice as high, and all positions in it double.
    const int scale = with.height() / area.height();
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const int top = (1 + i * step) * scale;
        if (i == 2) {
            // The name's own line has to look different. If it did not, the override would have
            // had no effect and the equal strips would prove nothing.
            EXPECT_NE(Strip(with, top, step * scale), Strip(without, top, step * scale));
        } else {
            EXPECT_EQ(Strip(with, top, step * scale), Strip(without, top, step * scale));
        }
    }
}

TEST_F(WindowTest, ANamesOverrideReachesNoFurtherThanItsLineInTheLog) {
    for (const QString& entry :
         {QStringLiteral("2"), Override + QStringLiteral("Eve 200"), QStringLiteral("Bo")}) {
        Enter(form, entry);
    }
    ASSERT_TRUE(form.logText().contains(QStringLiteral("spiller 1? ") + Override));
    // The log's view laid out with the override and without it: only the lines that hold the
    // name differ.
    struct Rendered {
        QImage image;
        std::vector<QRect> lines;  // each line's place in the image
    };
    // Lays the text out in a new view with fixed settings, so the two images differ by nothing but
    // the text given.
    const auto render = [&](const QString& text) {
        LogView view;
        view.setFont(form.Text1->font());
        // Without wrapping each block is one row, so the rectangle at a block's start covers the
        // whole line.
        view.setLineWrapMode(QPlainTextEdit::NoWrap);
        view.setTextInteractionFlags(Qt::NoTextInteraction);  // no caret to blink
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Forty rows, enough for the short log of an opening. The comparison needs the lines to
        // lie within the grabbed viewport.
        view.resize(600, 40 * QFontMetrics(view.font()).lineSpacing());
        view.setPlainText(Shown(text));
        view.show();
        // Showing the view queues its layout and paint events. They are handled here, before
        // positions are read and the image is compared.
        QCoreApplication::processEvents();
        Rendered r{view.viewport()->grab().toImage(), {}};
        const double scale = r.image.devicePixelRatio();
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            // cursorRect() answers in the viewport's logical pixels, the same origin as the
            // grabbed image, so multiplying by the pixel ratio is all that is needed.
            const QRect at = view.cursorRect(QTextCursor(block));
            r.lines.emplace_back(0, static_cast<int>(at.top() * scale), r.image.width(),
                                 static_cast<int>(at.height() * scale));
        }
        return r;
    };
    const Rendered with = render(form.logText());
    const Rendered without = render(QString(form.logText()).remove(Override));
    const QStringList lines = Shown(form.logText()).split(QLatin1Char('\n'));
    ASSERT_EQ(with.lines.size(), static_cast<std::size_t>(lines.size()));
    ASSERT_EQ(without.lines.size(), with.lines.size());
    int differing = 0;
    for (std::size_t i = 0; i < with.lines.size(); ++i) {
        // Each line where it lies (the override's own line may be a pixel taller).
        const bool same = with.image.copy(with.lines[i]) == without.image.copy(without.lines[i]);
        // Works in both directions: a line with the override must look different and a line
        // without it must look the same.
        EXPECT_EQ(same, !lines[static_cast<qsizetype>(i)].contains(Override))
            << lines[static_cast<qsizetype>(i)].toStdString();
        differing += same ? 0 : 1;
    }
    // Guards against a log in which no line holds the override, where the loop above would pass
    // without testing anything.
    EXPECT_GE(differing, 1);
}

TEST_F(WindowTest, EmptyNameShowsTheCommaDirectly) {
    // The entries are the number of players, an empty name, the second name and the Enter that
    // follows the names.
    for (const char* entry : {"2", "", "Bo", ""}) {
        type(QString::fromUtf8(entry));
    }
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    EXPECT_EQ(form.statusText().split(QLatin1Char('\r'))[2],
              QStringLiteral(" Navn:              , Prospectors"));
    // The starting kit of player 1.
    EXPECT_TRUE(form.statusText().startsWith(QStringLiteral("\r Spiller:           1\r")));
}

TEST_F(WindowTest, MapClickShowsThePanelFarLargerThanTheWindow) {
    playOpening();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    EXPECT_EQ(form.Command1->caption(), QStringLiteral("&Text"));
    EXPECT_TRUE(form.Text1->isHidden());
    EXPECT_TRUE(form.Label1->isVisible());
    const QRect outer = form.frameGeometry();
    // The panel's size comes from the window's outer frame and not from the client area. A frame
    // of 640 by 530 would give 9600 wide and 7950 - 41 - 28 = 7881 high.
    EXPECT_EQ(form.Label1->geometry(),
              QRect(0, 0, outer.width() * 15, outer.height() * 15 - 41 - 28));
    EXPECT_EQ(form.focusWidget(), form.Command1);  // a click leaves the focus on the button
    // Resizing leaves the panel as it is; the bottom row still follows the layout.
    const QSize panel = form.Label1->size();
    form.Client->resize(700, 500);
    EXPECT_EQ(form.Label1->size(), panel);
    // The button follows the new client area, 700 - 57 and 500 - 28, although the panel above it
    // kept its size.
    EXPECT_EQ(form.Command1->geometry(), QRect(643, 472, 57, 28));
}

TEST_F(WindowTest, TwoClicksBringBackTheLogExactly) {
    playOpening();
    // Scrolled away from the end first, so a log that came back jumped to its last line would be
    // noticed.
    form.Text1->verticalScrollBar()->setValue(3);
    const QString text = form.logText();
    const QString shown = form.Text1->document()->toPlainText();
    const int scroll = form.Text1->verticalScrollBar()->value();
    const int caret = form.Text1->textCursor().position();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    EXPECT_EQ(form.Command1->caption(), QStringLiteral("&Map"));
    EXPECT_TRUE(form.Text1->isVisible());
    EXPECT_EQ(form.logText(), text);
    EXPECT_EQ(form.Text1->document()->toPlainText(), shown);
    EXPECT_EQ(form.Text1->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(form.Text1->textCursor().position(), caret);
    EXPECT_FALSE(form.statusText().isEmpty());  // the panel keeps its text behind the log
}

TEST_F(WindowTest, PanelIsBuiltAnewAtEachOpening) {
    playOpening();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    Rules(form).Players[1].Credits = 1.75;  // not shown until the panel is opened again
    // The panel still shows the 200 from its opening, although the rules already hold 1.75.
    EXPECT_TRUE(form.statusText().contains(QStringLiteral(" Kredritter:        200\r")));
    // The first click goes back to the log and the second opens the panel again, which makes its
    // text anew.
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    EXPECT_TRUE(form.statusText().contains(QStringLiteral(" Kredritter:        1.75\r")));
}

TEST_F(WindowTest, EnterWhileThePanelShowsDoesNothing) {
    playOpening();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    const QString text = form.logText();
    type(QStringLiteral("0"));
    // The text stays in the line and is not lost, so the player can hand it over once the log is
    // back.
    EXPECT_EQ(form.Text2->text(), QStringLiteral("0"));
    EXPECT_EQ(form.logText(), text);
    EXPECT_EQ(form.game().Phase, Phase::Trade);
    // Back at the log, the next Enter hands the waiting text to the game.
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    // Enter alone, since the 0 typed earlier is still in the line. The log then goes on from its
    // old text with " 0" behind the prompt.
    QTest::keyClick(form.Text2, Qt::Key_Return);
    EXPECT_TRUE(form.Text2->text().isEmpty());
    EXPECT_EQ(form.game().Phase, Phase::Build);
    EXPECT_TRUE(form.logText().startsWith(text + QStringLiteral(" 0")));
}

// --- The menus
// -------------------------------------------------------------------------------------

TEST_F(WindowTest, NewInTheMiddleOfATurnStartsAgain) {
    playOpening();
    type(QStringLiteral("1"));  // buy greenhouses: waiting for the amount
    ASSERT_EQ(form.game().Phase, Phase::BuyGreenhouses);
    // Text left in the line when the new game starts. It must not be taken as an answer to the
    // greeting's question.
    QTest::keyClicks(form.Text2, QStringLiteral("7"));
    form.mnuNew->trigger();
    EXPECT_EQ(form.logText(), Greeting);
    expectDocumentShowsLog();
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_EQ(form.game().Phase, Phase::PlayerCount);
    EXPECT_EQ(form.game().Year, 2137);
    EXPECT_EQ(form.focusWidget(), form.Text2);
    // Cleared so that the first entry of the new game is exactly 3, without the 7 typed before.
    form.Text2->clear();
    // The number of players, three names and the Enter after them bring the new game to its first
    // turn, where the button is enabled again.
    for (const char* entry : {"3", "A", "B", "C", ""}) {
        type(QString::fromUtf8(entry));
    }
    EXPECT_EQ(form.game().PlayerCount, 3);
    EXPECT_EQ(form.game().CurrentPlayer, 1);
    EXPECT_EQ(form.game().Year, 2137);
    EXPECT_TRUE(form.Command1->isEnabled());
}

TEST_F(WindowTest, NewWhileThePanelShowsBringsBackTheLog) {
    playOpening();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    ASSERT_TRUE(form.Text1->isHidden());
    form.mnuNew->trigger();
    EXPECT_EQ(form.Command1->caption(), QStringLiteral("&Map"));
    EXPECT_TRUE(form.Text1->isVisible());
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_EQ(form.logText(), Greeting);
    expectDocumentShowsLog();
    type(QStringLiteral("2"));  // the new game can be played
    EXPECT_EQ(form.game().Phase, Phase::Names);
}

TEST_F(WindowTest, PauseSwitchTurnsThePausesOffAndOn) {
    EXPECT_EQ(form.game().PauseMs, 500);
    form.mnuStopp->trigger();
    EXPECT_FALSE(form.mnuStopp->isChecked());
    EXPECT_EQ(form.game().PauseMs, 0);
    form.mnuStopp->trigger();
    EXPECT_TRUE(form.mnuStopp->isChecked());
    EXPECT_EQ(form.game().PauseMs, 500);
}

TEST_F(WindowTest, DatamaskinHandsASeatToTheComputerAndBackAtItsNextPrompt) {
    type(QStringLiteral("2"));
    for (int seat = 1; seat <= 6; ++seat) {
        // Seats are numbered from 1 and the actions from 0, so seat 2 is at index 1. With two
        // players just the first two can be switched.
        EXPECT_EQ(form.mnuSeat[static_cast<std::size_t>(seat - 1)]->isEnabled(), seat <= 2);
    }
    for (const char* entry : {"Ada", "Bo", ""}) {
        type(QString::fromUtf8(entry));
    }
    // Cleared so that the first pause recorded below is the one the computer makes before its
    // first entry.
    pauses.clear();
    form.mnuSeat[0]->trigger();  // mid-turn, at player 1's trade menu
    EXPECT_TRUE(form.mnuSeat[0]->isChecked());
    EXPECT_TRUE(form.session().computer(1));
    ASSERT_TRUE(WaitUntilIdle(form));
    // The computer waited the switchable pause before its first entry and played the turn.
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.front(), 500);
    // The computer's entry is echoed behind the prompt like a typed one, here a 4. The exact line
    // can be expected because the random source is fixed.
    EXPECT_TRUE(
        logLines().contains(QStringLiteral("1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  "
                                           "4.Selg vann (Skriv 0 for neste) 4")));
    // Not a single entry but the whole turn was played: trade and build menus are done, and player
    // 2, a person, is asked next.
    EXPECT_EQ(form.game().CurrentPlayer, 2);
    EXPECT_EQ(form.game().Phase, Phase::Trade);
    expectDocumentShowsLog();

    // Given back during player 2's turn: player 1's next prompt waits for the keyboard.
    form.mnuSeat[0]->trigger();
    EXPECT_FALSE(form.mnuSeat[0]->isChecked());
    // Player 2's two entries leave the trade menu and then the build menu, which brings player 1
    // up again.
    type(QStringLiteral("0"));
    type(QStringLiteral("0"));
    EXPECT_EQ(form.game().CurrentPlayer, 1);
    EXPECT_EQ(form.game().Phase, Phase::Trade);
    // Nothing is playing or waiting, so player 1's prompt is left to the keyboard.
    EXPECT_FALSE(form.busy());
}

// A seat given to the computer is played only from the first turn on. The names, and the Enter
// after them, are still asked of a person even when both seats are the computer's.
TEST_F(WindowTest, DatamaskinLeavesTheNamesToAPersonAndTypeAheadWaitsForOne) {
    type(QStringLiteral("2"));
    form.mnuSeat[0]->trigger();
    form.mnuSeat[1]->trigger();
    EXPECT_FALSE(form.busy());  // the names wait for a person
    type(QStringLiteral("Ada"));
    type(QStringLiteral("Bo"));
    EXPECT_EQ(form.game().Phase, Phase::YearStart);  // and so does the Enter after them
    EXPECT_FALSE(form.busy());
    form.mnuSeat[1]->trigger();  // seat 2 back to the keyboard
    // The Enter after the instructions, then at once a trade for player 2: it waits while the
    // computer plays seat 1's turn.
    QTest::keyClick(form.Text2, Qt::Key_Return);
    // Even a pause of length 0 passes through the event loop, so the computer's turn is still
    // ahead when Enter returns.
    ASSERT_TRUE(form.busy());
    // Typed while it is the computer's turn: 3 buys water and 0 answers how much. They must wait
    // for player 2 and not be used up by seat 1's prompts.
    for (const char* entry : {"3", "0"}) {
        QTest::keyClicks(form.Text2, QString::fromUtf8(entry));
        QTest::keyClick(form.Text2, Qt::Key_Return);
    }
    ASSERT_TRUE(WaitUntilIdle(form));
    EXPECT_EQ(form.game().CurrentPlayer, 2);
    EXPECT_EQ(form.game().Phase, Phase::Trade);
    // The echoed 0 behind the water question shows that both waiting entries arrived in order at
    // player 2's prompts.
    EXPECT_TRUE(logLines().contains(QStringLiteral("Hvor mangen liter vann vil du kjøpe? 0 ")));
}

// The choice belongs to the window and outlasts the game. A seat beyond the number of players is
// disabled and keeps its check mark.
TEST_F(WindowTest, DatamaskinChecksLastThroughNew) {
    for (const char* entry : {"3", "Ada", "Bo", "Cy"}) {
        type(QString::fromUtf8(entry));
    }
    form.mnuSeat[2]->trigger();
    form.mnuNew->trigger();
    ASSERT_TRUE(WaitUntilIdle(form));
    EXPECT_TRUE(form.mnuSeat[2]->isChecked());
    EXPECT_TRUE(form.session().computer(3));
    type(QStringLiteral("2"));  // seat 3 is beyond the new game's players
    EXPECT_FALSE(form.mnuSeat[2]->isEnabled());
    EXPECT_TRUE(form.mnuSeat[2]->isChecked());
}

TEST_F(WindowTest, ExitClosesTheWindow) {
    ASSERT_TRUE(form.isVisible());
    form.mnuExit->trigger();
    EXPECT_FALSE(form.isVisible());
}

// One answer to the colour dialog and what it must lead to, tried on both the background and the
// text colour.
struct ColourCase {
    const char* name;
    std::optional<QString> entry;  // nullopt: the dialog is cancelled
    int index;                     // -1: the error message, no change
};

SELVARN_PRINT_CASE_NAME(ColourCase)

class ColourTest : public WindowTest, public ::testing::WithParamInterface<ColourCase> {};

// Runs both colour menus with the same answer. An accepted one must colour the log, the input line
// and the panel alike, and a refused one must leave all three as they were and count one error.
TEST_P(ColourTest, PicksThePaletteColourOrComplains) {
    const ColourCase& c = GetParam();
    // The same choice lands in different palette roles: the log and the input line use Base and
    // Text, the panel, a label, uses Window and WindowText.
    struct Menu {
        QAction* action;
        QPalette::ColorRole logRole;
        QPalette::ColorRole panelRole;
        QColor before;
    };
    for (const Menu& m : {Menu{form.mnuBack, QPalette::Base, QPalette::Window, Qt::white},
                          Menu{form.mnuFont, QPalette::Text, QPalette::WindowText, Qt::black}}) {
        SCOPED_TRACE(m.action->objectName().toStdString());
        const QColor panelBefore = form.Label1->palette().color(m.panelRole);
        const int errorsBefore = form.errors;
        form.answers = {c.entry};
        m.action->trigger();
        // The one scripted answer is used up, so the menu asked exactly once.
        EXPECT_TRUE(form.answers.empty());
        const QColor log = form.Text1->palette().color(m.logRole);
        const QColor input = form.Text2->palette().color(m.logRole);
        const QColor panel = form.Label1->palette().color(m.panelRole);
        if (c.index < 0) {
            EXPECT_EQ(form.errors, errorsBefore + 1);
            EXPECT_EQ(log, m.before);
            EXPECT_EQ(input, m.before);
            EXPECT_EQ(panel, panelBefore);
        } else {
            EXPECT_EQ(form.errors, errorsBefore);
            EXPECT_EQ(log, Form1::PaletteColour(c.index));
            EXPECT_EQ(input, log);
            EXPECT_EQ(panel, log);
        }
    }
    EXPECT_FALSE(form.Label1->autoFillBackground());  // the panel stays transparent
}

// An entry is read as a number and rounded before its range is checked. 15.4 becomes 15 and is
// accepted, 15.5 becomes 16 and is refused, and -0.5 becomes 0. Text that is no number counts as
// 0, blanks within the digits are skipped, so " 1 2" is 12, and "&HE" is hexadecimal 14.
INSTANTIATE_TEST_SUITE_P(
    Entries, ColourTest,
    ::testing::Values(ColourCase{"Zero", QStringLiteral("0"), 0},
                      ColourCase{"Fifteen", QStringLiteral("15"), 15},
                      ColourCase{"Seven", QStringLiteral("7"), 7},
                      ColourCase{"FifteenPointFour", QStringLiteral("15.4"), 15},
                      ColourCase{"FifteenPointFive", QStringLiteral("15.5"), -1},
                      ColourCase{"MinusHalf", QStringLiteral("-0.5"), 0},
                      ColourCase{"MinusOne", QStringLiteral("-1"), -1},
                      ColourCase{"Empty", QString(), 0}, ColourCase{"Cancelled", std::nullopt, 0},
                      ColourCase{"NotANumber", QStringLiteral("blå"), 0},
                      ColourCase{"Blanks", QStringLiteral(" 1 2"), 12},
                      ColourCase{"Hex", QStringLiteral("&HE"), 14},
                      ColourCase{"Beyond16Bits", QStringLiteral("99999"), -1}),
    [](const ::testing::TestParamInfo<ColourCase>& c) { return std::string(c.param.name); });

TEST(Palette, IsTheRulesPalette) {
    for (std::size_t i = 0; i < Palette.size(); ++i) {
        const int index = static_cast<int>(i);
        SCOPED_TRACE(index);
        EXPECT_EQ(Form1::PaletteColour(index),
                  QColor(Palette[i].red, Palette[i].green, Palette[i].blue));
        // The page writes the same colours as CSS.
        EXPECT_EQ(Form1::PaletteColour(index).name(), QString::fromStdString(ColourHex(index)));
    }
}

// --- Pasting and dropping into the input line
// ------------------------------------------------------------------------

struct PasteCase {
    const char* name;
    QString before;  // the line's text, the caret at its "|"
    QString pasted;
    QString after;  // the line's text, the caret at its "|"
};

SELVARN_PRINT_CASE_NAME(PasteCase)

// The line's text with "|" where its caret is.
QString WithCaret(const QLineEdit* line) {
    // text() returns a copy, so the marker is put into that copy and the input line itself stays
    // as it is.
    return line->text().insert(line->cursorPosition(), QLatin1Char('|'));
}

// The reverse of WithCaret: "a|b" gives the text "ab" with the caret at 1. The text must contain
// one "|", since its place is where the caret goes.
void SetWithCaret(QLineEdit* line, const QString& text) {
    const qsizetype caret = text.indexOf(QLatin1Char('|'));
    line->setText(QString(text).remove(caret, 1));
    line->setCursorPosition(static_cast<int>(caret));
}

class PasteTest : public WindowTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, TakesOnlyTheTextBeforeTheFirstLineBreak) {
    const PasteCase& c = GetParam();
    // Through the clipboard and the paste key, then dropped with the mouse.
    SetWithCaret(form.Text2, c.before);
    QGuiApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(form.Text2, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(WithCaret(form.Text2), c.after);

    // The line is put back to its starting state, so the drop is tested on the same text as the
    // paste.
    SetWithCaret(form.Text2, c.before);
    QMimeData data;
    data.setText(c.pasted);
    // A drop lands at the place under the mouse, so it is aimed at the middle of the caret's
    // rectangle to go in where the paste did.
    const QPoint at = form.Text2->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Text2, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Text2, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Compares the text alone. Where the caret stands after a drop is left open.
    EXPECT_EQ(form.Text2->text(), QString(c.after).remove(QLatin1Char('|')));
}

// A carriage return ends the text just as a line feed does. A break in first place inserts
// nothing, and tabs and blanks before a break are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Breaks, PasteTest,
    ::testing::Values(PasteCase{"LineFeed", QStringLiteral("|"), QStringLiteral("3\n7\n9"),
                                QStringLiteral("3|")},
                      PasteCase{"CarriageReturnLineFeed", QStringLiteral("|"),
                                QStringLiteral("Per\r\nOla"), QStringLiteral("Per|")},
                      PasteCase{"CarriageReturn", QStringLiteral("a|b"), QStringLiteral("X\rY"),
                                QStringLiteral("aX|b")},
                      PasteCase{"BreakFirst", QStringLiteral("ab|"), QStringLiteral("\nX"),
                                QStringLiteral("ab|")},
                      PasteCase{"NoBreak", QStringLiteral("a|b"), QStringLiteral("X Y\t"),
                                QStringLiteral("aX Y\t|b")},
                      PasteCase{"BlanksBeforeTheBreakStay", QStringLiteral("|"),
                                QStringLiteral(" 4 \n5"), QStringLiteral(" 4 |")}),
    [](const ::testing::TestParamInfo<PasteCase>& c) { return std::string(c.param.name); });

// Every character the rules count as a line break ends what a paste puts in, and no other does:
// the input line goes by the rules' own rule (whose table the rules' tests hold).
TEST_F(WindowTest, APasteEndsWhereTheRulesLineBreakRuleSays) {
    int breaks = 0;
    for (char16_t c = 0; c < 0x3000; ++c) {
        if (QChar::isSurrogate(c)) {
            continue;
        }
        // The character under test stands between X and Y, so a break is found at index 1 and
        // leaves just the X.
        const std::u16string pasted = {u'X', c, u'Y'};
        const bool isBreak = FirstLineBreak(pasted) == 1;
        breaks += isBreak ? 1 : 0;
        form.Text2->clear();
        // The length is given because the character may be 0, which would otherwise end the string
        // after the X.
        form.Text2->insert(QString::fromUtf16(pasted.data(), 3));
        ASSERT_EQ(form.Text2->text(),
                  isBreak ? QStringLiteral("X") : QString::fromUtf16(pasted.data(), 3))
            << "U+" << std::hex << static_cast<int>(c);
    }
    // Several characters must have counted as breaks, or the loop would have tested no more than
    // ordinary text.
    EXPECT_GT(breaks, 1);
}

// Follows a paste of three lines through to the log: 3 answers the trade menu, and the 7 and 9
// behind the breaks do not turn into further entries.
TEST_F(WindowTest, APastedAnswerIsOneEntry) {
    playOpening();
    const QStringList before = logLines();
    QGuiApplication::clipboard()->setText(QStringLiteral("3\n7\n9"));
    QTest::keyClick(form.Text2, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form.Text2, Qt::Key_Return);
    const QStringList after = logLines();
    ASSERT_GT(after.size(), before.size());
    // The prompt's line now ends with the one entry; nothing else of the paste is in the log.
    EXPECT_EQ(after[before.size() - 1], before.back() + QStringLiteral(" 3"));
    // mid() skips the lines up to and including the old prompt. On a QStringList, contains() looks
    // for a whole line, so this would find a 7 that stands on a line of its own.
    EXPECT_FALSE(after.mid(before.size()).contains(QStringLiteral("7")));
    EXPECT_FALSE(after.mid(before.size()).contains(QStringLiteral("9")));
}

// --- The log's end on resizing
// ----------------------------------------------------------------------------------

TEST_F(WindowTest, ResizingKeepsTheLogsEndInViewUnlessScrolledUp) {
    playOpening();
    QScrollBar* bar = form.Text1->verticalScrollBar();
    // The log must already be longer than its view. Without a scroll range the end would be in
    // sight at every size and the test would show nothing.
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());
    const QSize opened = form.size();
    for (const QSize size : {QSize(640, 300), QSize(1000, 700), QSize(300, 500), opened}) {
        SCOPED_TRACE(size.height());
        const int maximumBefore = bar->maximum();
        form.resize(size);
        // Each size has to change the scroll range, so that staying at the maximum takes an actual
        // move of the bar.
        EXPECT_NE(bar->maximum(), maximumBefore);
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    // Resized while the panel shows: the log comes back with its end in view.
    form.Command1->click();
    // The log is hidden during this resize, so keeping its end in view has to work when it comes
    // back.
    form.resize(opened.width(), 320);
    form.Command1->click();
    EXPECT_EQ(bar->value(), bar->maximum());
    form.resize(opened);
    ASSERT_EQ(bar->value(), bar->maximum());
    // Scrolled up, the top line stays where it is.
    bar->setValue(bar->maximum() - 10);
    // The bar counts lines of text, so the place is ten lines above the end. It and the text of
    // the top line must both survive the next resize.
    const int place = bar->value();
    const QString topLine = form.Text1->cursorForPosition(QPoint(2, 2)).block().text();
    // Only the height changes. A new width could wrap lines differently and shift the line numbers
    // for that reason alone.
    form.resize(opened.width(), 300);
    EXPECT_EQ(bar->value(), place);
    EXPECT_EQ(form.Text1->cursorForPosition(QPoint(2, 2)).block().text(), topLine);
    EXPECT_LT(bar->value(), bar->maximum());
}

// The real modal dialogs, answered by a timer that finds them.
class RealDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form.setPauseLength([](int) { return 0; });
        form.setBeepFunction([] {});
        form.Form_Load();
    }

    // Calls act with the modal widget of type T as soon as one shows.
    template <typename T, typename Act>
    void whenModal(Act act) {
        // A modal dialog holds up trigger() until it closes, so the answer has to come from a
        // timer started beforehand. The timer belongs to the form and goes with it if no dialog
        // appears.
        auto* timer = new QTimer(&form);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            // The cast picks out dialogs of type T. While another kind of modal window is in front
            // the timer just goes on looking.
            if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped before act runs, because act may open another dialog with its own event
                // loop, in which this timer would otherwise fire again.
                timer->stop();
                timer->deleteLater();
                act(modal);
            }
        });
        timer->start();
    }

    // A plain Form1 and not a ScriptedForm, so the colour menus open their real dialogs.
    Form1 form;
};

TEST_F(RealDialogTest, InputDialogAndErrorBox) {
    QString label, title, prefilled;
    QStringList buttons;
    whenModal<QInputDialog>([&](QInputDialog* dialog) {
        label = dialog->labelText();
        title = dialog->windowTitle();
        prefilled = dialog->textValue();
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            buttons.push_back(button->text());
        }
        dialog->setTextValue(QStringLiteral("4"));
        dialog->accept();
    });
    form.Text1->setFocus();  // wherever the focus was, the player types on afterwards
    form.mnuBack->trigger();
    EXPECT_EQ(form.focusWidget(), form.Text2);
    EXPECT_EQ(label, QStringLiteral("Skriv inn farge-indexen (0-15)"));
    EXPECT_EQ(title, QStringLiteral("Farge"));
    EXPECT_EQ(prefilled, QStringLiteral("1"));
    // Norwegian buttons whatever the system's language.
    buttons.sort();
    // The order of the buttons differs between platforms, so they are compared sorted, "Avbryt"
    // before "OK".
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Avbryt"), QStringLiteral("OK")}));
    EXPECT_EQ(form.Text1->palette().color(QPalette::Base), Form1::PaletteColour(4));

    QString text, boxTitle;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList boxButtons;
    whenModal<QInputDialog>([&](QInputDialog* dialog) {
        dialog->setTextValue(QStringLiteral("16"));
        // The watcher for the error box is started before the input dialog is accepted, because
        // the box opens within the same trigger() call. 16 is the first index past the range of 0
        // to 15.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            boxTitle = box->windowTitle();
            icon = box->icon();
            for (const QAbstractButton* button : box->buttons()) {
                boxButtons.push_back(button->text());
            }
            box->button(QMessageBox::Ok)->click();
        });
        dialog->accept();
    });
    form.Text1->setFocus();
    form.mnuFont->trigger();
    EXPECT_EQ(form.focusWidget(), form.Text2);
    EXPECT_EQ(text, QStringLiteral("Du må skrive ett tall imellom 0-15"));
    EXPECT_EQ(boxTitle, QStringLiteral("Feil"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(boxButtons, QStringList{QStringLiteral("OK")});
    // The refused 16 left the text colour black, and the box came instead of a change.
    EXPECT_EQ(form.Text1->palette().color(QPalette::Text), QColor(0, 0, 0));

    // Cancel gives the empty entry: black.
    whenModal<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    form.mnuBack->trigger();
    // The background was colour 4 before, so the cancelled dialog did change it: the empty entry
    // counts as index 0.
    EXPECT_EQ(form.Text1->palette().color(QPalette::Base), QColor(0, 0, 0));
    EXPECT_EQ(form.Text2->palette().color(QPalette::Base), QColor(0, 0, 0));
}

}  // namespace
}  // namespace selvarn
