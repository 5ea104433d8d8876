// The log done the plain way, for comparison: every new line re-sets the whole text of a
// QTextEdit (the text cut to its last Log::Keep characters, CR LF and the line) and puts the caret
// at the end; every echo re-sets the whole text with a blank and the entry appended.
#pragma once

#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <string_view>

#include "console.h"
#include "log.h"

namespace selvarn::bench {

class LiteralLogConsole final : public Console {
  public:
    static constexpr qsizetype Keep = static_cast<qsizetype>(Log::Keep);

    explicit LiteralLogConsole(QTextEdit* edit) : edit_(edit) {}

    void printLine(std::string_view text) override {
        if (text_.size() > Keep) {
            text_ = text_.right(Keep);
        }
        text_ += QStringLiteral("\r\n");
        text_ += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        edit_->setPlainText(text_);
        edit_->moveCursor(QTextCursor::End);
    }
    void echo(std::string_view text) override {
        text_ += QLatin1Char(' ');
        text_ += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        edit_->setPlainText(text_);
    }
    void clearLog() override {
        text_.clear();
        edit_->setPlainText(text_);
    }
    void beep() override {}
    void pause(int) override { edit_->repaint(); }
    void setMapButtonEnabled(bool) override {}

    const QString& text() const { return text_; }

  private:
    QTextEdit* edit_;
    QString text_;  // the log's text with its CR LF pairs, as the plain way keeps it
};

}  // namespace selvarn::bench
