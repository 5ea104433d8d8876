// The input line and the colour prompt's entry: one-line boxes. The browser edits them as
// usual, also while an entry plays back; Enter in the input line hands its text to the session,
// which clears the line and runs the entry in its turn.
import {Text2, firstLine, rules} from './dom.js';
import {ColourEntry} from './dialogs.js';
import {forward, forwardEntry} from './playback.js';

Text2.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) {
        return;
    }
    event.preventDefault();
    forwardEntry(Text2.value, event.timeStamp);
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
        forward(() => {
            put();
            return [];
        });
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
