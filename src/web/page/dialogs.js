// The colour prompt and the error box, and the colours they give the log, the input line and
// the panel.
import {Label1, Text1, Text2, byId, rules} from './dom.js';

const ColourDialog = byId('ColourDialog');
export const ColourEntry = byId('ColourEntry');
const ErrorDialog = byId('ErrorDialog');

export function dialogOpen() {
    return document.querySelector('dialog[open]') !== null;
}

// Shows a modal box; resolves with the value of the button that closed it ('' for Escape).
function modal(dialog, first) {
    return new Promise((resolve) => {
        dialog.returnValue = '';
        dialog.addEventListener('close', () => resolve(dialog.returnValue), {once: true});
        dialog.showModal();
        first.focus();
        first.select?.();  // the pre-filled entry is selected, so typing replaces it
    });
}
byId('ColourOk').addEventListener('click', () => ColourDialog.close('ok'));
byId('ColourCancel').addEventListener('click', () => ColourDialog.close('cancel'));
ColourEntry.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
        event.preventDefault();
        ColourDialog.close('ok');
    }
});
byId('ErrorOk').addEventListener('click', () => ErrorDialog.close('ok'));
// OK is the error box's default button: Enter closes it wherever the focus is in it.
ErrorDialog.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
        event.preventDefault();
        ErrorDialog.close('ok');
    }
});

// The colour prompt: the text entered, or the empty text when it is cancelled.
export async function askColourIndex() {
    ColourEntry.value = '1';
    const pressed = await modal(ColourDialog, ColourEntry);
    return pressed === 'ok' ? ColourEntry.value : '';
}

// The error box for a colour index that is not 0..15.
export function showColourError() {
    return modal(ErrorDialog, byId('ErrorOk'));
}

// The log takes the colour (target 'background' or 'text'), the input line takes the log's and
// the panel the input line's; the panel's background never shows, as it is transparent.
export function setColour(target, index) {
    const property = target === 'text' ? 'color' : 'backgroundColor';
    Text1.style[property] = rules.module.colourHex(index);
    Text2.style[property] = Text1.style[property];
    if (property === 'color') {
        Label1.style.color = Text2.style.color;
    }
}
