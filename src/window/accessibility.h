// What the window tells assistive technology beyond what its widgets tell by themselves: the lines
// the rules write, spoken as they show while the focus stays in the input line; a status panel
// that reports itself hidden while the log covers it; and the Map/Text button, whose caption
// changes without confusing a screen reader.
#pragma once

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>

#include "drawn_names.h"

namespace selvarn {

// Brings lines to a screen reader's voice. Screen readers speak a notification when it is shown,
// whatever has the focus, so each announcement is a notification of its own, named with its
// lines, shown once and never renamed: a screen reader that asks for a name late still gets the
// lines it was told of, and no announcement takes the place of one not yet spoken. The announcer
// and its notifications have no size and paint nothing.
class LogAnnouncer final : public QWidget, private QAccessible::ActivationObserver {
    Q_OBJECT

  public:
    // The announcements kept after they were shown, for screen readers that ask late.
    static constexpr std::size_t Kept = 32;

    explicit LogAnnouncer(QWidget* parent);
    ~LogAnnouncer() override;

    // Announces the lines. While no assistive technology listens, they wait, in order, and are
    // announced as soon as one does (the greeting, for a screen reader that reaches the game only
    // once it has started); only the last Kept wait, so a long game played without one holds no
    // more than that. No lines at all announce nothing.
    void announce(const QString& lines);

    // The notification last shown, or none.
    QWidget* last() const { return shown_.empty() ? nullptr : shown_.back(); }
    // Every notification still kept, oldest first.
    const std::deque<QWidget*>& shown() const { return shown_; }
    // The lines waiting for assistive technology, oldest first.
    const QStringList& waiting() const { return waiting_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void accessibilityActiveChanged(bool active) override;
    void showWaiting();
    void show(const QString& lines);

    QStringList waiting_;
    std::deque<QWidget*> shown_;
};

// One announcement: a notification named with its lines.
class Announcement final : public QWidget {
    Q_OBJECT

  public:
    Announcement(const QString& lines, QWidget* parent);
};

// The Map/Text button. Its caption changes without the toolkit's name-change report, which the
// platform bridge hands to screen readers as an object where a text belongs (Orca then speaks
// nothing and logs bad content); the window announces the new caption itself instead.
class CaptionButton final : public QPushButton {
    Q_OBJECT

  public:
    CaptionButton(const QString& caption, QWidget* parent);

    // The caption with its access key marked by '&', as QPushButton::setText takes it.
    void setCaption(const QString& caption);
    const QString& caption() const { return caption_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
};

// The status panel: a label that lies beneath the log and is uncovered when the log is hidden. To
// assistive technology it is hidden while the log covers it, and its text is what it shows.
// Its text is laid out line by line, each line a paragraph of its own: the direction controls of a
// player's name (a right-to-left override, say) reach no further than the line that holds it, and
// a name with direction controls is drawn isolated, so that they reach no further than the name.
class StatusPanel final : public QLabel {
    Q_OBJECT

  public:
    explicit StatusPanel(QWidget* parent);

    // The widget that covers the panel while it is visible.
    void setCover(QWidget* cover);
    QWidget* cover() const { return cover_; }

    // The names drawn isolated: those of the game it follows.
    DrawnNames& names() { return names_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Plain text drawn as a label draws it, but each line on its own.
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* cover_ = nullptr;
    DrawnNames names_;
};

}  // namespace selvarn
