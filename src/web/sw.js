// The service worker of the served page: it keeps the page and what it needs, so that the game
// starts with no network, and takes a newer published version on a later visit (a new version
// changes this file, so the browser installs it afresh and it replaces the old files).
'use strict';

const Version = '@SELVARN_VERSION@';
const Store = 'selvarn-' + Version;
const Files = ['./', 'index.html', 'rooms.js', 'manifest.webmanifest', 'icon-192.png',
    'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(Store).then((store) => store.addAll(
        Files.map((file) => new Request(file, {cache: 'reload'})))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys().then((names) => Promise.all(
        names.filter((name) => name.startsWith('selvarn-') && name !== Store)
            .map((name) => caches.delete(name)))).then(() => self.clients.claim()));
});

// The page's own files come from the store (the page with any query, ?seed=N say); anything
// else goes to the network as usual.
self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) {
        return;
    }
    event.respondWith(caches.open(Store).then((store) =>
        store.match(request, {ignoreSearch: true}).then((kept) => kept ?? fetch(request))));
});
