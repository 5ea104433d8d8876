// Form1, the game's one window: the message log, the input line, the Map/Text button with the
// status panel behind it, and the menus.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPalette>
#include <QString>
#include <functional>
#include <memory>

#include "accessibility.h"
#include "console.h"
#include "game.h"
#include "log_view.h"
#include "message_log.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

namespace selvarn {

class Form1;

// What the rules do to the screen, done to Form1: lines and echoes go to the log, pauses show
// the log first and then block the window's thread.
class Form1Console final : public Console {
  public:
    explicit Form1Console(Form1& form) : form_(form) {}

    void printLine(std::string_view text) override;
    void echo(std::string_view text) override;
    void clearLog() override;
    void beep() override;
    void pause(int ms) override;
    void setMapButtonEnabled(bool enabled) override;

  private:
    Form1& form_;
};

class Form1 : public QMainWindow {
    Q_OBJECT

  public:
    // The client area the window opens with, and the fixed sizes of the bottom row.
    static constexpr int ClientWidth = 640;
    static constexpr int ClientHeight = 480;
    static constexpr int InputHeight = 28;
    static constexpr int ButtonWidth = 57;
    // Pixels to twips at 96 dots per inch; the status panel is sized in twips of the outer size.
    static constexpr int TwipsPerPixel = 15;
    // The pause of the pause switch when it is ticked.
    static constexpr std::int16_t SwitchedPauseMs = 500;

    // With no random source the game uses the clock-seeded built-in one.
    explicit Form1(std::unique_ptr<RandomSource> random = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    // The load event: sets PauseMs, shows the window, starts a game and gives the input line
    // the focus.
    void Form_Load();

    Game& game() { return game_; }
    Console& console() { return console_; }

    // The log's exact text (lines begun by CR LF); the document of Text1 shows it after each
    // flush.
    const QString& logText() const { return log_.text(); }
    // The status panel's exact text (lines begun by CR).
    const QString& statusText() const { return statusText_; }

    // Fills the panel with the current player's holdings.
    void ShowStatus();
    // Appends CR and the text to the panel's text.
    void StatusLine(const QString& text);

    // The 16 colours of the classic PC text palette; index must be 0..15.
    static QColor PaletteColour(int index);

    // How pauses and beeps are made; by default the thread sleeps and the system beeps.
    void setSleepFunction(std::function<void(int)> sleep) { sleep_ = std::move(sleep); }
    void setBeepFunction(std::function<void()> beep) { beep_ = std::move(beep); }

    // The controls, in the order they lie from bottom to top.
    QWidget* const Client;        // the client area
    StatusPanel* const Label1;    // status panel
    LogView* const Text1;         // message log
    QLineEdit* const Text2;       // input line
    QPushButton* const Command1;  // Map/Text
    // Speaks each entry's new lines; not a control of the window, it paints nothing.
    LogAnnouncer* const Announcer;

    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuLine = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuColor = nullptr;
    QAction* mnuBack = nullptr;
    QAction* mnuFont = nullptr;
    QAction* mnuLine1 = nullptr;
    QAction* mnuStopp = nullptr;

  protected:
    // The colour dialog: the text entered, or the empty text when it is cancelled.
    virtual QString askColourIndex();
    // The message for a colour index that is not 0..15.
    virtual void showColourError();

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class Form1Console;

    void createMenus();
    void Form_Resize();
    void Text2_Enter();
    void Command1_Click();
    void mnuNew_Click();
    void mnuBack_Click();
    void mnuFont_Click();
    void mnuStopp_Click();
    void chooseColour(QPalette::ColorRole logRole, QPalette::ColorRole panelRole);
    // Shows everything written so far and puts the caret at the end of the log.
    void flushLog();
    // At the end of an entry (or of the start or New): shows the log and announces its new lines.
    void finishEntry();
    bool logShowing() const;

    MessageLog log_;
    // The lines written since the log was last shown, for the announcer.
    QString newLines_;
    QString statusText_;
    std::function<void(int)> sleep_;
    std::function<void()> beep_;
    Form1Console console_;
    std::unique_ptr<RandomSource> random_;
    Game game_;
};

}  // namespace selvarn
