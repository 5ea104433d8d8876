// Nett: rooms, where friends at their own screens play one game. "Opprett rom…" asks for the
// server's address and gives the room's link, shown and copied; "Bli med i rom…" asks for a
// link; the page takes a link in its address too (index.html#v=1&room=...). "Forlat rommet"
// leaves the room (its seats stay this device's), and while this screen is in a room the seats
// "Spiller 1" to "Spiller 6" are check items: a checked seat is played from this screen.
import {byId, decimalSeparator, hook, rules} from './dom.js';
import {commands} from './menus.js';
import {modal} from './dialogs.js';
import {draw, forward, wait} from './playback.js';
import {log} from './log.js';
import {say} from './status.js';
import {RoomLink, RoomLinkError, bodyHash} from './roomlink.js';
import {fromHex, hex, roomKey, verifier} from './roomkeys.js';
import {RoomScript, RoomScriptError} from './roomlibs.js';

// The local room server's WebSocket listener (scripts/room-server's default), and its address
// for the window and selvarn-replay: what the room server prints to give the players.
export const LocalServer = 'ws://127.0.0.1:4223';
const LocalAddresses = `127.0.0.1:4222 ${LocalServer}`;

const RoomDialog = byId('RoomDialog');
const RoomTitle = byId('RoomTitle');
const RoomPrompt = byId('RoomPrompt');
const RoomEntry = byId('RoomEntry');
const RoomNote = byId('RoomNote');
const RoomCopy = byId('RoomCopy');

byId('RoomOk').addEventListener('click', () => RoomDialog.close('ok'));
byId('RoomCancel').addEventListener('click', () => RoomDialog.close('cancel'));
RoomEntry.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
        event.preventDefault();
        RoomDialog.close('ok');
    }
});
RoomCopy.addEventListener('click', () => copyLink());

// Asks for a text (the server's address, a link): the text, or null when cancelled.
async function ask(title, prompt, value) {
    RoomTitle.textContent = title;
    RoomPrompt.textContent = prompt;
    RoomEntry.value = value;
    RoomEntry.readOnly = false;
    RoomNote.hidden = true;
    RoomCopy.hidden = true;
    byId('RoomCancel').hidden = false;
    const pressed = await modal(RoomDialog, RoomEntry);
    return pressed === 'ok' ? RoomEntry.value.trim() : null;
}

// Shows the room's link, selected, and copies it where the browser lets the page.
async function showLink(link) {
    RoomTitle.textContent = 'Rommet er opprettet';
    RoomPrompt.textContent = 'Lenken til rommet, for de andre spillerne';
    RoomEntry.value = link;
    RoomEntry.readOnly = true;
    RoomCopy.hidden = false;
    byId('RoomCancel').hidden = true;
    const copied = await copyLink();
    await modal(RoomDialog, RoomEntry);
    return copied;
}

async function copyLink() {
    let copied = false;
    try {
        await navigator.clipboard.writeText(RoomEntry.value);
        copied = true;
    } catch {
        copied = false;
    }
    RoomNote.textContent = copied ? 'Lenken er kopiert.'
        : 'Lenken ble ikke kopiert: merk den og kopier den selv.';
    RoomNote.hidden = false;
    RoomEntry.select();
    return copied;
}

// What the player is told when a server cannot be used.
export function serverText(kind, address) {
    switch (kind) {
        case 'unreachable':
            return `Fant ingen tjener på ${address}. Sjekk adressen, og at tjeneren kjører.`;
        case 'missing':
            return `Tjeneren på ${address} har ingen rom for Selvarn.`;
        case 'other-version':
            return `Tjeneren på ${address} har rom for en annen versjon av Selvarn.`;
        case 'insecure':
            return `Siden er åpnet med https og kan bare bruke en tjener på wss://, ikke ${
                address}.`;
        case 'no-script':
            return `Siden fikk ikke lastet ${RoomScript}, som rom trenger (filen hører hjemme i ` +
                'samme mappe som siden). Last siden inn på nytt når nettet er tilbake.';
        case 'other-server':
            return `Siden har vært koblet til en annen tjener. Last den inn på nytt for å bruke ${
                address}.`;
        default:
            return `${address} er ingen adresse til en tjener. Skriv den som ws://maskin:port.`;
    }
}

