// The input line and the colour prompt's entry: one-line boxes. The browser edits them as
// usual, also while an entry plays back; Enter in the input line takes its text as the next
// entry and clears the line at once, and the entry waits its turn.
import {Text2, firstLine, hook, rules} from './dom.js';
import {ColourEntry} from './dialogs.js';
import {overlayOpen} from './menus.js';
import {panelShowing} from './panel.js';
import {live} from './live.js';
import {perform, playBack} from './playback.js';

// Hands an entry to the rules. An entry that waited while the panel came up goes back to the
// front of the input line instead: Enter does nothing while the panel shows.
async function handleEntry(text, enteredAt) {
    if (panelShowing()) {
        Text2.setRangeText(text, 0, 0, 'end');
        return;
    }
    hook.entries += 1;
    hook.underWay = true;
    live.begin();
    await playBack(rules.game.enter(text));
    if (enteredAt !== undefined) {
        requestAnimationFrame(() => {
            hook.lastTurnMs = performance.now() - enteredAt;
        });
    }
    if (document.activeElement !== Text2 && !overlayOpen()) {
        Text2.focus();
    }
}

Text2.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) {
        return;
    }
    event.preventDefault();
    if (!hook.busy && panelShowing()) {
        return;  // Enter does nothing while the panel shows
    }
    const text = Text2.value;
    Text2.value = '';
    const enteredAt = hook.busy ? undefined : event.timeStamp;
    perform(() => handleEntry(text, enteredAt));
});

// Text put into a one-line box: only what comes before its first line break. Before the rules
// are loaded it waits for them, as the line-break rule is theirs.
function takeText(box, text) {
    const put = () => {
        box.setRangeText(firstLine(text), box.selectionStart, box.selectionEnd, 'end');
        box.dispatchEvent(new Event('input', {bubbles: true}));
    };
    if (rules.module) {
        put();
    } else {
        perform(put);
    }
}

function oneLineBox(box) {
    box.addEventListener('beforeinput', (event) => {
        const data = event.data ?? '';
        if (event.inputType === 'insertCompositionText' || data === '') {
            return;
        }
        if (!rules.module || rules.module.firstLineBreak(data) >= 0) {
            event.preventDefault();
            takeText(box, data);
        }
    });
    const take = (event, transfer) => {
        if (!transfer) {
            return;
        }
        event.preventDefault();
        takeText(box, transfer.getData('text/plain'));
    };
    box.addEventListener('paste', (event) => take(event, event.clipboardData));
    box.addEventListener('drop', (event) => {
        box.focus();
        take(event, event.dataTransfer);
    });
}
oneLineBox(Text2);
oneLineBox(ColourEntry);
