// The room's status line: what the room says (a player joined or left, the server was lost and
// found, this screen is out of step, a link or a server that cannot be used), shown above the
// log and spoken once by the screen reader (a polite status region), never in the log, which
// stays the game's own. With no room it is empty and takes no room on the screen.
import {byId, hook} from './dom.js';

const Status = byId('RoomStatus');

// Shows and speaks a line. The line before it goes; a line said again is spoken again.
export function say(text) {
    hook.roomSaid.push(text);
    Status.textContent = '';
    // The region must see a change to speak: emptied now, filled at the next frame.
    requestAnimationFrame(() => {
        Status.textContent = text;
    });
}

export function clearStatus() {
    Status.textContent = '';
}

// Every line said so far, for tests.
hook.roomSaid = [];
