// The message log: its exact text, and the document of the log widget kept in step with it.
#include "message_log.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace selvarn {
namespace {

constexpr QChar CR = u'\r';
constexpr QChar LF = u'\n';

// The document text of text[from, end): a CR directly followed by an LF shows nothing (the LF
// shows the break), any other CR or LF is one break.
QString display(QStringView text, qsizetype from) {
    QString shown;
    shown.reserve(text.size() - from);
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == CR) {
            if (i + 1 < text.size() && text[i + 1] == LF) {
                continue;
            }
            shown += LF;
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

MessageLog::MessageLog(QTextDocument* document) : document_(document) {}

QString MessageLog::displayText(const QString& text) {
    return display(text, 0);
}

void MessageLog::printLine(const QString& line) {
    if (text_.size() > Keep) {
        cutFront(text_.size() - Keep);
    }
    append(QStringLiteral("\r\n") + line);
}

void MessageLog::echo(const QString& entry) {
    append(QLatin1Char(' ') + entry);
}

void MessageLog::clear() {
    text_.clear();
    removePending_ = documentLength();
    appendPending_.clear();
}

void MessageLog::append(const QString& piece) {
    // Every piece begins with a blank or a CR, never with an LF, so a CR at the end of the text
    // stays lone and its break stays as shown.
    appendPending_ += display(piece, 0);
    text_ += piece;
}

void MessageLog::cutFront(qsizetype count) {
    // Every character shows as one document character except a CR that begins a CR LF pair.
    // Looking one character past the cut is safe: something always remains after it.
    qsizetype shown = count;
    for (qsizetype i = 0; i < count; ++i) {
        if (text_[i] == CR && i + 1 < text_.size() && text_[i + 1] == LF) {
            --shown;
        }
    }
    queueRemoval(shown);
    text_.remove(0, count);
}

void MessageLog::queueRemoval(qsizetype count) {
    const qsizetype fromDocument = std::min(count, documentLength() - removePending_);
    removePending_ += fromDocument;
    appendPending_.remove(0, count - fromDocument);
}

qsizetype MessageLog::documentLength() const {
    // The document counts one block separator more than its text holds.
    return document_->characterCount() - 1;
}

void MessageLog::flush() {
    if (!pending()) {
        return;
    }
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    if (removePending_ > 0) {
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(removePending_), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (!appendPending_.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(appendPending_);
    }
    cursor.endEditBlock();
    removePending_ = 0;
    appendPending_.clear();
}

}  // namespace selvarn
