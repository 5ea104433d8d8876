// What a screen reader is given to say, the same in every front end: every line the log gains
// once and in order (a line that holds nothing a voice would say, only white space, never), the
// computer's entries with their prompts, the status panel's lines as it comes up, and the
// session's own short lines (a seat or the pause switch changed).
//
// Announcements never outrun the listener: the lines wait until the session hands out a real
// wait (a pause of the rules, the computer's pause before its entry), a question (the colour
// dialog) or nothing more to do; then the log is shown as the edits have left it and all that
// waits goes as one announcement. A run of entries with no time between them (the computer's,
// with the pauses off) is one showing of the log and one announcement: a screen reader is not
// flooded with the log's changes either, and no announcement comes so soon after another that
// it would take the place of lines not yet heard.
//
// A seat the computer plays is heard by whoever sits at the screen: its menus and tables, read
// once this turn, are not read again after each of its purchases; only the lines that changed
// are (the result, the credits), each entry spoken with its prompt. The log's text is the game's
// all the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "step.h"

namespace selvarn {

class Announcements {
  public:
    // The session's line when seat n is handed to the computer or back to a person.
    static std::string SeatLine(int seat, bool computer);
    // The session's line when the pause switch has been switched.
    static std::string PausesLine(bool on);
    // The Map/Text button's caption as it is read out, without the mark of its access key: the
    // button tells no screen reader of a new caption, so the log coming back says it.
    static std::string CaptionLine(std::string_view caption);

    // An entry begins. `computerSeat` is the seat the computer types it for, 0 for an entry typed
    // at this screen (or a new game). `sameTurn`: the computer's entry leaves the game at a
    // prompt of that same seat, so that the lines it writes are that seat's own and what the
    // seat has heard this turn is not read again; an entry that ends the seat's turn is read
    // whole, for it writes the next seat's lines too. `elsewhere`: the entry was made at another
    // screen of a room; it is spoken with its prompt as the computer's are, at a prompt of no
    // seat too.
    void beginEntry(int computerSeat, bool sameTurn, bool elsewhere = false);
    // A line drawn into the log.
    void line(std::string text);
    // The entry echoed at the end of the log's last line: spoken as the line then reads, when
    // the computer typed it or another screen of a room (a person has heard what they typed).
    void echo(std::string_view entry);
    // The entry's calls have all been played.
    void played();
    // The log's text has changed: it is shown with the next announcement.
    void logChanged() { unshown_ = true; }
    // The log emptied: an echo lands on a new first line.
    void clear() { last_.clear(); }
    // A line of the session's own, spoken after what waits.
    void say(std::string text);
    // The status panel's lines, those that would be spoken.
    void panel(const std::vector<std::string>& lines);

    // Whether lines wait to be spoken.
    bool waiting() const { return !pending_.empty() || !segment_.empty(); }
    // Shows the log when it has changed (a Show step) and gives what waits as one announcement:
    // before the last step when that is a wait of some time or the colour dialog's question
    // (what a front end draws last before it waits), after it otherwise. Nothing while the last
    // step is a wait of no time: the run goes on.
    // While a wait of no time runs, what comes meanwhile (a key typed) waits for the run's end.
    void handOut(Steps& steps);
    // The wait of the last Wait step has ended.
    void waitEnded() { running_ = false; }

    // Nothing more is spoken: Avslutt.
    void stop();

  private:
    // The computer's lines since the last were sorted: those it has heard this turn left out,
    // and the prompt it ends at (`endsAtPrompt`) when heard before.
    void sort(bool endsAtPrompt = false);

    // The lines to give in the next announcement.
    std::vector<std::string> pending_;
    // The computer's lines of its entry not sorted yet.
    std::vector<std::string> segment_;
    // The lines of this entry, and those the seat has heard in this turn of the computer's.
    std::vector<std::string> entry_;
    std::vector<std::string> heard_;
    // The seat the entry in hand is the computer's for (0: typed here), the seat whose turn
    // `heard_` holds, and whether the entry's lines are sorted.
    int seat_ = 0;
    int turnSeat_ = 0;
    bool sorting_ = false;
    // Whether the entry in hand has been echoed, and whether its echo is spoken.
    bool echoed_ = false;
    bool spokenEcho_ = false;
    // A wait of no time was handed out and has not ended: a run of entries goes on.
    bool running_ = false;
    // The log has changed since it was last shown.
    bool unshown_ = false;
    // The log's last line as it reads: where an echo lands.
    std::string last_;
};

}  // namespace selvarn
