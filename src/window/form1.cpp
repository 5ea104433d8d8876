// Form1: building the window and its controls, the layout, the input it hands to the session, and
// the drawing of the session's steps: the log, the Map button with the status panel, the menus.
#include "form1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "icon.h"
#include "input_line.h"
#include "log_scroll_bar.h"
#include "nats_client.h"
#include "palette.h"
#include "room_link.h"

namespace selvarn {
namespace {

// The dialogs' buttons read as on a Norwegian system, whatever the system's language.
const QString OkText = QStringLiteral("OK");
const QString CancelText = QStringLiteral("Avbryt");

QString FromCore(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont LogFont() {
    QFont font(QStringLiteral("Courier New"), 12);
    // The hint counts only where Courier New is missing: another typewriter face is then chosen,
    // not a proportional one.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // The log's texts need no shaping (no ligatures or kerning in a typewriter face); laying out
    // each new line without it is markedly cheaper. Scripts that cannot do without still get it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    // Starts from the widget's present palette, so the other roles keep their colours: choosing a
    // text colour leaves the background alone.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

// --- The window ---

Form1::Form1(std::unique_ptr<RandomSource> random, QWidget* parent)
    : QMainWindow(parent),
      Client(new QWidget(this)),
      Label1(new StatusPanel(Client)),
      Text1(new LogView(Client)),
      Text2(new QLineEdit(Client)),
      Command1(new CaptionButton(QString::fromLatin1(Session::MapCaption), Client)),
      Announcer(new LogAnnouncer(Client)),
      session_(std::move(random)),
      log_(Text1->document()),
      pauseLength_([](int ms) { return ms; }),
      beep_([] { QApplication::beep(); }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Selvarn v. 1.0"));
    setWindowIcon(SelvarnIcon());
    session_.setDecimalSeparator(QLocale::system().decimalPoint().toStdString());
    // A pause lasts its milliseconds: a coarse timer may end it up to a twentieth late.
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    // One timer serves both kinds of game. The end of a wait goes to the room if there is one,
    // else to the session, and the tick brings the steps that follow the wait. Whoever changes the
    // game must therefore stop the timer first, as enterRoom and leaveRoom do.
    connect(&pauseTimer_, &QTimer::timeout, this, [this] {
        if (room_) {
            room_->take(room_->room().tick());
        } else {
            draw(session_.tick());
        }
    });

    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);

    // The panel lies beneath the other controls: transparent, thin border, text top left.
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(LogFont());
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label1->setLineWidth(1);
    Label1->setAutoFillBackground(false);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setFocusPolicy(Qt::NoFocus);
    Label1->move(0, 0);
    Label1->setAccessibleName(QStringLiteral("Status"));
    Label1->setCover(Text1);
    // follow() keeps an address, not a copy. When another game takes the window, the panel and the
    // log must both be pointed at its names, as drawRoom and leaveRoom do.
    Label1->names().follow(session_.names());

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setUndoRedoEnabled(false);  // the log is rewritten for a whole game: keep no history
    // Tab leaves the log instead of staying in it, which the tab order set below relies on.
    Text1->setTabChangesFocus(true);
    Text1->setVerticalScrollBar(new LogScrollBar);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setFont(LogFont());
    SetColour(Text1, QPalette::Base, Qt::white);
    SetColour(Text1, QPalette::Text, Qt::black);
    Text1->setAccessibleName(QStringLiteral("Logg"));
    log_.reportChangesOf(Text1);
    Text1->names().follow(session_.names());

    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("Inndata"));
    Text2->setValidator(new OneLineValidator(Text2));
    Text2->setFont(LogFont());
    SetColour(Text2, QPalette::Base, Qt::white);
    SetColour(Text2, QPalette::Text, Qt::black);
    Text2->setGeometry(0, 0, ClientWidth - ButtonWidth, InputHeight);
    // Lets eventFilter see Enter before the field does.
    Text2->installEventFilter(this);

    Command1->setObjectName(QStringLiteral("Command1"));
    // Stays off until a MapButton step turns it on.
    Command1->setEnabled(false);
    Command1->resize(ButtonWidth, InputHeight);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);

