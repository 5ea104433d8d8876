// A room's connection to its message server: NATS over the server's WebSocket listener, through
// @nats-io/nats-core and @nats-io/jetstream. It only carries bytes: it reads the room's subject in
// the stream's order from a sequence on, publishes the bodies it is handed with their headers,
// and sends and hears presence. Whether a body counts, and what it means, the rules' room decides.
import {hex} from './roomkeys.js';

// The NATS client, started only when a room needs it, so that a page with no room starts as
// quickly as ever.
let nats = null;
const natsClient = async () => {
    if (nats === null) {
        const [core, js] = await Promise.all([import('@nats-io/nats-core'),
            import('@nats-io/jetstream')]);
        nats = {headers: core.headers, wsconnect: core.wsconnect, jetstream: js.jetstream};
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

// Players share one public user that may only play (no secret: the game's documentation names
// it); the server's operator has a user of its own.
const PlayerUser = {user: 'selvarn', pass: 'selvarn'};
// How long a first connection may take before the server counts as unreachable, and the waits
// between later attempts (the library's own, with its jitter).
const ConnectMs = 10000;
const ReconnectWaitMs = 1000;
const ConsumeMs = 4000;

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
let allowedServer = null;

export function serverOrigin(url) {
    const parsed = new URL(url);
    return `${parsed.protocol}//${parsed.host}`;
}

// The servers of `url`: one address, or a cluster's nodes' separated by commas.
const serversOf = (url) => url.split(',');

// The origins of those servers, as the policy names them.
const originsOf = (url) => serversOf(url).map(serverOrigin).join(' ');

// Whether the page may connect to the server (or the cluster) at `url`.
const serverAllowed = (url) => allowedServer === null || allowedServer === originsOf(url);

// Lets in the server (or the cluster's nodes) at `url` alone from now on.
function keepToServer(url) {
    if (allowedServer !== null) {
        return;
    }
    const policy = document.createElement('meta');
    policy.httpEquiv = 'Content-Security-Policy';
    policy.content = `connect-src data: ${originsOf(url)}`;
    document.head.appendChild(policy);
    allowedServer = originsOf(url);
}

// The body's SHA-256 in hex: its message id, so that the server keeps a body sent twice once.
export async function bodyHash(bytes) {
    return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
}

// One room on one server. The callbacks:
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
        this.room = roomId;
        this.callbacks = callbacks;
        this.connection = null;
        this.js = null;
        this.last = 0;  // the last stream sequence handed on
        this.closed = false;
        this.reading = null;
        this.presence = null;
        this.caught = false;
    }

    // Connects and begins to read the room from the sequence after `after` (0: from the
    // start). Rejects with a RoomLinkError when the server cannot be reached or keeps no rooms.
    // opening: this screen publishes the room's opening, so what it holds is read once that is.
    async open(after = 0, opening = false) {
        this.opening = opening;
        this.last = after;
        if (!serverAllowed(this.url)) {
            throw new RoomLinkError('other-server');
        }
        const {wsconnect, jetstream} = await natsClient();
        try {
            this.connection = await wsconnect({
                servers: serversOf(this.url),
                // A cluster's nodes tell of each other by addresses the page may not reach or
                // be let in to: the page keeps to the ones its link names.
                ignoreClusterUpdates: true,
                ...PlayerUser,
                name: 'selvarn-page',
                timeout: ConnectMs,
                reconnect: true,
                maxReconnectAttempts: -1,
                reconnectTimeWait: ReconnectWaitMs,
                waitOnFirstConnect: false,
                pingInterval: 20000,
            });
        } catch (error) {
            throw new RoomLinkError('unreachable', error);
        }
        keepToServer(this.url);
        this.js = jetstream(this.connection);
        let description;
        try {
            const manager = await this.js.jetstreamManager(false);
            description = (await manager.streams.info(StreamName)).config.description;
        } catch (error) {
            await this.close();
            throw new RoomLinkError('missing', error);
        }
        if (description !== StreamDescription) {
            await this.close();
            throw new RoomLinkError('other-version');
        }
        this.watchStatus();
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
                this.callbacks.status?.('found');
            }
        }
    }

    // The room's subject in order with an ordered consumer, which the library makes afresh from
    // the last sequence handed on whenever the server loses it; a reading that ends while the
    // room is open begins again from there.
    async read() {
        while (!this.closed) {
            try {
                const consumer = await this.js.consumers.get(StreamName, {
                    filter_subjects: roomSubject(this.room),
                    opt_start_seq: this.last + 1,
                });
                // A room with nothing more to read when it is opened is read at once.
                if (!this.caught && !this.opening &&
                    (await consumer.info(true)).num_pending === 0) {
                    this.caughtUp();
                }
                // Each pull lasts at most ConsumeMs and the server beats at half of it: a
                // consumer lost with a node of a cluster is noticed and made again within
                // seconds, not the library's default of half a minute or more.
                const messages = await consumer.consume({expires: ConsumeMs});
                this.messages = messages;
                // The server's beats missed twice while the connection stays (the consumer lost
                // with another node of a cluster): this reading ends and the room is read on
                // with a consumer made afresh.
                (async () => {
                    for await (const note of messages.status()) {
                        if (note.type === 'heartbeats_missed' && note.count >= 2) {
                            messages.stop();
                        }
                    }
                })().catch(() => {});
                for await (const message of messages) {
                    if (this.closed) {
                        break;
                    }
                    // A sequence handed on before is never handed on again.
                    if (message.seq > this.last) {
                        this.last = message.seq;
                        this.callbacks.message(message.seq, message.data, signatureOf(message));
                        if (!this.caught && message.info.pending === 0) {
                            this.caughtUp();
                        }
                    }
                }
            } catch (error) {
                if (this.closed) {
                    return;
                }
                console.warn('Selvarn: reading the room again', error);
            }
            if (!this.closed) {
                await Promise.race([this.connection.closed(), later(ReconnectWaitMs)]);
                if (this.connection.isClosed()) {
                    return;
                }
            }
        }
    }

    // Publishes a body to the room's stream: its message id is the body's hash, its signature
    // goes in its header, and the server takes it only while the last sequence of the room is
    // `expected`. Resolves with the server's answer (what counts is only what is read back):
    // {sequence} or {refused: the server's error code}.
    async publish(bytes, signature, expected) {
        const options = {
            msgID: await bodyHash(bytes),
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
