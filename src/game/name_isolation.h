// Where a player's name stands in a drawn line, so that its direction controls (an embedding, an
// override or an isolate the name opens or ends) reach no further than the name itself. The texts
// never change: the front ends only draw each such name as an isolate of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace selvarn {

class Game;

// True when a text holds a direction control: LRE, RLE, PDF, LRO, RLO (U+202A..U+202E) or LRI,
// RLI, FSI, PDI (U+2066..U+2069). The marks (LRM, RLM, ALM) and the letters of right-to-left
// scripts are characters like any other and turn nothing around them that a letter would not.
bool HasDirectionControls(std::u16string_view text);

// One name in a line, in UTF-16 code units [begin, end). Drawn isolated, it is opened by `opens`
// first strong isolates (FSI) and ended by `closes` pop directional isolates (PDI): one of each,
// plus an opener for every PDI in the name that would end an isolate opened before it and a
// closer for every isolate the name opens and leaves open.
struct NameSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    int opens = 1;
    int closes = 1;

    friend bool operator==(const NameSpan&, const NameSpan&) = default;
};

// The names to isolate where lines are drawn: those of the players with direction controls.
// Names once noted stay noted, so lines written before a new game keep their names isolated.
class NameIsolation {
  public:
    // Notes a name; one without direction controls is left out (it shows as it always has).
    void note(std::string_view name);
    // Notes the names of the game's players.
    void noteNames(const Game& game);
    bool empty() const { return names_.empty(); }

    // Every noted name in a line, left to right, none overlapping: at each place the longest
    // name that stands there.
    std::vector<NameSpan> spans(std::u16string_view line) const;

  private:
    std::vector<std::u16string> names_;  // longest first
};

// A line as it is drawn: each span wrapped in its isolates. For drawing only; the line's text is
// what the rules wrote.
std::u16string IsolatedForDrawing(std::u16string_view line, const std::vector<NameSpan>& spans);

// Where a place in the line (a selection's end, the cursor) is in the line as drawn: a place
// before a span's begin or at it stays before its openers, one inside it or at its end goes
// with the name's characters.
std::size_t DrawnPosition(const std::vector<NameSpan>& spans, std::size_t position);

}  // namespace selvarn
