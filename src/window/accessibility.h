// What the window tells assistive technology beyond what its widgets tell by themselves: the lines
// each entry writes, spoken while the focus stays in the input line, and a status panel that
// reports itself hidden while the log covers it.
#pragma once

#include <QAccessible>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace selvarn {

// Brings the lines an entry has written to a screen reader's voice. Screen readers speak a
// notification when it is shown, whatever has the focus, so each new set of lines is shown anew
// as the name of a notification. It has no size and paints nothing.
class LogAnnouncer final : public QWidget, private QAccessible::ActivationObserver {
    Q_OBJECT

  public:
    explicit LogAnnouncer(QWidget* parent);
    ~LogAnnouncer() override;

    // Shows the lines as the notification's name. While no assistive technology listens, the
    // last lines wait and are shown as soon as one does (the greeting, for a screen reader that
    // reaches the game only once it has started); no lines at all announce nothing.
    void announce(const QString& lines);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void accessibilityActiveChanged(bool active) override;
    void show(const QString& lines);

    QString waiting_;
};

// The status panel: a label that lies beneath the log and is uncovered when the log is hidden. To
// assistive technology it is hidden while the log covers it, and its text is what it shows.
class StatusPanel final : public QLabel {
    Q_OBJECT

  public:
    explicit StatusPanel(QWidget* parent);

    // The widget that covers the panel while it is visible.
    void setCover(QWidget* cover);
    QWidget* cover() const { return cover_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* cover_ = nullptr;
};

}  // namespace selvarn
