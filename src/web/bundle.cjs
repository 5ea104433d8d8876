// Puts the page together into one file that opens from file:// as well as from a server: the
// style, the module's script with its wasm, the page's script (its ES modules bundled by esbuild
// into one classic script) and the icon go into the HTML template.
//
// node bundle.cjs index.html page.css module.js icon.png page.js out.html
'use strict';
const fs = require('fs');

const [template, style, wasmModule, icon, page, out] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
// Inside a script element only "</script" could end it early.
const scriptText = (text) => text.replace(/<\/(script)/gi, '<\\/$1');

const parts = {
    '@SELVARN_STYLE@': read(style),
    '@SELVARN_MODULE@': scriptText(read(wasmModule)),
    '@SELVARN_PAGE@': scriptText(read(page)),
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
