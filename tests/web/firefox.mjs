// Firefox for the page's tests: Debian's Firefox ESR driven by puppeteer-core over WebDriver
// BiDi, on behalf of tests/web/page.py. It reads one command a line from standard input, as
// JSON, and answers each with one JSON line: {"value": ...} or {"error": "..."}.
//
//   {"op": "open", "url": ..., "width": ..., "height": ..., "language": ..., "touch": bool}
//   {"op": "run", "body": ..., "args": [...]}   a function body, its arguments as `arguments`
//   {"op": "wait", "promise": ...}               an expression giving a promise, awaited
//   {"op": "keys", "keys": [[modifier | null, key], ...]}   puppeteer's key names
//   {"op": "click", "x": ..., "y": ..., "touch": bool}
//   {"op": "resize", "width": ..., "height": ...}
//   {"op": "screenshot", "path": ...}
//   {"op": "errors"}     what went to the console as errors, and the page's uncaught ones
//   {"op": "requests"}   the addresses the page requested
//   {"op": "close"}
import {createInterface} from 'node:readline';
import puppeteer from 'puppeteer-core';

let browser = null;
let page = null;
const errors = [];
const requests = [];

async function open({url, width, height, language, touch}) {
    browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.SELVARN_FIREFOX || '/usr/bin/firefox-esr',
        headless: true,
        // A profile of the test's own when it names one (its NSS database trusting the test's
        // certificate authority); else a fresh one.
        ...(process.env.SELVARN_FIREFOX_PROFILE ? {userDataDir: process.env.SELVARN_FIREFOX_PROFILE}
            : {}),
        args: [`--width=${width}`, `--height=${height}`],
        extraPrefsFirefox: {
            'intl.accept_languages': language,
            'intl.locale.requested': language,
            'media.autoplay.default': 0,
            // The page has the focus as a window in front would, though headless.
            'focusmanager.testmode': true,
            // A finger: touch events and a coarse pointer without hover.
            'dom.w3c_touch_events.enabled': touch ? 1 : 0,
            'ui.primaryPointerCapabilities': touch ? 1 : 6,
            'ui.allPointerCapabilities': touch ? 1 : 6,
            // A page under test may write the clipboard without a click first.
            'dom.events.testing.asyncClipboard': true,
        },
    });
    page = (await browser.pages())[0] ?? await browser.newPage();
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    });
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('request', (request) => requests.push(request.url()));
    // The player says yes when leaving asks first.
    page.on('dialog', (dialog) => dialog.accept());
    await page.setViewport({width, height, hasTouch: Boolean(touch), isMobile: Boolean(touch)});
    await page.bringToFront();
    await page.goto(url);
    return null;
}

const ops = {
    open,
    run: ({body, args}) => page.evaluate(
        (text, values) => new Function(text).apply(null, values), body, args),
    wait: ({promise}) => page.evaluate(
        (text) => new Function(`return Promise.resolve(${text}).then(() => null)`)(), promise),
    async keys({keys}) {
        for (const [modifier, key] of keys) {
            if (modifier) {
                await page.keyboard.down(modifier);
            }
            await page.keyboard.press(key);
            if (modifier) {
                await page.keyboard.up(modifier);
            }
        }
        return null;
    },
    async click({x, y, touch}) {
        if (touch) {
            await page.touchscreen.tap(x, y);
        } else {
            await page.mouse.click(x, y);
        }
        return null;
    },
    async resize({width, height}) {
        await page.setViewport({width, height});
        return null;
    },
    async screenshot({path}) {
        await page.screenshot({path});
        return null;
    },
    errors: () => errors.splice(0),
    requests: () => requests.slice(),
    async close() {
        await browser?.close();
        browser = null;
        return null;
    },
};

const input = createInterface({input: process.stdin});
// One command at a time, in order.
let queue = Promise.resolve();
input.on('line', (line) => {
    queue = queue.then(async () => {
        const command = JSON.parse(line);
        let answer;
        try {
            answer = {value: (await ops[command.op](command)) ?? null};
        } catch (error) {
            answer = {error: String(error && error.stack || error)};
        }
        process.stdout.write(JSON.stringify(answer) + '\n');
        if (command.op === 'close') {
            process.exit(0);
        }
    });
});
input.on('close', () => queue.then(() => browser?.close()).then(() => process.exit(0)));
