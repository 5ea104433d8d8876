// The beep: a short square tone.
import {hook} from './dom.js';

let audio = null;

export function beep() {
    hook.beeps += 1;
    try {
        audio ??= new AudioContext();
        if (audio.state === 'suspended') {
            audio.resume();
        }
        const start = audio.currentTime;
        const tone = audio.createOscillator();
        const volume = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = 880;
        volume.gain.setValueAtTime(0.06, start);
        volume.gain.exponentialRampToValueAtTime(0.0001, start + 0.15);
        tone.connect(volume).connect(audio.destination);
        tone.start(start);
        tone.stop(start + 0.16);
    } catch (error) {
        // A browser without sound still plays the game.
        console.warn('Selvarn: no sound', error);
    }
}
