/* Selvarn's web page: the window's controls in HTML, played by the rules compiled to WebAssembly.
 *
 * The rules run one entry at a time and record what they do (lines, echoes, clears, beeps,
 * pauses, the Map button); the page plays those calls back in order. A pause first shows what
 * came before it, waits for an animation frame so that it is painted, then waits its
 * milliseconds with a timer. While an entry is handled or played back, the input line can be
 * edited as usual; the entries ended with Enter and the menu or button commands wait and take
 * effect afterwards, in order.
 *
 * Element ids: Text1 (log), Text2 (input line), Command1 (Map/Text), Label1 (status panel),
 * Live (the aria-live region), mnuFile mnuNew mnuExit mnuColor mnuBack mnuFont mnuStopp (menu
 * bar and items), ColourDialog ColourEntry ColourOk ColourCancel, ErrorDialog ErrorOk, Closed
 * Restart (what Avslutt leaves).
 *
 * Query parameters: seed=N plays with the built-in generator fixed at seed N, exactly as
 * selvarn-replay --seed N.
 *
 * Hook for tests and benchmarks, window.selvarn:
 *   ready          a promise, resolved once the greeting is painted
 *   idle()         a promise, resolved when no entry or command is handled or played back or
 *                  waits, the log's view has gone to its end and the live region
 *                  holds the lines shown
 *   busy           true while an entry or a command is handled or played back
 *   entries        the number of entries handed to the rules from the input line so far
 *   beeps          the number of beeps sounded so far
 *   seeded         true when the seed parameter was used
 *   logText()      the log's exact text (lines begun by CR LF), the same as Text1.textContent
 *   pauseMs()      the rules' switchable pause, 500 or 0
 *   firstPaintMs   milliseconds from the start of the page's navigation to the greeting painted
 *   lastTurnMs     milliseconds from the last Enter handled at once to the animation frame after
 *                  its lines were shown
 */
'use strict';

