// The window soak: ten thousand random entries typed into the real input line, pauses off. The
// window must not crash, the log must stay within its bound after every entry, its document must
// keep showing exactly the log, and the window must still answer at the end.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>

#include "form1.h"
#include "log_text.h"
#include "playing.h"
#include "split_mix_random.h"

namespace selvarn {
namespace {

constexpr int kEntries = 10000;
constexpr auto kLogLimit = static_cast<qsizetype>(Log::Keep);

// The log as the document holds it: each line break (CR LF, a lone CR, a lone LF) a paragraph.
QString Held(const QString& text) {
    return Shown(text, QChar::ParagraphSeparator);
}

// The document's characters as they are: its plain text would turn no-break spaces into blanks.
QString DocumentText(const Form1& form) {
    return form.Text1->document()->toRawText();
}

// What a player at the keyboard might type: mostly answers the game can use, so the games go on
// through every menu, mixed with junk of every kind.
class Typist {
  public:
    explicit Typist(std::uint32_t seed) : engine_(seed) {}

    // The entry, and whether it goes in key by key (else it is pasted, as a long line would be).
    std::pair<QString, bool> next() {
        switch (below(20)) {
            case 0:
                return {QString(), true};
            case 1:
                return {QString(static_cast<qsizetype>(below(6) + 1), QLatin1Char(' ')), true};
            case 2:
                return {pick({"J", "N", "j", "n", "Ja", "nei"}), true};
            case 3:
                return {pick({"1e308",
                              "-1e308",
                              "1D-400",
                              "&HFFFFFFFFFFFF",
                              "&O777777777777",
                              "32767",
                              "-32768",
                              "32768",
                              "-32769",
                              "0.5",
                              "1.5",
                              "2.5",
                              "-0.5",
                              "1,5",
                              "+7",
                              "- 3",
                              "1 2 3",
                              "9e9",
                              "&H",
                              "E5",
                              "."}),
                        true};
            case 4:
                return {pick({"Ada", "Bo", "hallo", "kjøp", "abc123", "x"}), true};
            case 5:
                return {pick({"Åse Ødegård", "Zoë", "Ярослав", "李雷", "🌕 Månen", "ﬁ"}), false};
            case 6:
                return {junk(), false};
            case 7:
                return {longLine(), false};
            case 8:
                return {QString::number(static_cast<int>(below(200000)) - 100000), true};
            default:
                // Menu choices, counts and small amounts.
                return {QString::number(below(11)), true};
        }
    }

    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }

  private:
    QString pick(std::initializer_list<const char*> texts) {
        const auto index = below(static_cast<std::uint32_t>(texts.size()));
        return QString::fromUtf8(*(texts.begin() + index));
    }

    // Control characters and other oddities, line breaks aside (the input line has none).
    QString junk() {
        static const char16_t odd[] = {u'\t',   u'\x01',   u'\x07',   u'\x08', u'\x1b', u'\x7f',
                                       u'\xa0', u'\x2028', u'\xfeff', u'&',    u'%',    u'"'};
        QString text;
        const auto length = below(12) + 1;
        for (std::uint32_t i = 0; i < length; ++i) {
            text += below(2) == 0 ? QChar(odd[below(std::size(odd))])
                                  : QChar(static_cast<char16_t>(u'0' + below(10)));
        }
        return text;
    }

    QString longLine() {
        static const char* const pieces[] = {"9", "0", "1", "E", "x", "ø", " "};
        QString text;
        const auto length = 1000 + below(30000);
        text.reserve(static_cast<qsizetype>(length));
        const QString piece = QString::fromUtf8(pieces[below(std::size(pieces))]);
        while (text.size() < static_cast<qsizetype>(length)) {
            text += piece;
        }
        return text;
    }

    std::mt19937 engine_;
};

TEST(WindowSoak, TenThousandRandomEntriesKeepTheWindowSound) {
    Form1 form(std::make_unique<SplitMixRandom>(2137));
    int pauses = 0;
    form.setPauseLength([&pauses](int) {
        ++pauses;
        return 0;
    });
    form.setBeepFunction([] {});
    form.Form_Load();
    form.mnuStopp->trigger();  // the short pauses off, as the menu does
    ASSERT_EQ(form.game().PauseMs, 0);

    Typist typist(42);
    std::set<int> phases;
    std::int64_t mostYears = 0;
    for (int i = 0; i < kEntries; ++i) {
        const auto [entry, typed] = typist.next();
        if (typed) {
            QTest::keyClicks(form.Text2, entry);
        } else {
            form.Text2->setText(entry);
        }
        QTest::keyClick(form.Text2, Qt::Key_Return);
        // The attack's own pauses stay on with the switch off: they wait on the timer.
        ASSERT_TRUE(WaitUntilIdle(form)) << "entry " << i;
        ASSERT_TRUE(form.Text2->text().isEmpty()) << "entry " << i;

        // Each line cuts what went before to its last Keep characters: everything in front of
        // the newest line's CR LF fits in them; after it come that line and its echoes.
        const QString& log = form.logText();
        ASSERT_LE(log.lastIndexOf(CrLf), kLogLimit) << "entry " << i;
        if (log.lastIndexOf(CrLf) < 0) {
            ASSERT_LE(log.size(), kLogLimit) << "entry " << i;
        }
        phases.insert(PhaseNumber(form.game().Phase));
        mostYears = std::max<std::int64_t>(mostYears, form.game().Year - 2137);

        if (i % 500 == 0) {
            ASSERT_EQ(DocumentText(form), Held(log)) << "entry " << i;
            ASSERT_TRUE(form.Text1->textCursor().atEnd()) << "entry " << i;
        }
        // Now and then a look at the map and back, which the next Enter must not disturb.
        if (form.Command1->isEnabled() && typist.below(50) == 0) {
            QTest::mouseClick(form.Command1, Qt::LeftButton);
            QTest::mouseClick(form.Command1, Qt::LeftButton);
            ASSERT_TRUE(form.Text1->isVisible()) << "entry " << i;
        }
    }

    std::printf("window soak: %d entries, %zu phases reached, %lld years at most, %d pauses\n",
                kEntries, phases.size(), static_cast<long long>(mostYears), pauses);
    // The random play went through the menus, the build menu and past the first year.
    EXPECT_TRUE(phases.count(PhaseNumber(Phase::Trade)));
    EXPECT_TRUE(phases.count(PhaseNumber(Phase::Build)));
    EXPECT_GT(mostYears, 0);

    EXPECT_EQ(DocumentText(form), Held(form.logText()));
    EXPECT_TRUE(form.Text1->textCursor().atEnd());

    // Still answering: the event loop runs, and a new game greets and takes a count.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QTest::qWait(10);
    EXPECT_TRUE(fired);
    form.mnuNew->trigger();
    EXPECT_EQ(form.game().Phase, Phase::PlayerCount);
    QTest::keyClicks(form.Text2, QStringLiteral("3"));
    QTest::keyClick(form.Text2, Qt::Key_Return);
    EXPECT_TRUE(form.logText().endsWith(
        QStringLiteral("Hvor mangen spillere? (2-6) 3\r\nHva er ditt navn, spiller 1?")));
    EXPECT_EQ(form.game().PlayerCount, 3);
}

}  // namespace
}  // namespace selvarn
