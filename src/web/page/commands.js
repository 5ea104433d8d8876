// The menu commands: Ny, Avslutt, the colours, the pause switch and the computer's seats, each
// handed to the session.
import {byId, hook} from './dom.js';
import {commands} from './menus.js';
import {forward} from './playback.js';

byId('Restart').addEventListener('click', () => location.reload());

Object.assign(commands, {
    mnuNew: () => forward((game) => game.newGame()),
    // Leaving the game: the page cannot close a tab the player opened, so the game ends and a
    // notice says so, with a way to start it again.
    mnuExit: () => forward((game) => game.quit()),
    mnuBack: () => forward((game) => game.chooseColour('background')),
    mnuFont: () => forward((game) => game.chooseColour('text')),
    mnuStopp: () => forward((game) => game.switchPauses()),
});

// Datamaskin > Spiller n: the computer plays seat n, or gives it back. A seat beyond the game's
// players cannot be chosen; the check mark follows the session's answer.
for (let seat = 1; seat <= 6; seat++) {
    const item = byId(`mnuSeat${seat}`);
    commands[item.id] = () => {
        if (item.getAttribute('aria-disabled') !== 'true') {
            const on = item.getAttribute('aria-checked') !== 'true';
            forward((game) => game.setComputer(seat, on));
        }
    };
}

// While a game is under way, leaving or reloading the page asks first. Nothing is stored.
window.addEventListener('beforeunload', (event) => {
    if (hook.underWay) {
        event.preventDefault();
        event.returnValue = '';
    }
});
