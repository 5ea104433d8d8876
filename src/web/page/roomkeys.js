// A room's key on this device, and the check of every body's signature.
//
// Each room gets a fresh Ed25519 key on each device, made here and never sent: its private half
// is a WebCrypto key that cannot be exported, kept in the browser's IndexedDB under the room's id,
// so a reload (or a later visit) holds the same seat again. An engine whose WebCrypto has no
// Ed25519 gets the key from libsodium instead, kept the same way; it is then readable by the
// page's own script, which no other origin's is.
//
// Every screen checks signatures with one library's checks: libsodium's (libsodium-wrappers, the
// library built for the web by its authors), as the window checks them. It is loaded only when
// a room needs it, so that a page with no room starts as quickly as ever.
import {roomLibraries} from './roomlibs.js';

let loaded = null;
const libsodium = () => {
    loaded ??= roomLibraries().then(async ({sodium}) => {
        await sodium.ready;
        return sodium;
    });
    // A script that could not be loaded is asked for again next time.
    loaded.catch(() => {
        loaded = null;
    });
    return loaded;
};

const Database = 'selvarn-rooms';
const Keys = 'keys';

function openDatabase() {
    return new Promise((resolve, reject) => {
        const request = indexedDB.open(Database, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(Keys, {keyPath: 'room'});
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
    });
}

function ask(database, mode, work) {
    return new Promise((resolve, reject) => {
        const transaction = database.transaction(Keys, mode);
        const request = work(transaction.objectStore(Keys));
        transaction.oncomplete = () => resolve(request.result);
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error);
    });
}

// Whether this engine's WebCrypto makes Ed25519 keys (asked once).
let webCryptoEd25519 = null;
async function ed25519InWebCrypto() {
    webCryptoEd25519 ??= crypto.subtle.generateKey({name: 'Ed25519'}, false, ['sign'])
        .then(() => true, () => false);
    return webCryptoEd25519;
}

// How often a WebCrypto key is asked for before libsodium makes it: WebKitGTK's generateKey now
// and then fails with an OperationError for no reason of the page's (one time in some hundred),
// and a fresh attempt makes a fresh key.
const KeyAttempts = 4;

async function makeKey(room) {
    if (await ed25519InWebCrypto()) {
        for (let attempt = 1; attempt <= KeyAttempts; attempt++) {
            try {
                const pair = await crypto.subtle.generateKey({name: 'Ed25519'}, false,
                    ['sign', 'verify']);
                const publicKey = new Uint8Array(await crypto.subtle.exportKey('raw',
                    pair.publicKey));
                return {room, kind: 'webcrypto', privateKey: pair.privateKey, publicKey};
            } catch (error) {
                console.warn('Selvarn: the room key could not be made; trying again', error);
            }
        }
    }
    const sodium = await libsodium();
    const pair = sodium.crypto_sign_keypair();
    return {room, kind: 'sodium', secret: pair.privateKey, publicKey: pair.publicKey};
}

// The hex digits of bytes.
export const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

export function fromHex(text) {
    if (!/^(?:[0-9a-f]{2})*$/.test(text)) {
        return null;
    }
    return Uint8Array.from(text.match(/../g) ?? [], (pair) => parseInt(pair, 16));
}

// This device's key for a room: made the first time, then the same one. kept tells whether it is
// kept past this page (false where the browser gives the page no IndexedDB).
//   {publicKey (32 bytes), publicHex, kind ('webcrypto' or 'sodium'), kept, sign(bytes)}
export async function roomKey(room) {
    let database = null;
    let record;
    try {
        database = await openDatabase();
        record = await ask(database, 'readonly', (store) => store.get(room));
    } catch (error) {
        console.warn('Selvarn: no room keys kept on this device', error);
        database = null;
    }
    if (!record) {
        record = await makeKey(room);
        if (database) {
            try {
                // Another tab of the same room may have made one first: the first kept wins.
                const kept = await ask(database, 'readonly', (store) => store.get(room));
                if (kept) {
                    record = kept;
                } else {
                    await ask(database, 'readwrite', (store) => store.add(record));
                }
            } catch (error) {
                console.warn('Selvarn: the room key could not be kept', error);
                database = null;
            }
        }
    }
    database?.close();
    return keyOf(record, database !== null);
}

function keyOf(record, kept) {
    const sign = record.kind === 'webcrypto'
        ? async (bytes) => new Uint8Array(
            await crypto.subtle.sign({name: 'Ed25519'}, record.privateKey, bytes))
        : async (bytes) => {
            const sodium = await libsodium();
            return sodium.crypto_sign_detached(bytes, record.secret);
        };
    return {publicKey: record.publicKey, publicHex: hex(record.publicKey), kind: record.kind, kept,
        sign};
}

// The check of a signature: libsodium's crypto_sign_verify_detached, once libsodium is ready.
export async function verifier() {
    const sodium = await libsodium();
    return (signature, bytes, publicKey) => {
        if (signature.length !== 64 || publicKey.length !== 32) {
            return false;
        }
        try {
            return sodium.crypto_sign_verify_detached(signature, bytes, publicKey);
        } catch {
            return false;
        }
    };
}
