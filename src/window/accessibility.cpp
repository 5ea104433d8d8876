// The log's announcer and the status panel as assistive technology sees them.
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeySequence>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <utility>

namespace selvarn {
namespace {

// An announcement: a notification whose name is its lines.
class AnnouncementInterface final : public QAccessibleWidget {
  public:
    explicit AnnouncementInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
};

// The announcer holding the announcements: blank space, which screen readers pass over.
class AnnouncerInterface final : public QAccessibleWidget {
  public:
    explicit AnnouncerInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Whitespace) {}
};

// The caption as a screen reader reads it: "&&" is an ampersand, a lone '&' marks the access key.
QString WithoutAccessMark(const QString& caption) {
    // Only a '&' with a character after it is dropped, and that character is then taken as it
    // stands, so the second '&' of a pair is never read as a mark: "&Kart" gives "Kart" and "A &&
    // B" gives "A & B". A '&' at the very end stays.
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        plain += caption[i];
    }
    return plain;
}

// The Map/Text button as a push button named with its caption, pressed by its one action.
class CaptionButtonInterface final : public QAccessibleWidget {
  public:
    explicit CaptionButtonInterface(CaptionButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    // Both answers come from caption(): setCaption stores the caption without calling setText, so
    // the base class would find no button text to report.
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return WithoutAccessMark(button()->caption());
            case QAccessible::Accelerator:
                // A caption without an access key gives an empty key sequence, and so an empty
                // string.
                return QKeySequence::mnemonic(button()->caption())
                    .toString(QKeySequence::NativeText);
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled button offers only what the base class offers, just as doAction refuses to
        // press it.
        if (button()->isEnabled()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        // Both names end in click(), which emits clicked as the mouse does, so the window handles
        // them alike. While the button is disabled they are swallowed here, not passed on.
        if (action == pressAction() || action == showMenuAction()) {
            if (button()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    // The cast holds because Interfaces makes this class for a CaptionButton only.
    CaptionButton* button() const { return static_cast<CaptionButton*>(widget()); }
};

// The panel as a static text: its name is its accessible name, its text interface reads what it
// shows, and it is invisible while its cover is visible.
class PanelInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit PanelInterface(StatusPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StaticText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The panel lies beneath the log and is not hidden itself, so the widget's own state would
        // call it visible. The cover is asked at each query, and nothing is stored that could go
        // stale.
        if (covered()) {
            state.invisible = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            // The text interface is a second base class with an address of its own. The cast must
            // come before the pointer turns into void*, or the caller would read the wrong part of
            // the object.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // Read-only text without a caret or a selection.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString shown = panel()->text();
        // Offsets from outside are forced into the text, the end never before the start. With ten
        // characters shown, (4, 99) gives the six from 4 on, and (7, 3) gives an empty string.
        const int start = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
        const int end = std::clamp(endOffset, start, static_cast<int>(shown.size()));
        return shown.mid(start, end - start);
    }
    // Counted in UTF-16 code units, line breaks included, as the offsets of text() are.
    int characterCount() const override { return static_cast<int>(panel()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

  private:
    StatusPanel* panel() const { return static_cast<StatusPanel*>(widget()); }
    bool covered() const {
        const QWidget* cover = panel()->cover();
        // isHidden() stays false for a log whose window is merely not on screen, where isVisible()
        // would call it gone. Only hiding the log itself uncovers the panel.
        return cover != nullptr && !cover->isHidden();
    }
};

// Qt asks this factory with a class name. The names compared come from the classes' own
// meta-objects, so they follow a renaming. Null leaves the object to the other factories, and
// widgets of other classes keep their usual interface.
QAccessibleInterface* Interfaces(const QString& className, QObject* object) {
    if (className == QLatin1String(Announcement::staticMetaObject.className())) {
        return new AnnouncementInterface(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String(LogAnnouncer::staticMetaObject.className())) {
        return new AnnouncerInterface(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String(CaptionButton::staticMetaObject.className())) {
        return new CaptionButtonInterface(static_cast<CaptionButton*>(object));
    }
    if (className == QLatin1String(StatusPanel::staticMetaObject.className())) {
        return new PanelInterface(static_cast<StatusPanel*>(object));
    }
    return nullptr;
}

void InstallInterfaces() {
    // The static's initialiser runs at the first call only, so the widgets' constructors can all
    // call this and the factory is still installed once.
    static const bool installed = [] {
        QAccessible::installFactory(Interfaces);
        return true;
    }();
    (void)installed;
}

}  // namespace

// The comma expression installs the factory before the QWidget base is built, then hands on the
// parent.
LogAnnouncer::LogAnnouncer(QWidget* parent) : QWidget((InstallInterfaces(), parent)) {
    setObjectName(QStringLiteral("LogAnnouncer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    // The window is looked up now, so the parent must already belong to its final window:
    // eventFilter compares with window() again and would not know another one.
    window()->installEventFilter(this);
    QAccessible::installActivationObserver(this);
}

LogAnnouncer::~LogAnnouncer() {
    // The observer was registered as a bare pointer; left there, a later change of activation
    // would call a destroyed object.
    QAccessible::removeActivationObserver(this);
}

void LogAnnouncer::announce(const QString& lines) {
    if (lines.isEmpty()) {
        return;
    }
    // Lines also wait behind lines that wait already, even if a screen reader listens by now;
    // shown at once, they would overtake the older ones.
    if (!QAccessible::isActive() || !waiting_.isEmpty()) {
        waiting_.push_back(lines);
        // The oldest go first: the 33rd entry pushes out the first.
        while (static_cast<std::size_t>(waiting_.size()) > Kept) {
            waiting_.removeFirst();
        }
        return;
    }
    show(lines);
}

void LogAnnouncer::accessibilityActiveChanged(bool active) {
    // A bridge that has just come up may not know yet whom to tell, so lines wait for the
    // window's activation unless the window is active already.
    if (active && window()->isActiveWindow()) {
        showWaiting();
    }
}

bool LogAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    // The second way out for waiting lines, beside the activation observer. Whichever comes first
    // empties the list, and the other then finds nothing to show.
    if (watched == window() && event->type() == QEvent::WindowActivate && QAccessible::isActive()) {
        showWaiting();
    }
    return QWidget::eventFilter(watched, event);
}

void LogAnnouncer::showWaiting() {
    // The list is emptied before the first line is shown, so lines that start waiting during the
    // loop are neither walked over nor lost.
    for (const QString& lines : std::exchange(waiting_, QStringList())) {
        show(lines);
    }
}

void LogAnnouncer::show(const QString& lines) {
    // A new notification each time: its showing is what a screen reader speaks, and its name is
    // still these lines when the reader asks for it.
    auto* announcement = new Announcement(lines, this);
    shown_.push_back(announcement);
    // A child added to a visible parent stays hidden until it is shown explicitly.
    announcement->show();
    while (shown_.size() > Kept) {
        // Deleting a child also takes it off its parent's list, so the announcer's own destruction
        // does not delete it twice.
        delete shown_.front();
        shown_.pop_front();
    }
}

Announcement::Announcement(const QString& lines, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Announcement"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    // Set in the constructor, before show() can tell anyone of the notification.
    setAccessibleName(lines);
}

CaptionButton::CaptionButton(const QString& caption, QWidget* parent) : QPushButton(parent) {
    InstallInterfaces();
    setCaption(caption);
}

void CaptionButton::setCaption(const QString& caption) {
    caption_ = caption;
    // setText would derive the shortcut from the text; without it this must be done by hand.
    // "&Kart" gives Alt+K.
    setShortcut(QKeySequence::mnemonic(caption));
    update();
}

void CaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Must follow initStyleOption, which fills in the button's own text and would overwrite the
    // caption.
    option.text = caption_;
    painter.drawControl(QStyle::CE_PushButton, option);
}

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) {
    InstallInterfaces();
}

void StatusPanel::setCover(QWidget* cover) {
    // The cover is kept but not owned, and it must not be null, since the filter is installed on
    // it at once.
    cover_ = cover;
    cover_->installEventFilter(this);
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const int step = fontMetrics().lineSpacing();
    int top = area.top();
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        // A line that begins inside the area is still drawn, even if cut off below. With the top
        // at 1, a spacing of 18 and the bottom at 40, lines begin at 1, 19 and 37, and the one at
        // 55 ends the loop.
        if (top > area.bottom()) {
            break;
        }
        painter.drawText(QRect(area.left(), top, area.width(), step),
                         static_cast<int>(alignment()) | Qt::TextSingleLine, names_.drawn(line));
        top += step;
    }
}

bool StatusPanel::eventFilter(QObject* watched, QEvent* event) {
    // The panel comes into sight when its cover goes, and out of sight when it comes back.
    if (watched == cover_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        QAccessibleEvent shown(this, event->type() == QEvent::Hide ? QAccessible::ObjectShow
                                                                   : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&shown);
    }
    return QLabel::eventFilter(watched, event);
}

}  // namespace selvarn
