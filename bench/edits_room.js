// The room's half of the edits page in a room (bench/edits.html with this bundled in): each
// entry goes through a room of the room server as the page's do, with the same npm NATS client
// (src/web's @nats-io/nats-core and @nats-io/jetstream, bundled by bench/web_bench.py with
// esbuild), and only then are its edits made. What it does per entry, as the page does:
//   - signs the body with a fresh Ed25519 key of WebCrypto's (the page's key on Chromium),
//   - publishes it to the room's subject of the stream SELVARN as the players' user, its
//     message id the body's SHA-256, its signature in the header Selvarn-Signature, expecting
//     the last sequence of the room read so far,
//   - waits for the stream's acknowledgement and for the message read back from the stream:
//     heard as the stream republishes it (selvarn.live.<room>, the page's way once it has caught
//     up), or through an ordered consumer of the room's subject (read=consumer).
// What it does not: the rules' room (the check of each body's signature with libsodium, the
// judging of entries and seats), heartbeats, and mending gaps or lost connections.
/* global crypto, TextEncoder */
import {headers, wsconnect} from '@nats-io/nats-core';
import {jetstream} from '@nats-io/jetstream';

const StreamName = 'SELVARN';
const SignatureHeader = 'Selvarn-Signature';
const PlayerUser = {user: 'selvarn', pass: 'selvarn'};

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

// One header exactly once, as the page takes a live copy's place.
function one(message, key) {
    const values = message.headers?.values(key) ?? [];
    return values.length === 1 ? values[0] : null;
}

// A room on the server at `ws`: open() connects and begins to read; send(bytes) resolves once
// the body is acknowledged and read back, with its sequence.
class EditsRoom {
    constructor(ws, room, read) {
        this.ws = ws;
        this.room = room;
        this.subject = `selvarn.room.${room}`;
        this.read = read;
        this.last = 0;  // the last sequence read back
        this.waiting = new Map();  // resolvers by sequence
    }

    async open() {
        const pair = await crypto.subtle.generateKey({name: 'Ed25519'}, false, ['sign', 'verify']);
        this.privateKey = pair.privateKey;
        this.publicHex = hex(new Uint8Array(await crypto.subtle.exportKey('raw', pair.publicKey)));
        this.connection = await wsconnect({
            servers: [this.ws],
            ignoreClusterUpdates: true,
            ...PlayerUser,
            name: 'selvarn-bench-edits',
            timeout: 10000,
            noAsyncTraces: true,  // as the page's client
        });
        this.js = jetstream(this.connection);
        if (this.read === 'consumer') {
            const consumer = await this.js.consumers.get(StreamName, {
                filter_subjects: this.subject,
                opt_start_seq: 1,
            });
            this.reading = (async () => {
                const messages = await consumer.consume({expires: 5000});
                this.messages = messages;
                for await (const message of messages) {
                    this.heard(message.seq, 0, true);
                }
            })();
        } else {
            this.connection.subscribe(`selvarn.live.${this.room}`, {
                callback: (error, message) => {
                    if (error) {
                        return;
                    }
                    const sequence = Number(one(message, 'Nats-Sequence'));
                    const previous = Number(one(message, 'Nats-Last-Sequence'));
                    if (one(message, 'Nats-Stream') === StreamName &&
                        one(message, 'Nats-Subject') === this.subject) {
                        this.heard(sequence, previous, false);
                    }
                },
            });
            await this.connection.flush();
        }
    }

    // A message of the room read back: handed on when it follows the last one.
    heard(sequence, previous, ordered) {
        if (sequence <= this.last || (!ordered && previous !== this.last)) {
            return;
        }
        this.last = sequence;
        const resolve = this.waiting.get(sequence);
        if (resolve) {
            this.waiting.delete(sequence);
            resolve();
        }
    }

    // The body of the n-th entry, shaped and sized as the page's entries are (the room, the
    // device's key, a digest), so that no two are alike (the server keeps a body sent twice once).
    body(n, text) {
        return new TextEncoder().encode(JSON.stringify({v: 1, kind: 'entry', room: this.room,
            key: this.publicHex, seat: 1 + n % 2, prompt: n, text, digest: '0'.repeat(64)}));
    }

    readBack(sequence) {
        if (sequence <= this.last) {
            return Promise.resolve();
        }
        return new Promise((resolve) => this.waiting.set(sequence, resolve));
    }

    async send(bytes) {
        const signature = hex(new Uint8Array(
            await crypto.subtle.sign({name: 'Ed25519'}, this.privateKey, bytes)));
        const id = hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
        const options = {msgID: id, expect: {lastSubjectSequence: this.last}, headers: headers()};
        options.headers.set(SignatureHeader, signature);
        const ack = await this.js.publish(this.subject, bytes, options);
        if (ack.duplicate) {
            throw new Error(`the server kept entry ${ack.seq} already`);
        }
        await this.readBack(ack.seq);
        return ack.seq;
    }
}

globalThis.SelvarnEditsRoom = EditsRoom;
