// Start: the window's load event. The rules load, the game starts and the greeting is painted.
//
// Query parameters: seed=N plays with the built-in generator fixed at seed N, exactly as
// selvarn-replay --seed N (a room this page opens takes seed N too).
import {Command1, Text2, decimalSeparator, hook, nextFrame, rules} from './dom.js';
import {draw, forward} from './playback.js';

Command1.addEventListener('click', () => forward((game) => game.mapButton()));

// Entries and commands given before the rules are loaded are handed over once the greeting is
// drawn.
hook.ready = (async () => {
    const params = new URLSearchParams(location.search);
    rules.module = await window.createSelvarnModule();
    const game = new rules.module.WebGame(params.get('seed') ?? '', decimalSeparator());
    hook.seeded = game.seeded();
    if (params.has('seed') && !hook.seeded) {
        console.warn('Selvarn: the seed must be a whole number 0..18446744073709551615');
    }
    rules.game = game;
    draw(game.start());
    Text2.focus();
    await nextFrame();
    hook.firstPaintMs = performance.now();
    hook.loaded = true;
})();
