// A room's connection to its message server: NATS over the server's WebSocket listener, through
// @nats-io/nats-core and @nats-io/jetstream. It only carries bytes: it reads the room's subject in
// the stream's order from a sequence on, publishes the bodies it is handed with their headers,
// and sends and hears presence. Whether a body counts, and what it means, the rules' room decides.
import {hex} from './roomkeys.js';
import {roomLibraries} from './roomlibs.js';

// The NATS client, loaded only when a room needs it, so that a page with no room starts as
// quickly as ever.
let nats = null;
const natsClient = async () => {
    if (nats === null) {
        const {core, jetstream} = await roomLibraries();
        nats = {headers: core.headers, wsconnect: core.wsconnect, jetstream: jetstream.jetstream};
    }
    return nats;
};

// The stream every room is kept in (its description names the protocol), the header of a body's
// signature, and the subjects of a room (its stream of bodies, its presence outside the stream).
export const StreamName = 'SELVARN';
export const StreamDescription = 'Selvarn rooms, protocol 1';
export const SignatureHeader = 'Selvarn-Signature';
export const roomSubject = (id) => `selvarn.room.${id}`;
export const hereSubject = (id) => `selvarn.here.${id}`;
// Where the stream republishes every message it stores, with the message's sequence and the
// sequence of the room's message before it: a room is heard there by a plain subscription, and
// read through a consumer only to catch up and to mend a gap.
export const liveSubject = (id) => `selvarn.live.${id}`;
const LiveDestination = 'selvarn.live.{{wildcard(1)}}';
// Nothing heard this long while the room is heard live: the stream is read on from the last
// sequence handed on (a copy lost on its way is found so), and then twice as long each time.
const IdleMs = 2000;
const IdleMaxMs = 60000;
// Copies kept while the gap before them is mended.
const KeptCopies = 256;

// The place a live copy names: {sequence, previous}, or null. The server adds its headers after
// any the sender put on its message, so each must be there exactly once, name the stream and the
// room's subject, and hold a number.
export function livePlace(headers, subject) {
    const one = (key) => {
        const values = headers?.values(key) ?? [];
        return values.length === 1 ? values[0] : null;
    };
    const number = (text) => (text !== null && /^[0-9]{1,15}$/.test(text) ? Number(text) : null);
    const sequence = number(one('Nats-Sequence'));
    const previous = number(one('Nats-Last-Sequence'));
    if (one('Nats-Stream') !== StreamName || one('Nats-Subject') !== subject ||
        sequence === null || previous === null || sequence === 0 || previous >= sequence) {
        return null;
    }
    return {sequence, previous};
}

// Players share one public user that may only play (no secret: the game's documentation names
// it); the server's operator has a user of its own.
const PlayerUser = {user: 'selvarn', pass: 'selvarn'};
// How long a first connection may take before the server counts as unreachable, and the waits
// between later attempts (the library's own, with its jitter).
const ConnectMs = 10000;
const ReconnectWaitMs = 1000;
// How long each of the reading's requests lasts; the server beats on it every half of that, and
// two beats missed mean the reading's consumer is lost (with a cluster's node) and is made anew.
const ReadExpiresMs = 5000;

// Why a room cannot be reached or read.
export class RoomLinkError extends Error {
    constructor(kind, cause) {
        super(kind);
        // 'unreachable'; 'missing': the server keeps no rooms; 'other-version': its rooms are
        // of another protocol; 'other-server': the page has been connected to another server.
        this.kind = kind;
        this.cause = cause;
    }
}

// The page's content security policy lets it open WebSocket connections (connect-src ws: wss:)
// and nothing else; but a ws: source also admits http: (and wss: https:) where an engine keeps
// to CSP 3's rule that a WebSocket's handshake is a request of the web, as WebKit does. So the
// first server the page has connected to narrows it further: a second policy, which every engine
// adds to the first, lets in that server alone for the rest of the page's life. Another server
// needs the page loaded afresh (a room's link in its address does that). A server that could
// not be reached narrows nothing.
// A cluster's nodes are one server here: the policy names each of them.
let allowedServers = null;

