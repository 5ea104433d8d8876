// Drawing the session's steps. The rules' session owns the timeline: the page hands it every
// entry and command as it comes (forward) and draws the steps it hands back, in order. A wait
// first lets what came before it be painted (an animation frame), then waits its milliseconds on
// the one timer and hands the session its tick; a wait of no time (the computer's, with the
// pauses off) has nothing shown before it, and only lets the page's other tasks run first. A
// colour prompt or the error box waits for the player. The session says what runs when; the
// page only draws.
//
// Each step comes as an object with its fields by name (see web_game.cpp).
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
// The waits a test holds (hook.holdTimer), each one's length and end; null when the timer runs.
let held = null;

// The one timer: a wait of the session's (or the room's, for the computer's entry) lasts its
// milliseconds, or while a test holds the timer, until the test lets it go.
export const wait = (ms) => (held === null ? sleep(ms)
    : new Promise((resolve) => held.push({ms, end: resolve})));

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
    for (const [i, step] of steps.entries()) {
        switch (step.kind) {
            case 'edit':
                log.apply(step.cut, step.append);
                break;
            case 'show':
                log.show();
                break;
            case 'announce':
                live.announce(step.lines);
                break;
            case 'beep':
                beep();
                break;
            case 'map':
                Command1.disabled = step.value === 0;
                break;
            case 'view':
                showView(step.value === 1, step.text, step.lines);
                break;
            case 'pauses':
                byId('mnuStopp').setAttribute('aria-checked', String(step.value === 1));
                break;
            case 'clear-input':
                Text2.value = '';
                break;
            case 'restore-input': {
                // Before what was typed since, the caret kept where it was in that text.
                const [start, end] = [Text2.selectionStart, Text2.selectionEnd];
                Text2.setRangeText(step.text, 0, 0);
                Text2.setSelectionRange(start + step.text.length, end + step.text.length);
                break;
            }
            case 'begin':
                focusAfter ||= step.begins !== 'panel';
                break;
            case 'ask-colour':
                later(askColourIndex(), (entry) => rules.game.colourEntered(entry));
                return;
            case 'colour':
                setColour(step.target, step.value);
                break;
            case 'colour-error': {
                const rest = steps.slice(i + 1);
                later(showColourError(), () => rest);
                return;
            }
            case 'quit':
                quit();
                return;
            case 'computer':
                for (let seat = 1; seat < step.seats.length; seat++) {
                    const item = byId(`mnuSeat${seat}`);
                    item.setAttribute('aria-checked', String(step.seats[seat]));
                    item.setAttribute('aria-disabled', String(seat > step.value));
                }
                break;
            case 'wait':
                later(step.value === 0 ? wait(0) : nextFrame().then(() => wait(step.value)),
                    () => rules.game.tick());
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
hook.heldWaitsMs = () => (held === null ? [] : held.map((one) => one.ms));
hook.releaseTimer = () => {
    const ends = held ?? [];
    held = null;
    for (const {end} of ends) {
        end();
    }
};
