// Form1: building the window and its controls, the layout, Enter in the input line, the Map
// button with the status panel, the menus and the console the rules write to.
#include "form1.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <array>

#include "icon.h"
#include "input_line.h"
#include "log_scroll_bar.h"
#include "numbers.h"
#include "split_mix_random.h"
#include "status.h"

namespace selvarn {
namespace {

const QString MapCaption = QStringLiteral("&Map");
const QString TextCaption = QStringLiteral("&Text");

QString FromCore(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

// --- The console the rules write to ---

void Form1Console::printLine(std::string_view text) {
    const QString line = FromCore(text);
    form_.log_.printLine(line);
    if (!line.trimmed().isEmpty()) {
        if (!form_.newLines_.isEmpty()) {
            form_.newLines_ += QLatin1Char('\n');
        }
        form_.newLines_ += line;
    }
}

void Form1Console::echo(std::string_view text) {
    form_.log_.echo(FromCore(text));
}

void Form1Console::clearLog() {
    form_.log_.clear();
    form_.newLines_.clear();
}

void Form1Console::beep() {
    form_.beep_();
}

void Form1Console::pause(int ms) {
    if (ms <= 0) {
        return;
    }
    // The lines written before the pause must be readable while it lasts. No events are
    // handled meanwhile: what the player types waits until the running entry is done.
    form_.flushLog();
    form_.Text1->repaint();
    form_.sleep_(ms);
}

void Form1Console::setMapButtonEnabled(bool enabled) {
    form_.Command1->setEnabled(enabled);
}

// --- The window ---

Form1::Form1(std::unique_ptr<RandomSource> random, QWidget* parent)
    : QMainWindow(parent),
      Client(new QWidget(this)),
      Label1(new StatusPanel(Client)),
      Text1(new LogView(Client)),
      Text2(new QLineEdit(Client)),
      Command1(new QPushButton(MapCaption, Client)),
      Announcer(new LogAnnouncer(Client)),
      log_(Text1->document()),
      sleep_([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }),
      beep_([] { QApplication::beep(); }),
      console_(*this),
      random_(random ? std::move(random) : std::make_unique<SplitMixRandom>()),
      game_(console_, *random_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Selvarn v. 1.0"));
    setWindowIcon(SelvarnIcon());
    game_.DecimalSeparator = QLocale::system().decimalPoint().toStdString();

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
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);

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

    connect(mnuNew, &QAction::triggered, this, &Form1::mnuNew_Click);
    connect(mnuExit, &QAction::triggered, this, &Form1::close);
    connect(mnuBack, &QAction::triggered, this, &Form1::mnuBack_Click);
    connect(mnuFont, &QAction::triggered, this, &Form1::mnuFont_Click);
    connect(mnuStopp, &QAction::triggered, this, &Form1::mnuStopp_Click);
}

void Form1::Form_Load() {
    game_.PauseMs = SwitchedPauseMs;
    show();
    // The menu bar's height is known for sure only now; the client area opens at 640 x 480.
    const QSize missing = QSize(ClientWidth, ClientHeight) - Client->size();
    if (!missing.isNull()) {
        resize(size() + missing);
    }
    game_.Game_Start();
    finishEntry();
    Text2->setFocus();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize) {
        Form_Resize();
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

void Form1::Text2_Enter() {
    const std::string entry = Text2->text().toStdString();
    game_.OK(entry, true);
    finishEntry();
    Text2->clear();
}

bool Form1::logShowing() const {
    return !Text1->isHidden();
}

void Form1::flushLog() {
    log_.flush();
    Text1->moveCursor(QTextCursor::End);
    Text1->ensureCursorVisible();
}

void Form1::finishEntry() {
    flushLog();
    // Announced only now, not at the pauses: while the thread sleeps, a screen reader could not
    // ask the window what it was told to speak.
    Announcer->announce(newLines_);
    newLines_.clear();
}

// --- The status panel ---

void Form1::Command1_Click() {
    if (Command1->text() == MapCaption) {
        Command1->setText(TextCaption);
        // Far larger than the window: the outer size counted in twips, as pixels.
        const QRect outer = frameGeometry();
        Label1->resize(std::max(0, outer.width() * TwipsPerPixel),
                       std::max(0, outer.height() * TwipsPerPixel - 41 - Text2->height()));
        ShowStatus();
        Text1->hide();
    } else {
        Command1->setText(MapCaption);
        Text1->show();
    }
}

void Form1::ShowStatus() {
    statusText_.clear();
    for (const std::string& line : StatusLines(game_)) {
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
    if (!logShowing() || Command1->text() != MapCaption) {
        Command1->setText(MapCaption);
        Text1->show();
    }
    game_.NewGame();
    finishEntry();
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
    const std::optional<std::int16_t> index = RoundToInt16(NumericValue(entry.toStdString()));
    if (!index || *index < 0 || *index > 15) {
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
    bool ok = false;
    const QString entry = QInputDialog::getText(this, QStringLiteral("Farge"),
                                                QStringLiteral("Skriv inn farge-indexen (0-15)"),
                                                QLineEdit::Normal, QStringLiteral("1"), &ok);
    return ok ? entry : QString();
}

void Form1::showColourError() {
    QMessageBox::critical(this, QStringLiteral("Feil"),
                          QStringLiteral("Du må skrive ett tall imellom 0-15"));
}

void Form1::mnuStopp_Click() {
    // The action has reversed its check mark already.
    game_.PauseMs = mnuStopp->isChecked() ? SwitchedPauseMs : std::int16_t{0};
}

QColor Form1::PaletteColour(int index) {
    static constexpr std::array<QRgb, 16> Colours = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    return QColor::fromRgb(Colours.at(static_cast<std::size_t>(index)));
}

}  // namespace selvarn
