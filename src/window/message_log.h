// The message log: the exact text the rules have written, and its mirror in the log's document.
#pragma once

#include <QString>

class QPlainTextEdit;
class QTextDocument;

namespace selvarn {

// Holds the log's text exactly as the rules build it (lines begun by CR LF, echoes appended to the
// last line, the front cut to the last 7000 characters before each new line) and keeps a text
// document showing the same text, with every line break as a paragraph break.
//
// The document is edited incrementally: appends go to its end and cuts come off its front, and
// both are collected until flush(), which applies the cut and then the append, each as an edit of
// its own. The text is exact after every call; the document matches it after every flush.
class MessageLog {
  public:
    // The number of characters of older text kept before a new line.
    static constexpr qsizetype Keep = 7000;

    // The document must be empty and must be changed by nobody else.
    explicit MessageLog(QTextDocument* document);

    // Cuts the text to its last Keep characters, then appends CR LF and the line.
    void printLine(const QString& line);
    // Appends one blank and the entry, without cutting.
    void echo(const QString& entry);
    // Empties the log.
    void clear();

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

    // How a log text reads in the document: CR LF, a lone CR and a lone LF are each one line
    // break ('\n'); every other character stays as it is.
    static QString displayText(const QString& text);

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