export function serverOrigin(url) {
    const parsed = new URL(url);
    return `${parsed.protocol}//${parsed.host}`;
}

// Whether the page may connect to the servers at `urls`.
const serverAllowed = (urls) => allowedServers === null ||
    urls.every((url) => allowedServers.includes(serverOrigin(url)));

// Lets in the servers at `urls` alone from now on.
function keepToServer(urls) {
    if (allowedServers !== null) {
        return;
    }
    allowedServers = [...new Set(urls.map(serverOrigin))];
    const policy = document.createElement('meta');
    policy.httpEquiv = 'Content-Security-Policy';
    policy.content = `connect-src data: ${allowedServers.join(' ')}`;
    document.head.appendChild(policy);
}

// The body's SHA-256 in hex: its message id, so that the server keeps a body sent twice once.
export async function bodyHash(bytes) {
    return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
}

// One room on one server, or on a cluster (wsUrl names its nodes separated by commas: the page
// connects to any of them and, when its node is lost, goes on at another). The callbacks:
//   message(sequence, bytes, signature)   each message of the room's subject, in stream order,
//                                         once each, from the sequence asked for; signature is
//                                         the header's text ('' when it has none)
//   caughtUp()                            once, when what the room held at the opening is read
//   presence(bytes, signature)            each heartbeat heard on the room's presence subject
//   status(kind)                          'lost' when the connection to the server goes, 'found'
//                                         when it is back (the reading goes on from where it was)
export class RoomLink {
    constructor(wsUrl, roomId, callbacks) {
        this.url = wsUrl;
        this.servers = wsUrl.split(',');
        this.room = roomId;
        this.callbacks = callbacks;
        this.connection = null;
        this.js = null;
        this.last = 0;  // the last stream sequence handed on
        this.closed = false;
        this.reading = null;
        this.presence = null;
        this.caught = false;
        this.live = null;
        this.republished = false;  // the stream gives live copies of its rooms
        this.ahead = new Map();  // live copies ahead of the last sequence handed on, by sequence
        this.mending = null;  // resolves when the stream is to be read again
        this.wake = null;
        this.idle = null;
        this.idleMs = IdleMs;
    }

    // Connects and begins to read the room from the sequence after `after` (0: from the
    // start). Rejects with a RoomLinkError when the server cannot be reached or keeps no rooms.
    // opening: this screen publishes the room's opening, so what it holds is read once that is.
    async open(after = 0, opening = false) {
        this.opening = opening;
        this.last = after;
        if (!serverAllowed(this.servers)) {
            throw new RoomLinkError('other-server');
        }
        const {wsconnect, jetstream} = await natsClient();
        try {
            this.connection = await wsconnect({
                servers: this.servers,
                // Only the link's nodes: the addresses a cluster tells of are not in the page's
                // policy, nor always reachable from the player's network.
                ignoreClusterUpdates: true,
                ...PlayerUser,
                name: 'selvarn-page',
                timeout: ConnectMs,
                reconnect: true,
                maxReconnectAttempts: -1,
                reconnectTimeWait: ReconnectWaitMs,
                waitOnFirstConnect: false,
                pingInterval: 20000,
                // No stack is taken at each request (every JetStream publish is one) to tell
                // later where a timed-out one began: the page reports a failed publish by its
                // kind alone, and taking the stack is a good part of a publish's time on a phone.
                noAsyncTraces: true,
            });
        } catch (error) {
            throw new RoomLinkError('unreachable', error);
        }
        keepToServer(this.servers);
        this.js = jetstream(this.connection);
        let description;
        try {
            const manager = await this.js.jetstreamManager(false);
            const config = (await manager.streams.info(StreamName)).config;
            description = config.description;
            // A stream made before the live copies is read through its consumer alone.
            this.republished = config.republish?.dest === LiveDestination &&
                !config.republish?.headers_only;
        } catch (error) {
            await this.close();
            throw new RoomLinkError('missing', error);
        }
        if (description !== StreamDescription) {
            await this.close();
            throw new RoomLinkError('other-version');
        }
        this.watchStatus();
        if (this.republished) {
            // Heard live before the consumer reads what the room holds, so that nothing stored
            // meanwhile is missed.
            this.live = this.connection.subscribe(liveSubject(this.room), {
                callback: (error, message) => {
                    if (!error && !this.closed) {
                        this.heard(message);
                    }
                },
            });
        }
        this.reading = this.read();
        this.presence = this.connection.subscribe(hereSubject(this.room), {
            callback: (error, message) => {
                if (!error && !this.closed) {
                    this.callbacks.presence?.(message.data, signatureOf(message));
                }
            },
        });
    }

