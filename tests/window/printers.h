// Readable test failures: Qt strings print as text, not as arrays of 2-byte objects.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *out << '"' << shown.toStdString() << '"';
}

inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

inline void PrintTo(const QSize& s, std::ostream* out) {
    *out << "QSize(" << s.width() << " x " << s.height() << ")";
}

inline void PrintTo(const QColor& c, std::ostream* out) {
    *out << "QColor(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}

// Table rows print as their names.
#define SELVARN_PRINT_CASE_NAME(Case)                       \
    inline void PrintTo(const Case& c, std::ostream* out) { \
        *out << c.name;                                     \
    }
