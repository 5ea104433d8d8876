// What a screen reader is given to say.
#include "announcements.h"

#include <utility>

#include "text.h"

namespace selvarn {

void Announcements::line(std::string text) {
    if (!BlankLine(text)) {
        unspoken_.push_back(std::move(text));
    }
}

void Announcements::show(Steps& steps) {
    steps.push_back(MakeStep(Step::Kind::Show));
    if (!unspoken_.empty()) {
        Step& announce = steps.emplace_back();
        announce.kind = Step::Kind::Announce;
        const std::size_t room = unspoken_.capacity();
        announce.lines = std::move(unspoken_);
        unspoken_ = {};
        unspoken_.reserve(room);  // the next entry's lines, most likely as many
    }
}

std::optional<Step> Announcements::Panel(const std::vector<std::string>& lines) {
    Step announce = MakeStep(Step::Kind::Announce);
    for (const std::string& line : lines) {
        if (!BlankLine(line)) {
            announce.lines.push_back(line);
        }
    }
    if (announce.lines.empty()) {
        return std::nullopt;
    }
    return announce;
}

Step Announcements::Caption(std::string_view caption) {
    Step announce = MakeStep(Step::Kind::Announce);
    std::string& spoken = announce.lines.emplace_back();
    for (const char c : caption) {
        if (c != '&') {
            spoken += c;
        }
    }
    return announce;
}

}  // namespace selvarn
