// The players' names as the window draws them: each name with direction controls isolated, so
// that they turn nothing of its line beyond the name. What is drawn only: the texts, what
// assistive technology reads and what is copied stay as the rules wrote them.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "name_isolation.h"

namespace selvarn {

class Game;

class DrawnNames {
  public:
    // The game whose players' names are isolated; until it is given, none is.
    void follow(const Game& game) { game_ = &game; }

    // The names in a line, with the names the game's players have now noted first.
    std::vector<NameSpan> spans(QStringView line);
    // The line as it is drawn, each name isolated.
    QString drawn(QStringView line);

  private:
    const Game* game_ = nullptr;
    NameIsolation isolation_;
};

}  // namespace selvarn
