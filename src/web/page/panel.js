// The Map button and the status panel: the current player's holdings in the log's place, as the
// session's view steps say.
import {Command1, Label1, Text1} from './dom.js';
import {fillIsolated} from './names.js';

// The caption, with '&' before its access key ("&Map", "&Text").
function setCaption(caption) {
    const at = caption.indexOf('&');
    const word = caption.slice(0, at) + caption.slice(at + 1);
    const key = document.createElement('span');
    key.className = 'key';
    key.textContent = word[at];
    Command1.replaceChildren(word.slice(0, at), key, word.slice(at + 1));
    Command1.setAttribute('aria-keyshortcuts', 'Alt+' + word[at]);
}

// The panel with its lines, each begun by a line break, or the log.
export function showView(panel, caption, lines) {
    setCaption(caption);
    if (panel) {
        fillIsolated(Label1, lines.map((line) => '\n' + line).join(''));
    }
    Label1.hidden = !panel;
    Text1.classList.toggle('covered', panel);
}
