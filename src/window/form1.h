// Form1, the game's one window: the message log, the input line, the Map/Text button with the
// status panel behind it, and the menus. The rules and their timeline run in a Session: the
// window forwards its input to it, draws the steps it hands back and runs its one timer for the
// waits, so the window answers throughout.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPalette>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "accessibility.h"
#include "log_view.h"
#include "message_log.h"
#include "room.h"
#include "session.h"

class QAction;
class QLabel;
class QEvent;
class QLineEdit;
class QMenu;

namespace selvarn {
class RoomLink;
}

namespace selvarn {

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
    // What the panel's height falls short of the outer height in twips, beside the input line's
    // height: a fixed margin of the panel's sizing, in pixels.
    static constexpr int PanelHeightMargin = 41;

    // With no random source the game uses the clock-seeded built-in one.
    explicit Form1(std::unique_ptr<RandomSource> random = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    // The load event: shows the window, starts the session (the pause switch on, the greeting)
    // and gives the input line the focus.
    void Form_Load();

    Session& session() { return session_; }
    // The game as the rules have left it: during a playback, ahead of what the window shows.
    const Game& game() const { return session_.game(); }

    // The log's exact text as played back so far (lines begun by CR LF); the document of Text1
    // shows it after each flush.
    const QString& logText() const { return log_.text(); }
    // The status panel's exact text (lines begun by CR).
    const QString& statusText() const { return statusText_; }

    // Fills the panel with the current player's holdings, these lines.
    void ShowStatus(const std::vector<std::string>& lines);
    // Appends CR and the text to the panel's text.
    void StatusLine(const QString& text);

    // A colour of the rules' palette as the toolkit takes it; index must be 0..15.
    static QColor PaletteColour(int index);

    // True while the session plays back what the rules did, or while entries, clicks or menu
    // commands wait for their turn.
    bool busy() const { return screen().busy(); }
    // How long a pause of ms milliseconds waits on the timer; by default ms. Called as the pause
    // begins, when the lines before it are shown.
    void setPauseLength(std::function<int(int)> length) { pauseLength_ = std::move(length); }
    // How beeps are made; by default the system beeps.
    void setBeepFunction(std::function<void()> beep) { beep_ = std::move(beep); }

  signals:
    // The window has drawn everything and nothing waits.
    void idle();

  public:
    // The controls, in the order they lie from bottom to top.
    QWidget* const Client;          // the client area
    StatusPanel* const Label1;      // status panel
    LogView* const Text1;           // message log
    QLineEdit* const Text2;         // input line
    CaptionButton* const Command1;  // Map/Text
    // Speaks the new lines as they show; not a control of the window, it paints nothing.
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
    // Datamaskin: "Spiller &1" to "Spiller &6", checked for the seats the computer plays.
    QMenu* mnuComputer = nullptr;
    std::array<QAction*, kMaxPlayers> mnuSeat = {};
    // Nett: open a room, join one, leave it, and, while in a room, the seats played from this
    // screen, "Spiller &1" to "Spiller &6".
    QMenu* mnuNet = nullptr;
    QAction* mnuOpenRoom = nullptr;
    QAction* mnuJoinRoom = nullptr;
    QAction* mnuLeaveRoom = nullptr;
    QAction* mnuNetLine = nullptr;
    std::array<QAction*, kMaxPlayers> mnuNetSeat = {};

    // Whether this screen is in a room, and the room's link.
    bool inRoom() const { return room_ != nullptr; }
    QString roomLink() const;
    // The room's judge of this screen (its seats, the entries it counted, its game), or null
    // when this screen is in no room.
    const room::Room* room() const;
    // Joins the room of a link (as Bli med i rom… does once its dialog is answered); false,
    // with the reason shown, when it cannot.
    bool joinRoom(const QString& link);
    // The room's notices, shown and spoken outside the log, the latest last.
    const QStringList& roomNotices() const { return notices_; }

  protected:
    // The colour dialog: the text entered, or the empty text when it is cancelled.
    virtual QString askColourIndex();
    // The message for a colour index that is not 0..15.
    virtual void showColourError();
    // The Nett menu's questions (the text entered, empty when cancelled) and messages.
    virtual QString askRoomText(const QString& title, const QString& label, const QString& value);
    virtual void showRoomMessage(const QString& title, const QString& text);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void createMenus();
    void createNetMenu();
    void openRoom();
    void leaveRoom();
    void enterRoom(std::unique_ptr<RoomLink> link);
    void drawRoom(room::Room::Output output);
    void showRoomError(const std::string& error);
    // The session whose steps the window draws: the room's screen while in a room.
    const Session& screen() const;
    void Form_Resize();
    void Text2_Enter();
    void Command1_Click();
    void mnuNew_Click();
    void mnuStopp_Click();
    void chooseColour(QPalette::ColorRole logRole, QPalette::ColorRole panelRole, int index);

    // Draws the session's steps in order; a wait starts the timer, whose end hands the session
    // its tick and draws what follows.
    void draw(const Steps& steps);
    void view(const Step& step);
    // Shows the log as drawn so far, with the caret at its end.
    void showLog();

    Session session_;
    MessageLog log_;
    QString statusText_;
    std::function<int(int)> pauseLength_;
    std::function<void()> beep_;
    QTimer pauseTimer_;
    std::unique_ptr<RoomLink> room_;
    QStringList notices_;
    QLabel* seatList_ = nullptr;
};

}  // namespace selvarn
