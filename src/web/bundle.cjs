// Puts the page together into one file: the style, the module's script with its wasm, the
// page's script and the icon go into the HTML template.
// node bundle.cjs index.html page.css page.js module.js icon.png out.html
'use strict';
const fs = require('fs');

const [template, style, page, wasmModule, icon, out] = process.argv.slice(2);
const read = (path) => fs.readFileSync(path, 'utf8');
// Inside a script element only "</script" could end it early.
const script = (path) => read(path).replace(/<\/(script)/gi, '<\\/$1');

const parts = {
    '@SELVARN_STYLE@': read(style),
    '@SELVARN_MODULE@': script(wasmModule),
    '@SELVARN_PAGE@': script(page),
    '@SELVARN_ICON@': 'data:image/png;base64,' + fs.readFileSync(icon).toString('base64'),
};
let html = read(template);
for (const [marker, text] of Object.entries(parts)) {
    if (html.split(marker).length !== 2) {
        throw new Error(`${template}: ${marker} must appear once`);
    }
    html = html.replace(marker, () => text);
}
fs.writeFileSync(out, html);
