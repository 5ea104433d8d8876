// What a screen reader is given to say.
#include "announcements.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "text.h"

namespace selvarn {

std::string Announcements::SeatLine(int seat, bool computer) {
    return "Spiller " + std::to_string(seat) +
           (computer ? " spilles av datamaskinen" : " spilles av deg");
}

std::string Announcements::PausesLine(bool on) {
    return on ? "Pauser slått på" : "Pauser slått av";
}

std::string Announcements::CaptionLine(std::string_view caption) {
    std::string spoken;
    for (const char c : caption) {
        if (c != '&') {
            spoken += c;
        }
    }
    return spoken;
}

void Announcements::beginEntry(int computerSeat, bool sameTurn, bool elsewhere) {
    sort();
    if (computerSeat == 0) {
        heard_.clear();
        turnSeat_ = 0;
    } else if (computerSeat != turnSeat_) {
        // The seat's turn begins: it has heard what the entry before wrote (its news, its menu).
        heard_ = std::move(entry_);
        turnSeat_ = computerSeat;
    }
    entry_.clear();
    echoed_ = false;
    spokenEcho_ = computerSeat != 0 || elsewhere;
    seat_ = computerSeat;
    sorting_ = computerSeat != 0 && sameTurn;
    if (computerSeat != 0 && !sameTurn) {
        turnSeat_ = 0;  // the next entry begins a turn, whoever's it is
    }
}

void Announcements::line(std::string text) {
    last_ = text;
    if (BlankLine(text)) {
        return;
    }
    entry_.push_back(text);
    (sorting_ ? segment_ : pending_).push_back(std::move(text));
}

void Announcements::echo(std::string_view entry) {
    last_ += ' ';
    last_ += entry;
    // Only the entry's own echo: the rules' re-entries echo nothing at the end of a line.
    if (spokenEcho_ && !echoed_ && !BlankLine(last_)) {
        sort();
        pending_.push_back(last_);
    }
    echoed_ = true;
}

void Announcements::played() {
    sort(sorting_);
}

void Announcements::say(std::string text) {
    sort();
    pending_.push_back(std::move(text));
}

void Announcements::panel(const std::vector<std::string>& lines) {
    sort();
    for (const std::string& line : lines) {
        if (!BlankLine(line)) {
            pending_.push_back(line);
        }
    }
}

void Announcements::sort(bool endsAtPrompt) {
    if (segment_.empty()) {
        return;
    }
    // A line is left out when it belongs to a run of two or more lines, one after another, that
    // the seat heard in the same order this turn: a menu or a table read again. A single line
    // heard before (a result, a prompt) is read again.
    const std::size_t count = segment_.size();
    const std::size_t heard = heard_.size();
    std::vector<std::size_t> longest(count, 0);
    // run[j]: how many lines from the segment's line i on match the heard ones from j on.
    std::vector<std::size_t> run(heard + 1, 0);
    std::vector<std::size_t> after(heard + 1, 0);
    for (std::size_t i = count; i-- > 0;) {
        for (std::size_t j = heard; j-- > 0;) {
            run[j] = segment_[i] == heard_[j] ? after[j + 1] + 1 : 0;
            longest[i] = std::max(longest[i], run[j]);
        }
        std::swap(run, after);
    }
    std::size_t leftOutTo = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (longest[i] >= 2) {
            leftOutTo = std::max(leftOutTo, i + longest[i]);
        }
        // The last line of an entry that leaves the seat at a prompt is that prompt: heard
        // before, it is spoken with the seat's next entry, in the echoed line.
        const bool heardPrompt =
            endsAtPrompt && i + 1 == count &&
            std::find(heard_.begin(), heard_.end(), segment_[i]) != heard_.end();
        if (i >= leftOutTo && !heardPrompt) {
            pending_.push_back(segment_[i]);
        }
    }
    heard_.insert(heard_.end(), std::make_move_iterator(segment_.begin()),
                  std::make_move_iterator(segment_.end()));
    segment_.clear();
}

void Announcements::handOut(Steps& steps) {
    sort();
    if (!steps.empty() && steps.back().kind == Step::Kind::Wait && steps.back().value == 0) {
        running_ = true;  // no time passes before what comes next: it is spoken with it
    }
    if (running_ || (pending_.empty() && !unshown_)) {
        return;
    }
    auto at = steps.end();
    if (!steps.empty()) {
        const Step& last = steps.back();
        if (last.kind == Step::Kind::Wait || last.kind == Step::Kind::AskColour) {
            at = steps.end() - 1;
        }
    }
    if (unshown_) {
        unshown_ = false;
        at = steps.insert(at, MakeStep(Step::Kind::Show)) + 1;
    }
    if (!pending_.empty()) {
        Step announce = MakeStep(Step::Kind::Announce);
        announce.lines = std::exchange(pending_, {});
        steps.insert(at, std::move(announce));
    }
}

void Announcements::stop() {
    pending_.clear();
    segment_.clear();
    entry_.clear();
    heard_.clear();
    seat_ = 0;
    turnSeat_ = 0;
    sorting_ = false;
    running_ = false;
    unshown_ = false;
    last_.clear();
}

}  // namespace selvarn