// The server's WebSocket address as the player writes it, or null: ws:// or wss://, a host and
// perhaps a port and a path, nothing else.
export function serverAddress(text) {
    let url;
    try {
        url = new URL(text);
    } catch {
        return null;
    }
    if ((url.protocol !== 'ws:' && url.protocol !== 'wss:') || url.hostname === '' ||
        url.username !== '' || url.password !== '' || url.search !== '' || url.hash !== '') {
        return null;
    }
    return url.href.replace(/\/$/, '');
}

// The WebSocket addresses of a server or a cluster's nodes (separated by commas) as the page
// may connect to them: {servers (a list), kind of fault ('bad', 'insecure') or ''}. A page
// served over https may only open wss://: of a link's nodes it takes those.
function serverList(text) {
    const servers = text.split(',').map(serverAddress);
    if (servers.includes(null)) {
        return {servers: [], fault: 'bad'};
    }
    if (location.protocol === 'https:') {
        const secure = servers.filter((url) => url.startsWith('wss:'));
        return {servers: secure, fault: secure.length === 0 ? 'insecure' : ''};
    }
    return {servers, fault: ''};
}

// How often this screen says it is here, and how long a screen unheard counts as gone.
const HereMs = 5000;
// How long a message the server did not answer waits before it is sent again.
const ResendMs = 1000;
const SilentMs = 15000;

// The room this screen is in, or null: the rules' room (WebRoom, the judge), the connection,
// this device's key for it, the offline game it replaced, and the timers.
let room = null;
// The server the player named last, offered again.
let lastServer = LocalAddresses;
let lastName = '';

export const inRoom = () => room !== null;

// The game the page draws while in a room: the rules' room, asked as the page asks its offline
// game. Every call hands back the screen's steps; the bodies it gives are signed and published,
// its notices shown and spoken, its alarm set.
class RoomGame {
    constructor(web) {
        this.web = web;
    }
    enter(text) { return this.take(this.web.enter(text)); }
    tick() { return this.take(this.web.tick()); }
    newGame() { return []; }  // Ny is off in a room
    switchPauses() { return this.take(this.web.switchPauses()); }
    mapButton() { return this.take(this.web.mapButton()); }
    chooseColour(target) { return this.take(this.web.chooseColour(target)); }
    colourEntered(entry) { return this.take(this.web.colourEntered(entry)); }
    setComputer(seat, on) { return this.take(this.web.setComputer(seat, on)); }
    // Avslutt: the room is left (its seats stay this device's) and the page ends as offline.
    quit() {
        const offline = leave(false);
        return offline.quit();
    }
    busy() { return this.web.busy(); }
    pauseMs() { return this.web.pauseMs(); }
    entries() { return this.web.screenEntries(); }
    underWay() { return this.web.underWay(); }
    nameSpans(line) { return this.web.nameSpans(line); }
    delete() { this.web.delete(); }

    // What a call of the room hands back, done: the steps to draw.
    take(out) {
        if (room === null || room.game !== this) {
            return [];
        }
        const said = out.notices.map((notice) => notice.text).filter((text) => text !== '');
        if (said.length > 0) {
            say(said.join(' '));
        }
        for (const body of out.publish) {
            send(body);
        }
        if (out.alarmMs >= 0) {
            // On the page's one timer, as the session's waits are; a later alarm replaces it.
            const alarm = room.alarm = {};
            const current = room;
            wait(out.alarmMs).then(() => {
                if (room === current && room.alarm === alarm) {
                    toRoom((game) => game.take(game.web.alarm()));
                }
            });
        }
        showSeats();
        // The log was the offline game's or another room's: it goes first.
        const steps = out.reset ? [clearLog(), ...out.steps] : out.steps;
        return room.held === null ? steps : hold(steps);
    }
}

// An edit of the log's whole text, as the rules' steps edit it: the log cut whole, then `text`.
const editLog = (text) => ({kind: 'edit', text: '', value: 0, cut: log.text.length,
    append: text, lines: [], target: '', begins: '', seats: []});
const clearLog = () => editLog('');

// Joining, the room's history is read and played before the game is shown as it stands: the
// log's edits meanwhile go into a text of their own and the other steps wait, so that the log
// is drawn once, when the room is read (caughtUp).
function hold(steps) {
    for (const step of steps) {
        if (step.kind === 'edit') {
            room.held.text = room.held.text.slice(step.cut) + step.append;
        } else {
            room.held.steps.push(step);
        }
    }
    return [];
}

// What was held, as one edit of the log and the other steps in order; nothing is held after.
function heldSteps() {
    const {text, steps} = room.held;
    room.held = null;
    return [editLog(text), ...steps];
}

