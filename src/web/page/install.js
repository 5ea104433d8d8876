// Installable and playable with no network when served over http(s): the page names its web app
// manifest and registers its service worker (sw.js), both beside it on the host (the content
// security policy lets in just these two and the manifest's icons, from the page's own
// origin). Opened from
// file:// it asks for neither and stays the one file it is.
const served = location.protocol === 'https:' || location.protocol === 'http:';

if (served && 'serviceWorker' in navigator && window.isSecureContext) {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    // Each visit asks the host for a newer version (with no network, it plays the kept one).
    navigator.serviceWorker.register('sw.js').then((registration) => {
        registration.update().catch(() => {});
    }, (error) => {
        // The game plays on without it, as from a file.
        console.warn('Selvarn: no offline copy', error);
    });
}