(() => {
    const byId = (id) => document.getElementById(id);
    const Text1 = byId('Text1');
    const Text2 = byId('Text2');
    const Command1 = byId('Command1');
    const Label1 = byId('Label1');
    const Live = byId('Live');

    const params = new URLSearchParams(location.search);

    const hook = {
        ready: null,
        busy: false,
        entries: 0,
        beeps: 0,
        seeded: false,
        firstPaintMs: null,
        lastTurnMs: null,
        logText: () => log.text,
        pauseMs: () => game.pauseMs(),
        idle: () => (hook.busy ? new Promise((resolve) => idleWaiters.push(resolve))
            : shown()),
    };
    window.selvarn = hook;
    const idleWaiters = [];

    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    // A one-line box takes only what comes before the first line break of any kind (the rules'
    // own test of a line break).
    const firstLine = (text) => {
        const at = window.SelvarnModule.firstLineBreak(text);
        return at < 0 ? text : text.slice(0, at);
    };

    // --- The log ---

    // The exact text, and the element showing it: one block per line, each holding the line's
    // text and the line break that ends it (the one that begins the next line). A line break at
    // the end of a block shows nothing more, so every block is one row of the log. The element's
    // text is the log's text. The blocks go in groups of GroupLines, each group laid out on its
    // own, so that a new line lays out its own block and its group, the cut the first group, and
    // the rest of the log is only moved.
    const GroupLines = 32;
    const log = {
        text: '',
        changed: false,
        atEnd: true,
        scrolled: null,

        // One call's edit: cut characters (UTF-16 code units) off the front, then append a text.
        // Each line break appended ends the last block and begins a new one.
        apply(cut, append) {
            if (cut > 0) {
                this.cutFront(cut);
            }
            if (append === '') {
                return;
            }
            this.text += append;
            let from = 0;
            for (let at = append.indexOf('\n'); at >= 0; at = append.indexOf('\n', from)) {
                this.lastLine().appendData(append.slice(from, at + 1));
                this.newLine('');
                from = at + 1;
            }
            if (from < append.length) {
                this.lastLine().appendData(append.slice(from));
            }
            this.changed = true;
        },
        // The text of the log's last line (an empty first line if the log is empty).
        lastLine() {
            return Text1.lastChild?.lastChild.firstChild ?? this.newLine('');
        },
        newLine(text) {
            let group = Text1.lastChild;
            if (group === null || group.childElementCount >= GroupLines) {
                group = Text1.appendChild(document.createElement('div'));
                group.className = 'group';
            }
            const block = group.appendChild(document.createElement('div'));
            return block.appendChild(document.createTextNode(text));
        },
        cutFront(count) {
            this.changed = true;
            if (count >= this.text.length) {
                this.text = '';
                Text1.replaceChildren();
                return;
            }
            this.text = this.text.slice(count);
            for (let left = count; left > 0;) {
                const group = Text1.firstChild;
                const block = group.firstChild;
                const text = block.firstChild;
                if (text.length <= left) {
                    left -= text.length;
                    block.remove();
                    if (group.firstChild === null) {
                        group.remove();
                    }
                } else {
                    text.deleteData(0, left);
                    left = 0;
                }
            }
        },
        show() {
            if (!this.changed) {
                return;
            }
            this.changed = false;
            this.scrollToEnd();
        },
        // The view goes to the end in the next animation frame, before it is drawn: that frame
        // lays the log out anyway, so the new lines are laid out once, not also here.
        scrollToEnd() {
            this.atEnd = true;
            this.scrolled ??= new Promise((resolve) => requestAnimationFrame(() => {
                this.scrolled = null;
                Text1.scrollTop = Text1.scrollHeight;
                this.atEnd = true;
                resolve();
            }));
        },
    };

    // The view keeps following the log's end when the log changes size, unless the player has
    // scrolled up.
    Text1.addEventListener('scroll', () => {
        log.atEnd = Text1.scrollTop + Text1.clientHeight >= Text1.scrollHeight - 2;
    });
    new ResizeObserver(() => {
        if (log.atEnd) {
            Text1.scrollTop = Text1.scrollHeight;
        }
    }).observe(Text1);

    // --- What a screen reader is told: each entry's new lines, nothing else ---

    // The region gains the lines shown once they are painted: the screen reader hears them a
    // moment later, and the log's new lines are not kept waiting for the region's own layout.
    const live = {
        entry: null,
        lines: [],
        shown: [],
        added: null,
        begin() {
            this.add();
            this.entry?.remove();
            this.entry = document.createElement('div');
            Live.appendChild(this.entry);
            this.lines = [];
        },
        end() {
            this.lines = [];
            this.shown = [];
            this.entry = null;
            Live.replaceChildren();
        },
        line(text) {
            this.lines.push(text);
        },
        show() {
            if (this.lines.length === 0) {
                return;
            }
            this.shown.push(...this.lines);
            this.lines = [];
            this.added ??= new Promise((resolve) => requestAnimationFrame(() => {
                setTimeout(() => {
                    this.add();
                    resolve();
                });
            }));
        },
        // What was shown and is not in the region yet goes in now.
        add() {
            this.added = null;
            if (this.shown.length === 0) {
                return;
            }
            const part = document.createDocumentFragment();
            for (const text of this.shown) {
                const line = document.createElement('div');
                line.textContent = text;
                part.appendChild(line);
            }
            this.entry.appendChild(part);
            this.shown = [];
        },
    };

    // Resolves once the log's view is at its end and the live region holds what was shown.
    const shown = () => Promise.all([log.scrolled, live.added]);

    // --- Sound ---

    let audio = null;
    function beep() {
        hook.beeps += 1;
        try {
            audio ??= new AudioContext();
            if (audio.state === 'suspended') {
                audio.resume();
            }
            const start = audio.currentTime;
            const tone = audio.createOscillator();
            const volume = audio.createGain();
            tone.type = 'square';
            tone.frequency.value = 880;
            volume.gain.setValueAtTime(0.06, start);
            volume.gain.exponentialRampToValueAtTime(0.0001, start + 0.15);
            tone.connect(volume).connect(audio.destination);
            tone.start(start);
            tone.stop(start + 0.16);
        } catch (error) {
            // A browser without sound still plays the game.
            console.warn('Selvarn: no sound', error);
        }
    }

    // --- Playing back what the rules did ---

    function show() {
        log.show();
        live.show();
    }

    async function playBack(calls) {
        for (let i = 0; i < calls.length; i += 4) {
            const argument = calls[i + 1];
            log.apply(calls[i + 2], calls[i + 3]);
            switch (calls[i]) {
                case 'P':
                    live.line(argument);
                    break;
                case 'B':
                    beep();
                    break;
                case 'M':
                    Command1.disabled = argument === 0;
                    break;
                case 'S':
                    if (argument > 0) {
                        show();
                        await nextFrame();
                        await sleep(argument);
                    }
                    break;
            }
        }
        show();
    }

    // --- One thing at a time: entries, commands and the keys that wait meanwhile ---

    let game = null;
    const waiting = [];

    function panelShowing() {
        return !Label1.hidden;
    }

    function overlayOpen() {
        return openMenu !== null || document.querySelector('dialog[open]') !== null;
    }

    // Runs an action now, or after what runs already and what waits before it.
    function perform(action) {
        if (hook.busy) {
            waiting.push(action);
            return;
        }
        hook.busy = true;
        (async () => {
            await action();
            while (waiting.length > 0) {
                await waiting.shift()();
            }
            hook.busy = false;
            for (const resolve of idleWaiters.splice(0)) {
                resolve(shown());
            }
        })();
    }

    // Hands an entry to the rules. An entry that waited while the panel came up goes back to
    // the front of the input line instead: Enter does nothing while the panel shows.
    async function handleEntry(text, enteredAt) {
        if (panelShowing()) {
            Text2.setRangeText(text, 0, 0, 'end');
            return;
        }
        hook.entries += 1;
        live.begin();
        await playBack(game.enter(text));
        if (enteredAt !== undefined) {
            requestAnimationFrame(() => {
                hook.lastTurnMs = performance.now() - enteredAt;
            });
        }
        if (document.activeElement !== Text2 && !overlayOpen()) {
            Text2.focus();
        }
    }

    // The browser edits the input line as usual, also while an entry plays back; Enter takes
    // the line's text as the next entry and clears the line at once.
    Text2.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) {
            return;
        }
        event.preventDefault();
        if (!hook.busy && panelShowing()) {
            return;  // Enter does nothing while the panel shows
        }
        const text = Text2.value;
        Text2.value = '';
        const enteredAt = hook.busy ? undefined : event.timeStamp;
        perform(() => handleEntry(text, enteredAt));
    });

    // Text put into a one-line box: only what comes before its first line break. Before the
    // rules are loaded it waits for them, as the line-break rule is theirs.
    function takeText(box, text) {
        const put = () => {
            box.setRangeText(firstLine(text), box.selectionStart, box.selectionEnd, 'end');
            box.dispatchEvent(new Event('input', {bubbles: true}));
        };
        if (window.SelvarnModule) {
            put();
        } else {
            perform(put);
        }
    }

    function oneLineBox(box) {
        box.addEventListener('beforeinput', (event) => {
            const data = event.data ?? '';
            if (event.inputType === 'insertCompositionText' || data === '') {
                return;
            }
            if (!window.SelvarnModule || window.SelvarnModule.firstLineBreak(data) >= 0) {
                event.preventDefault();
                takeText(box, data);
            }
        });
        const take = (event, transfer) => {
            if (!transfer) {
                return;
            }
            event.preventDefault();
            takeText(box, transfer.getData('text/plain'));
        };
        box.addEventListener('paste', (event) => take(event, event.clipboardData));
        box.addEventListener('drop', (event) => {
            box.focus();
            take(event, event.dataTransfer);
        });
    }
    oneLineBox(Text2);

    // --- The Map button and the status panel ---

    function setCaption(word) {
        const key = document.createElement('span');
        key.className = 'key';
        key.textContent = word[0];
        Command1.replaceChildren(key, word.slice(1));
        Command1.setAttribute('aria-keyshortcuts', 'Alt+' + word[0]);
    }

    function showLog() {
        setCaption('Map');
        Label1.hidden = true;
        Text1.classList.remove('covered');
    }

    function Command1_Click() {
        if (!panelShowing()) {
            setCaption('Text');
            Label1.textContent = game.statusLines().map((line) => '\n' + line).join('');
            Label1.hidden = false;
            Text1.classList.add('covered');
        } else {
            showLog();
        }
    }

    Command1.addEventListener('click', () => perform(Command1_Click));

    // --- The dialogs ---

    const ColourDialog = byId('ColourDialog');
    const ColourEntry = byId('ColourEntry');
    const ErrorDialog = byId('ErrorDialog');
    oneLineBox(ColourEntry);

    // Shows a modal box; resolves with the value of the button that closed it ('' for Escape).
    function modal(dialog, first) {
        return new Promise((resolve) => {
            dialog.returnValue = '';
            dialog.addEventListener('close', () => resolve(dialog.returnValue), {once: true});
            dialog.showModal();
            first.focus();
            first.select?.();  // the pre-filled entry is selected, so typing replaces it
        });
    }
    byId('ColourOk').addEventListener('click', () => ColourDialog.close('ok'));
    byId('ColourCancel').addEventListener('click', () => ColourDialog.close('cancel'));
    ColourEntry.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && !event.isComposing) {
            event.preventDefault();
            ColourDialog.close('ok');
        }
    });
    byId('ErrorOk').addEventListener('click', () => ErrorDialog.close('ok'));

    async function askColourIndex() {
        ColourEntry.value = '1';
        const pressed = await modal(ColourDialog, ColourEntry);
        return pressed === 'ok' ? ColourEntry.value : '';
    }

    // The log takes the colour, the input line takes the log's and the panel the input line's;
    // the panel's background never shows, as it is transparent.
    async function chooseColour(property) {
        const index = window.SelvarnModule.colourIndex(await askColourIndex());
        if (index < 0) {
            await modal(ErrorDialog, byId('ErrorOk'));
            return;
        }
        Text1.style[property] = window.SelvarnModule.colourHex(index);
        Text2.style[property] = Text1.style[property];
        if (property === 'color') {
            Label1.style.color = Text2.style.color;
        }
    }

    // --- The menus ---

    const menuBar = byId('MenuBar');
    const titles = [byId('mnuFile'), byId('mnuColor')];
    let openMenu = null;
    let returnFocus = null;

    const listOf = (title) => byId(title.getAttribute('aria-controls'));
    const itemsOf = (title) => [...listOf(title).querySelectorAll('[role^="menuitem"]')];

    function open(title, focusItem) {
        if (openMenu !== title) {
            if (openMenu) {
                closeMenu(false);
            }
            if (!menuBar.contains(document.activeElement)) {
                returnFocus = document.activeElement;
            }
            openMenu = title;
            title.setAttribute('aria-expanded', 'true');
            listOf(title).hidden = false;
        }
        if (focusItem !== undefined) {
            const items = itemsOf(title);
            items[(focusItem + items.length) % items.length].focus();
        }
    }

    function closeMenu(restore) {
        if (!openMenu) {
            return;
        }
        openMenu.setAttribute('aria-expanded', 'false');
        listOf(openMenu).hidden = true;
        const title = openMenu;
        openMenu = null;
        if (restore) {
            leaveMenus(title);
        }
    }

    function leaveMenus(fallback) {
        const back = returnFocus && returnFocus.isConnected && returnFocus !== document.body
            ? returnFocus : fallback;
        returnFocus = null;
        back.focus();
    }

    const Commands = {
        mnuNew: () => perform(mnuNew_Click),
        mnuExit: () => perform(mnuExit_Click),
        mnuBack: () => perform(() => chooseColour('backgroundColor')),
        mnuFont: () => perform(() => chooseColour('color')),
        mnuStopp: () => perform(mnuStopp_Click),
    };

    function choose(item) {
        closeMenu(true);
        Commands[item.id]();
    }

    for (const title of titles) {
        // A click on a menu's title leaves the focus where it was until the menu opens.
        title.addEventListener('mousedown', (event) => event.preventDefault());
        title.addEventListener('click', () => {
            if (openMenu === title) {
                closeMenu(true);
            } else {
                open(title, 0);
            }
        });
        title.addEventListener('mouseenter', () => {
            if (openMenu && openMenu !== title) {
                open(title, 0);
            }
        });
        title.addEventListener('keydown', (event) => {
            const at = titles.indexOf(title);
            switch (event.key) {
                case 'ArrowRight':
                case 'ArrowLeft': {
                    const next = titles[(at + (event.key === 'ArrowRight' ? 1 : -1) + titles.length) %
                                        titles.length];
                    if (openMenu) {
                        open(next, 0);
                    } else {
                        next.focus();
                    }
                    break;
                }
                case 'ArrowDown':
                case 'Enter':
                case ' ':
                    open(title, 0);
                    break;
                case 'ArrowUp':
                    open(title, -1);
                    break;
                case 'Escape':
                    closeMenu(false);
                    leaveMenus(Text2);
                    break;
                default:
                    return;
            }
            event.preventDefault();
        });
        const list = listOf(title);
        list.addEventListener('click', (event) => {
            const item = event.target.closest('[role^="menuitem"]');
            if (item) {
                choose(item);
            }
        });
        list.addEventListener('mousemove', (event) => {
            const item = event.target.closest('[role^="menuitem"]');
            if (item && document.activeElement !== item) {
                item.focus();
            }
        });
        list.addEventListener('keydown', (event) => {
            const items = itemsOf(title);
            const at = items.indexOf(document.activeElement);
            const key = event.key.toLowerCase();
            const place = titles.indexOf(title);
            if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
                const step = event.key === 'ArrowDown' ? 1 : -1;
                items[(at + step + items.length) % items.length].focus();
            } else if (event.key === 'Home' || event.key === 'End') {
                items[event.key === 'Home' ? 0 : items.length - 1].focus();
            } else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
                const step = event.key === 'ArrowRight' ? 1 : -1;
                open(titles[(place + step + titles.length) % titles.length], 0);
            } else if (event.key === 'Escape') {
                closeMenu(true);
            } else if (event.key === 'Tab') {
                closeMenu(true);
            } else if (event.key === 'Enter' || event.key === ' ') {
                if (at >= 0) {
                    choose(items[at]);
                }
            } else if (!event.ctrlKey && !event.metaKey && items.some((i) => i.dataset.key === key)) {
                choose(items.find((i) => i.dataset.key === key));
            } else {
                return;
            }
            event.preventDefault();
        });
    }

    document.addEventListener('mousedown', (event) => {
        if (openMenu && !menuBar.contains(event.target)) {
            closeMenu(false);
            returnFocus = null;
        }
    });

    // Access keys: Alt with the underlined letter of a menu or of the button; F10 to the menus.
    document.addEventListener('keydown', (event) => {
        if (document.querySelector('dialog[open]') || !byId('Closed').hidden) {
            return;
        }
        if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.shiftKey) {
            event.preventDefault();
            returnFocus = menuBar.contains(document.activeElement) ? returnFocus : document.activeElement;
            titles[0].focus();
            return;
        }
        if (!event.altKey || event.ctrlKey || event.metaKey) {
            return;
        }
        // The letter itself, or the key's place where Alt (Option) turns it into another sign.
        const key = /^[a-z]$/i.test(event.key) ? event.key.toLowerCase()
            : /^Key[A-Z]$/.test(event.code) ? event.code.slice(3).toLowerCase() : '';
        if (key === '') {
            return;
        }
        const title = titles.find((t) => t.dataset.key === key);
        if (title) {
            event.preventDefault();
            open(title, 0);
        } else if (!Command1.disabled && Command1.textContent[0].toLowerCase() === key) {
            event.preventDefault();
            closeMenu(false);
            Command1.focus();
            Command1.click();
        }
    });

    // --- The menu commands ---

    // A new game: the log comes back first if the panel shows, then the rules start afresh.
    async function mnuNew_Click() {
        if (panelShowing()) {
            showLog();
        }
        live.begin();
        await playBack(game.newGame());
        if (!overlayOpen()) {
            Text2.focus();
        }
    }

    // Leaving the game: the page cannot close a tab the player opened, so the game ends and a
    // notice says so, with a way to start it again.
    function mnuExit_Click() {
        waiting.length = 0;
        game.delete();
        game = null;
        live.end();
        byId('Form1').hidden = true;
        byId('Closed').hidden = false;
        byId('ClosedTitle').focus();
    }
    byId('Restart').addEventListener('click', () => location.reload());

    function mnuStopp_Click() {
        const item = byId('mnuStopp');
        const on = item.getAttribute('aria-checked') !== 'true';
        item.setAttribute('aria-checked', String(on));
        game.setPauses(on);
    }

    // --- Start: the window's load event ---

    function decimalSeparator() {
        try {
            const parts = new Intl.NumberFormat(navigator.language).formatToParts(1.5);
            return parts.find((part) => part.type === 'decimal')?.value ?? '.';
        } catch {
            return '.';
        }
    }

    // Keys typed before the rules are loaded wait like those typed during an entry.
    hook.ready = new Promise((resolve) => {
        perform(async () => {
            const module = await window.createSelvarnModule();
            window.SelvarnModule = module;
            game = new module.WebGame(params.get('seed') ?? '', decimalSeparator());
            hook.seeded = game.seeded();
            if (params.has('seed') && !hook.seeded) {
                console.warn('Selvarn: the seed must be a whole number 0..18446744073709551615');
            }
            live.begin();
            await playBack(game.start());
            Text2.focus();
            await nextFrame();
            hook.firstPaintMs = performance.now();
            resolve();
        });
    });
})();