// Hands the room something to do in its turn, as the page hands its game input.
function toRoom(work) {
    forward((game) => (room !== null && game === room.game ? work(game) : []));
}

// Signs a body with this device's key and publishes it; what the server answers only says
// when to send again (what counted is only what is read back).
async function send(body) {
    const current = room;
    const signature = hex(await current.key.sign(body));
    const answer = await current.link.publish(body, signature, current.web.lastSequence(),
        rules.module.bodyHash(body));
    if (current !== room || answer.refused === undefined) {
        return;
    }
    if (answer.refused === 10071) {
        // Someone's message came first: once it is read the room says whether this one still
        // stands, and it goes again with the same bytes.
        current.retry = true;
    } else if (answer.refused === 10054) {
        console.warn('Selvarn: the server refused a message as too large');
    } else if (typeof answer.refused === 'number') {
        toRoom((game) => game.take(game.web.roomFull(body)));
    } else {
        // No answer: sent again when the server is back, and, as a cluster may not answer
        // while it elects its stream's leader with the connection up, a second later (the same
        // bytes: the room keeps them once).
        current.retry = true;
        clearTimeout(current.resend);
        current.resend = setTimeout(() => {
            if (room === current && current.retry) {
                sendPending();
            }
        }, ResendMs);
    }
}

function sendPending() {
    room.retry = false;
    for (const body of room.web.pending()) {
        send(body);
    }
}

async function hereNow() {
    const current = room;
    const body = current.web.heartbeat();
    const signature = hex(await current.key.sign(body));
    current.link.here(body, signature);
    // Screens unheard for a while are gone.
    const now = performance.now();
    for (const [key, heard] of current.heard) {
        if (now - heard > SilentMs) {
            current.heard.delete(key);
            toRoom((game) => game.take(game.web.silent(key)));
        }
    }
}

// Whether this screen may free a seat another screen holds: its holder's device is gone (not
// heard), and this screen has the opener's rights, or the seat is the opener's and this screen
// holds a seat (over half of the other holders free it). The room judges it all the same.
function mayFree(seats, seat) {
    const held = seats[seat];
    if (!held || held.holder === '' || held.mine || held.connected) {
        return false;
    }
    if (room.web.opener()) {
        return true;
    }
    const opener = seats.findIndex((other, n) => n > 0 && other.holder !== '' && other.opener);
    return opener === seat && seats.some((other) => other?.mine);
}

// The seats in the Nett menu: shown while in a room, up to its players, each with its holder's
// name and whether the holder's screen is heard; checked when this screen plays it; one another
// screen holds cannot be chosen, unless its device is gone and this screen may free it.
function showSeats() {
    const seats = room ? room.web.seats() : [];
    const players = room ? room.web.players() : 0;
    change(byId('mnuRoomLine'), 'hidden', room === null);
    for (let seat = 1; seat <= 6; seat++) {
        const item = byId(`mnuRoomSeat${seat}`);
        change(item, 'hidden', room === null || seat > players);
        const held = seats[seat];
        const free = room !== null && seat <= players && mayFree(seats, seat);
        mark(item, 'aria-checked', Boolean(held?.mine));
        mark(item, 'aria-disabled', Boolean(held && held.holder !== '' && !held.mine && !free));
        change(item.dataset, 'free', String(free));
        change(holderOf(item), 'textContent', holderText(held, free));
    }
    mark(byId('mnuRoomLeave'), 'aria-disabled', room === null);
    mark(byId('mnuNew'), 'aria-disabled', room !== null);
}

// The part of a seat's item that names its holder (looked up once: the menu is shown again after
// every message).
const holders = new Map();
function holderOf(item) {
    if (!holders.has(item)) {
        holders.set(item, item.querySelector('.holder'));
    }
    return holders.get(item);
}

// What a seat's item says after "Spiller n": its holder, and whether the holder's screen is heard.
function holderText(held, free) {
    if (!held || held.holder === '') {
        return '';
    }
    if (held.mine) {
        return `: ${held.name}`;
    }
    if (free) {
        return `: ${held.name}, ikke tilkoblet – frigi plassen`;
    }
    return `: ${held.name}${held.connected ? ', tilkoblet' : ''}`;
}

// The menu is shown again after every message the room reads: only what changed is written, so
// that an entry's turn lays out and paints no more than the log.
function change(element, property, value) {
    if (element[property] !== value) {
        element[property] = value;
    }
}

