// The game's icon, drawn pixel by pixel at 16 x 16 and scaled up for the desktop.
#include "icon.h"

#include <QColor>
#include <QPixmap>
#include <array>
#include <string_view>

namespace selvarn {
namespace {

// One character per pixel: the night sky with stars, the Earth rising, a drill tower, the
// glass dome of the base and the grey Moon with its craters and a vein of gold.
constexpr std::array<std::string_view, 16> Design = {
    "................",  //
    ".*.......bbb....",  //
    "........bGbbb..*",  //
    "...*....bbGGb...",  //
    ".........bbb....",  //
    "..y.............",  //
    ".yyy.....*......",  //
    ".y.y............",  //
    ".yyy....ccc.....",  //
    ".y.y...ccwcc....",  //
    ".yyy..ccccccc...",  //
    "gggggggggggggggg",  //
    "ggdddggggggddggg",  //
    "gggggggOOgggggdg",  //
    "gdgggggOOggggggg",  //
    "gggggddggggggggg",  //
};

QRgb Colour(char pixel) {
    switch (pixel) {
        case '*':
            return qRgb(255, 255, 255);
        case 'b':
            return qRgb(30, 90, 220);
        case 'G':
            return qRgb(40, 170, 60);
        case 'y':
            return qRgb(230, 190, 40);
        case 'c':
            return qRgb(90, 210, 230);
        case 'w':
            return qRgb(235, 250, 255);
        case 'g':
            return qRgb(165, 165, 160);
        case 'd':
            return qRgb(100, 100, 96);
        case 'O':
            return qRgb(255, 215, 0);
        default:
            return qRgb(10, 12, 48);  // the sky
    }
}

}  // namespace

QImage SelvarnIconImage(int size) {
    QImage design(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            design.setPixel(
                x, y, Colour(Design[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
        }
    }
    if (size == 16) {
        return design;
    }
    return design.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QIcon SelvarnIcon() {
    QIcon icon;
    for (const int size : IconSizes) {
        icon.addPixmap(QPixmap::fromImage(SelvarnIconImage(size)));
    }
    return icon;
}

}  // namespace selvarn
