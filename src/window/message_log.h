// The message log: the exact text the rules have written, and its mirror in the log's document.
#pragma once

#include <QString>

#include "log.h"

class QPlainTextEdit;
class QTextDocument;

namespace selvarn {

// Holds the log's text as the rules' edits leave it (the rules decide every cut and every append;
// see Log) and keeps a text document showing the same text, with every line break as a paragraph
// break: a CR LF pair, a lone CR and a lone LF each show as one.
//
// The document is edited incrementally: appends go to its end and cuts come off its front, and
// both are collected until flush(), which applies the cut and then the append, each as an edit of
// its own. The text is exact after every edit; the document matches it after every flush.
class MessageLog {
  public:
    // The document must be empty and must be changed by nobody else.
    explicit MessageLog(QTextDocument* document);

    // Applies one edit of the rules: its cut comes off the text's front, then its append goes on
    // the end. Every append begins with a blank or a CR, as the rules' appends do.
    void apply(const LogEdit& edit);

    // The widget that shows the document. From now on each flush reports its two edits to
    // assistive technology as that widget's text changes: the cut as a removal at the front with
    // the characters cut, the append as an insertion at the end. The widget's own reports are
    // turned off; they would give a removed text of blanks and line breaks as U+2029.
    void reportChangesOf(QPlainTextEdit* view);

    // Applies the collected edits to the document: the cut, then the append.
    void flush();
    // True while edits wait for flush().
    bool pending() const { return removePending_ > 0 || !appendPending_.isEmpty(); }

    const QString& text() const { return text_; }

  private:
    void append(const QString& piece);
    void cutFront(qsizetype count);
    // Drops count characters from the front of what the document will show after flush().
    void queueRemoval(qsizetype count);
    qsizetype documentLength() const;

    QTextDocument* document_;
    QPlainTextEdit* view_ = nullptr;
    QString text_;
    // Characters still to come off the document's front, then the text still to go on its end.
    qsizetype removePending_ = 0;
    QString appendPending_;
};

}  // namespace selvarn
