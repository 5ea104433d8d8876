// The log's announcer and the status panel as assistive technology sees them.
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <algorithm>
#include <utility>

namespace selvarn {
namespace {

// A notification whose name is the lines last announced.
class AnnouncerInterface final : public QAccessibleWidget {
  public:
    explicit AnnouncerInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
};

// The panel as a static text: its name is its accessible name, its text interface reads what it
// shows, and it is invisible while its cover is visible.
class PanelInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit PanelInterface(StatusPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StaticText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (covered()) {
            state.invisible = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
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
        const int start = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
        const int end = std::clamp(endOffset, start, static_cast<int>(shown.size()));
        return shown.mid(start, end - start);
    }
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
        return cover != nullptr && !cover->isHidden();
    }
};

QAccessibleInterface* Interfaces(const QString& className, QObject* object) {
    if (className == QLatin1String(LogAnnouncer::staticMetaObject.className())) {
        return new AnnouncerInterface(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String(StatusPanel::staticMetaObject.className())) {
        return new PanelInterface(static_cast<StatusPanel*>(object));
    }
    return nullptr;
}

void InstallInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(Interfaces);
        return true;
    }();
    (void)installed;
}

}  // namespace

LogAnnouncer::LogAnnouncer(QWidget* parent) : QWidget((InstallInterfaces(), parent)) {
    setObjectName(QStringLiteral("LogAnnouncer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
    window()->installEventFilter(this);
    QAccessible::installActivationObserver(this);
}

LogAnnouncer::~LogAnnouncer() {
    QAccessible::removeActivationObserver(this);
}

void LogAnnouncer::announce(const QString& lines) {
    if (lines.isEmpty()) {
        return;
    }
    if (!QAccessible::isActive()) {
        waiting_ = lines;
        return;
    }
    waiting_.clear();
    show(lines);
}

void LogAnnouncer::accessibilityActiveChanged(bool active) {
    // A bridge that has just come up may not know yet whom to tell, so lines wait for the
    // window's activation unless the window is active already.
    if (active && !waiting_.isEmpty() && window()->isActiveWindow()) {
        show(std::exchange(waiting_, QString()));
    }
}

bool LogAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::WindowActivate && !waiting_.isEmpty() &&
        QAccessible::isActive()) {
        show(std::exchange(waiting_, QString()));
    }
    return QWidget::eventFilter(watched, event);
}

void LogAnnouncer::show(const QString& lines) {
    // Hidden, renamed and shown again: the showing is what a screen reader speaks.
    hide();
    setAccessibleName(lines);
    QWidget::show();
}

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) {
    InstallInterfaces();
}

void StatusPanel::setCover(QWidget* cover) {
    cover_ = cover;
    cover_->installEventFilter(this);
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
