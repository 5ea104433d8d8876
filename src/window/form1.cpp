// Form1: building the window and its controls, the layout, Enter in the input line, the Map
// button with the status panel, the menus, and the playback of what the rules did.
#include "form1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFont>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "icon.h"
#include "input_line.h"
#include "log_scroll_bar.h"

namespace selvarn {
namespace {

const QString MapCaption = QStringLiteral("&Map");
const QString TextCaption = QStringLiteral("&Text");
// The dialogs' buttons read as on a Norwegian system, whatever the system's language.
const QString OkText = QStringLiteral("OK");
const QString CancelText = QStringLiteral("Avbryt");

QString FromCore(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The caption as it is read out: without the mark of its access key.
QString Spoken(const QString& caption) {
    return QString(caption).remove(QLatin1Char('&'));
}

QFont LogFont() {
    QFont font(QStringLiteral("Courier New"), 12);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // The log's texts need no shaping (no ligatures or kerning in a typewriter face); laying out
    // each new line without it is markedly cheaper. Scripts that cannot do without still get it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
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
      Command1(new CaptionButton(MapCaption, Client)),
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
    connect(&pauseTimer_, &QTimer::timeout, this, &Form1::playOn);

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
    Label1->names().follow(session_.game());

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setUndoRedoEnabled(false);  // the log is rewritten for a whole game: keep no history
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
    Text1->names().follow(session_.game());

    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("Inndata"));
    Text2->setValidator(new OneLineValidator(Text2));
    Text2->setFont(LogFont());
    SetColour(Text2, QPalette::Base, Qt::white);
    SetColour(Text2, QPalette::Text, Qt::black);
    Text2->setGeometry(0, 0, ClientWidth - ButtonWidth, InputHeight);
    Text2->installEventFilter(this);

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setEnabled(false);
    Command1->resize(ButtonWidth, InputHeight);
    connect(Command1, &QPushButton::clicked, this, [this] {
        perform([this] {
            // A click that waited does nothing if the button has been disabled meanwhile.
            if (Command1->isEnabled()) {
                Command1_Click();
            }
        });
    });

    Label1->lower();
    setTabOrder(Text1, Command1);
    setTabOrder(Command1, Text2);

    createMenus();

    Client->installEventFilter(this);
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
}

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
    mnuStopp->setChecked(true);

