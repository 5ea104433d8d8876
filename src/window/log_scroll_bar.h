// The log's scroll bar: looks exactly like any vertical scroll bar, but draws its groove from a
// kept picture while it stays the same.
#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QSize>

namespace selvarn {

// Every entry changes the log's length, and with it the bar's range and value, so the bar is
// repainted after nearly every entry; drawing it whole through the style costs about as much as
// drawing the log's text. The groove under it all stays the same, though: it is kept as a
// picture and the style draws only the page areas, the slider and the arrows over it. Under the
// mouse or while pressed the bar shows hover and press, which only it knows, and is drawn whole as
// usual.
class LogScrollBar final : public QScrollBar {
  public:
    explicit LogScrollBar(QWidget* parent = nullptr);

    // How many paints drew the groove through the style, and how many took the kept picture.
    int groovesDrawn() const { return groovesDrawn_; }
    int groovesKept() const { return groovesKept_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // All that the groove's look depends on.
    struct GrooveLook {
        const QStyle* style = nullptr;
        QSize size;
        int state = 0;
        bool atMinimum = false;
        bool atMaximum = false;
        qint64 palette = 0;
        qreal pixelRatio = 0;
        bool operator==(const GrooveLook&) const = default;
    };

    QPixmap groove_;
    GrooveLook grooveLook_;
    int groovesDrawn_ = 0;
    int groovesKept_ = 0;
};

}  // namespace selvarn