    caughtUp() {
        this.caught = true;
        this.callbacks.caughtUp?.();
    }

    // The connection's changes, as the room's screen tells them.
    async watchStatus() {
        let lost = false;
        for await (const change of this.connection.status()) {
            if (this.closed) {
                return;
            }
            if (change.type === 'disconnect' && !lost) {
                lost = true;
                this.callbacks.status?.('lost');
            } else if (change.type === 'reconnect' && lost) {
                lost = false;
                // The reading's consumer may have been on the node that was lost (a cluster
                // keeps it on one node): the reading begins again, at another, from where it was.
                this.messages?.stop();
                this.callbacks.status?.('found');
                // What came while the link was down is read from the stream.
                this.mend();
            }
        }
    }

    // Hands a message on at its place: once, in the stream's order.
    hand(sequence, message) {
        this.last = sequence;
        this.callbacks.message(sequence, message.data, signatureOf(message));
        this.heardNow();
        // The copies kept that follow it.
        for (;;) {
            const after = [...this.ahead.keys()].sort((a, b) => a - b)[0];
            if (after === undefined) {
                return;
            }
            const kept = this.ahead.get(after);
            if (after > this.last && kept.previous !== this.last) {
                return;
            }
            this.ahead.delete(after);
            if (after > this.last) {
                this.last = after;
                this.callbacks.message(after, kept.message.data, signatureOf(kept.message));
            }
        }
    }

    // A live copy: handed on when it follows the last message handed on; kept, and the stream
    // read, when it is ahead; passed over when it was handed on before. One that is not the
    // server's word alone has the stream read.
    heard(message) {
        const place = livePlace(message.headers, roomSubject(this.room));
        if (place === null) {
            this.mend();
            return;
        }
        if (place.sequence <= this.last) {
            return;
        }
        if (place.previous === this.last) {
            this.hand(place.sequence, message);
            // The opener's screen has read all there is once its opening has come.
            if (!this.caught && this.opening) {
                this.caughtUp();
            }
            return;
        }
        this.ahead.set(place.sequence, {previous: place.previous, message});
        if (this.ahead.size > KeptCopies) {
            this.ahead.delete(Math.min(...this.ahead.keys()));
        }
        this.mend();
    }

    // The stream is to be read on from the last sequence handed on (a reading under way will
    // bring what is missing).
    mend() {
        this.wake?.();
    }

    // Something was heard: the idle wait begins afresh.
    heardNow() {
        this.idleMs = IdleMs;
        this.armIdle();
    }

    armIdle() {
        clearTimeout(this.idle);
        if (this.republished && !this.closed) {
            this.idle = setTimeout(() => {
                this.idleMs = Math.min(this.idleMs * 2, IdleMaxMs);
                this.armIdle();
                this.mend();
            }, this.idleMs);
        }
    }