function mark(element, attribute, on) {
    if (element.getAttribute(attribute) !== String(on)) {
        element.setAttribute(attribute, String(on));
    }
}

// Opens the connection to a room and puts this screen in it; null when the server cannot be
// used (the player is told why).
// opener: this screen opens the room (its opening is yet to be read).
async function enterRoom(address, id, opener) {
    const link = new RoomLink(address, id, {
        message: (sequence, bytes, signature) => toRoom((game) => {
            const steps = game.take(game.web.receive(bytes, signature, sequence));
            if (room.retry) {
                sendPending();
            }
            return steps;
        }),
        caughtUp: () => toRoom((game) => {
            if (!game.web.opened()) {
                // Nothing was read: the game this screen had goes on as it was.
                say('Rommet finnes ikke på tjeneren.');
                leave(false);
                return [];
            }
            const steps = game.take(game.web.caughtUp());
            return room.held === null ? steps : heldSteps();
        }),
        presence: (bytes, signature) => toRoom((game) => {
            const key = keyOf(bytes);
            if (key) {
                room.heard.set(key, performance.now());
            }
            return game.take(game.web.heard(bytes, signature));
        }),
        status: (kind) => toRoom((game) => {
            const steps = game.take(game.web.connection(kind === 'found'));
            if (kind === 'found') {
                sendPending();
            }
            return steps;
        }),
    });
    let key;
    let verify;
    try {
        [key, verify] = await Promise.all([roomKey(id), verifier()]);
        await link.open(0, opener);
    } catch (error) {
        say(serverText(error instanceof RoomLinkError ? error.kind
            : error instanceof RoomScriptError ? 'no-script' : 'unreachable', address));
        return null;
    }
    const web = new rules.module.WebRoom(id, key.publicHex, decimalSeparator(),
        (body, signature, publicKey) => verify(signature, body, publicKey));
    const game = new RoomGame(web);
    room = {id, address, link, key, web, game, offline: rules.game, retry: false,
        heard: new Map(), alarm: null, here: setInterval(hereNow, HereMs),
        held: {text: log.text, steps: []}};
    rules.game = game;
    showSeats();
    hereNow();
    return room;
}

// The key a heartbeat names (only to know when its screen falls silent; the room judges it).
function keyOf(bytes) {
    try {
        const key = JSON.parse(new TextDecoder().decode(bytes)).key;
        return typeof key === 'string' ? key : null;
    } catch {
        return null;
    }
}

// Leaves the room: the connection closes, the seats stay this device's, and the offline game
// comes back, begun afresh when `fresh` (else as it was, or for the page to end). The offline
// game.
function leave(fresh) {
    const left = room;
    room = null;
    clearInterval(left.here);
    left.alarm = null;
    clearTimeout(left.resend);
    left.link.close();
    left.game.delete();
    rules.game = left.offline;
    showSeats();
    if (location.hash !== '') {
        history.replaceState(null, '', location.pathname + location.search);
    }
    if (fresh) {
        // The room's log goes, and a new game of this screen's own begins.
        draw([clearLog(), ...left.offline.newGame()]);
    }
    return left.offline;
}

// The page's address without its fragment: a room's link begins with it.
const pageAddress = () => location.href.split('#')[0];

// Joins the room of a link (a text with the fragment v=1&room=...).
async function join(text) {
    const parsed = rules.module.parseRoomLink(text);
    if (parsed.error !== 0) {
        say(parsed.message);
        return;
    }
    if (parsed.ws === '') {
        say('Lenken har ingen adresse nettsiden kan bruke.');
        return;
    }
    const {servers, fault} = serverList(parsed.ws);
    if (fault !== '') {
        say(serverText(fault, parsed.ws));
        return;
    }
    if (room !== null) {
        leave(false);
    }
    if (await enterRoom(servers.join(','), parsed.room, false)) {
        // Offered again for a room of this screen's own, as a server prints its addresses.
        lastServer = [parsed.nats, servers.join(',')].filter((part) => part !== '').join(' ');
        history.replaceState(null, '', '#' + text.slice(text.indexOf('#') + 1));
    }
}

// The player's name in a room, asked once and offered again; null when cancelled or not a name
// a room takes (the player is told).
async function askName() {
    const name = await ask('Navn', 'Navnet ditt i rommet', lastName);
    if (name === null) {
        return null;
    }
    if (!rules.module.roomName(name)) {
        say('Navnet må ha fra 1 til 24 tegn, uten kontrolltegn eller retningsmerker.');
        return null;
    }
    lastName = name;
    return name;
}