    // Commands chosen during a playback wait for it, in order, as keys do. Avslutt does not: the
    // window closes at once, as its close box closes it, and what was still to play goes.
    connect(mnuNew, &QAction::triggered, this, [this] { perform([this] { mnuNew_Click(); }); });
    connect(mnuExit, &QAction::triggered, this, &Form1::close);
    connect(mnuBack, &QAction::triggered, this, [this] { perform([this] { mnuBack_Click(); }); });
    connect(mnuFont, &QAction::triggered, this, [this] { perform([this] { mnuFont_Click(); }); });
    connect(mnuStopp, &QAction::triggered, this, &Form1::mnuStopp_Click);
}

void Form1::Form_Load() {
    show();
    // The menu bar's height is known for sure only now; the client area opens at 640 x 480.
    const QSize missing = QSize(ClientWidth, ClientHeight) - Client->size();
    if (!missing.isNull()) {
        resize(size() + missing);
    }
    play(session_.start(), {});
    Text2->setFocus();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize) {
        Form_Resize();
    } else if (watched == Text2 && busy() && !replaying_ && holdBack(event)) {
        return true;
    } else if (watched == Text2 && event->type() == QEvent::KeyPress) {
        // While the panel shows, every key keeps its ordinary effect and nothing reaches OK.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (logShowing() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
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

bool Form1::holdBack(QEvent* event) {
    // What changes the input line during a playback waits and changes it afterwards, in order:
    // the entry in hand stays in view until it is done, then the line is cleared.
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod: {
            std::shared_ptr<QEvent> waiting(event->clone());
            waiting_.push_back([this, waiting] {
                replaying_ = true;
                QCoreApplication::sendEvent(Text2, waiting.get());
                replaying_ = false;
            });
            return true;
        }
        case QEvent::Drop: {
            // The dragged data lives only as long as the drag: its text waits instead.
            auto* drop = static_cast<QDropEvent*>(event);
            const QString text = drop->mimeData() ? drop->mimeData()->text() : QString();
            drop->acceptProposedAction();
            waiting_.push_back([this, text] { Text2->insert(text); });
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection()) {
                const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
                waiting_.push_back([this, text] { Text2->insert(text); });
                return true;
            }
            return false;
        case QEvent::ContextMenu:
            return true;  // its Paste would not wait: no menu until the playback is done
        default:
            return false;
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // Nothing of a closed game is played back any more, and nothing that waited runs.
    pauseTimer_.stop();
    calls_.clear();
    next_ = 0;
    done_ = nullptr;
    playing_ = false;
    waiting_.clear();
    QMainWindow::closeEvent(event);
}

void Form1::Text2_Enter() {
    // The entry stays in the line while it plays back.
    play(session_.enter(Text2->text().toStdString()), [this] { Text2->clear(); });
}

bool Form1::logShowing() const {
    return !Text1->isHidden();
}

// --- Playing back what the rules did ---

void Form1::perform(std::function<void()> action) {
    if (busy()) {
        waiting_.push_back(std::move(action));
        return;
    }
    action();
}

void Form1::play(std::vector<ConsoleCall> calls, std::function<void()> done) {
    calls_ = std::move(calls);
    next_ = 0;
    done_ = std::move(done);
    playing_ = true;
    playOn();
}

void Form1::playOn() {
    while (next_ < calls_.size()) {
        const ConsoleCall& call = calls_[next_++];
        switch (call.kind) {
            case ConsoleCall::Kind::Line:
                log_.apply(call.edit);
                if (!FromCore(call.text).trimmed().isEmpty()) {
                    if (!newLines_.isEmpty()) {
                        newLines_ += QLatin1Char('\n');
                    }
                    newLines_ += FromCore(call.text);
                }
                break;
            case ConsoleCall::Kind::Echo:
                log_.apply(call.edit);
                break;
            case ConsoleCall::Kind::Clear:
                log_.apply(call.edit);
                newLines_.clear();
                break;
            case ConsoleCall::Kind::Beep:
                beep_();
                break;
            case ConsoleCall::Kind::MapButton:
                Command1->setEnabled(call.value != 0);
                break;
            case ConsoleCall::Kind::Pause:
                if (call.value > 0) {
                    // The lines before the pause are shown and spoken while it lasts; the
                    // window goes on answering meanwhile.
                    showLog();
                    pauseTimer_.start(std::max(0, pauseLength_(call.value)));
                    return;
                }
                break;
        }
    }
    calls_.clear();
    next_ = 0;
    playing_ = false;
    showLog();
    if (const std::function<void()> done = std::exchange(done_, nullptr)) {
        done();
    }
    runWaiting();
}

void Form1::runWaiting() {
    if (runningWaiting_) {
        return;  // the loop below goes on once the action in hand returns
    }
    runningWaiting_ = true;
    while (!playing_ && !waiting_.empty()) {
        const std::function<void()> action = std::move(waiting_.front());
        waiting_.pop_front();
        action();
    }
    runningWaiting_ = false;
    if (!busy()) {
        emit idle();
    }
}

void Form1::showLog() {
    log_.flush();
    Text1->moveCursor(QTextCursor::End);
    Text1->ensureCursorVisible();
    Announcer->announce(std::exchange(newLines_, QString()));
}

// --- The status panel ---

void Form1::Command1_Click() {
    if (Command1->caption() == MapCaption) {
        Command1->setCaption(TextCaption);
        // Far larger than the window: the outer size counted in twips, as pixels.
        const QRect outer = frameGeometry();
        Label1->resize(std::max(0, outer.width() * TwipsPerPixel),
                       std::max(0, outer.height() * TwipsPerPixel - 41 - Text2->height()));
        ShowStatus();
        Text1->hide();
        Announcer->announce(SpokenLines(Label1->text()));
    } else {
        Command1->setCaption(MapCaption);
        Text1->show();
        Announcer->announce(Spoken(Command1->caption()));
    }
}

void Form1::ShowStatus() {
    statusText_.clear();
    for (const std::string& line : session_.statusLines()) {
        StatusLine(FromCore(line));
    }
}

void Form1::StatusLine(const QString& text) {
    statusText_ += QLatin1Char('\r') + text;
    // The label breaks its lines at LF.
    QString shown = statusText_;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Label1->setText(shown);
}

// --- The menus ---

void Form1::mnuNew_Click() {
    // Back to the log first, or the new game could never be played: the button is disabled
    // below and Enter does nothing while the panel shows.
    if (!logShowing() || Command1->caption() != MapCaption) {
        Command1->setCaption(MapCaption);
        Text1->show();
    }
    play(session_.newGame(), {});
    Text2->setFocus();
}

void Form1::mnuBack_Click() {
    chooseColour(QPalette::Base, QPalette::Window);
}

void Form1::mnuFont_Click() {
    chooseColour(QPalette::Text, QPalette::WindowText);
}

void Form1::chooseColour(QPalette::ColorRole logRole, QPalette::ColorRole panelRole) {
    const QString entry = askColourIndex();
    // Back to typing once the dialog or the message has closed.
    Text2->setFocus();
    const std::optional<int> index = ColourIndex(entry.toStdString());
    if (!index) {
        showColourError();
        Text2->setFocus();
        return;
    }
    SetColour(Text1, logRole, PaletteColour(*index));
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
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void Form1::showColourError() {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Feil"),
                    QStringLiteral("Du må skrive ett tall imellom 0-15"), QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(OkText);
    box.exec();
}

void Form1::mnuStopp_Click() {
    // The action has reversed its check mark already; the switch itself waits its turn.
    perform([this, on = mnuStopp->isChecked()] { session_.setPauses(on); });
}

QColor Form1::PaletteColour(int index) {
    const Rgb& colour = Palette.at(static_cast<std::size_t>(index));
    return {colour.red, colour.green, colour.blue};
}

}  // namespace selvarn
