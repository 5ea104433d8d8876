// The message log's mirror of the rules' log: its text and its document after the rules' edits,
// wherever the rules cut (the rule itself is the rules' to test).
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

constexpr qsizetype Keep = static_cast<qsizetype>(Log::Keep);

// The rules' log, and the window's mirror of it in a document laid out as the log's widget lays
// it out: every call of the rules is applied to the mirror as the edit it made.
struct Mirror {
    Mirror() { document.setDocumentLayout(new QPlainTextDocumentLayout(&document)); }
    Log rules;
    QTextDocument document;
    MessageLog log{&document};

    void printLine(const QString& line) { log.apply(rules.printLine(line.toStdString())); }
    void echo(const QString& entry) { log.apply(rules.echo(entry.toStdString())); }
    void clear() { log.apply(rules.clear()); }
    void flush() { log.flush(); }
    QString rulesText() const {
        return QString::fromUtf16(rules.text().data(), static_cast<qsizetype>(rules.text().size()));
    }
};

TEST(MessageLog, FirstLineGoesBehindALineBreak) {
    Mirror l;
    l.printLine(QStringLiteral("Velkommen"));
    l.log.flush();
    EXPECT_EQ(l.log.text(), QStringLiteral("\r\nVelkommen"));
    EXPECT_EQ(l.document.toPlainText(), QStringLiteral("\nVelkommen"));
    EXPECT_EQ(l.document.blockCount(), 2);
    EXPECT_TRUE(l.document.firstBlock().text().isEmpty());
}

TEST(MessageLog, EmptyLineAndEchoes) {
    Mirror l;
    l.printLine(QString());
    l.printLine(QStringLiteral("Hvor mangen spillere? (2-6)"));
    l.echo(QStringLiteral("3"));
    l.echo(QString());
    l.echo(QStringLiteral("  a b  "));
    l.log.flush();
    EXPECT_EQ(l.log.text(), QStringLiteral("\r\n\r\nHvor mangen spillere? (2-6) 3    a b  "));
    EXPECT_EQ(l.document.toPlainText(),
              QStringLiteral("\n\nHvor mangen spillere? (2-6) 3    a b  "));
}

TEST(MessageLog, EchoNeverCuts) {
    Mirror l;
    l.printLine(QString(Keep + 500, u'x'));
    l.echo(QString(600, u'y'));
    EXPECT_EQ(l.log.text().size(), 2 + Keep + 500 + 1 + 600);
    EXPECT_EQ(l.log.text(), l.rulesText());
    l.log.flush();
    EXPECT_EQ(l.document.toPlainText(), Shown(l.log.text()));
}

