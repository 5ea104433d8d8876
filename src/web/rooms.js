// The rooms' libraries, bundled by esbuild into rooms.js, which the page loads when a room is
// first opened or joined: the NATS client over WebSocket and libsodium's Ed25519 checks.
import * as core from '@nats-io/nats-core';
import * as jetstream from '@nats-io/jetstream';
import sodium from 'libsodium-wrappers';

globalThis.selvarnRoomLibraries = {core, jetstream, sodium};
