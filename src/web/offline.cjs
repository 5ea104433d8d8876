// Writes the service worker of the served page with its version: a hash of every file it keeps,
// so that each new build the page or its files change in is a new version for the browsers.
// node offline.cjs sw.js out/sw.js out/index.html out/manifest.webmanifest out/icon-192.png ...
'use strict';
const crypto = require('crypto');
const fs = require('fs');

const [worker, out, ...kept] = process.argv.slice(2);
const hash = crypto.createHash('sha256');
for (const file of kept) {
    hash.update(fs.readFileSync(file));
}
const text = fs.readFileSync(worker, 'utf8');
if (text.split('@SELVARN_VERSION@').length !== 2) {
    throw new Error(`${worker}: @SELVARN_VERSION@ must appear once`);
}
fs.writeFileSync(out, text.replace('@SELVARN_VERSION@', hash.digest('hex').slice(0, 16)));
