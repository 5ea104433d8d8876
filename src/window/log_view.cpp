// The log's widget.
#include "log_view.h"

#include <QScrollBar>

namespace selvarn {

void LogView::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QPlainTextEdit::resizeEvent(event);
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
}

}  // namespace selvarn