    // At the bottom of the stack the panel is covered whenever the log is shown, and hiding the
    // log is enough to bring it into sight.
    Label1->lower();
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Text2);

    createMenus();

    // The layout hangs on Client's resize events, so the filter is in place before the first
    // resize below.
    Client->installEventFilter(this);
    // Before the window is shown the menu bar's height is only a hint; Form_Load makes up the
    // difference.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
}

// Defined here, where RoomLink is a complete type, as the unique_ptr that holds it needs in order
// to delete it.
Form1::~Form1() = default;

void Form1::createMenus() {
    mnuFile = menuBar()->addMenu(QStringLiteral("&Fil"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNew = mnuFile->addAction(QStringLiteral("&Ny"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    mnuLine = mnuFile->addSeparator();
    mnuLine->setObjectName(QStringLiteral("mnuLine"));
    mnuExit = mnuFile->addAction(QStringLiteral("&Avslutt"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));

    mnuColor = menuBar()->addMenu(QStringLiteral("&Rediger"));
    mnuColor->setObjectName(QStringLiteral("mnuColor"));
    mnuBack = mnuColor->addAction(QStringLiteral("&Bakgrunn"));
    mnuBack->setObjectName(QStringLiteral("mnuBack"));
    mnuFont = mnuColor->addAction(QStringLiteral("&Skriftfarge"));
    mnuFont->setObjectName(QStringLiteral("mnuFont"));
    mnuLine1 = mnuColor->addSeparator();
    mnuLine1->setObjectName(QStringLiteral("mnuLine1"));
    mnuStopp = mnuColor->addAction(QStringLiteral("&Vent litt når info skrives"));
    mnuStopp->setObjectName(QStringLiteral("mnuStopp"));
    mnuStopp->setCheckable(true);

    mnuComputer = menuBar()->addMenu(QStringLiteral("&Datamaskin"));
    mnuComputer->setObjectName(QStringLiteral("mnuComputer"));
    // Seats count from 1 in the captions and in the calls to the session, but from 0 in the array,
    // hence seat - 1 at each access.
    for (int seat = 1; seat <= static_cast<int>(mnuSeat.size()); ++seat) {
        QAction* item = mnuComputer->addAction(QStringLiteral("Spiller &%1").arg(seat));
        item->setObjectName(QStringLiteral("mnuSeat%1").arg(seat));
        item->setCheckable(true);
        item->setEnabled(false);  // until the game has its number of players
        // The check mark follows the session's step, not the click.
        connect(item, &QAction::triggered, this, [this, seat](bool checked) {
            // Qt has turned the mark before this runs, so a click on an unticked item arrives with
            // checked true. In a room the mark is turned back and checked goes on as a wish.
            // Offline a Computer step sets the mark. setChecked emits no triggered, so neither
            // comes back here.
            if (room_) {
                // In a room the check mark follows the room's stream.
                mnuSeat[static_cast<std::size_t>(seat - 1)]->setChecked(!checked);
                room_->take(room_->room().setComputer(seat, checked));
            } else {
                draw(session_.setComputer(seat, checked));
            }
        });
        mnuSeat[static_cast<std::size_t>(seat - 1)] = item;
    }
    createNetMenu();

    // The session runs each command in its turn. Avslutt does not wait: the window closes at
    // once, as its close box closes it, and what was still to play goes.
    connect(mnuNew, &QAction::triggered, this, &Form1::mnuNew_Click);
    connect(mnuExit, &QAction::triggered, this, [this] { draw(session_.quit()); });
    // The game answers with steps: AskColour opens the dialog, its entry goes back through
    // colourEntered, and a Colour or ColourError step ends the matter.
    connect(mnuBack, &QAction::triggered, this, [this] {
        if (room_) {
            room_->take(room_->room().chooseColour(ColourTarget::Background));
        } else {
            draw(session_.chooseColour(ColourTarget::Background));
        }
    });
    connect(mnuFont, &QAction::triggered, this, [this] {
        if (room_) {
            room_->take(room_->room().chooseColour(ColourTarget::Text));
        } else {
            draw(session_.chooseColour(ColourTarget::Text));
        }
    });
    connect(mnuStopp, &QAction::triggered, this, &Form1::mnuStopp_Click);
}

void Form1::Form_Load() {
    show();
    // The menu bar's height is known for sure only now; the client area opens at 640 x 480.
    const QSize missing = QSize(ClientWidth, ClientHeight) - Client->size();
    // isNull() is true only if both differences are 0, so one wrong dimension is enough. A client
    // area of 640 x 475 lacks 0 x 5, and the window grows by just that.
    if (!missing.isNull()) {
        resize(size() + missing);
    }
    // The first steps are drawn once the window has its final size, so the log is not wrapped for
    // another width first.
    draw(session_.start());
    Text2->setFocus();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize) {
        Form_Resize();
    } else if (watched == Text2 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and the keypad's Enter count alike. The key is stopped here, so the line edit
        // never handles it, and an empty line is handed in like any other.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Text2_Enter();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::Form_Resize() {
    const int width = Client->width();
    const int height = Client->height();
    if (width == 0 || height == 0) {
        return;  // minimised: keep the layout as it is
    }
    // Sizes never go below 0 when the client area is smaller than the bottom row.
    const int inputHeight = Text2->height();
    const int buttonWidth = Command1->width();
    Text1->setGeometry(0, 0, std::max(0, width - 2), std::max(0, height - inputHeight));
    Text2->setGeometry(0, Text1->height() - 1, std::max(0, width - buttonWidth), inputHeight);
    Command1->move(Text2->width(), Text1->height());
}

void Form1::closeEvent(QCloseEvent* event) {
    // Nothing of a closed game is played back any more, and nothing that waited runs.
    pauseTimer_.stop();
    // The steps that come back are dropped: the window is closing already.
    session_.quit();
    QMainWindow::closeEvent(event);
}

// The field keeps its text here; it is emptied when a ClearInput step says so.
void Form1::Text2_Enter() {
    if (room_) {
        room_->take(room_->room().enter(Text2->text().toStdString()));
    } else {
        draw(session_.enter(Text2->text().toStdString()));
    }
}

// --- Drawing the session's steps ---

void Form1::draw(const Steps& steps) {
    // Steps are carried out strictly in order. AskColour, Quit and Wait leave the function, so
    // they must be the last of their list: anything after them would not be drawn. What follows a
    // question or a wait comes as a new list, from colourEntered() or tick().
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::Edit:
                log_.apply(step.edit);
                break;
            case Step::Kind::Show:
                showLog();
                break;
            case Step::Kind::Announce: {
                QStringList lines;
                for (const std::string& line : step.lines) {
                    lines.push_back(FromCore(line));
                }
                // Joined, the step's lines make one announcement and not one for each line. A step
                // without lines gives an empty string, which announce() ignores.
                Announcer->announce(lines.join(QLatin1Char('\n')));
                break;
            }
            case Step::Kind::Beep:
                beep_();
                break;
            case Step::Kind::MapButton:
                Command1->setEnabled(step.value != 0);
                break;
            case Step::Kind::View:
                view(step);
                break;
            case Step::Kind::Pauses:
                mnuStopp->setChecked(step.value != 0);
                break;
            case Step::Kind::ClearInput:
                Text2->clear();
                break;
            case Step::Kind::RestoreInput: {
                // Before what was typed since, the caret kept where it was in that text.
                const QString restored = FromCore(step.text);
                // With "ab" typed and the caret after the a, restoring "xyz" gives "xyzab".
                // insert() leaves the caret at 3; adding the restored length to the old position
                // puts it at 4, after the a again.
                const int caret = Text2->cursorPosition();
                Text2->setCursorPosition(0);
                Text2->insert(restored);
                Text2->setCursorPosition(caret + static_cast<int>(restored.size()));
                break;
            }
            case Step::Kind::Begin:
                break;
            case Step::Kind::AskColour: {
                // The dialog runs an event loop of its own, so room_ is looked at only after it
                // has closed. A cancelled dialog hands in an empty entry, and the game decides
                // what that means.
                const QString entry = askColourIndex();
                // Back to typing once the dialog has closed.
                Text2->setFocus();
                if (room_) {
                    room_->take(room_->room().colourEntered(entry.toStdString()));
                } else {
                    // The nested call draws what follows the answer and sends idle() if that is
                    // due, so this one returns without doing so.
                    draw(session_.colourEntered(entry.toStdString()));
                }
                return;
            }
            case Step::Kind::Colour:
                if (step.target == ColourTarget::Background) {
                    chooseColour(QPalette::Base, QPalette::Window, step.value);
                } else {
                    chooseColour(QPalette::Text, QPalette::WindowText, step.value);
                }
                break;
            case Step::Kind::ColourError:
                showColourError();
                Text2->setFocus();
                break;
            case Step::Kind::Computer:
                // The step's value is the number of players: with 3, items 1 to 3 can be chosen
                // and the rest are grey. The step's seats are indexed by the seat number itself,
                // unlike mnuSeat, so entry 0 is not read.
                for (int seat = 1; seat <= static_cast<int>(mnuSeat.size()); ++seat) {
                    QAction* item = mnuSeat[static_cast<std::size_t>(seat - 1)];
                    item->setEnabled(seat <= step.value);
                    item->setChecked(step.seats[static_cast<std::size_t>(seat)]);
                }
                break;
            case Step::Kind::Quit:
                close();
                return;
            case Step::Kind::Wait: {
                // The window goes on answering while the wait lasts.
                const int length = std::max(0, pauseLength_(step.value));
                if (screen().waiting()) {  // not when Avslutt came meanwhile
                    pauseTimer_.start(length);
                }
                return;
            }
        }
    }
    // Reached only when the list ran to its end. A game that is still busy has more to come, and
    // idle() waits for that.
    if (!screen().busy()) {
        emit idle();
    }
}

void Form1::showLog() {
    // Flushed before the cursor moves, so that the end it moves to is the end of the finished
    // text.
    log_.flush();
    Text1->moveCursor(QTextCursor::End);
    Text1->ensureCursorVisible();
}

// --- The status panel ---

void Form1::Command1_Click() {
    if (room_) {
        room_->take(room_->room().mapButton());
    } else {
        draw(session_.mapButton());
    }
}

void Form1::view(const Step& step) {
    // The session says the new caption as the log comes back: the button tells no screen reader
    // of it (see CaptionButton).
    Command1->setCaption(FromCore(step.text));
    if (step.value != 0) {
        // Far larger than the window: the outer size counted in twips, as pixels.
        const QRect outer = frameGeometry();
        // If TwipsPerPixel were 15, a frame 600 wide would make the panel 9000 pixels wide. The
        // height also loses the margin and the input line, and neither goes below 0.
        Label1->resize(
            std::max(0, outer.width() * TwipsPerPixel),
            std::max(0, outer.height() * TwipsPerPixel - PanelHeightMargin - Text2->height()));
        // The panel is filled before the log is hidden: hiding is what reports the panel to
        // assistive technology, and by then its text must be the new one.
        ShowStatus(step.lines);
        Text1->hide();
    } else {
        Text1->show();
    }
}

void Form1::ShowStatus(const std::vector<std::string>& lines) {
    statusText_.clear();
    for (const std::string& line : lines) {
        StatusLine(FromCore(line));
    }
}

void Form1::StatusLine(const QString& text) {
    // Each line brings its break in front of it, so "A" and "B" become an empty row, then A, then
    // B. The replacement works on a copy, and statusText_ keeps its CRs for the next line.
    statusText_ += QLatin1Char('\r') + text;
    // The label breaks its lines at LF.
    QString shown = statusText_;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Label1->setText(shown);
}

// --- The menus ---

void Form1::mnuNew_Click() {
    // No look at room_ is needed: enterRoom switches this item off.
    draw(session_.newGame());
    Text2->setFocus();
}

// The log and the input line paint with Base and Text, the panel as a label with Window and
// WindowText, so one colour goes to two different roles.
void Form1::chooseColour(QPalette::ColorRole logRole, QPalette::ColorRole panelRole, int index) {
    SetColour(Text1, logRole, PaletteColour(index));
    SetColour(Text2, logRole, Text1->palette().color(logRole));
    // The panel takes it too, though its background never shows: it is transparent.
    SetColour(Label1, panelRole, Text2->palette().color(logRole));
}

QString Form1::askColourIndex() {
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Farge"));
    dialog.setLabelText(QStringLiteral("Skriv inn farge-indexen (0-15)"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(QStringLiteral("1"));
    dialog.setOkButtonText(OkText);
    dialog.setCancelButtonText(CancelText);
    // Cancelling and leaving the field empty give the same empty string. The number is not checked
    // here; a wrong one comes back as a ColourError step.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void Form1::showColourError() {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Feil"),
                    QStringLiteral("Du må skrive ett tall imellom 0-15"), QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(OkText);
    box.exec();
}

void Form1::mnuStopp_Click() {
    // The action has reversed its check mark already: it shows the session's switch instead,
    // which turns in its turn.
    mnuStopp->setChecked(screen().pauses());
    if (room_) {
        room_->take(room_->room().switchPauses());
    } else {
        draw(session_.switchPauses());
    }
}

// --- Rooms ---

void Form1::createNetMenu() {
    mnuNet = menuBar()->addMenu(QStringLiteral("&Nett"));
    mnuNet->setObjectName(QStringLiteral("mnuNet"));
    mnuOpenRoom = mnuNet->addAction(QStringLiteral("&Opprett rom…"));
    mnuOpenRoom->setObjectName(QStringLiteral("mnuOpenRoom"));
    mnuJoinRoom = mnuNet->addAction(QStringLiteral("&Bli med i rom…"));
    mnuJoinRoom->setObjectName(QStringLiteral("mnuJoinRoom"));
    mnuLeaveRoom = mnuNet->addAction(QStringLiteral("&Forlat rommet"));
    mnuLeaveRoom->setObjectName(QStringLiteral("mnuLeaveRoom"));
    mnuLeaveRoom->setEnabled(false);
    mnuNetLine = mnuNet->addSeparator();
    mnuNetLine->setVisible(false);
    for (int seat = 1; seat <= static_cast<int>(mnuNetSeat.size()); ++seat) {
        QAction* item = mnuNet->addAction(QStringLiteral("Spiller &%1").arg(seat));
        item->setObjectName(QStringLiteral("mnuNetSeat%1").arg(seat));
        item->setCheckable(true);
        item->setVisible(false);  // only while this screen is in a room
        connect(item, &QAction::triggered, this, [this, seat](bool checked) {
            // The items are visible only in a room, and without one there is nobody to ask.
            if (!room_) {
                return;
            }
            // The check mark follows the room: a seat is taken or given up when the stream says.
            mnuNetSeat[static_cast<std::size_t>(seat - 1)]->setChecked(!checked);
            if (checked) {
                const QString name =
                    askRoomText(QStringLiteral("Nett"), QStringLiteral("Ditt navn:"),
                                QStringLiteral("Spiller %1").arg(seat));
                // Cancelling the name claims nothing, and the mark has been turned back already,
                // so there is nothing to undo.
                if (!name.isEmpty()) {
                    room_->take(room_->room().claim(seat, name.toStdString()));
                }
            } else {
                room_->take(room_->room().giveUp(seat));
            }
        });
        mnuNetSeat[static_cast<std::size_t>(seat - 1)] = item;
    }
    connect(mnuOpenRoom, &QAction::triggered, this, &Form1::openRoom);
    connect(mnuJoinRoom, &QAction::triggered, this, [this] {
        const QString link =
            askRoomText(QStringLiteral("Bli med i rom"), QStringLiteral("Lenken til rommet:"), {});
        if (!link.isEmpty()) {
            joinRoom(link);
        }
    });
    connect(mnuLeaveRoom, &QAction::triggered, this, &Form1::leaveRoom);
}

QString Form1::askRoomText(const QString& title, const QString& label, const QString& value) {
    QInputDialog dialog(this);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(value);
    dialog.setOkButtonText(OkText);
    dialog.setCancelButtonText(CancelText);
    // Trimmed, an entry of blanks counts as a cancelled dialog, and the callers need to test for
    // empty only.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue().trimmed() : QString();
}

void Form1::showRoomMessage(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(OkText);
    // Lets the player select the text, such as a room's link, and copy it by hand.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void Form1::showRoomError(const std::string& error) {
    showRoomMessage(QStringLiteral("Nett"), FromCore(error));
    Text2->setFocus();
}

void Form1::openRoom() {
    const QString server =
        askRoomText(QStringLiteral("Opprett rom"),
                    QStringLiteral("Tjenerens adresser, slik tjeneren viser dem:"),
                    QStringLiteral("127.0.0.1:4222 ws://127.0.0.1:4223"));
    if (server.isEmpty()) {
        return;
    }
    const QString players =
        askRoomText(QStringLiteral("Opprett rom"), QStringLiteral("Antall spillere (2-6):"),
                    QStringLiteral("2"));
    const int count = players.toInt();
    // toInt() gives 0 for what is not a number, so "abc" ends here just as 1 or 7 does. As with a
    // cancelled question, nothing has been opened yet.
    if (count < 2 || count > 6) {
        return;
    }
    const QString name = askRoomText(QStringLiteral("Opprett rom"), QStringLiteral("Ditt navn:"),
                                     QStringLiteral("Spiller 1"));
    if (name.isEmpty()) {
        return;
    }
    std::string error;
    std::unique_ptr<RoomLink> link = RoomLink::Open(
        server.toStdString(), count, name.toStdString(),
        QLocale::system().decimalPoint().toStdString(),
        [this](room::Room::Output out) { drawRoom(std::move(out)); }, error);
    // The link is made before anything in the window changes, so a failure leaves the present game
    // as it was.
    if (!link) {
        showRoomError(error);
        return;
    }
    enterRoom(std::move(link));
    // Only after enterRoom: roomLink() asks room_ and would give an empty text before.
    QGuiApplication::clipboard()->setText(roomLink());
    showRoomMessage(QStringLiteral("Opprett rom"),
                    QStringLiteral("Rommets lenke (kopiert):\n") + roomLink());
    Text2->setFocus();
}

// Returns whether the room was joined. If not, the error has been shown and the window keeps the
// game it had.
bool Form1::joinRoom(const QString& text) {
    std::string error;
    std::unique_ptr<RoomLink> link = RoomLink::Join(
        text.toStdString(), QLocale::system().decimalPoint().toStdString(),
        [this](room::Room::Output out) { drawRoom(std::move(out)); }, error);
    if (!link) {
        showRoomError(error);
        return false;
    }
    enterRoom(std::move(link));
    Text2->setFocus();
    return true;
}

void Form1::enterRoom(std::unique_ptr<RoomLink> link) {
    // A wait still running belongs to the offline game; its timeout would otherwise tick the room.
    pauseTimer_.stop();
    session_.quit();  // the offline game ends: the room's game takes the window
    room_ = std::move(link);
    mnuNew->setEnabled(false);  // Ny is off in a room
    mnuOpenRoom->setEnabled(false);
    mnuJoinRoom->setEnabled(false);
    mnuLeaveRoom->setEnabled(true);
    mnuNetLine->setVisible(true);
    for (QAction* seat : mnuNetSeat) {
        seat->setVisible(true);
        // Visible but grey until drawRoom knows who holds which seat.
        seat->setEnabled(false);
    }
    // Made for the first room and used again for later ones; the status bar owns it, and leaveRoom
    // only hides the bar.
    if (seatList_ == nullptr) {
        seatList_ = new QLabel(statusBar());
        seatList_->setObjectName(QStringLiteral("seatList"));
        seatList_->setAccessibleName(QStringLiteral("Plasser"));
        statusBar()->addPermanentWidget(seatList_);
    }
    seatList_->clear();
    statusBar()->show();
}

void Form1::leaveRoom() {
    if (!room_) {
        return;
    }
    // As in enterRoom, a wait of the game that ends must not tick the one that follows.
    pauseTimer_.stop();
    room_.reset();  // the seats stay this device's: its key takes them back with the link
    notices_.clear();
    statusBar()->hide();
    mnuNew->setEnabled(true);
    mnuOpenRoom->setEnabled(true);
    mnuJoinRoom->setEnabled(true);
    mnuLeaveRoom->setEnabled(false);
    mnuNetLine->setVisible(false);
    for (QAction* seat : mnuNetSeat) {
        seat->setVisible(false);
        seat->setChecked(false);
    }
    // The panel and the log still hold the address of the room's names, which went with
    // room_.reset(). They must point at the session's names before anything is painted.
    Label1->names().follow(session_.names());
    Text1->names().follow(session_.names());
    // Offline as before: a new game of this screen's own.
    log_.apply(LogEdit{static_cast<std::size_t>(log_.text().size()), {}});
    draw(session_.start());
    Text2->setFocus();
}

QString Form1::roomLink() const {
    return room_ ? FromCore(room_->link()) : QString();
}

const room::Room* Form1::room() const {
    return room_ ? &room_->room() : nullptr;
}

// The game whose steps are being drawn: draw() asks it whether a wait is still wanted and whether
// more is to come. Until the room has opened, the window's own session answers.
const Session& Form1::screen() const {
    return room_ && room_->room().opened() ? room_->room().screen() : session_;
}

void Form1::drawRoom(room::Room::Output output) {
    // The link can call this as soon as it exists, which is before enterRoom puts it in room_;
    // without a room there is nothing to read the seats from.
    if (!room_) {
        return;
    }
    // The steps below start from an empty log. What was written goes, a running wait is dropped,
    // and the names are those of the room's screen from here on.
    if (output.reset) {
        pauseTimer_.stop();
        log_.apply(LogEdit{static_cast<std::size_t>(log_.text().size()), {}});
        Label1->names().follow(room_->room().screen().names());
        Text1->names().follow(room_->room().screen().names());
    }
    // The status bar shows only the last notice of several, while notices_ keeps them and each one
    // is announced.
    for (const room::Notice& notice : output.notices) {
        const QString text = FromCore(notice.text);
        notices_.push_back(text);
        statusBar()->showMessage(text);
        Announcer->announce(text);  // once, as it is said
    }
    const room::Room& room = room_->room();
    for (int seat = 1; seat <= static_cast<int>(mnuNetSeat.size()); ++seat) {
        QAction* item = mnuNetSeat[static_cast<std::size_t>(seat - 1)];
        const room::Seat& held = room.seats()[static_cast<std::size_t>(seat)];
        // A seat can be chosen if it is within the number of players and is free or this screen's
        // own. In a room for three, seat 4 is grey though nobody holds it, and so is a seat
        // someone else holds. Only own seats are ticked.
        item->setEnabled(seat <= room.players() && (held.holder.empty() || held.mine));
        item->setChecked(held.mine);
    }
    // Who holds which seat, and who is connected, beside the notices.
    QStringList seats;
    // Built anew each time, for example "1: Spiller 1  2: ledig". A held seat can carry both
    // additions, the computer's and the one for not being connected.
    for (int seat = 1; seat <= room.players(); ++seat) {
        const room::Seat& held = room.seats()[static_cast<std::size_t>(seat)];
        QString text = QStringLiteral("%1: ").arg(seat);
        if (held.holder.empty()) {
            text += QStringLiteral("ledig");
        } else {
            text += FromCore(held.name);
            text += held.computer ? QStringLiteral(" (datamaskinen)") : QString();
            text += held.connected ? QString() : QStringLiteral(" (ikke tilkoblet)");
        }
        seats.push_back(text);
    }
    seatList_->setText(seats.join(QStringLiteral("  ")));
    // Last, because a step may open the colour dialog or close the window: notices, menu and seat
    // list are up to date by then.
    draw(output.steps);
}

QColor Form1::PaletteColour(int index) {
    // The cast turns a negative index into a huge one, so at() refuses it like one past the end.
    const Rgb& colour = Palette.at(static_cast<std::size_t>(index));
    return {colour.red, colour.green, colour.blue};
}

}  // namespace selvarn
