// A player's name with direction controls shown isolated: the controls turn nothing of its line
// beyond the name. Only what is shown changes; the element's text stays the rules' text.
import {rules} from './dom.js';

// Any of the direction controls (embeddings, overrides, isolates and their ends) that a name to
// isolate must hold; a text without one is shown as it is.
const Controls = /[\u202A-\u202E\u2066-\u2069]/;

// Fills an element with a text: each name that the rules say to isolate goes into a <bdi>, and
// into one more inside it for each isolate it ends that it did not open. A name that leaves an
// isolate open would still take the rest of the line into it: its <bdi> is laid out apart, as a
// box of its own. Returns whether any name was isolated.
export function fillIsolated(element, text) {
    const spans = Controls.test(text) && rules.game ? rules.game.nameSpans(text) : [];
    if (spans.length === 0) {
        element.replaceChildren(text);
        return false;
    }
    const parts = [];
    let from = 0;
    for (let i = 0; i < spans.length; i += 4) {
        const [begin, end, opens, closes] = spans.slice(i, i + 4);
        if (begin > from) {
            parts.push(text.slice(from, begin));
        }
        let name = document.createTextNode(text.slice(begin, end));
        for (let k = 0; k < opens; ++k) {
            const bdi = document.createElement('bdi');
            bdi.append(name);
            name = bdi;
        }
        if (closes > opens) {
            name.className = 'apart';
        }
        parts.push(name);
        from = end;
    }
    if (from < text.length) {
        parts.push(text.slice(from));
    }
    element.replaceChildren(...parts);
    return true;
}

// Whether a text may hold a name to isolate.
export function mayHoldNames(text) {
    return Controls.test(text);
}
