// The page's elements, the hook that tests and benchmarks read, and the game's shared state.
//
// Hook for tests and benchmarks, window.selvarn:
//   ready          a promise, resolved once the greeting is painted
//   holdTimer()    holds the page's one timer: each wait of the session's lasts until
//                  releaseTimer()
//   heldWaits()    the number of waits held
//   heldWaitsMs()  the length of each wait held, in milliseconds, in the order they began
//   releaseTimer() ends the held waits, as the timer firing would, and gives the timer back to
//                  the clock
//   idle()         a promise, resolved when no entry or command is handled or played back or
//                  waits, the log's view has gone to its end and the live region holds the
//                  lines shown
//   busy           true while an entry or a command is handled or played back, or waits
//   loaded         true once the greeting is painted
//   entries        the number of entries handed to the rules from the input line so far
//   beeps          the number of beeps sounded so far
//   seeded         true when the seed parameter was used
//   underWay       true while a game is under way: leaving the page then asks first
//   logText()      the log's exact text (lines begun by CR LF), the same as Text1.textContent
//   pauseMs()      the rules' switchable pause in milliseconds, 0 when switched off
//   firstPaintMs   milliseconds from the start of the page's navigation to the greeting painted
//   lastTurnMs     milliseconds from the last Enter handled at once to the animation frame after
//                  its lines were shown

export const byId = (id) => document.getElementById(id);
export const Text1 = byId('Text1');
export const Text2 = byId('Text2');
export const Command1 = byId('Command1');
export const Label1 = byId('Label1');
export const Live = byId('Live');

// The rules: the module once it is loaded, and the one game of the page.
export const rules = {module: null, game: null};

export const hook = {
    ready: null,
    loaded: false,
    entries: 0,
    beeps: 0,
    seeded: false,
    underWay: false,
    firstPaintMs: null,
    lastTurnMs: null,
    logText: null,
    pauseMs: () => rules.game.pauseMs(),
    idle: null,
};
window.selvarn = hook;

export const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What comes before the first line break of any kind (the rules' own test of a line break).
export function firstLine(text) {
    const at = rules.module.firstLineBreak(text);
    return at < 0 ? text : text.slice(0, at);
}

// The decimal separator of the browser's language, which the game writes numbers with.
export function decimalSeparator() {
    try {
        const parts = new Intl.NumberFormat(navigator.language).formatToParts(1.5);
        return parts.find((part) => part.type === 'decimal')?.value ?? '.';
    } catch {
        return '.';
    }
}
