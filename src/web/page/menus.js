// The menu bar: Fil, Rediger, Datamaskin and Nett, by mouse, touch and keyboard.
import {Text2, byId} from './dom.js';
import {dialogOpen} from './dialogs.js';

export const menuBar = byId('MenuBar');
export const titles = [byId('mnuFile'), byId('mnuColor'), byId('mnuComputer'), byId('mnuNet')];
let openMenu = null;
// The menu the mouse opened by moving onto its title while another was open: a click on that
// title then keeps it open, as it opens a closed one.
let hoverOpened = null;
let returnFocus = null;

// The menu commands by item id, filled in by the commands themselves.
export const commands = {};

export function overlayOpen() {
    return openMenu !== null || dialogOpen();
}

// Where the focus goes back to when the menus are left: where it was before them.
export function keepFocus(element) {
    returnFocus = element;
}

const listOf = (title) => byId(title.getAttribute('aria-controls'));
// The items a menu shows (Nett's seats only while this screen is in a room).
const itemsOf = (title) =>
    [...listOf(title).querySelectorAll('[role^="menuitem"]:not([hidden])')];

export function open(title, focusItem) {
    if (openMenu !== title) {
        if (openMenu) {
            closeMenu(false);
        }
        if (!menuBar.contains(document.activeElement)) {
            returnFocus = document.activeElement;
        }
        openMenu = title;
        title.setAttribute('aria-expanded', 'true');
        listOf(title).hidden = false;
    }
    if (focusItem !== undefined) {
        const items = itemsOf(title);
        items[(focusItem + items.length) % items.length].focus();
    }
}

export function closeMenu(restore) {
    if (!openMenu) {
        return;
    }
    openMenu.setAttribute('aria-expanded', 'false');
    listOf(openMenu).hidden = true;
    hoverOpened = null;
    const title = openMenu;
    openMenu = null;
    if (restore) {
        leaveMenus(title);
    }
}

function leaveMenus(fallback) {
    const back = returnFocus && returnFocus.isConnected && returnFocus !== document.body
        ? returnFocus : fallback;
    returnFocus = null;
    back.focus();
}

function choose(item) {
    closeMenu(true);
    commands[item.id]();
}

for (const title of titles) {
    // A click on a menu's title leaves the focus where it was until the menu opens.
    title.addEventListener('mousedown', (event) => event.preventDefault());
    title.addEventListener('click', () => {
        if (openMenu === title && hoverOpened !== title) {
            closeMenu(true);
        } else {
            open(title, 0);
        }
        hoverOpened = null;
    });
    // Moving the mouse over another title opens its menu; a tap does not (it is the click's).
    title.addEventListener('pointerenter', (event) => {
        if (event.pointerType === 'mouse' && openMenu && openMenu !== title) {
            open(title, 0);
            hoverOpened = title;
        }
    });
    title.addEventListener('keydown', (event) => {
        const at = titles.indexOf(title);
        switch (event.key) {
            case 'ArrowRight':
            case 'ArrowLeft': {
                const next = titles[(at + (event.key === 'ArrowRight' ? 1 : -1) + titles.length) %
                                    titles.length];
                if (openMenu) {
                    open(next, 0);
                } else {
                    next.focus();
                }
                break;
            }
            case 'ArrowDown':
            case 'Enter':
            case ' ':
                open(title, 0);
                break;
            case 'ArrowUp':
                open(title, -1);
                break;
            case 'Escape':
                closeMenu(false);
                leaveMenus(Text2);
                break;
            default:
                return;
        }
        event.preventDefault();
    });
    const list = listOf(title);
    list.addEventListener('click', (event) => {
        const item = event.target.closest('[role^="menuitem"]');
        if (item) {
            choose(item);
        }
    });
    list.addEventListener('pointermove', (event) => {
        const item = event.target.closest('[role^="menuitem"]');
        if (item && document.activeElement !== item) {
            item.focus();
        }
    });
    list.addEventListener('keydown', (event) => {
        const items = itemsOf(title);
        const at = items.indexOf(document.activeElement);
        const key = event.key.toLowerCase();
        const place = titles.indexOf(title);
        if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            const step = event.key === 'ArrowDown' ? 1 : -1;
            items[(at + step + items.length) % items.length].focus();
        } else if (event.key === 'Home' || event.key === 'End') {
            items[event.key === 'Home' ? 0 : items.length - 1].focus();
        } else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
            const step = event.key === 'ArrowRight' ? 1 : -1;
            open(titles[(place + step + titles.length) % titles.length], 0);
        } else if (event.key === 'Escape') {
            closeMenu(true);
        } else if (event.key === 'Tab') {
            closeMenu(true);
        } else if (event.key === 'Enter' || event.key === ' ') {
            if (at >= 0) {
                choose(items[at]);
            }
        } else if (!event.ctrlKey && !event.metaKey && items.some((i) => i.dataset.key === key)) {
            choose(items.find((i) => i.dataset.key === key));
        } else {
            return;
        }
        event.preventDefault();
    });
}

document.addEventListener('mousedown', (event) => {
    if (openMenu && !menuBar.contains(event.target)) {
        closeMenu(false);
        returnFocus = null;
    }
});
