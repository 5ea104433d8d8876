// The rules behind a window's session, for tests that set up a game directly.
#pragma once

#include "form1.h"
#include "session.h"

namespace selvarn {

struct SessionBackdoor {
    static Game& RulesOf(Session& session) { return session.game_; }
};

// The window's game, to change: the window itself only reads it.
inline Game& Rules(Form1& form) {
    return SessionBackdoor::RulesOf(form.session());
}

}  // namespace selvarn
