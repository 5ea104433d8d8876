// Start: the window's load event. The rules load, the game starts and the greeting is painted.
//
// Query parameters: seed=N plays with the built-in generator fixed at seed N, exactly as
// selvarn-replay --seed N.
import {Command1, Text2, hook, nextFrame, rules} from './dom.js';
import {Command1_Click} from './panel.js';
import {live} from './live.js';
import {perform, playBack} from './playback.js';

Command1.addEventListener('click', () => perform(Command1_Click));

function decimalSeparator() {
    try {
        const parts = new Intl.NumberFormat(navigator.language).formatToParts(1.5);
        return parts.find((part) => part.type === 'decimal')?.value ?? '.';
    } catch {
        return '.';
    }
}

// Entries and commands given before the rules are loaded wait like those given during an
// entry.
hook.ready = new Promise((resolve) => {
    perform(async () => {
        const params = new URLSearchParams(location.search);
        rules.module = await window.createSelvarnModule();
        rules.game = new rules.module.WebGame(params.get('seed') ?? '', decimalSeparator());
        hook.seeded = rules.game.seeded();
        if (params.has('seed') && !hook.seeded) {
            console.warn('Selvarn: the seed must be a whole number 0..18446744073709551615');
        }
        live.begin();
        await playBack(rules.game.start());
        Text2.focus();
        await nextFrame();
        hook.firstPaintMs = performance.now();
        resolve();
    });
});
