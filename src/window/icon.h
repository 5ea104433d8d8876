// The game's icon: one 16 x 16 pixel picture, a base on the Moon under the Earth.
#pragma once

#include <QIcon>
#include <QImage>
#include <array>

namespace selvarn {

// The sizes the icon is made in for the desktop, the 16 x 16 design enlarged pixel by pixel.
inline constexpr std::array<int, 6> IconSizes = {16, 32, 48, 64, 128, 256};

// The design at size x size pixels (each design pixel becomes a square block).
QImage SelvarnIconImage(int size);

// Every size of IconSizes in one icon, for the window.
QIcon SelvarnIcon();

}  // namespace selvarn