    // The room's subject in order with an ordered consumer, which the library makes afresh from
    // the last sequence handed on whenever the server loses it. Where the stream gives live
    // copies, the consumer reads until it has caught up, and is made again only to mend a gap;
    // else it reads on, and a reading that ends while the room is open begins again from there.
    async read() {
        while (!this.closed) {
            let rested = false;
            try {
                const consumer = await this.js.consumers.get(StreamName, {
                    filter_subjects: roomSubject(this.room),
                    opt_start_seq: this.last + 1,
                });
                const pending = (await consumer.info(true)).num_pending;
                // A room with nothing more to read when it is opened is read at once.
                if (!this.caught && !this.opening && pending === 0) {
                    this.caughtUp();
                }
                if (!this.republished || pending > 0) {
                    const messages = await consumer.consume({expires: ReadExpiresMs});
                    this.messages = messages;
                    this.watchReading(messages);
                    for await (const message of messages) {
                        if (this.closed) {
                            break;
                        }
                        // A sequence handed on before is never handed on again.
                        if (message.seq > this.last) {
                            this.hand(message.seq, message);
                        }
                        if (message.info.pending === 0) {
                            if (!this.caught) {
                                this.caughtUp();
                            }
                            if (this.republished) {
                                break;  // heard live from here
                            }
                        }
                    }
                    messages.stop();
                }
                if (this.republished) {
                    rested = true;
                    // The consumer goes now rather than when the server gives it up.
                    await Promise.resolve(consumer.delete?.()).catch(() => {});
                }
            } catch (error) {
                if (this.closed) {
                    return;
                }
                console.warn('Selvarn: reading the room again', error);
            }
            if (this.closed) {
                return;
            }
            if (rested && this.ahead.size === 0) {
                // Heard live until a gap, a lost link or a long silence has the stream read.
                const woken = new Promise((resolve) => {
                    this.wake = resolve;
                });
                this.armIdle();
                await Promise.race([this.connection.closed(), woken]);
                this.wake = null;
            } else {
                await Promise.race([this.connection.closed(), later(ReconnectWaitMs)]);
            }
            if (this.connection.isClosed()) {
                return;
            }
        }
    }

    // A reading whose consumer no longer beats (lost with a cluster's node while this screen's
    // own node stays) ends, and begins again from where it was.
    async watchReading(messages) {
        for await (const change of messages.status()) {
            if (change.type === 'heartbeats_missed') {
                messages.stop();
                return;
            }
        }
    }

    // Publishes a body to the room's stream: its message id is the body's hash, its signature
    // goes in its header, and the server takes it only while the last sequence of the room is
    // `expected`. Resolves with the server's answer (what counts is only what is read back):
    // {sequence} or {refused: the server's error code}. id: the body's hash when the caller has
    // it already (the rules' own SHA-256, at once).
    async publish(bytes, signature, expected, id = null) {
        const options = {
            msgID: id ?? await bodyHash(bytes),
            expect: {lastSubjectSequence: expected},
            headers: nats.headers(),
        };
        options.headers.set(SignatureHeader, signature);
        try {
            const ack = await this.js.publish(roomSubject(this.room), bytes, options);
            return {sequence: ack.seq, duplicate: ack.duplicate};
        } catch (error) {
            return {refused: error?.code ?? String(error)};
        }
    }

    // A heartbeat on the room's presence subject, outside the stream.
    here(bytes, signature) {
        if (this.closed || this.connection.isClosed()) {
            return;
        }
        const options = {headers: nats.headers()};
        options.headers.set(SignatureHeader, signature);
        this.connection.publish(hereSubject(this.room), bytes, options);
    }

    async close() {
        this.closed = true;
        clearTimeout(this.idle);
        this.wake?.();
        this.messages?.stop?.();
        if (this.connection && !this.connection.isClosed()) {
            await this.connection.close().catch(() => {});
        }
    }
}

function signatureOf(message) {
    return message.headers?.get(SignatureHeader) ?? '';
}

function later(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}
