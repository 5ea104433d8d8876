// The icon: one 16 x 16 design, and the packaging PNGs are that design in every size.
#include "icon.h"

#include <gtest/gtest.h>

#include <QSet>

#ifndef SELVARN_PACKAGING_DIR
#error "SELVARN_PACKAGING_DIR must name the packaging folder"
#endif

namespace selvarn {
namespace {

// The set drops repeated colours, so a blank or nearly plain picture of the right size still fails
// the count.
TEST(Icon, DesignIsAPictureOfItsOwn) {
    const QImage design = SelvarnIconImage(16);
    ASSERT_EQ(design.size(), QSize(16, 16));
    QSet<QRgb> colours;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            colours.insert(design.pixel(x, y));
        }
    }
    EXPECT_GE(colours.size(), 6);
}

TEST(Icon, EverySizeIsTheDesignEnlarged) {
    const QImage design = SelvarnIconImage(16);
    for (const int size : IconSizes) {
        SCOPED_TRACE(size);
        const QImage image = SelvarnIconImage(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        // Whole-number division maps each block of pixels to one design pixel: at size 48 the
        // block is 3, so x 0 to 2 read design column 0 and x 47 reads column 15. This needs sizes
        // that are multiples of 16.
        const int block = size / 16;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                ASSERT_EQ(image.pixel(x, y), design.pixel(x / block, y / block)) << x << "," << y;
            }
        }
    }
}

TEST(Icon, PackagingPngsMatchTheDesign) {
    for (const int size : IconSizes) {
        SCOPED_TRACE(size);
        const QString path =
            QStringLiteral(SELVARN_PACKAGING_DIR "/icons/hicolor/%1x%1/apps/selvarn.png").arg(size);
        QImage png(path);
        // QImage is null when the file is missing or can't be decoded, so the path is printed and
        // the test stops here.
        ASSERT_FALSE(png.isNull()) << path.toStdString();
        // QImage compares unequal when formats differ, so both sides are brought to RGB32 first,
        // which leaves alpha out of the comparison.
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32),
                  SelvarnIconImage(size).convertToFormat(QImage::Format_RGB32));
    }
}

TEST(Icon, WindowIconHoldsEverySize) {
    const QIcon icon = SelvarnIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : IconSizes) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

}  // namespace
}  // namespace selvarn
