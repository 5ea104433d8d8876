// Where a player's name stands in a drawn line, to draw it isolated.
#include "name_isolation.h"

#include <algorithm>

#include "game.h"
#include "text.h"

namespace selvarn {
namespace {

// Finds players' names that hold direction controls in a line and wraps them in isolates for
// drawing. Names are gathered first by note; spans then searches a line for them and has Measured
// count the isolates for each hit. IsolatedForDrawing and DrawnPosition both work from that
// result, so they need the spans of the very line they are given.
constexpr char16_t FirstStrongIsolate = u'\u2068';
constexpr char16_t PopDirectionalIsolate = u'\u2069';

bool IsIsolateInitiator(char16_t c) {
    return c >= u'\u2066' && c <= u'\u2068';
}

// The isolates a name needs around it: one more opener for each PDI that finds no isolate of the
// name's own to end, one more closer for each isolate the name leaves open.
NameSpan Measured(std::u16string_view line, std::size_t begin, std::size_t end) {
    NameSpan span{begin, end};
    int open = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (IsIsolateInitiator(line[i])) {
            ++open;
        } else if (line[i] == PopDirectionalIsolate) {
            if (open > 0) {
                --open;
            } else {
                // This PDI would end an isolate begun before the name, so an extra opener gives it
                // one to end: a name that is a single PDI gets opens 2.
                ++span.opens;
            }
        }
    }
    span.closes = span.opens + open;
    return span;
}

}  // namespace

bool HasDirectionControls(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'\u202A' && c <= u'\u202E') || (c >= u'\u2066' && c <= u'\u2069');
    });
}

void NameIsolation::note(std::string_view name) {
    std::u16string text = Utf16(name);
    // An empty name has no controls and stops here too, which spans relies on to move forward
    // after each match.
    if (!HasDirectionControls(text) ||
        std::find(names_.begin(), names_.end(), text) != names_.end()) {
        return;
    }
    // Inserting before the first shorter name keeps the list longest first, with equal lengths in
    // order of arrival.
    const auto at = std::find_if(names_.begin(), names_.end(), [&text](const std::u16string& n) {
        return n.size() < text.size();
    });
    names_.insert(at, std::move(text));
}

void NameIsolation::noteNames(const Game& game) {
    // Players[0] is unused and stays unnamed.
    for (const Player& player : game.Players) {
        note(player.Name);
    }
}

std::vector<NameSpan> NameIsolation::spans(std::u16string_view line) const {
    std::vector<NameSpan> found;
    if (names_.empty()) {
        return found;
    }
    for (std::size_t i = 0; i < line.size();) {
        // The first hit is the longest, thanks to the order of names_, so a name that begins with
        // another noted name is not cut short.
        const auto name = std::find_if(names_.begin(), names_.end(), [&](const std::u16string& n) {
            return line.substr(i).starts_with(n);
        });
        if (name == names_.end()) {
            ++i;
            continue;
        }
        found.push_back(Measured(line, i, i + name->size()));
        i += name->size();
    }
    return found;
}

// The spans must be in line order and not overlap, as spans returns them: span.begin - from is
// unsigned and would wrap otherwise.
std::u16string IsolatedForDrawing(std::u16string_view line, const std::vector<NameSpan>& spans) {
    std::u16string drawn;
    drawn.reserve(line.size() + spans.size() * 2);
    std::size_t from = 0;
    for (const NameSpan& span : spans) {
        drawn.append(line.substr(from, span.begin - from));
        drawn.append(static_cast<std::size_t>(span.opens), FirstStrongIsolate);
        drawn.append(line.substr(span.begin, span.end - span.begin));
        drawn.append(static_cast<std::size_t>(span.closes), PopDirectionalIsolate);
        from = span.end;
    }
    drawn.append(line.substr(from));
    return drawn;
}

// For one span [3, 8) with one opener and one closer, position 3 stays 3, 5 becomes 6, 8 becomes 9
// and 9 becomes 11.
std::size_t DrawnPosition(const std::vector<NameSpan>& spans, std::size_t position) {
    std::size_t drawn = position;
    for (const NameSpan& span : spans) {
        if (position <= span.begin) {
            break;
        }
        drawn += static_cast<std::size_t>(span.opens);
        if (position > span.end) {
            drawn += static_cast<std::size_t>(span.closes);
        }
    }
    return drawn;
}

}  // namespace selvarn
