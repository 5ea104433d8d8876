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

    // Notes the names the game's players have now; before drawing.
    void noteNames();
    // True while no name needs isolating.
    bool empty() const { return isolation_.empty(); }

    // The names in a line.
    std::vector<NameSpan> spans(QStringView line) const;
    // The line as it is drawn, each name isolated.
    QString drawn(QStringView line) const;

  private:
    const Game* game_ = nullptr;
    NameIsolation isolation_;
};

}  // namespace selvarn
