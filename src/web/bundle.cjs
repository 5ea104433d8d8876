// Puts the page together into one file that opens from file:// as well as from a server: the
// style, the module's script with its wasm, the page's script and the icon go into the HTML
// template.
//
// node bundle.cjs index.html page.css module.js icon.png out.html page/a.js page/b.js ...
//
// The page's script is written as ES modules, one file per concern, and joined here into one
// classic script: the files go in the order given (each after the files it imports), inside
// one closure, with their import lines and export words taken out. So the files keep to a
// plain form: imports on one line each, of named bindings from a file of the page
// (`import {a, b} from './x.js';`), and exports only as `export function`, `export async
// function`, `export const` or `export let`. Anything else stops the build, as do a name that
// two files declare at their top and a name imported that its file does not export.
'use strict';
const fs = require('fs');
const path = require('path');

const [template, style, wasmModule, icon, out, ...modules] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
// Inside a script element only "</script" could end it early.
const scriptText = (text) => text.replace(/<\/(script)/gi, '<\\/$1');

function fail(file, message) {
    throw new Error(`${file}: ${message}`);
}

const Import = /^import \{([\w\s,]*)\} from '\.\/([\w-]+\.js)';$/;
const Export = /^export (?=(?:async )?function\b|const\b|let\b)/;
const TopName = /^(?:export )?(?:async )?(?:function\*?|const|let|class) +([\w$]+)/;

function joinModules(files) {
    const exported = new Map();  // file name -> the names it exports
    const declared = new Map();  // top-level name -> the file that declares it
    const parts = [];
    for (const file of files) {
        const name = path.basename(file);
        const names = new Set();
        const lines = read(file).split('\n').map((line, at) => {
            if (/^\s*import\b/.test(line)) {
                const match = Import.exec(line);
                if (!match) {
                    fail(`${file}:${at + 1}`, 'an import must be one line of named bindings');
                }
                const from = exported.get(match[2]);
                if (!from) {
                    fail(`${file}:${at + 1}`, `${match[2]} must come before it`);
                }
                for (const binding of match[1].split(',').map((b) => b.trim())) {
                    if (binding !== '' && !from.has(binding)) {
                        fail(`${file}:${at + 1}`, `${match[2]} exports no ${binding}`);
                    }
                }
                return '';
            }
            const top = TopName.exec(line);
            if (top) {
                if (declared.has(top[1])) {
                    fail(`${file}:${at + 1}`, `${top[1]} is declared in ${declared.get(top[1])}`);
                }
                declared.set(top[1], name);
            }
            if (/^export\b/.test(line)) {
                if (!Export.test(line)) {
                    fail(`${file}:${at + 1}`, 'only functions, const and let are exported');
                }
                names.add(top[1]);
                return line.replace(Export, '');
            }
            return line;
        });
        exported.set(name, names);
        parts.push(`// --- ${name} ---\n${lines.join('\n')}`);
    }
    return `'use strict';\n(() => {\n${parts.join('\n')}\n})();\n`;
}

const parts = {
    '@SELVARN_STYLE@': read(style),
    '@SELVARN_MODULE@': scriptText(read(wasmModule)),
    '@SELVARN_PAGE@': scriptText(joinModules(modules)),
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
