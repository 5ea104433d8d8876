// What a screen reader is told: each entry's new lines, and the panel's lines when it opens;
// nothing else.
//
// The region gains the lines shown once they are painted: the screen reader hears them a moment
// later, and the log's new lines are not kept waiting for the region's own layout.
import {Live} from './dom.js';

export const live = {
    entry: null,
    lines: [],
    shown: [],
    added: null,
    // A new entry (or the panel): what the region held before goes.
    begin() {
        this.add();
        this.entry?.remove();
        this.entry = document.createElement('div');
        Live.appendChild(this.entry);
        this.lines = [];
    },
    end() {
        this.lines = [];
        this.shown = [];
        this.entry = null;
        Live.replaceChildren();
    },
    line(text) {
        this.lines.push(text);
    },
    show() {
        if (this.lines.length === 0) {
            return;
        }
        this.shown.push(...this.lines);
        this.lines = [];
        this.added ??= new Promise((resolve) => requestAnimationFrame(() => {
            setTimeout(() => {
                this.add();
                resolve();
            });
        }));
    },
    // What was shown and is not in the region yet goes in now.
    add() {
        this.added = null;
        if (this.shown.length === 0 || this.entry === null) {
            this.shown = [];
            return;
        }
        const part = document.createDocumentFragment();
        for (const text of this.shown) {
            const line = document.createElement('div');
            line.textContent = text;
            part.appendChild(line);
        }
        this.entry.appendChild(part);
        this.shown = [];
    },
};
