// Nett: rooms, where friends at their own screens play one game. "Opprett rom…" asks for the
// server's address and gives the room's link, shown and copied; "Bli med i rom…" asks for a
// link; the page takes a link in its address too (index.html#v=1&room=...). "Forlat rommet"
// leaves the room (its seats stay this device's), and while this screen is in a room the seats
// "Spiller 1" to "Spiller 6" are check items: a checked seat is played from this screen.
import {byId, hook} from './dom.js';
import {commands} from './menus.js';
import {modal} from './dialogs.js';
import {say} from './status.js';
import {RoomLink, RoomLinkError, bodyHash} from './roomlink.js';
import {fromHex, hex, roomKey, verifier} from './roomkeys.js';

// The local room server's WebSocket listener (scripts/room-server's default).
export const LocalServer = 'ws://127.0.0.1:4223';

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

// The room this screen is in: its link to the server, and what the rules' room says.
const room = {link: null, address: null};

async function connect(address, id) {
    const link = new RoomLink(address, id, {
        message: () => {},
        presence: () => {},
        status: (kind) => say(kind === 'lost' ? 'Forbindelsen til tjeneren er brutt.'
            : 'Forbindelsen til tjeneren er tilbake.'),
    });
    try {
        await link.open(0);
    } catch (error) {
        say(serverText(error instanceof RoomLinkError ? error.kind : 'unreachable', address));
        return null;
    }
    return link;
}

commands.mnuRoomOpen = async () => {
    const text = await ask('Opprett rom', 'Tjenerens adresse', room.address ?? LocalServer);
    if (text === null) {
        return;
    }
    const address = serverAddress(text);
    if (address === null) {
        say(serverText('bad', text));
        return;
    }
    const link = await connect(address, 'probe');
    if (link) {
        await link.close();
        room.address = address;
    }
};

commands.mnuRoomJoin = async () => {
    await ask('Bli med i rom', 'Lenken til rommet', '');
};

commands.mnuRoomLeave = () => {};

for (let seat = 1; seat <= 6; seat++) {
    commands[`mnuRoomSeat${seat}`] = () => {};
}

// What the tests drive the room's connection and keys with.
hook.rooms = {RoomLink, RoomLinkError, bodyHash, roomKey, verifier, hex, fromHex, showLink};
