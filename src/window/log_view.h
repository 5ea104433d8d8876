// The log's widget: a read-only plain text view whose end stays in view when it is resized.
#pragma once

#include <QPlainTextEdit>

namespace selvarn {

// When the view shows its last line as it is resized, it shows its last line afterwards too; a
// reader who has scrolled up keeps the place instead, as a plain text view does.
class LogView final : public QPlainTextEdit {
    Q_OBJECT

  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace selvarn
