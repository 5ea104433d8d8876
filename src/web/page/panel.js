// The Map button and the status panel: the current player's holdings in the log's place.
import {Command1, Label1, Text1, rules} from './dom.js';
import {live} from './live.js';
import {fillIsolated} from './names.js';

export function panelShowing() {
    return !Label1.hidden;
}

function setCaption(word) {
    const key = document.createElement('span');
    key.className = 'key';
    key.textContent = word[0];
    Command1.replaceChildren(key, word.slice(1));
    Command1.setAttribute('aria-keyshortcuts', 'Alt+' + word[0]);
}

export function showLog() {
    setCaption('Map');
    Label1.hidden = true;
    Text1.classList.remove('covered');
}

// Map shows the panel and hands its lines, the empty one left out, to the live region once;
// Text brings the log back.
export function Command1_Click() {
    if (panelShowing()) {
        showLog();
        return;
    }
    const lines = rules.game.statusLines();
    setCaption('Text');
    fillIsolated(Label1, lines.map((line) => '\n' + line).join(''));
    Label1.hidden = false;
    Text1.classList.add('covered');
    live.begin();
    for (const line of lines) {
        if (line.trim() !== '') {
            live.line(line);
        }
    }
    live.show();
}
