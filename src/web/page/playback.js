// Playing back what the rules did, and running one thing at a time.
//
// The rules hand over each call as four items: its kind (P line, E echo, C clear, B beep,
// S pause, M Map button), its argument, and what it cut from the log's front and appended to it.
// A pause first shows what came before it, waits for an animation frame so that it is painted,
// then waits its milliseconds with a timer.
import {Command1, hook, nextFrame, sleep} from './dom.js';
import {live} from './live.js';
import {log} from './log.js';
import {beep} from './sound.js';

function show() {
    log.show();
    live.show();
}

export async function playBack(calls) {
    for (let i = 0; i < calls.length; i += 4) {
        const argument = calls[i + 1];
        log.apply(calls[i + 2], calls[i + 3]);
        switch (calls[i]) {
            case 'P':
                live.line(argument);
                break;
            case 'B':
                beep();
                break;
            case 'M':
                Command1.disabled = argument === 0;
                break;
            case 'S':
                if (argument > 0) {
                    show();
                    await nextFrame();
                    await sleep(argument);
                }
                break;
        }
    }
    show();
}

// Resolves once the log's view is at its end and the live region holds what was shown.
const shown = () => Promise.all([log.scrolled, live.added]);

// The entries and commands that wait for the one running, in order.
export const waiting = [];
const idleWaiters = [];

// Runs an action now, or after what runs already and what waits before it.
export function perform(action) {
    if (hook.busy) {
        waiting.push(action);
        return;
    }
    hook.busy = true;
    (async () => {
        await action();
        while (waiting.length > 0) {
            await waiting.shift()();
        }
        hook.busy = false;
        for (const resolve of idleWaiters.splice(0)) {
            resolve(shown());
        }
    })();
}

hook.idle = () => (hook.busy ? new Promise((resolve) => idleWaiters.push(resolve)) : shown());
hook.logText = () => log.text;
