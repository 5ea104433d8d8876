// The log's widget.
#include "log_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace selvarn {

void LogView::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Read before the base class handles the resize, which can change the bar's range and value. A
    // log too short to scroll has value and maximum both 0 and so counts as at its end; a view
    // scrolled further up is not moved here.
    const bool atEnd = bar->value() == bar->maximum();
    QPlainTextEdit::resizeEvent(event);
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
}

void LogView::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (names_.empty()) {
        return;
    }
    // Then each line in view that holds a name to isolate is drawn again over itself, as the
    // view drew it but for the isolates.
    const QRect area = event->rect();
    const int bottom = viewport()->height();
    // Opened only after the base class has painted, as a widget takes one active painter at a
    // time.
    QPainter painter(viewport());
    std::optional<QAbstractTextDocumentLayout::PaintContext> context;
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= bottom;
         block = block.next()) {
        const QRectF place = blockBoundingRect(block).translated(offset);
        // Advanced before the tests below, so that a skipped block still pushes the next one down
        // by its height.
        offset.ry() += place.height();
        if (!block.isVisible() || place.bottom() < area.top() || place.top() > area.bottom()) {
            continue;
        }
        const std::vector<NameSpan> spans = names_.spans(block.text());
        if (spans.empty()) {
            continue;
        }
        // Built once, at the first line that needs it, and shared by the lines after it.
        if (!context) {
            context = getPaintContext();
        }
        drawIsolated(painter, block, place, spans, *context, area);
    }
}

void LogView::drawIsolated(QPainter& painter, const QTextBlock& block, const QRectF& place,
                           const std::vector<NameSpan>& spans,
                           const QAbstractTextDocumentLayout::PaintContext& context,
                           const QRect& area) {
    const QString text = block.text();
    const std::u16string drawn = IsolatedForDrawing(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())},
        spans);
    const QTextLayout* original = block.layout();
    QTextLayout layout(QString::fromUtf16(drawn.data(), static_cast<qsizetype>(drawn.size())),
                       document()->defaultFont(), viewport());
    layout.setTextOption(original->textOption());
    // Laid out as the document lays out its blocks: each line as wide as the block's own.
    const QTextLine first = original->lineAt(0);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(first.width());
        line.setPosition(QPointF(first.x(), height));
        height += line.height();
        // A negative leading is not part of height(), so it is taken off here: with -1.5 the next
        // line starts 1 pixel higher. Other steps would set wrapped lines off from where the view
        // put them.
        if (line.leading() < 0) {
            height += std::ceil(line.leading());
        }
    }
    layout.endLayout();

    // The selections and the cursor, moved past the isolates.
    const int from = block.position();
    const int length = static_cast<int>(text.size());
    // Maps a position in the block to one in the drawn text. Positions outside the text keep their
    // distance from its nearer end: with 10 characters, 12 becomes the drawn place of 10 plus 2,
    // and -3 that of 0 minus 3. A selection running on past the line thus still does so.
    const auto at = [&spans, length](int position) {
        const int inside = std::clamp(position, 0, length);
        return static_cast<int>(DrawnPosition(spans, static_cast<std::size_t>(inside))) +
               (position - inside);
    };
    QList<QTextLayout::FormatRange> selections;
    for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
        const int start = selection.cursor.selectionStart() - from;
        const int end = selection.cursor.selectionEnd() - from;
        // The block's length counts its separator, so a selection starting right after the last
        // character is kept if it runs on over the line break. One that ends where the block
        // begins, or is empty, is dropped.
        if (start < block.length() && end > 0 && end > start) {
            selections.append({at(start), at(end) - at(start), selection.format});
        }
    }

    painter.save();
    painter.setClipRect(area);
    // Covers the line the base class drew, across the whole width; otherwise both versions would
    // show on top of each other.
    painter.fillRect(QRectF(0, place.top(), viewport()->width(), place.height()),
                     viewport()->palette().brush(viewport()->backgroundRole()));
    painter.setPen(context.palette.text().color());
    const QPointF topLeft(place.left(), place.top());
    layout.draw(&painter, topLeft, selections, area);
    const bool caret = !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // The upper bound is exclusive: a block at 20 with 10 characters has length 11, so it draws
    // the caret for 20 to 30, and 31 belongs to the next block.
    if (caret && context.cursorPosition >= from && context.cursorPosition < from + block.length()) {
        layout.drawCursor(&painter, topLeft, at(context.cursorPosition - from), cursorWidth());
    }
    painter.restore();
}

}  // namespace selvarn
