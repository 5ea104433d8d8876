// The log's texts as the window's tests build them, independently of the game's own code.
#pragma once

#include <QChar>
#include <QString>

namespace selvarn {

// The pair that begins every line of the log.
inline const QString CrLf = QStringLiteral("\r\n");

// How the log's document reads a log text: every CR LF pair, then every remaining CR and every
// LF, becomes one line break, written as lineBreak.
inline QString Shown(QString text, QChar lineBreak = u'\n') {
    text.replace(CrLf, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lineBreak != u'\n') {
        text.replace(QLatin1Char('\n'), lineBreak);
    }
    return text;
}

}  // namespace selvarn
