// The log: its exact text, and the element showing it.
//
// One block per line, each holding the line's text and the line break that ends it (the one
// that begins the next line). A line break at the end of a block shows nothing more, so every
// block is one row of the log. The element's text is the log's text. The blocks go in groups of
// GroupLines, each group laid out on its own, so that a new line lays out its own block and its
// group, the cut the first group, and the rest of the log is only moved.
//
// The page never decides what the log holds: each call of the rules says what it cut from the
// front and what it appended, and the log only applies that. A line that holds a name with
// direction controls shows the name isolated (names.js); its block's text stays the line's.
import {Text1} from './dom.js';
import {fillIsolated, mayHoldNames} from './names.js';

const GroupLines = 32;

export const log = {
    text: '',
    changed: false,
    atEnd: true,
    scrolled: null,

    // One call's edit: cut characters (UTF-16 code units) off the front, then append a text.
    // Each line break appended ends the last block and begins a new one.
    apply(cut, append) {
        if (cut > 0) {
            this.cutFront(cut);
        }
        if (append === '') {
            return;
        }
        this.text += append;
        let from = 0;
        for (let at = append.indexOf('\n'); at >= 0; at = append.indexOf('\n', from)) {
            this.addToLastLine(append.slice(from, at + 1));
            this.newLine();
            from = at + 1;
        }
        if (from < append.length) {
            this.addToLastLine(append.slice(from));
        }
        this.changed = true;
    },
    addToLastLine(piece) {
        const text = this.lastLine();
        text.appendData(piece);
        if (mayHoldNames(piece)) {
            const block = text.parentNode;
            fillIsolated(block, block.textContent);
        }
    },
    // The text at the end of the log's last line (an empty first line if the log is empty).
    lastLine() {
        const block = Text1.lastChild?.lastChild;
        if (!block) {
            return this.newLine();
        }
        const last = block.lastChild;
        return last.nodeType === Node.TEXT_NODE
            ? last : block.appendChild(document.createTextNode(''));
    },
    newLine() {
        let group = Text1.lastChild;
        if (group === null || group.childElementCount >= GroupLines) {
            group = Text1.appendChild(document.createElement('div'));
            group.className = 'group';
        }
        const block = group.appendChild(document.createElement('div'));
        return block.appendChild(document.createTextNode(''));
    },
    cutFront(count) {
        this.changed = true;
        if (count >= this.text.length) {
            this.text = '';
            Text1.replaceChildren();
            return;
        }
        this.text = this.text.slice(count);
        for (let left = count; left > 0;) {
            const group = Text1.firstChild;
            const block = group.firstChild;
            const text = block.firstChild;
            // A block that shows a name isolated holds more than its one text.
            const plain = block.childNodes.length === 1 && text.nodeType === Node.TEXT_NODE;
            const length = plain ? text.length : block.textContent.length;
            if (length <= left) {
                left -= length;
                block.remove();
                if (group.firstChild === null) {
                    group.remove();
                }
            } else if (plain) {
                text.deleteData(0, left);
                left = 0;
            } else {
                fillIsolated(block, block.textContent.slice(left));
                left = 0;
            }
        }
    },
    show() {
        if (!this.changed) {
            return;
        }
        this.changed = false;
        this.scrollToEnd();
    },
    // The view goes to the end in the next animation frame, before it is drawn: that frame lays
    // the log out anyway, so the new lines are laid out once, not also here.
    scrollToEnd() {
        this.atEnd = true;
        this.scrolled ??= new Promise((resolve) => requestAnimationFrame(() => {
            this.scrolled = null;
            Text1.scrollTop = Text1.scrollHeight;
            this.atEnd = true;
            resolve();
        }));
    },
};

// The view keeps following the log's end when the log changes size, unless the player has
// scrolled up. A scroll that comes with a change of the view's height is the engine's, not the
// player's: it leaves the view where it was (at the end or not).
let viewHeight = Text1.clientHeight;
Text1.addEventListener('scroll', () => {
    if (Text1.clientHeight !== viewHeight) {
        viewHeight = Text1.clientHeight;
        if (log.atEnd) {
            Text1.scrollTop = Text1.scrollHeight;
        }
        return;
    }
    log.atEnd = Text1.scrollTop + Text1.clientHeight >= Text1.scrollHeight - 2;
});
new ResizeObserver(() => {
    viewHeight = Text1.clientHeight;
    if (log.atEnd) {
        Text1.scrollTop = Text1.scrollHeight;
    }
}).observe(Text1);
