// The log's scroll bar: it must look exactly like a plain scroll bar in every position, while it
// draws its groove from the kept picture.
#include "log_scroll_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include "printers.h"

namespace selvarn {
namespace {

struct BarCase {
    const char* name;
    int maximum;
    int pageStep;
    std::vector<int> values;  // set one after the other
};

SELVARN_PRINT_CASE_NAME(BarCase)

class LogScrollBarTest : public ::testing::TestWithParam<BarCase> {
  protected:
    // Both bars get the same size, range and page step, since any difference would show in the
    // compared pictures. The range is set before any value because QScrollBar clamps values to it.
    static void setUp(QScrollBar& bar, int maximum, int pageStep) {
        bar.resize(16, 450);
        bar.setRange(0, maximum);
        bar.setPageStep(pageStep);
    }
    static QImage picture(QScrollBar& bar) { return bar.grab().toImage(); }
};

TEST_P(LogScrollBarTest, LooksExactlyLikeAPlainBarInEveryStyle) {
    const BarCase& c = GetParam();
    for (const QString& name : QStyleFactory::keys()) {
        SCOPED_TRACE("style " + name.toStdString());
        // setStyle takes no ownership, so the style is declared before the bars and therefore
        // outlives them.
        const std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        ASSERT_TRUE(style);
        QScrollBar plain(Qt::Vertical);
        LogScrollBar ours;
        plain.setStyle(style.get());
        ours.setStyle(style.get());
        setUp(plain, c.maximum, c.pageStep);
        setUp(ours, c.maximum, c.pageStep);
        // The same two bars go through all values, so a groove kept from one position must still
        // be right at the next, as when 380 becomes 379 and the slider leaves the bottom.
        for (const int value : c.values) {
            SCOPED_TRACE("value " + std::to_string(value));
            plain.setValue(value);
            ours.setValue(value);
            EXPECT_EQ(picture(ours), picture(plain));
        }
        // The log's range follows its length: a longer log moves and shortens the slider.
        plain.setRange(0, c.maximum + 37);
        // In NothingToScroll this turns a range of 0 to 0 into 0 to 37, so a bar with nothing to
        // scroll gains a slider that moves.
        ours.setRange(0, c.maximum + 37);
        plain.setValue(plain.maximum());
        ours.setValue(ours.maximum());
        EXPECT_EQ(picture(ours), picture(plain));
    }
}

// The values mix both ends, their neighbours and the middle, and revisit the end in FullLog. Page
// step 24 against maxima from 0 to 5000 varies the slider's length.
INSTANTIATE_TEST_SUITE_P(
    Positions, LogScrollBarTest,
    ::testing::Values(BarCase{"FullLog", 380, 24, {380, 379, 377, 0, 190, 380}},
                      BarCase{"ShortLog", 3, 24, {0, 1, 3}}, BarCase{"NothingToScroll", 0, 24, {0}},
                      BarCase{"LongLog", 5000, 24, {5000, 2500, 1, 0}}),
    [](const ::testing::TestParamInfo<BarCase>& c) { return std::string(c.param.name); });

TEST(LogScrollBar, KeepsTheGrooveWhileOnlyTheSliderMoves) {
    LogScrollBar bar;
    bar.resize(16, 450);
    bar.setRange(0, 380);
    bar.setPageStep(24);
    bar.setValue(100);
    (void)bar.grab();
    // The first grab has no groove to reuse, so it must draw exactly one.
    const int drawn = bar.groovesDrawn();
    EXPECT_EQ(drawn, 1);
    bar.setValue(200);
    // Value 200 stays away from both ends of the old and the new range, so only the slider's place
    // and length change and the next grab must reuse the groove.
    bar.setRange(0, 383);
    (void)bar.grab();
    EXPECT_EQ(bar.groovesDrawn(), drawn);
    EXPECT_GE(bar.groovesKept(), 1);
}

TEST(LogScrollBar, DrawsTheGrooveAgainWhenItsLookChanges) {
    QScrollBar plain(Qt::Vertical);
    LogScrollBar ours;
    // The cast gives both list entries the type QScrollBar*, without which the loop's braced list
    // has no single type to deduce.
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&ours), &plain}) {
        bar->resize(16, 450);
        bar->setRange(0, 380);
        bar->setValue(100);
    }
    (void)ours.grab();
    // Value 100 is away from both ends, so the later moves to 0 and 380 are real changes of state.
    const int drawn = ours.groovesDrawn();

    // A new colour, a new size, the top or the bottom, and no longer enabled: each redraws.
    QPalette palette = plain.palette();
    palette.setColor(QPalette::Button, Qt::red);
    palette.setColor(QPalette::Window, Qt::darkGreen);
    plain.setPalette(palette);
    ours.setPalette(palette);
    EXPECT_EQ(ours.grab().toImage(), plain.grab().toImage());
    plain.resize(16, 300);
    ours.resize(16, 300);
    EXPECT_EQ(ours.grab().toImage(), plain.grab().toImage());
    plain.setValue(0);
    ours.setValue(0);
    EXPECT_EQ(ours.grab().toImage(), plain.grab().toImage());
    plain.setValue(380);
    ours.setValue(380);
    EXPECT_EQ(ours.grab().toImage(), plain.grab().toImage());
    plain.setEnabled(false);
    ours.setEnabled(false);
    EXPECT_EQ(ours.grab().toImage(), plain.grab().toImage());
    // Each of the five changes is followed by its own grab, so none can merge with the next:
    // palette, size, top, bottom and disabled add one drawing each.
    EXPECT_EQ(ours.groovesDrawn(), drawn + 5);
}

}  // namespace
}  // namespace selvarn
