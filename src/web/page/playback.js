// Drawing the session's steps. The rules' session owns the timeline: the page hands it every
// entry and command as it comes (forward) and draws the steps it hands back, in order. A wait
// first lets what came before it be painted (an animation frame), then waits its milliseconds on
// the one timer and hands the session its tick; a colour prompt or the error box waits for the
// player. The session says what runs when; the page only draws.
//
// The steps come five items a step: kind, text, number, cut and append (see web_game.cpp).
import {Command1, Text2, byId, hook, nextFrame, rules, sleep} from './dom.js';
import {live} from './live.js';
import {log} from './log.js';
import {beep} from './sound.js';
import {showView} from './panel.js';
import {askColourIndex, setColour, showColourError} from './dialogs.js';
import {overlayOpen} from './menus.js';

// True while the page waits for the timer, a frame or a dialog before drawing on.
let pending = false;
// An entry or a new game began in what is drawn: the input line takes the focus at its end.
let focusAfter = false;
// When the Enter handled at once was pressed, for hook.lastTurnMs.
let turnFrom;
const idleWaiters = [];
// The waits a test holds (hook.holdTimer), each one's end; null when the timer runs.
let held = null;

// The one timer: a wait of the session's lasts its milliseconds, or while a test holds the timer,
// until the test lets it go.
const wait = (ms) => (held === null ? sleep(ms) : new Promise((resolve) => held.push(resolve)));

// Resolves once the log's view is at its end and the live region holds what was shown.
const shown = () => Promise.all([log.scrolled, live.added]);

const busy = () => pending || (rules.game !== null && rules.game.busy());

function later(promise, then) {
    pending = true;
    promise.then((value) => {
        pending = false;
        if (rules.game !== null) {
            draw(then(value));
        }
    });
}

function quit() {
    rules.game.delete();
    rules.game = null;
    hook.underWay = false;
    live.end();
    byId('Form1').hidden = true;
    byId('Closed').hidden = false;
    byId('ClosedTitle').focus();
}

export function draw(steps) {
    for (let i = 0; i < steps.length; i += 5) {
        const text = steps[i + 1];
        const number = steps[i + 2];
        switch (steps[i]) {
            case 'L':
                log.apply(steps[i + 3], steps[i + 4]);
                break;
            case 'V':
                log.show();
                break;
            case 'A':
                for (const line of text.split('\n')) {
                    live.line(line);
                }
                live.show();
                break;
            case 'B':
                beep();
                break;
            case 'M':
                Command1.disabled = number === 0;
                break;
            case 'P':
                showView(number === 1, text, steps[i + 4]);
                break;
            case 'S':
                byId('mnuStopp').setAttribute('aria-checked', String(number === 1));
                break;
            case 'C':
                Text2.value = '';
                break;
            case 'R':
                Text2.setRangeText(text, 0, 0, 'end');
                break;
            case 'N':
                live.begin();
                focusAfter ||= text !== 'panel';
                break;
            case 'K':
                later(askColourIndex(), (entry) => rules.game.colourEntered(entry));
                return;
            case 'F':
                setColour(text, number);
                break;
            case 'E': {
                const rest = steps.slice(i + 5);
                later(showColourError(), () => rest);
                return;
            }
            case 'Q':
                quit();
                return;
            case 'D':
                for (let seat = 1; seat <= 6; seat++) {
                    const item = byId(`mnuSeat${seat}`);
                    item.setAttribute('aria-checked', String(text.includes(String(seat))));
                    item.setAttribute('aria-disabled', String(seat > number));
                }
                break;
            case 'W':
                later(nextFrame().then(() => wait(number)), () => rules.game.tick());
                return;
        }
    }
    hook.entries = rules.game.entries();
    hook.underWay = rules.game.underWay();
    if (busy()) {
        return;
    }
    if (focusAfter && document.activeElement !== Text2 && !overlayOpen()) {
        Text2.focus();
    }
    focusAfter = false;
    if (turnFrom !== undefined) {
        const from = turnFrom;
        turnFrom = undefined;
        requestAnimationFrame(() => {
            hook.lastTurnMs = performance.now() - from;
        });
    }
    for (const resolve of idleWaiters.splice(0)) {
        resolve(shown());
    }
}

// Hands input to the session and draws what it gives back. Input given before the rules are
// loaded is handed over once they are, in order.
export function forward(input) {
    if (rules.game === null) {
        hook.ready.then(() => rules.game !== null && draw(input(rules.game)));
        return;
    }
    draw(input(rules.game));
}

// Enter in the input line: the entry goes to the session with the time it was pressed.
export function forwardEntry(text, pressedAt) {
    if (rules.game !== null && !busy()) {
        turnFrom = pressedAt;
    }
    forward((game) => game.enter(text));
}

Object.defineProperty(hook, 'busy', {get: () => rules.game === null ? !hook.loaded : busy()});
hook.idle = () => (hook.busy ? new Promise((resolve) => idleWaiters.push(resolve)) : shown());
hook.logText = () => log.text;
// A test stands in for the timer: what it checks during a pause is then checked during one, however
// slow the machine. The page itself never holds it.
hook.holdTimer = () => {
    held ??= [];
};
hook.heldWaits = () => (held === null ? 0 : held.length);
hook.releaseTimer = () => {
    const ends = held ?? [];
    held = null;
    for (const end of ends) {
        end();
    }
};
