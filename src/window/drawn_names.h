// The players' names as the window draws them: each name with direction controls isolated, so
// that they turn nothing of its line beyond the name. What is drawn only: the texts, what
// assistive technology reads and what is copied stay as the rules wrote them.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "name_isolation.h"

namespace selvarn {

class DrawnNames {
  public:
    // The names to isolate, as the session notes them; until they are given, none is.
    void follow(const NameIsolation& names) { isolation_ = &names; }

    // True while no name needs isolating.
    bool empty() const { return isolation_ == nullptr || isolation_->empty(); }

    // The names in a line.
    std::vector<NameSpan> spans(QStringView line) const;
    // The line as it is drawn, each name isolated.
    QString drawn(QStringView line) const;

  private:
    const NameIsolation* isolation_ = nullptr;
};

}  // namespace selvarn
