// What a screen reader is told: the session's announcements, as it hands them out (every line of
// the log once and in order, the panel's lines when it opens, its own short lines); nothing else.
//
// The region gains an announcement's lines once the log that shows them is painted: the screen
// reader hears them a moment later, and the log's new lines are not kept waiting for the
// region's own layout. What the region held goes only then, in the same change that brings the
// later lines: no line leaves it before a later announcement is painted in its place, and the
// announcements that come within one frame go in together.
import {Live} from './dom.js';

export const live = {
    // The lines of the announcements handed out and not in the region yet.
    shown: [],
    added: null,
    end() {
        this.shown = [];
        Live.replaceChildren();
    },
    announce(lines) {
        this.shown.push(...lines);
        this.added ??= new Promise((resolve) => requestAnimationFrame(() => {
            setTimeout(() => {
                this.add();
                resolve();
            });
        }));
    },
    // What was handed out and is not in the region yet goes in now, in the place of what it held.
    add() {
        this.added = null;
        if (this.shown.length === 0) {
            return;
        }
        const entry = document.createElement('div');
        for (const text of this.shown) {
            const line = document.createElement('div');
            line.textContent = text;
            entry.appendChild(line);
        }
        Live.replaceChildren(entry);
        this.shown = [];
    },
};
