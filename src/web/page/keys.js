// Access keys: Alt with the underlined letter of a menu or of the button; F10 to the menus.
import {Command1, byId} from './dom.js';
import {dialogOpen} from './dialogs.js';
import {closeMenu, keepFocus, menuBar, open, titles} from './menus.js';

document.addEventListener('keydown', (event) => {
    if (dialogOpen() || !byId('Closed').hidden) {
        return;
    }
    if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.shiftKey) {
        event.preventDefault();
        if (!menuBar.contains(document.activeElement)) {
            keepFocus(document.activeElement);
        }
        titles[0].focus();
        return;
    }
    if (!event.altKey || event.ctrlKey || event.metaKey) {
        return;
    }
    // The letter itself, or the key's place where Alt (Option) turns it into another sign.
    const key = /^[a-z]$/i.test(event.key) ? event.key.toLowerCase()
        : /^Key[A-Z]$/.test(event.code) ? event.code.slice(3).toLowerCase() : '';
    if (key === '') {
        return;
    }
    const title = titles.find((t) => t.dataset.key === key);
    if (title) {
        event.preventDefault();
        open(title, 0);
    } else if (!Command1.disabled && Command1.textContent[0].toLowerCase() === key) {
        event.preventDefault();
        closeMenu(false);
        Command1.focus();
        Command1.click();
    }
});