TEST(MessageLog, ClearEmptiesTextAndDocument) {
    Mirror l;
    l.printLine(QStringLiteral("a"));
    l.log.flush();
    l.printLine(QStringLiteral("b"));
    l.clear();
    EXPECT_TRUE(l.log.text().isEmpty());
    l.log.flush();
    EXPECT_TRUE(l.document.isEmpty());
    l.printLine(QStringLiteral("c"));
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

TEST_P(MessageLogCut, FollowsTheRulesCutBeforeTheNewLine) {
    const CutCase& c = GetParam();
    for (const bool flushBefore : {true, false}) {
        SCOPED_TRACE(flushBefore ? "flushed before the cut" : "cut in the same batch");
        Mirror l;
        // Build the text from its lines, as the rules would.
        const QStringList lines = c.before.split(CrLf);
        ASSERT_TRUE(lines.front().isEmpty());
        for (qsizetype i = 1; i < lines.size(); ++i) {
            l.printLine(lines[i]);
        }
        ASSERT_EQ(l.log.text(), c.before);
        if (flushBefore) {
            l.log.flush();
        }
        l.printLine(QStringLiteral("ny"));
        EXPECT_EQ(l.log.text(), l.rulesText());
        EXPECT_TRUE(l.log.text().startsWith(c.begins));
        EXPECT_TRUE(l.log.text().endsWith(QStringLiteral("\r\nny")));
        l.log.flush();
        EXPECT_EQ(l.document.toPlainText(), Shown(l.rulesText()));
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
        // 2 + Keep - 2 = Keep characters: nothing is cut.
        CutCase{"ExactlyKeep", Lines({Keep - 2}), QStringLiteral("\r\na")},
        CutCase{"Shorter", Lines({10, 20}), QStringLiteral("\r\na")},
        // One more: the CR goes, the log begins with a lone LF (an empty first line).
        CutCase{"InsideCrLf", Lines({Keep - 1}), QStringLiteral("\na")},
        // Two more: both break characters go, the log begins inside nothing but the line.
        CutCase{"AtLineStart", Lines({Keep}), QStringLiteral("a")},
        // The cut falls 100 characters into the second line.
        CutCase{"InsideALine", Lines({100, Keep + 100}), QString(Keep, u'b')},
        // The cut falls between the CR and LF of the third line break.
        CutCase{"InsideALaterCrLf", Lines({50, 60, Keep - 1}), QStringLiteral("\nc")}),
    [](const ::testing::TestParamInfo<CutCase>& c) { return std::string(c.param.name); });

TEST(MessageLog, BreaksInsideEntriesShowAsBreaks) {
    Mirror l;
    l.printLine(QStringLiteral("a"));
    l.echo(QStringLiteral("b\r"));
    l.log.flush();
    EXPECT_EQ(l.document.toPlainText(), QStringLiteral("\na b\n"));
    l.printLine(QStringLiteral("c"));  // a lone CR, then CR LF: two breaks
    l.echo(QStringLiteral("\r"));
    l.echo(QStringLiteral("\nd\r\ne"));  // the blank keeps this LF from the CR before it
    l.log.flush();
    EXPECT_EQ(l.log.text(), QStringLiteral("\r\na b\r\r\nc \r \nd\r\ne"));
    EXPECT_EQ(l.document.toPlainText(), QStringLiteral("\na b\n\nc \n \nd\ne"));
}

TEST(MessageLog, FlushIsOneDocumentEditAndOnlyFlushEdits) {
    Mirror l;
    int changes = 0;
    QObject::connect(&l.document, &QTextDocument::contentsChange, [&] { ++changes; });
    for (int i = 0; i < 40; ++i) {  // 40 lines of 302 characters and more: several cuts
        l.printLine(QString(300, u'z'));
        l.echo(QStringLiteral("1"));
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
    Mirror l;
    l.printLine(QStringLiteral("x"));
    l.log.flush();
    int position = -1;
    int removed = -1;
    QObject::connect(&l.document, &QTextDocument::contentsChange, [&](int p, int r, int) {
        position = p;
        removed = r;
    });
    l.printLine(QStringLiteral("y"));
    l.log.flush();
    EXPECT_EQ(removed, 0);
    EXPECT_GE(position, 1);  // the edit begins behind the text already shown
}

// Random lines, echoes, cuts and clears: the mirror's text is always the rules' text, the document
// always shows it, and a log flushed only now and then ends up exactly like one flushed after
// every call.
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

    // One run of the rules; its edits go to a mirror flushed after every call and to one
    // flushed only now and then.
    Log rules;
    Mirror lineByLine;
    Mirror batched;
    const auto rulesText = [&] {
        return QString::fromUtf16(rules.text().data(), static_cast<qsizetype>(rules.text().size()));
    };
    int cutsInsideLine = 0;
    int cutsInsideCrLf = 0;
    int cutsIntoPending = 0;
    qsizetype flushedStillInText = 0;  // text characters the batched document already shows
    for (int step = 0; step < 6000; ++step) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(random);
        LogEdit edit;
        if (kind < 1) {
            flushedStillInText = 0;
            edit = rules.clear();
        } else if (kind < 60) {
            // Mostly short lines; sometimes lines longer than the whole kept text.
            const QString line = chance(3) ? randomText(Keep + 2000) : randomText(120);
            const QString before = rulesText();
            edit = rules.printLine(line.toStdString());
            const auto cut = static_cast<qsizetype>(edit.cut);
            if (cut > 0) {
                if (before[cut - 1] == u'\r' && before[cut] == u'\n') {
                    ++cutsInsideCrLf;
                } else if (before[cut - 1] != u'\n') {
                    ++cutsInsideLine;
                }
                if (cut > flushedStillInText) {
                    ++cutsIntoPending;
                }
                flushedStillInText = std::max<qsizetype>(0, flushedStillInText - cut);
            }
        } else {
            edit = rules.echo(randomText(chance(5) ? 3000 : 12).toStdString());
        }
        lineByLine.log.apply(edit);
        batched.log.apply(edit);
        lineByLine.log.flush();
        const QString text = rulesText();
        ASSERT_EQ(lineByLine.log.text(), text) << "step " << step;
        ASSERT_EQ(batched.log.text(), text) << "step " << step;
        ASSERT_EQ(lineByLine.document.toPlainText(), Shown(text)) << "step " << step;
        if (chance(8)) {
            batched.log.flush();
            flushedStillInText = batched.log.text().size();
            ASSERT_EQ(batched.document.toPlainText(), lineByLine.document.toPlainText())
                << "step " << step;
        }
    }
    batched.log.flush();
    EXPECT_EQ(batched.document.toPlainText(), lineByLine.document.toPlainText());
    // The run must have met every kind of cut, or it proves less than it claims.
    EXPECT_GT(cutsInsideLine, 0);
    EXPECT_GT(cutsInsideCrLf, 0);
    EXPECT_GT(cutsIntoPending, 0);
}

}  // namespace
}  // namespace selvarn
