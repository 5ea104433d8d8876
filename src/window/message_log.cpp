// The message log: its exact text, and the document of the log widget kept in step with it.
#include "message_log.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string>

#include "text.h"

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

void MessageLog::apply(const LogEdit& edit) {
    if (edit.cut > 0) {
        cutFront(std::min(static_cast<qsizetype>(edit.cut), text_.size()));
    }
    if (!edit.append.empty()) {
        // Decoded as the rules count it, so that later cuts fall on the same characters.
        const std::u16string piece = Utf16(edit.append);
        append(QString::fromUtf16(piece.data(), static_cast<qsizetype>(piece.size())));
    }
}

void MessageLog::append(const QString& piece) {
    // Every piece begins with a blank or a CR, never with an LF, so a CR at the end of the text
    // stays lone and its break stays as shown.
    appendPending_ += display(piece, 0);
    text_ += piece;
}

void MessageLog::cutFront(qsizetype count) {
    // Every character shows as one document character except a CR that begins a CR LF pair.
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

void MessageLog::reportChangesOf(QPlainTextEdit* view) {
    // The widget's text control reports every change of the document as one event spanning from
    // the first to the last position changed. Only when its connection is there to be cut do our
    // own reports take its place; otherwise the widget keeps reporting for itself.
    for (QObject* child : view->children()) {
        if (child->inherits("QWidgetTextControl") &&
            QObject::disconnect(document_, &QTextDocument::contentsChange, child, nullptr)) {
            view_ = view;
        }
    }
}

qsizetype MessageLog::documentLength() const {
    // The document counts one block separator more than its text holds.
    return document_->characterCount() - 1;
}

void MessageLog::flush() {
    if (!pending()) {
        return;
    }
    // Two edits, not one: a document reports one edit as one change from its first to its last
    // position, and the cut and the append together would span the whole log.
    const bool report = view_ != nullptr && QAccessible::isActive();
    QTextCursor cursor(document_);
    if (removePending_ > 0) {
        cursor.setPosition(0);
        cursor.setPosition(static_cast<int>(removePending_), QTextCursor::KeepAnchor);
        // The document marks its line breaks as U+2029; the widget's text reads them as LF.
        const QString removed =
            report ? cursor.selectedText().replace(QChar::ParagraphSeparator, LF) : QString();
        cursor.removeSelectedText();
        if (report) {
            QAccessibleTextRemoveEvent event(view_, 0, removed);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (!appendPending_.isEmpty()) {
        const int position = static_cast<int>(documentLength());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(appendPending_);
        if (report) {
            QAccessibleTextInsertEvent event(view_, position, appendPending_);
            QAccessible::updateAccessibility(&event);
        }
    }
    removePending_ = 0;
    appendPending_.clear();
}

}  // namespace selvarn
