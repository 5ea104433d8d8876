// The log's widget: a read-only plain text view whose end stays in view when it is resized, and
// whose lines show each player's name isolated.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <vector>

#include "drawn_names.h"

class QTextBlock;

namespace selvarn {

// When the view shows its last line as it is resized, it shows its last line afterwards too; a
// reader who has scrolled up keeps the place instead, as a plain text view does.
//
// A line that holds a name with direction controls is drawn with the name isolated: the name's
// controls turn nothing beyond it. The document keeps the text as it is, so what is read out,
// selected and copied is the log's own text.
class LogView final : public QPlainTextEdit {
    Q_OBJECT

  public:
    using QPlainTextEdit::QPlainTextEdit;

    // The names drawn isolated: those of the game it follows.
    DrawnNames& names() { return names_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Draws a block again in place, its names isolated.
    void drawIsolated(QPainter& painter, const QTextBlock& block, const QRectF& place,
                      const std::vector<NameSpan>& spans,
                      const QAbstractTextDocumentLayout::PaintContext& context, const QRect& area);

    DrawnNames names_;
};

}  // namespace selvarn
