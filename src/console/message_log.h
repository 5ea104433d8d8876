// The message log: the exact text the rules have written, and its mirror in the log's document.
#pragma once

#include <QString>

class QTextDocument;

namespace selvarn {

// Holds the log's text exactly as the rules build it (lines begun by CR LF, echoes appended to the
// last line, the front cut to the last 7000 characters before each new line) and keeps a text
// document showing the same text, with every line break as a paragraph break.
//
// The document is edited incrementally: appends go to its end and cuts come off its front, and
// both are collected until flush(), which applies them in one edit. The text is exact after every
// call; the document matches it after every flush.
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

    // Applies the collected edits to the document in one step.
    void flush();
    // True while edits wait for flush().
    bool pending() const { return removePending_ > 0 || !appendPending_.isEmpty(); }

    const QString& text() const { return text_; }
    QTextDocument* document() const { return document_; }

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
    QString text_;
    // Characters still to come off the document's front, then the text still to go on its end.
    qsizetype removePending_ = 0;
    QString appendPending_;
};

}  // namespace selvarn
