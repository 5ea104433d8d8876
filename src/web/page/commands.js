// The menu commands: Ny, Avslutt, the colours and the pause switch.
import {Text2, byId, hook, rules} from './dom.js';
import {chooseColour} from './dialogs.js';
import {live} from './live.js';
import {commands, overlayOpen} from './menus.js';
import {panelShowing, showLog} from './panel.js';
import {perform, playBack, waiting} from './playback.js';

// A new game: the log comes back first if the panel shows, then the rules start afresh.
async function mnuNew_Click() {
    if (panelShowing()) {
        showLog();
    }
    hook.underWay = false;
    live.begin();
    await playBack(rules.game.newGame());
    if (!overlayOpen()) {
        Text2.focus();
    }
}

// Leaving the game: the page cannot close a tab the player opened, so the game ends and a
// notice says so, with a way to start it again.
function mnuExit_Click() {
    waiting.length = 0;
    rules.game.delete();
    rules.game = null;
    hook.underWay = false;
    live.end();
    byId('Form1').hidden = true;
    byId('Closed').hidden = false;
    byId('ClosedTitle').focus();
}
byId('Restart').addEventListener('click', () => location.reload());

function mnuStopp_Click() {
    const item = byId('mnuStopp');
    const on = item.getAttribute('aria-checked') !== 'true';
    item.setAttribute('aria-checked', String(on));
    rules.game.setPauses(on);
}

Object.assign(commands, {
    mnuNew: () => perform(mnuNew_Click),
    mnuExit: () => perform(mnuExit_Click),
    mnuBack: () => perform(() => chooseColour('backgroundColor')),
    mnuFont: () => perform(() => chooseColour('color')),
    mnuStopp: () => perform(mnuStopp_Click),
});

// While a game is under way, leaving or reloading the page asks first. Nothing is stored.
window.addEventListener('beforeunload', (event) => {
    if (hook.underWay) {
        event.preventDefault();
        event.returnValue = '';
    }
});
