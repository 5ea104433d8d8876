// The layout on every screen, phones and tablets included.
//
// The log's font shrinks with the width so that 61 columns (the longest line of the game's own
// texts) fit without wrapping, down to Floor CSS pixels; below that the log scrolls sideways (its
// blocks are never narrower than 61 columns, see page.css). The page keeps to the part of the
// screen that the on-screen keyboard leaves, with the input line and the log's last line in view.
import {Text1, Text2, byId} from './dom.js';
import {log} from './log.js';

const Columns = 61;
const Floor = 9;  // CSS px: the smallest log font, still legible
const Largest = 16;  // CSS px: 12 pt, the window's

// The width of 61 columns of the log's font at a size (in CSS px), as the engine lays them out:
// some engines round each glyph's advance to a whole pixel at small sizes.
function lineWidth(size) {
    const probe = document.createElement('span');
    probe.className = 'column-probe';
    probe.style.fontSize = size + 'px';
    probe.textContent = '0'.repeat(Columns);
    document.body.appendChild(probe);
    const width = probe.getBoundingClientRect().width;
    probe.remove();
    return width;
}

function fitLog() {
    const style = getComputedStyle(Text1);
    const room = Text1.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // The largest size whose 61 columns fit the room, in steps of 1/20 px.
    let size = Largest;
    let width = lineWidth(size);
    for (let step = 0; width > room && size > Floor && step < 8; step += 1) {
        size = Math.max(Floor, Math.floor(size * room / width * 20) / 20);
        width = lineWidth(size);
    }
    while (width > room && size > Floor) {
        size = Math.max(Floor, size - 0.05);
        width = lineWidth(size);
    }
    const text = size.toFixed(2) + 'px';
    if (document.documentElement.style.getPropertyValue('--log-font') === text) {
        return;
    }
    // A player who has scrolled up keeps the line at the top of the view.
    const anchor = log.atEnd ? null : topRow();
    document.documentElement.style.setProperty('--log-font', text);
    // The narrowest a block of the log may be: 61 columns and a hair (the ch unit would say it
    // too, but some engines round it to a whole pixel).
    document.documentElement.style.setProperty('--log-line', (width + 0.5).toFixed(2) + 'px');
    if (anchor) {
        Text1.scrollTop += anchor.row.getBoundingClientRect().top - anchor.top;
    } else {
        Text1.scrollTop = Text1.scrollHeight;
    }
}

// The first row of the log that begins in view, and where it stands.
function topRow() {
    const top = Text1.getBoundingClientRect().top;
    for (const group of Text1.children) {
        if (group.getBoundingClientRect().bottom <= top) {
            continue;
        }
        for (const row of group.children) {
            const box = row.getBoundingClientRect();
            if (box.top >= top - 0.5) {
                return {row, top: box.top};
            }
        }
    }
    return null;
}

new ResizeObserver(fitLog).observe(byId('Client'));
fitLog();

// The on-screen keyboard: the page takes the height the keyboard leaves, goes back to its top
// and keeps the log's end in view when it was there.
const viewport = window.visualViewport;
if (viewport) {
    const fitScreen = () => {
        document.documentElement.style.setProperty('--screen-height', viewport.height + 'px');
        if (document.activeElement === Text2) {
            window.scrollTo(0, 0);
        }
        if (log.atEnd) {
            Text1.scrollTop = Text1.scrollHeight;
        }
    };
    viewport.addEventListener('resize', fitScreen);
    fitScreen();
}