commands.mnuRoomOpen = async () => {
    // The addresses as the room server prints them: its WebSocket listener's for the page (a
    // cluster's nodes'), and the window's and selvarn-replay's beside them for the link.
    const text = await ask('Opprett rom', 'Tjenerens adresser, slik tjeneren viser dem',
        lastServer);
    if (text === null) {
        return;
    }
    const given = rules.module.roomServers(text);
    const {servers, fault} = given.ok && given.ws !== '' ? serverList(given.ws)
        : {servers: [], fault: 'bad'};
    if (fault !== '') {
        say(serverText(fault, given.ok && given.ws !== '' ? given.ws : text));
        return;
    }
    const address = servers.join(',');
    // The address the window and selvarn-replay reach the same server at, when it was not
    // given (the room server's own port beside its WebSocket listener's, by default).
    const nats = given.nats !== '' ? given.nats
        : await ask('Opprett rom', 'Tjenerens adresse for vinduet og selvarn-replay',
            `${new URL(servers[0]).hostname}:4222`);
    if (nats === null) {
        return;
    }
    const count = await ask('Opprett rom', 'Antall spillere (2-6)', '2');
    if (count === null) {
        return;
    }
    if (!/^[2-6]$/.test(count)) {
        say('Antall spillere må være fra 2 til 6.');
        return;
    }
    const name = await askName();
    if (name === null) {
        return;
    }
    const id = rules.module.roomIdFromBytes(crypto.getRandomValues(new Uint8Array(16)));
    const link = rules.module.roomLinkText(id, nats, address, pageAddress());
    const parsed = rules.module.parseRoomLink(link);
    if (parsed.error !== 0) {
        say(`${nats} er ingen adresse til en tjener. Skriv den som maskin:port.`);
        return;
    }
    if (room !== null) {
        leave(false);
    }
    const entered = await enterRoom(address, id, true);
    if (!entered) {
        return;
    }
    lastServer = text;
    // A page loaded with a seed (?seed=N) opens its room with that seed, as selvarn-replay
    // --open --seed N does; else the seed is random.
    const [high, low] = hook.seeded ? seedHalves(new URLSearchParams(location.search).get('seed'))
        : crypto.getRandomValues(new Uint32Array(2));
    const opening = entered.web.openingBody(high, low, Number(count), name);
    send(opening);
    history.replaceState(null, '', '#' + link.slice(link.indexOf('#') + 1));
    hook.roomLink = link;
    await showLink(link);
};

// A seed's two 32-bit halves (a JavaScript number holds 53 bits).
function seedHalves(text) {
    const seed = BigInt(text);
    return [Number(seed >> 32n), Number(seed & 0xffffffffn)];
}

commands.mnuRoomJoin = async () => {
    const text = await ask('Bli med i rom', 'Lenken til rommet', '');
    if (text !== null && text !== '') {
        await join(text);
    }
};

commands.mnuRoomLeave = () => {
    if (room !== null) {
        leave(true);
        say('Du har forlatt rommet.');
    }
};

// Nett > Spiller n: a free seat is taken (with the player's name), one's own given up, and one
// whose device is gone freed.
for (let seat = 1; seat <= 6; seat++) {
    const item = byId(`mnuRoomSeat${seat}`);
    commands[item.id] = async () => {
        if (room === null || item.getAttribute('aria-disabled') === 'true') {
            return;
        }
        if (item.getAttribute('aria-checked') === 'true') {
            toRoom((game) => game.take(game.web.giveUp(seat)));
            return;
        }
        if (item.dataset.free === 'true') {
            toRoom((game) => game.take(game.web.freeSeat(seat)));
            return;
        }
        const name = await askName();
        if (name !== null) {
            toRoom((game) => game.take(game.web.claim(seat, name)));
        }
    };
}

// Ny is off in a room.
const offlineNew = commands.mnuNew;
commands.mnuNew = () => {
    if (room === null) {
        offlineNew();
    }
};

// A link in the page's address: the room is joined once the game is loaded.
Promise.resolve().then(() => hook.ready).then(() => {
    if (location.hash.startsWith('#v=')) {
        join(location.href);
    }
});

// What the tests drive the room's connection and keys with, and the room itself.
hook.rooms = {RoomLink, RoomLinkError, bodyHash, roomKey, verifier, hex, fromHex,
    room: () => room};
