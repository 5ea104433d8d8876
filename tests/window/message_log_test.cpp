// The message log's text rule and its incremental mirror in a text document.
#include "message_log.h"

#include <gtest/gtest.h>

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <random>

#include "log_text.h"
#include "printers.h"

namespace selvarn {
namespace {

// The log rule itself, written as plainly as possible.
struct ReferenceLog {
    QString text;
    void printLine(const QString& line) {
        if (text.size() > 7000) {
            text = text.right(7000);
        }
        text += CrLf + line;
    }
    void echo(const QString& entry) { text += QLatin1Char(' ') + entry; }
};

// A document laid out as the log's widget lays it out.
struct Log {
    Log() { document.setDocumentLayout(new QPlainTextDocumentLayout(&document)); }
    QTextDocument document;
    MessageLog log{&document};
};

TEST(MessageLog, FirstLineGoesBehindALineBreak) {
    Log l;
    l.log.printLine(QStringLiteral("Velkommen"));
    l.log.flush();
    EXPECT_EQ(l.log.text(), QStringLiteral("\r\nVelkommen"));
    EXPECT_EQ(l.document.toPlainText(), QStringLiteral("\nVelkommen"));
    EXPECT_EQ(l.document.blockCount(), 2);
    EXPECT_TRUE(l.document.firstBlock().text().isEmpty());
}

TEST(MessageLog, EmptyLineAndEchoes) {
    Log l;
    l.log.printLine(QString());
    l.log.printLine(QStringLiteral("Hvor mangen spillere? (2-6)"));
    l.log.echo(QStringLiteral("3"));
    l.log.echo(QString());
    l.log.echo(QStringLiteral("  a b  "));
    l.log.flush();
    EXPECT_EQ(l.log.text(), QStringLiteral("\r\n\r\nHvor mangen spillere? (2-6) 3    a b  "));
    EXPECT_EQ(l.document.toPlainText(),
              QStringLiteral("\n\nHvor mangen spillere? (2-6) 3    a b  "));
}

TEST(MessageLog, EchoNeverCuts) {
    Log l;
    l.log.printLine(QString(7500, u'x'));
    l.log.echo(QString(600, u'y'));
    EXPECT_EQ(l.log.text().size(), 2 + 7500 + 1 + 600);
    l.log.flush();
    EXPECT_EQ(l.document.toPlainText(), Shown(l.log.text()));
}

TEST(MessageLog, ClearEmptiesTextAndDocument) {
    Log l;
    l.log.printLine(QStringLiteral("a"));
    l.log.flush();
    l.log.printLine(QStringLiteral("b"));
    l.log.clear();
    EXPECT_TRUE(l.log.text().isEmpty());
    l.log.flush();
    EXPECT_TRUE(l.document.isEmpty());
    l.log.printLine(QStringLiteral("c"));
    l.log.flush();
    EXPECT_EQ(l.log.text(), QStringLiteral("\r\nc"));
    EXPECT_EQ(l.document.toPlainText(), QStringLiteral("\nc"));
}

// Where the cut before a new line falls, and what the log then begins with.
struct CutCase {
    const char* name;
    QString before;  // the log's text before the new line
    QString begins;  // what the kept text must begin with
};

SELVARN_PRINT_CASE_NAME(CutCase)

class MessageLogCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(MessageLogCut, KeepsTheLast7000CharactersBeforeTheNewLine) {
    const CutCase& c = GetParam();
    for (const bool flushBefore : {true, false}) {
        SCOPED_TRACE(flushBefore ? "flushed before the cut" : "cut in the same batch");
        Log l;
        // Build the text from its lines, as the rules would.
        const QStringList lines = c.before.split(CrLf);
        ASSERT_TRUE(lines.front().isEmpty());
        for (qsizetype i = 1; i < lines.size(); ++i) {
            l.log.printLine(lines[i]);
        }
        ASSERT_EQ(l.log.text(), c.before);
        if (flushBefore) {
            l.log.flush();
        }
        l.log.printLine(QStringLiteral("ny"));
        const QString expected =
            (c.before.size() > 7000 ? c.before.right(7000) : c.before) + QStringLiteral("\r\nny");
        EXPECT_EQ(l.log.text(), expected);
        EXPECT_TRUE(l.log.text().startsWith(c.begins));
        l.log.flush();
        EXPECT_EQ(l.document.toPlainText(), Shown(expected));
    }
}

QString Lines(std::initializer_list<qsizetype> lengths) {
    QString text;
    char16_t letter = u'a';
    for (const qsizetype length : lengths) {
        text += CrLf + QString(length, QChar(letter++));
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLogCut,
    ::testing::Values(
        // 2 + 6998 = 7000 characters: nothing is cut.
        CutCase{"Exactly7000", Lines({6998}), QStringLiteral("\r\na")},
        CutCase{"Shorter", Lines({10, 20}), QStringLiteral("\r\na")},
        // 7001 characters: the CR goes, the log begins with a lone LF (an empty first line).
        CutCase{"InsideCrLf", Lines({6999}), QStringLiteral("\na")},
        // 7002: both break characters go, the log begins inside nothing but the line.
        CutCase{"AtLineStart", Lines({7000}), QStringLiteral("a")},
        // 7204: the cut falls 100 characters into the second line.
        CutCase{"InsideALine", Lines({100, 7100}), QString(7000, u'b')},
        // 7115: the cut falls between the CR and LF of the third line break.
        CutCase{"InsideALaterCrLf", Lines({50, 60, 6999}), QStringLiteral("\nc")}),
    [](const ::testing::TestParamInfo<CutCase>& c) { return std::string(c.param.name); });

TEST(MessageLog, BreaksInsideEntriesShowAsBreaks) {
    Log l;
    l.log.printLine(QStringLiteral("a"));
    l.log.echo(QStringLiteral("b\r"));
    l.log.flush();
    EXPECT_EQ(l.document.toPlainText(), QStringLiteral("\na b\n"));
    l.log.printLine(QStringLiteral("c"));  // a lone CR, then CR LF: two breaks
    l.log.echo(QStringLiteral("\r"));
    l.log.echo(QStringLiteral("\nd\r\ne"));  // the blank keeps this LF from the CR before it
    l.log.flush();
    EXPECT_EQ(l.log.text(), QStringLiteral("\r\na b\r\r\nc \r \nd\r\ne"));
    EXPECT_EQ(l.document.toPlainText(), QStringLiteral("\na b\n\nc \n \nd\ne"));
}

TEST(MessageLog, FlushIsOneDocumentEditAndOnlyFlushEdits) {
    Log l;
    int changes = 0;
    QObject::connect(&l.document, &QTextDocument::contentsChange, [&] { ++changes; });
    for (int i = 0; i < 40; ++i) {  // 40 lines of 302 characters and more: several cuts
        l.log.printLine(QString(300, u'z'));
        l.log.echo(QStringLiteral("1"));
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(l.log.pending());
    l.log.flush();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(l.log.pending());
    l.log.flush();
    EXPECT_EQ(changes, 1);  // nothing pending: no edit
    EXPECT_EQ(l.document.toPlainText(), Shown(l.log.text()));
}

TEST(MessageLog, AppendWithoutCutLeavesTheDocumentFront) {
    Log l;
    l.log.printLine(QStringLiteral("x"));
    l.log.flush();
    int position = -1;
    int removed = -1;
    QObject::connect(&l.document, &QTextDocument::contentsChange, [&](int p, int r, int) {
        position = p;
        removed = r;
    });
    l.log.printLine(QStringLiteral("y"));
    l.log.flush();
    EXPECT_EQ(removed, 0);
    EXPECT_GE(position, 1);  // the edit begins behind the text already shown
}

// Random appends, echoes, cuts and clears: the text always follows the rule, the document always
// shows the text, and a log flushed only now and then ends up exactly like one flushed after every
// call.
TEST(MessageLog, RandomUseKeepsTextAndDocumentExact) {
    std::mt19937 random(20240611);
    const auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const auto randomText = [&](int maxLength) {
        const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
        static const QString alphabet = QStringLiteral("abcø æ\r\n\r\n12") + QChar(0xD83D) +
                                        QChar(0xDE80);  // a surrogate pair too
        QString text;
        for (int i = 0; i < length; ++i) {
            text +=
                alphabet[std::uniform_int_distribution<qsizetype>(0, alphabet.size() - 1)(random)];
        }
        return text;
    };

    ReferenceLog reference;
    Log lineByLine;
    Log batched;
    int cutsInsideLine = 0;
    int cutsInsideCrLf = 0;
    int cutsIntoPending = 0;
    qsizetype flushedStillInText = 0;  // text characters the batched document already shows
    for (int step = 0; step < 6000; ++step) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        if (kind < 1) {
            reference.text.clear();
            flushedStillInText = 0;
            lineByLine.log.clear();
            batched.log.clear();
        } else if (kind < 60) {
            // Mostly short lines; sometimes lines longer than the whole kept text.
            const QString line = chance(3) ? randomText(9000) : randomText(120);
            if (reference.text.size() > 7000) {
                const qsizetype cut = reference.text.size() - 7000;
                if (reference.text[cut - 1] == u'\r' && reference.text[cut] == u'\n') {
                    ++cutsInsideCrLf;
                } else if (reference.text[cut - 1] != u'\n') {
                    ++cutsInsideLine;
                }
                if (cut > flushedStillInText) {
                    ++cutsIntoPending;
                }
                flushedStillInText = std::max<qsizetype>(0, flushedStillInText - cut);
            }
            reference.printLine(line);
            lineByLine.log.printLine(line);
            batched.log.printLine(line);
        } else {
            const QString entry = randomText(chance(5) ? 3000 : 12);
            reference.echo(entry);
            lineByLine.log.echo(entry);
            batched.log.echo(entry);
        }
        lineByLine.log.flush();
        ASSERT_EQ(lineByLine.log.text(), reference.text) << "step " << step;
        ASSERT_EQ(batched.log.text(), reference.text) << "step " << step;
        ASSERT_EQ(lineByLine.document.toPlainText(), Shown(reference.text)) << "step " << step;
        if (chance(8)) {
            batched.log.flush();
            flushedStillInText = batched.log.text().size();
            ASSERT_EQ(batched.document.toPlainText(), lineByLine.document.toPlainText())
                << "step " << step;
        }
    }
    batched.log.flush();
    EXPECT_EQ(batched.document.toPlainText(), lineByLine.document.toPlainText());
    EXPECT_EQ(MessageLog::displayText(reference.text), Shown(reference.text));
    // The run must have met every kind of cut, or it proves less than it claims.
    EXPECT_GT(cutsInsideLine, 0);
    EXPECT_GT(cutsInsideCrLf, 0);
    EXPECT_GT(cutsIntoPending, 0);
}

}  // namespace
}  // namespace selvarn
