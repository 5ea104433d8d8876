// The window soak: ten thousand entries of the soak runs' random play typed into the real input
// line, pauses off. The window must not crash, the log must stay within its bound after every
// entry, its document must keep showing exactly the log, and the window must still answer at the
// end.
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
#include <set>

#include "form1.h"
#include "log_text.h"
#include "playing.h"
#include "random_player.h"
#include "split_mix_random.h"
#include "text.h"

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

// The entry the random player types at this point of the game, and whether it goes in key by key
// (plain ASCII; else it is put in whole, as a paste would: long lines, other scripts, control
// characters and broken UTF-8 in the input line, taken up to its first line break as a paste is).
std::pair<QString, bool> NextEntry(testing::RandomPlayer& player, const Game& game) {
    QString entry = QString::fromUtf8(player.Entry(game));
    bool plain = entry.size() <= 40;
    for (const QChar c : entry) {
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;  // keys QTest can type
    }
    if (!plain) {
        const std::size_t cut = FirstLineBreak(
            std::u16string_view(reinterpret_cast<const char16_t*>(entry.utf16()), entry.size()));
        if (cut != std::u16string_view::npos) {
            entry.truncate(static_cast<qsizetype>(cut));
        }
    }
    return {entry, plain};
}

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

    testing::RandomPlayer player(42);
    std::set<int> phases;
    std::int64_t mostYears = 0;
    for (int i = 0; i < kEntries; ++i) {
        const auto [entry, typed] = NextEntry(player, form.game());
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
        if (form.Command1->isEnabled() && player.Chance(0.02)) {
            QTest::mouseClick(form.Command1, Qt::LeftButton);
            QTest::mouseClick(form.Command1, Qt::LeftButton);
            ASSERT_TRUE(form.Text1->isVisible()) << "entry " << i;
        }
    }

    std::printf("window soak: %d entries, %zu phases reached, %lld years at most, %d pauses\n",
                kEntries, phases.size(), static_cast<long long>(mostYears), pauses);
    // The random play went through the menus, the trades, the build menu, an attack and past the
    // first year.
    for (const Phase phase : {Phase::Trade, Phase::BuyGreenhouses, Phase::SellWater, Phase::Build,
                              Phase::ConfirmAttack, Phase::AttackTarget}) {
        EXPECT_TRUE(phases.count(PhaseNumber(phase))) << "phase " << PhaseNumber(phase);
    }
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
