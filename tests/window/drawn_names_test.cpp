// A name's direction controls in the window: they turn nothing of the log's or the panel's lines
// beyond the name itself, while the texts, the log's document and what is copied keep them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "accessibility.h"
#include "form1.h"
#include "log_text.h"
#include "log_view.h"
#include "playing.h"
#include "split_mix_random.h"

namespace selvarn {
namespace {

// A name, and how it must show: its characters in the order they are drawn, without its
// direction controls.
struct NameCase {
    const char* label;
    QString name;
    QString shown;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

const NameCase NameCases[] = {
    // A right-to-left override never ended: "abc 123" turned around, and nothing after it.
    {"Override", QStringLiteral("Ola\u202Eabc 123"), QStringLiteral("Ola321 cba")},
    // A PDI that would end the name's isolate before the override.
    {"EndsAnIsolate", QStringLiteral("a\u2069\u202Ebc"), QStringLiteral("acb")},
    // An isolate the name leaves open, after the override.
    {"LeavesAnIsolateOpen", QStringLiteral("\u202Ebc\u2067"), QStringLiteral("cb")},
};

class DrawnNamesTest : public ::testing::TestWithParam<NameCase> {
  protected:
    void SetUp() override {
        form.setPauseLength([](int) { return 0; });
        form.setBeepFunction([] {});
        form.Form_Load();
        form.show();
        for (const QString& entry : {QStringLiteral("2"), Name, QStringLiteral("Bo"), QString()}) {
            Enter(form, entry);
        }
    }

    const QString Name = GetParam().name;
    Form1 form{std::make_unique<SplitMixRandom>(7)};
};

// The part of an image that is drawn on: the smallest rectangle holding every pixel that is not
// the colour of the top left one, in one format whatever the widget was drawn in. (A line that
// holds direction controls may sit a pixel or two lower in a taller row: the controls have a font
// of their own.)
QImage Ink(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return image.copy(ink).convertToFormat(QImage::Format_RGB32);
}

// The first row of a block as the view draws it, from the left edge, `width` pixels wide.
QImage Row(LogView& view, const QTextBlock& block, int width) {
    view.verticalScrollBar()->setValue(block.firstLineNumber());
    QCoreApplication::processEvents();
    const QRect at = view.cursorRect(QTextCursor(block));
    const QImage image = view.viewport()->grab().toImage();
    const double scale = image.devicePixelRatio();
    return image.copy(0, static_cast<int>(at.top() * scale), static_cast<int>(width * scale),
                      static_cast<int>(at.height() * scale));
}

TEST_P(DrawnNamesTest, TheHeadingShowsTheRestOfItsLineInItsOwnOrder) {
    const QString heading = QStringLiteral("Prospectors ") + Name + QStringLiteral(", spiller 1");
    QTextBlock block = form.Text1->document()->begin();
    while (block.isValid() && block.text() != heading) {
        block = block.next();
    }
    ASSERT_TRUE(block.isValid()) << "no heading of player 1 in the log";

    // The same row written out in the order it must show, with no direction controls at all.
    LogView reference;
    reference.setFont(form.Text1->font());
    reference.setPalette(form.Text1->palette());
    reference.setReadOnly(true);
    reference.setLineWrapMode(QPlainTextEdit::NoWrap);
    reference.resize(form.Text1->size());
    reference.setPlainText(QStringLiteral("Prospectors ") + GetParam().shown +
                           QStringLiteral(", spiller 1"));
    reference.show();
    const int width = form.Text1->viewport()->width();
    const QImage drawn = Ink(Row(*form.Text1, block, width));
    EXPECT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn, Ink(Row(reference, reference.document()->begin(), width)));

    // The log's text and what is copied keep the override where the name put it.
    EXPECT_TRUE(form.logText().contains(QStringLiteral("\r\n") + heading + QStringLiteral("\r\n")));
    form.Text1->selectAll();
    form.Text1->copy();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(heading + QStringLiteral("\n")));
}

TEST_P(DrawnNamesTest, ThePanelShowsTheRestOfTheNamesLineInItsOwnOrder) {
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(form));
    const QString text = form.Label1->text();
    const QString line =
        QStringLiteral(" Navn:              ") + Name + QStringLiteral(", Prospectors");
    ASSERT_TRUE(text.contains(QStringLiteral("\n") + line + QStringLiteral("\n")));

    // A panel of its own, following no game, with the line written out in the order it must show.
    StatusPanel reference(nullptr);
    reference.setFont(form.Label1->font());
    reference.setPalette(form.Label1->palette());
    reference.setFrameStyle(form.Label1->frameStyle());
    reference.setLineWidth(form.Label1->lineWidth());
    reference.setTextFormat(Qt::PlainText);
    reference.setAlignment(form.Label1->alignment());
    reference.resize(form.Label1->size());
    reference.setText(QString(text).replace(line, QStringLiteral(" Navn:              ") +
                                                      GetParam().shown +
                                                      QStringLiteral(", Prospectors")));
    // Line by line, as each shows.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int step = form.Label1->fontMetrics().lineSpacing();
    const QRect area(form.Label1->contentsRect().topLeft(),
                     QSize(500, step * static_cast<int>(lines.size())));
    const auto strips = [&](StatusPanel& panel) {
        const QImage image = panel.grab(area).toImage();
        const int scale = image.height() / area.height();
        std::vector<QImage> drawn;
        for (int i = 0; i < lines.size(); ++i) {
            drawn.push_back(Ink(image.copy(0, i * step * scale, image.width(), step * scale)));
        }
        return drawn;
    };
    const std::vector<QImage> drawn = strips(*form.Label1);
    const std::vector<QImage> expected = strips(reference);
    ASSERT_EQ(drawn.size(), expected.size());

    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i], expected[i]) << lines[static_cast<qsizetype>(i)].toStdString();
    }
    // Drawn with the override as it stands, the name's line shows otherwise.
    reference.setText(text);
    const int navn = static_cast<int>(lines.indexOf(line));
    EXPECT_NE(drawn[static_cast<std::size_t>(navn)],
              strips(reference)[static_cast<std::size_t>(navn)]);
}

INSTANTIATE_TEST_SUITE_P(Names, DrawnNamesTest, ::testing::ValuesIn(NameCases),
                         [](const ::testing::TestParamInfo<NameCase>& c) {
                             return std::string(c.param.label);
                         });

}  // namespace
}  // namespace selvarn
