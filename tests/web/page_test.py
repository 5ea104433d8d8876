"""The web page in headless Chromium, held against the native selvarn-replay.

Run by CTest in the web build; SELVARN_PAGE names build/web/index.html, SELVARN_NATIVE_REPLAY
the native runner and SELVARN_GOLDEN the transcript cases whose entries are played.
"""

import json
import os
import re
import shutil
import statistics
import struct
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.keys import Keys

import page
from page import ClickIntercepted, Page, Reference

WHOLE_GAME_SEED = 2024
PLAY_SEED = 42


# A six-seat game of the computer's with the pauses off and no pause of the rules' own.
COMPUTER_SEED = 26

# Records what the live region is given: each announcement's lines as they go in, and in how
# many animation frames they were still there (painted) before a later one took their place.
LIVE_RECORDER = """
    window.selvarnLive = [];
    const live = document.getElementById('Live');
    new MutationObserver((records) => {
        for (const record of records) {
            for (const node of record.addedNodes) {
                window.selvarnLive.push({node, frames: 0,
                    lines: [...node.children].map((line) => line.textContent)});
            }
        }
    }).observe(live, {childList: true});
    const look = () => {
        for (const batch of window.selvarnLive) {
            batch.frames += batch.node.isConnected ? 1 : 0;
        }
        requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
    return null;"""


def run_steps(events, seed):
    """The steps the native runner's session hands out for the events."""
    return page.run_replay(events, seed, "--steps")


PAUSE = ("S", "2000")  # long enough for the keys typed meanwhile to arrive during it


def pausing_entry(start=()):
    """Entries of a seeded game that begin with start, the reference for them, and the number n
    of the first whose handling makes a 2000 ms pause; the entries go on past it."""
    entries = list(start) + page.golden_entries("seeded-play")[len(start):]
    reference = Reference(entries[:40], PLAY_SEED)
    for n in range(len(start) + 1, 41):
        if PAUSE in reference.new_calls(n):
            return entries, reference, n
    raise AssertionError("no such pause in the first 40 entries")


def log_rows(browser):
    """The log's rows: each one's text and its height in lines (the height of a row with a
    short line being one line)."""
    rows = browser.run("return [...document.querySelectorAll('#Text1 > .group > div')].map("
                       "(row) => [row.textContent, row.getBoundingClientRect().height]);")
    unit = statistics.median(height for text, height in rows
                             if 0 < len(text.rstrip("\r\n")) <= 30)
    return [(text, height / unit) for text, height in rows]


def contrast(first, second):
    """The contrast ratio of two CSS rgb() colours."""
    def luminance(colour):
        channels = [int(part) / 255 for part in re.findall(r"[\d.]+", colour)[:3]]
        linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    high, low = sorted([luminance(first), luminance(second)], reverse=True)
    return (high + 0.05) / (low + 0.05)


AXE = os.path.join(page.HERE, "node_modules", "axe-core", "axe.min.js")


def axe_violations(browser):
    """What axe-core finds on the page as it stands, every rule it runs by default and every
    impact: each violation's rule, impact and the elements it names."""
    if not browser.run("return typeof axe === 'object'"):
        with open(AXE, encoding="utf-8") as file:
            browser.run(file.read() + "\nreturn null;")
    browser.wait("axe.run(document, {resultTypes: ['violations']}).then((result) => {"
                 " window.selvarnAxe = result.violations.map((v) => [v.id, v.impact,"
                 " v.nodes.map((node) => node.target.join(' '))]); })")
    return browser.run("return window.selvarnAxe")


# Where a line shows: in the log, its block (the row whose text begins with the line), in the
# panel, the panel; and the left edges of the characters [start, end) of the line, in the text's
# order. Null where no row begins with the line.
CHARACTER_LEFTS = """
    const [where, line, start, end] = arguments;
    const element = where === 'panel' ? document.getElementById('Label1')
        : [...document.querySelectorAll('#Text1 > .group > div')].find(
            (block) => block.textContent.startsWith(line));
    if (!element) {
        return null;
    }
    const from = element.textContent.indexOf(line) + start;
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    const lefts = [];
    let at = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let i = 0; i < node.length; ++i, ++at) {
            if (at >= from && at < from + end - start) {
                const range = document.createRange();
                range.setStart(node, i);
                range.setEnd(node, i + 1);
                lefts.push(range.getBoundingClientRect().left);
            }
        }
    }
    return lefts;"""


def shown_in_order(browser, where, line, part):
    """Whether the characters of a part of a line show from left to right in the text's order
    (1), from right to left (-1), or neither (0); where is "log" or "panel"."""
    start = line.index(part)
    lefts = browser.run(CHARACTER_LEFTS, where, line, start, start + len(part))
    assert lefts is not None and len(lefts) == len(part), (line, lefts)
    steps = [b - a for a, b in zip(lefts, lefts[1:])]
    return 1 if all(d > 0 for d in steps) else -1 if all(d < 0 for d in steps) else 0


def log_row_nodes(browser, line):
    """The kinds of the nodes in the log's row whose text begins with the line."""
    return browser.run("return [...[...document.querySelectorAll('#Text1 > .group > div')].find("
                       "(block) => block.textContent.startsWith(arguments[0])).childNodes].map("
                       "(node) => node.nodeName)", line)


def label_offsets(browser, items):
    """How far each menu item's label (from its access key to its end) sits from the middle of
    its row, in CSS px, for the items of the open menu."""
    return browser.run("""
        return arguments[0].map((id) => {
            const item = document.getElementById(id);
            const row = item.getBoundingClientRect();
            const range = document.createRange();
            range.setStartBefore(item.querySelector('.key'));
            range.setEndAfter(item.lastChild);
            const label = range.getBoundingClientRect();
            return (label.top + label.bottom) / 2 - (row.top + row.bottom) / 2;
        });""", items)


def label_shortfalls(browser, items):
    """How much narrower each menu item's label (all of it after the check mark) is drawn than
    its text set in one run in the same font, in CSS px, for the items of the open menu: a blank
    lost where the label's parts meet shows as a blank's width."""
    return browser.run("""
        return arguments[0].map((id) => {
            const item = document.getElementById(id);
            const range = document.createRange();
            range.setStartAfter(item.querySelector('.mark'));
            range.setEndAfter(item.lastChild);
            const probe = document.createElement('span');
            const style = getComputedStyle(item);
            for (const property of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle',
                                    'letterSpacing']) {
                probe.style[property] = style[property];
            }
            probe.style.whiteSpace = 'pre';
            probe.style.position = 'absolute';
            probe.textContent = range.toString();
            document.body.append(probe);
            const whole = probe.getBoundingClientRect().width;
            probe.remove();
            return [range.toString(), whole - range.getBoundingClientRect().width];
        });""", items)


class WebPageTest(unittest.TestCase):
    def open(self, **options):
        browser = Page(**options)
        self.addCleanup(browser.close)
        self.addCleanup(lambda: self.assertEqual(browser.console_errors(), []))
        return browser

    def assertPlayed(self, browser, reference, k, entry=None):
        label = f"after entry {k}" + (f" {entry!r}" if entry is not None else "")
        self.assertEqual(browser.log(), reference.log(k), label)
        self.assertEqual(browser.run("return selvarn.logText()"), reference.log(k), label)

    # --- A whole game ---

    def test_whole_game(self):
        """A whole game typed key by key, up to the victory and into the next game: after every
        entry the log is the window's, the live region holds just the entry's last announcement
        (its new lines since its last pause), the input line is empty and has the focus."""
        entries = page.golden_entries("whole-game")
        reference = Reference(entries, WHOLE_GAME_SEED)
        kinds = {kind for calls in reference.calls for kind, _ in calls}
        self.assertTrue({"P", "E", "C", "S", "M"} <= kinds, kinds)
        # The log is cut at its front on the way (not only emptied by a new game).
        cut = [k for k in range(1, len(entries) + 1)
               if not reference.log(k).startswith(reference.log(k - 1))
               and ("C", "") not in reference.new_calls(k)]
        self.assertNotEqual(cut, [])

        browser = self.open(seed=WHOLE_GAME_SEED)
        self.assertTrue(browser.run("return selvarn.seeded"))
        self.assertEqual(browser.focused(), "Text2")
        self.assertPlayed(browser, reference, 0)
        # What a screen reader is given: the lines that hold something, the blank ones left out,
        # each pause's before it as an announcement of its own; the region holds the last.
        def spoken(k):
            parts = [[]]
            for kind, text in reference.new_calls(k):
                if kind == "S" and int(text) > 0:
                    parts.append([])
                elif kind == "P" and text.strip() != "":
                    parts[-1].append(text)
            return [part for part in parts if part][-1]
        self.assertEqual(browser.live_lines(), [spoken(0)])
        for k, entry in enumerate(entries, start=1):
            browser.enter(entry)
            self.assertPlayed(browser, reference, k, entry)
            self.assertEqual(browser.live_lines(), [spoken(k)], f"entry {k}")
            self.assertEqual(browser.run("return document.getElementById('Text2').value"), "")
            self.assertEqual(browser.focused(), "Text2", f"entry {k}")
            enabled = [text for kind, text in reference.calls[k] if kind == "M"]
            self.assertEqual(browser.run("return !document.getElementById('Command1').disabled"),
                             enabled[-1] == "1" if enabled else False, f"entry {k}")
        self.assertEqual(browser.run("return selvarn.entries"), len(entries))

    def test_decimal_comma(self):
        """With the browser's language Norwegian the decimal texts take a comma, in the log and
        in the panel, exactly as selvarn-replay --decimal-separator , writes them."""
        entries = page.golden_entries("seeded-play")[:40]
        reference = Reference(entries, PLAY_SEED, ",")
        self.assertRegex(reference.log(len(entries)), r"\d,\d")
        browser = self.open(seed=PLAY_SEED, language="nb-NO")
        self.assertEqual(browser.run("return navigator.language"), "nb-NO")
        for k, entry in enumerate(entries, start=1):
            browser.enter(entry)
            self.assertPlayed(browser, reference, k, entry)
        browser.click("Command1")
        browser.idle()
        self.assertEqual(browser.text("Label1"), page.panel_text(reference.panel()))

    # --- The panel ---

    def test_panel(self):
        """Map shows the current player's holdings in the log's place; Enter does nothing while
        it shows; Text brings the log back as it was; Ny while it shows brings the log back and
        starts a new game with the button disabled."""
        entries = page.golden_entries("seeded-play")
        browser = self.open(seed=PLAY_SEED)
        self.assertFalse(browser.enabled("Command1"))
        for entry in entries[:5]:  # players and names: no year start yet
            browser.enter(entry)
            self.assertFalse(browser.enabled("Command1"))
        played = 16
        for entry in entries[5:played]:
            browser.enter(entry)
        reference = Reference(entries[:played + 1], PLAY_SEED)
        self.assertTrue(browser.enabled("Command1"))
        log_before = browser.log()
        self.assertEqual(log_before, reference.log(played))

        browser.click("Command1")
        browser.idle()
        self.assertEqual(browser.text("Command1"), "Text")
        self.assertEqual(browser.focused(), "Command1")
        self.assertEqual(browser.text("Label1"), page.panel_text(reference.panel(played)))
        self.assertTrue(browser.displayed("Label1"))
        self.assertEqual(browser.computed("Text1", "visibility"), "hidden")
        self.assertEqual(browser.computed("Label1", "background-color"), "rgba(0, 0, 0, 0)")

        # Enter while the panel shows: the text stays and nothing reaches the rules.
        browser.click("Text2")
        browser.enter(entries[played])
        self.assertEqual(browser.run("return document.getElementById('Text2').value"),
                         entries[played])
        self.assertEqual(browser.log(), log_before)

        browser.click("Command1")
        browser.idle()
        self.assertEqual(browser.text("Command1"), "Map")
        self.assertFalse(browser.displayed("Label1"))
        self.assertEqual(browser.computed("Text1", "visibility"), "visible")
        self.assertEqual(browser.log(), log_before)
        browser.click("Text2")
        browser.keys(Keys.ENTER)
        browser.idle()
        self.assertPlayed(browser, reference, played + 1)

        # Alt+M opens the panel from the keyboard; Ny then brings the log back.
        browser.click("Text2")
        browser.chord(Keys.ALT, "m")
        browser.idle()
        self.assertEqual(browser.text("Command1"), "Text")
        browser.chord(Keys.ALT, "f")
        browser.keys("n")
        browser.idle()
        self.assertEqual(browser.text("Command1"), "Map")
        self.assertFalse(browser.displayed("Label1"))
        self.assertFalse(browser.enabled("Command1"))
        self.assertEqual(browser.log(), page.log_after([], PLAY_SEED))
        self.assertEqual(browser.focused(), "Text2")

    # --- Menus, colours and dialogs ---

    def choose_colour(self, browser, menu_item, entry, button):
        """Rediger, then the item, then the entry into the colour prompt and OK or Cancel (or
        Escape); returns the error box's texts when it showed. The focus goes back to where it
        was."""
        focused = browser.focused()
        browser.click("mnuColor")
        browser.click(menu_item)
        self.assertTrue(browser.run("return document.getElementById('ColourDialog').open"))
        self.assertEqual(browser.text("ColourTitle"), "Farge")
        self.assertEqual(browser.text("ColourPrompt"), "Skriv inn farge-indexen (0-15)")
        # The standard buttons speak Norwegian, as in the window.
        self.assertEqual([browser.text("ColourOk"), browser.text("ColourCancel")], ["OK", "Avbryt"])
        self.assertEqual(browser.focused(), "ColourEntry")
        self.assertEqual(browser.run("return document.getElementById('ColourEntry').value"), "1")
        # The pre-filled 1 is selected: typing replaces it.
        self.assertEqual(browser.run("const e = document.getElementById('ColourEntry');"
                                     "return [e.selectionStart, e.selectionEnd]"), [0, 1])
        browser.keys(*(entry or Keys.BACKSPACE))
        if button == "Escape":
            browser.keys(Keys.ESCAPE)
        else:
            browser.click(button)
        # The prompt closes first; the error box, if any, opens after it.
        browser.until("!document.getElementById('ColourDialog').open &&"
                      " (document.getElementById('ErrorDialog').open || !selvarn.busy)")
        error = None
        if browser.run("return document.getElementById('ErrorDialog').open"):
            error = (browser.text("ErrorTitle"), browser.text("ErrorText"))
            self.assertEqual(browser.focused(), "ErrorOk")
            browser.keys(Keys.ENTER)
        browser.idle()
        self.assertFalse(browser.run("return !!document.querySelector('dialog[open]')"))
        self.assertEqual(browser.focused(), focused)
        return error

    def test_colours(self):
        """The colour prompt's entry is read as the rules read numbers: each case gives its
        palette colour for the log, the input line and (text only) the panel, or the error box
        and no change."""
        error = ("Feil", "Du må skrive ett tall imellom 0-15")
        cases = [  # entry, button, the colour it picks or None for the error box
            ("0", "ColourOk", "rgb(0, 0, 0)"),
            ("15", "ColourOk", "rgb(255, 255, 255)"),
            ("7", "ColourOk", "rgb(192, 192, 192)"),
            ("15.4", "ColourOk", "rgb(255, 255, 255)"),
            ("4", "ColourOk", "rgb(128, 0, 0)"),
            ("15.5", "ColourOk", None),
            ("-0.5", "ColourOk", "rgb(0, 0, 0)"),
            ("9", "ColourOk", "rgb(0, 0, 255)"),
            ("-1", "ColourOk", None),
            ("40000", "ColourOk", None),
            ("", "ColourOk", "rgb(0, 0, 0)"),
            ("&HE", "ColourOk", "rgb(255, 255, 0)"),
            ("abc", "ColourOk", "rgb(0, 0, 0)"),
            (" 1 2", "ColourOk", "rgb(255, 0, 0)"),
            ("13", "ColourCancel", "rgb(0, 0, 0)"),
            ("1e1", "ColourOk", "rgb(0, 255, 0)"),
            ("3", "Escape", "rgb(0, 0, 0)"),
        ]
        browser = self.open(seed=PLAY_SEED)
        log = browser.log()
        panel_colour = browser.computed("Label1", "color")
        for item, property_ in [("mnuBack", "background-color"), ("mnuFont", "color")]:
            current = browser.computed("Text1", property_)
            for entry, button, colour in cases:
                with self.subTest(item=item, entry=entry, button=button):
                    shown = self.choose_colour(browser, item, entry, button)
                    self.assertEqual(shown, None if colour else error)
                    current = colour or current
                    self.assertEqual(browser.computed("Text1", property_), current)
                    self.assertEqual(browser.computed("Text2", property_), current)
                    if property_ == "color":
                        panel_colour = current
                    self.assertEqual(browser.computed("Label1", "color"), panel_colour)
                    self.assertEqual(browser.computed("Label1", "background-color"),
                                     "rgba(0, 0, 0, 0)")
        self.assertEqual(browser.log(), log)

    def test_menus(self):
        """The menus by mouse and keyboard: roles and captions, access keys, arrows, Escape;
        the pause switch's check mark; a dialog shuts the page behind it; Avslutt ends the game
        with a notice and a way to start again."""
        browser = self.open(seed=PLAY_SEED)
        captions = browser.run("""
            return [...document.querySelectorAll('#MenuBar [role]')].map(
                (e) => [e.id, e.getAttribute('role'),
                        e.getAttribute('role') === 'menu' ? e.getAttribute('aria-labelledby')
                                                          : e.textContent,
                        e.querySelector('.key')?.textContent ?? null]);""")
        self.assertEqual(captions, [
            ["mnuFile", "menuitem", "Fil", "F"],
            ["mnuFileMenu", "menu", "mnuFile", "N"],
            ["mnuNew", "menuitem", "Ny", "N"],
            ["mnuLine", "separator", "", None],
            ["mnuExit", "menuitem", "Avslutt", "A"],
            ["mnuColor", "menuitem", "Rediger", "R"],
            ["mnuColorMenu", "menu", "mnuColor", "B"],
            ["mnuBack", "menuitem", "Bakgrunn", "B"],
            ["mnuFont", "menuitem", "Skriftfarge", "S"],
            ["mnuLine1", "separator", "", None],
            ["mnuStopp", "menuitemcheckbox", "Vent litt når info skrives", "V"],
            ["mnuComputer", "menuitem", "Datamaskin", "D"],
            ["mnuComputerMenu", "menu", "mnuComputer", "1"],
        ] + [[f"mnuSeat{n}", "menuitemcheckbox", f"Spiller {n}", str(n)] for n in range(1, 7)] + [
            ["mnuNet", "menuitem", "Nett", "N"],
            ["mnuNetMenu", "menu", "mnuNet", "O"],
            ["mnuRoomOpen", "menuitem", "Opprett rom…", "O"],
            ["mnuRoomJoin", "menuitem", "Bli med i rom…", "B"],
            ["mnuRoomLeave", "menuitem", "Forlat rommet", "F"],
            ["mnuRoomLine", "separator", "", None],
        ] + [[f"mnuRoomSeat{n}", "menuitemcheckbox", f"Spiller {n}", str(n)]
             for n in range(1, 7)])
        self.assertEqual(browser.run("return document.getElementById('MenuBar').getAttribute"
                                     "('role')"), "menubar")
        self.assertEqual(browser.text("Command1"), "Map")
        self.assertEqual(browser.text("Text2"), "")
        self.assertEqual(browser.run("return document.getElementById('Text2').labels[0]"
                                     ".textContent"), "Svar, avslutt med Enter")
        expanded = lambda id_: browser.run(
            "return document.getElementById(arguments[0]).getAttribute('aria-expanded')", id_)
        checked = lambda: browser.run(
            "return document.getElementById('mnuStopp').getAttribute('aria-checked')")

        # The tab order: the menu bar as one stop, the log, the button (disabled at start), the
        # input line.
        order = []
        for key in [(Keys.SHIFT, Keys.TAB), (Keys.SHIFT, Keys.TAB), Keys.TAB, Keys.TAB]:
            browser.chord(*key) if isinstance(key, tuple) else browser.keys(key)
            order.append(browser.focused())
        self.assertEqual(order, ["Text1", "mnuFile", "Text1", "Text2"])

        # Keyboard: Alt+F opens Fil on its first item, arrows move and skip the separator,
        # Right goes over to Rediger, Escape returns to the input line.
        browser.chord(Keys.ALT, "f")
        self.assertEqual(expanded("mnuFile"), "true")
        self.assertEqual(browser.focused(), "mnuNew")
        browser.keys(Keys.ARROW_DOWN)
        self.assertEqual(browser.focused(), "mnuExit")
        browser.keys(Keys.ARROW_DOWN)
        self.assertEqual(browser.focused(), "mnuNew")
        browser.keys(Keys.ARROW_RIGHT)
        self.assertEqual((expanded("mnuFile"), expanded("mnuColor")), ("false", "true"))
        self.assertEqual(browser.focused(), "mnuBack")
        browser.keys(Keys.END)
        self.assertEqual(browser.focused(), "mnuStopp")
        browser.keys(Keys.ESCAPE)
        self.assertEqual(expanded("mnuColor"), "false")
        self.assertFalse(browser.displayed("mnuColorMenu"))
        self.assertEqual(browser.focused(), "Text2")

        # The pause switch: by its access key, by Enter, by the mouse.
        self.assertEqual((checked(), browser.run("return selvarn.pauseMs()")), ("true", 500))
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        browser.idle()
        self.assertEqual((checked(), browser.run("return selvarn.pauseMs()")), ("false", 0))
        self.assertEqual(browser.focused(), "Text2")
        browser.chord(Keys.ALT, "r")
        browser.keys(Keys.ARROW_UP, Keys.ENTER)
        browser.idle()
        self.assertEqual((checked(), browser.run("return selvarn.pauseMs()")), ("true", 500))
        browser.click("mnuColor")
        browser.click("mnuStopp")
        browser.idle()
        self.assertEqual((checked(), browser.run("return selvarn.pauseMs()")), ("false", 0))
        self.assertEqual(browser.focused(), "Text2")

        # A click outside closes a menu; F10 goes to the menu bar.
        browser.click("mnuFile")
        self.assertEqual(expanded("mnuFile"), "true")
        browser.click("Text1")
        self.assertEqual(expanded("mnuFile"), "false")
        # With the mouse, a click on another title while a menu is open opens that menu, though
        # moving onto the title opened it already; a click on an open menu's title closes it.
        browser.click("mnuFile")
        browser.click("mnuColor")
        self.assertEqual((expanded("mnuFile"), expanded("mnuColor")), ("false", "true"))
        for offset in label_offsets(browser, ["mnuBack", "mnuFont", "mnuStopp"]):
            self.assertLessEqual(abs(offset), 1)
        # Every item's label is drawn as its text reads, its blanks kept ("Spiller 1").
        for title, items in [("mnuFile", ["mnuNew", "mnuExit"]),
                             ("mnuColor", ["mnuBack", "mnuFont", "mnuStopp"]),
                             ("mnuComputer", [f"mnuSeat{n}" for n in range(1, 7)])]:
            if expanded(title) != "true":
                browser.click(title)
            for label, shortfall in label_shortfalls(browser, items):
                self.assertLess(abs(shortfall), 2, label)  # a blank is some 4 px
        browser.click("mnuComputer")  # closes the last menu opened
        self.assertEqual(expanded("mnuColor"), "false")
        browser.click("Text2")
        browser.keys(Keys.F10)
        self.assertEqual(browser.focused(), "mnuFile")
        browser.keys(Keys.ARROW_RIGHT, Keys.ARROW_DOWN)
        self.assertEqual(browser.focused(), "mnuBack")
        browser.keys(Keys.ESCAPE)
        self.assertEqual(browser.focused(), "Text2")

        # The colour prompt is modal: the page behind it takes no click, and what is typed goes
        # to its field, not to the input line.
        browser.keys("2")
        browser.chord(Keys.ALT, "r")
        browser.keys("b")
        self.assertEqual(browser.focused(), "ColourEntry")
        with self.assertRaises(ClickIntercepted):
            browser.click("Text2")
        browser.keys("4")
        self.assertEqual(browser.run("return document.getElementById('ColourEntry').value"), "4")
        self.assertEqual(browser.run("return document.getElementById('Text2').value"), "2")
        browser.keys(Keys.ENTER)
        browser.idle()
        self.assertEqual(browser.computed("Text1", "background-color"), "rgb(128, 0, 0)")

        # The game goes on where it was: the 2 typed before is the number of players.
        browser.keys(Keys.ENTER)
        browser.idle()
        self.assertEqual(browser.log(), page.log_after(["2"], PLAY_SEED))

        # Avslutt: the game ends, a notice says so, and the page can start it again.
        browser.chord(Keys.ALT, "f")
        browser.keys("a")
        browser.idle()
        self.assertFalse(browser.displayed("Form1"))
        self.assertTrue(browser.displayed("Closed"))
        self.assertEqual(browser.focused(), "ClosedTitle")
        self.assertEqual(browser.text("ClosedTitle"), "Selvarn er avsluttet")
        # The notice fits the window: the page does not scroll.
        fits = browser.run("""
            const page = document.documentElement;
            return [page.scrollWidth <= innerWidth, page.scrollHeight <= innerHeight];""")
        self.assertEqual(fits, [True, True])
        # The page marked, so that only the page started again is waited for.
        browser.run("window.selvarnGone = true")
        browser.click("Restart")
        # Asked from here, a look at a time: a script waiting in the page that ends would be cut
        # off by its unloading, and that page, its window hidden, never says it has started.
        started = "return !window.selvarnGone && !!window.selvarn && " \
                  "window.selvarn.firstPaintMs !== null && " \
                  "!document.getElementById('Form1').hidden"
        deadline = time.monotonic() + 150
        while True:
            try:
                if browser.run(started):
                    break
            except (WebDriverException, RuntimeError):
                pass  # between the two pages
            self.assertLess(time.monotonic(), deadline, "the page did not start again")
            time.sleep(0.02)
        self.assertEqual(browser.log(), page.log_after([], PLAY_SEED))
        self.assertEqual(checked(), "true")
        self.assertEqual(browser.computed("Text1", "background-color"), "rgb(255, 255, 255)")
        self.assertEqual(browser.focused(), "Text2")

    # --- Input while an entry runs ---

    def test_computer(self):
        """Datamaskin: the seats open with the number of players; a seat checked at its prompt
        is played by the computer, its entries echoed as typed ones, while what is typed
        meanwhile waits for the next person's prompt; the game is the native runner's with
        --computer; unchecked, the seat waits for the keyboard again; Ny keeps the checks."""
        browser = self.open(seed=PLAY_SEED)
        state = lambda: browser.run("""
            return [1, 2, 3, 4, 5, 6].map((n) => {
                const item = document.getElementById('mnuSeat' + n);
                return [item.getAttribute('aria-checked'), item.getAttribute('aria-disabled')];
            });""")
        self.assertEqual(state(), [["false", "true"]] * 6)
        browser.click("mnuComputer")
        browser.click("mnuSeat1")  # disabled: nothing happens
        browser.idle()
        self.assertEqual(state(), [["false", "true"]] * 6)
        entries = ["2", "Ada", "Bo", ""]
        for entry in entries:
            browser.enter(entry)
        self.assertEqual(state(), [["false", "false"]] * 2 + [["false", "true"]] * 4)

        # The pauses off, seat 1 to the computer by its access keys, and an entry typed at once.
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        browser.chord(Keys.ALT, "d")
        browser.keys("1")
        self.assertEqual(state()[0], ["true", "false"])
        browser.keys("0", Keys.ENTER)
        browser.idle()
        final_log = page.run_replay(entries + ["0"], PLAY_SEED, "--computer", "1", "--log")
        self.assertEqual(browser.log(), json.loads(final_log.strip().split("\n")[-1]))
        self.assertIn("Prospectors Bo, spiller 2", browser.log())  # the typed 0 was player 2's
        self.assertEqual(browser.focused(), "Text2")

        # Given back: player 1's next prompt waits for the keyboard.
        browser.chord(Keys.ALT, "d")
        browser.keys("1")
        self.assertEqual(state()[0], ["false", "false"])
        browser.enter("0")  # player 2's turn ends: player 1's trade menu waits
        tail = browser.log()[-1500:]
        self.assertIn("Prospectors Ada, spiller 1", tail)
        self.assertTrue(tail.endswith("(Skriv 0 for neste)"), tail[-200:])
        self.assertFalse(browser.run("return selvarn.busy"))

        # The pause switch turns at once while the computer's pause runs, as the seats do:
        # seat 1 checked (its pause begins), the switch on, the seat given back, the switch off,
        # all in one go.
        marks = browser.run("""
            const item = (id) => document.getElementById(id);
            const marks = [];
            for (const id of ['mnuSeat1', 'mnuStopp', 'mnuSeat1', 'mnuStopp']) {
                item(id).click();
                marks.push([item('mnuSeat1').getAttribute('aria-checked'),
                            item('mnuStopp').getAttribute('aria-checked'), selvarn.busy]);
            }
            return marks;""")
        self.assertEqual(marks, [["true", "false", True], ["true", "true", True],
                                 ["false", "true", True], ["false", "false", True]])
        browser.idle()
        self.assertEqual(browser.log()[-1500:], tail)  # the seat was given back in time

        # Checked again, and through Ny: the check stays, seat 2 stays the person's.
        browser.click("mnuComputer")
        browser.click("mnuSeat2")
        browser.idle()
        browser.click("mnuFile")
        browser.click("mnuNew")
        browser.idle()
        # The seats are closed until the new game has its players.
        self.assertEqual(state()[:2], [["false", "true"], ["true", "true"]])
        self.assertTrue(browser.log().endswith("Hvor mangen spillere? (2-6)"))
        browser.enter("2")
        self.assertEqual(state()[:2], [["false", "false"], ["true", "false"]])

    def test_type_ahead(self):
        """Keys typed during a pause edit the input line at once, as the browser edits it; Enter
        clears the line and its entry waits, to be handled after the running one; the lines
        before the pause are painted meanwhile."""
        entries, reference, n = pausing_entry()
        pausing = reference.new_calls(n)
        browser = self.open(seed=PLAY_SEED)
        for entry in entries[:n - 1]:
            browser.enter(entry)

        # The entry that pauses, then keys at once: they arrive while it pauses, as the test holds
        # the page's timer until it has looked.
        browser.hold_timer()
        browser.keys(*entries[n - 1], Keys.ENTER, "x", "y", Keys.BACKSPACE, "1", Keys.HOME, "2")
        self.assertTrue(browser.run("return selvarn.busy"))
        self.assertEqual(browser.value("Text2"), "2x1")
        self.assertEqual(browser.run("return document.getElementById('Text2').selectionStart"), 1)
        browser.keys(Keys.END, Keys.ENTER, "3", Keys.ARROW_LEFT, "4")
        self.assertTrue(browser.run("return selvarn.busy"))
        self.assertEqual(browser.value("Text2"), "43")
        # The page shows what came before the pause it is in: the lines written before it, and
        # the log's front cut as far as the end of the entry cuts it or less.
        during = browser.log()
        after_pausing = reference.log(n)
        self.assertNotEqual(during, after_pausing)
        before_pauses = [text for i, (kind, text) in enumerate(pausing)
                         if kind == "P" and any(k == "S" and ms != "0" for k, ms in pausing[i:])]
        self.assertIn(during.rsplit("\r\n", 1)[-1], before_pauses)
        self.assertTrue(any(after_pausing.startswith(during[c:]) for c in range(len(during))))
        browser.until("selvarn.heldWaits() > 0")
        self.assertEqual(browser.run("return selvarn.heldWaits()"), 1)
        browser.release_timer()
        browser.idle()

        self.assertEqual(browser.log(), page.log_after(entries[:n] + ["2x1"], PLAY_SEED))
        self.assertEqual(browser.value("Text2"), "43")
        self.assertEqual(browser.run("return document.getElementById('Text2').selectionStart"), 1)
        self.assertEqual(browser.run("return selvarn.entries"), n + 1)
        self.assertEqual(browser.focused(), "Text2")

    def test_entry_waits_for_the_panel(self):
        """Map pressed during a pause, then an entry typed and Enter: the panel comes up after
        the running entry, and the waiting entry, which Enter would not have handed over while
        the panel shows, goes back into the input line instead of to the rules."""
        entries, reference, n = pausing_entry()
        enabled = [text for kind, text in reference.calls[n - 1] if kind == "M"]
        self.assertEqual(enabled[-1:], ["1"])
        self.assertNotIn("M", [kind for kind, _ in reference.new_calls(n)])
        browser = self.open(seed=PLAY_SEED)
        for entry in entries[:n - 1]:
            browser.enter(entry)
        browser.hold_timer()
        browser.keys(*entries[n - 1], Keys.ENTER)
        self.assertTrue(browser.run("return selvarn.busy"))
        browser.chord(Keys.ALT, "m")
        browser.click("Text2")
        browser.keys("5", Keys.ENTER, "6", Keys.ENTER, "7")
        self.assertEqual(browser.value("Text2"), "7")
        self.assertTrue(browser.run("return selvarn.busy"))
        browser.release_timer()
        browser.idle()
        self.assertEqual(browser.text("Command1"), "Text")
        self.assertEqual(browser.text("Label1"), page.panel_text(reference.panel(n)))
        # In the order typed, as where Enter does nothing while the panel shows, and the caret
        # where it was, after the 7.
        self.assertEqual(browser.value("Text2"), "567")
        browser.keys("8")
        self.assertEqual(browser.value("Text2"), "5678")
        self.assertEqual(browser.log(), reference.log(n))
        self.assertEqual(browser.run("return selvarn.entries"), n)

    def test_paste(self):
        """Pasted or dropped text: only the part before its first line break of any kind
        reaches the input line, also when it waits for a running entry. Pasting goes through
        the browser's clipboard and Ctrl+V."""
        browser = self.open(seed=PLAY_SEED)
        paste = browser.paste

        cases = [("4\r\n7", "4"), ("Ada\nBo", "Ada"), ("B\u2028o", "B"), ("C\u2029y", "C"),
                 ("D\ri", "D"), ("\nx", "")]
        played = []
        for text, taken in cases:
            with self.subTest(text=text):
                paste(text)
                self.assertEqual(browser.run("return document.getElementById('Text2').value"),
                                 taken)
                browser.keys(Keys.ENTER)
                browser.idle()
                played.append(taken)
                self.assertEqual(browser.log(), page.log_after(played, PLAY_SEED))
        # A drop, and a paste while an entry pauses.
        browser.run("const data = new DataTransfer(); data.setData('text/plain', 'J\\nN');"
                    "document.getElementById('Text2').dispatchEvent(new DragEvent('drop',"
                    " {dataTransfer: data, bubbles: true, cancelable: true}));")
        self.assertEqual(browser.run("return document.getElementById('Text2').value"), "J")
        browser.keys(Keys.ENTER)
        browser.idle()
        played.append("J")
        self.assertEqual(played, ["4", "Ada", "B", "C", "D", ""] + ["J"])
        entries, _, n = pausing_entry(played)
        for entry in entries[len(played):n - 1]:
            browser.enter(entry)
            played.append(entry)
        browser.hold_timer()
        browser.keys(*entries[n - 1], Keys.ENTER)
        played.append(entries[n - 1])
        self.assertTrue(browser.run("return selvarn.busy"))
        paste("1\n2")
        self.assertEqual(browser.value("Text2"), "1")
        self.assertTrue(browser.run("return selvarn.busy"))
        browser.release_timer()
        browser.idle()
        self.assertEqual(browser.value("Text2"), "1")
        self.assertEqual(browser.log(), page.log_after(played, PLAY_SEED))

    # --- The page itself ---

    def test_no_request_leaves(self):
        """Everything the page loads is the file itself or data inside it: no other request,
        whatever is played (beeps, panel, colours, a new game)."""
        entries = page.golden_entries("seeded-play")[:60]
        browser = self.open(seed=PLAY_SEED, network_log=True)
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        for entry in entries:
            browser.enter(entry)
        beeps = sum(kind == "B" for kind, _ in Reference(entries, PLAY_SEED).calls[-1])
        self.assertGreater(beeps, 0)
        self.assertEqual(browser.run("return selvarn.beeps"), beeps)
        browser.click("Command1")
        browser.click("Command1")
        self.choose_colour(browser, "mnuFont", "3", "ColourOk")
        browser.chord(Keys.ALT, "f")
        browser.keys("n")
        browser.idle()
        time.sleep(0.3)
        resources = browser.run("return performance.getEntries().map((e) => e.name)"
                                ".filter((n) => n.includes(':'))")
        # What the engine's driver saw requested: Chromium's network log (the page itself
        # among it) and Firefox's network events; WebKit's driver shows none, so there the
        # page's own resource timing entries alone are held to it.
        requests = [] if browser.engine_name == "webkit" else browser.network_requests()
        if browser.engine_name == "chromium":
            self.assertTrue(any(url.startswith("file:") for url in requests), requests)
        elif browser.engine_name == "firefox":
            self.assertTrue(any(url.startswith("data:") for url in requests), requests)
        for url in requests + resources:
            self.assertRegex(url, r"^(file|data|blob):", url[:120])
        policy = browser.run("return document.querySelector('meta[http-equiv="
                             "\"Content-Security-Policy\"]').content")
        self.assertIn("default-src 'none'", policy)

    def test_layout(self):
        """At a phone's width and at a desktop's: the log fills the page above the input line and
        the button, nothing sticks out sideways, and the view follows the log's end when the
        page is resized unless the player has scrolled up."""
        entries = page.golden_entries("seeded-play")[:30]
        for width, height in [(360, 740), (1280, 800)]:
            with self.subTest(width=width):
                browser = self.open(seed=PLAY_SEED, width=width, height=height)
                browser.chord(Keys.ALT, "r")
                browser.keys("v")
                for entry in entries:
                    browser.enter(entry)
                box = lambda id_: browser.run(
                    "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                    "return [r.left, r.top, r.right, r.bottom];", id_)
                inner = browser.run("return [innerWidth, innerHeight]")
                text1, text2, command1 = box("Text1"), box("Text2"), box("Command1")
                self.assertLessEqual(browser.run("return document.documentElement.scrollWidth"),
                                     inner[0])
                self.assertAlmostEqual(text1[2], inner[0] - 2, delta=1)
                self.assertAlmostEqual(command1[2], inner[0], delta=1)
                self.assertAlmostEqual(command1[3], inner[1], delta=1)
                self.assertAlmostEqual(text2[2], command1[0], delta=1)
                self.assertAlmostEqual(text2[1], text1[3] - 1, delta=1)
                self.assertEqual(browser.computed("Text1", "font-family").split(",")[0],
                                 '"Courier New"')
                # Every line of the log shows as a row of its own, empty lines too: each row
                # holds its line and the break that ends it, the last row no break, and a break
                # adds no row (a short line is one line high).
                rows = log_rows(browser)
                log = browser.log()
                self.assertEqual("".join(text for text, _ in rows), log)
                self.assertGreater(sum(text == "\r\n" for text, _ in rows), 0)
                self.assertEqual(len(rows), log.count("\n") + 1)
                self.assertTrue(all(text.endswith("\n") and "\n" not in text[:-1]
                                    for text, _ in rows[:-1]))
                self.assertNotIn("\n", rows[-1][0])
                self.assertTrue(all(lines > 0.97 for _, lines in rows))
                self.assertTrue(all(lines < 1.03 for text, lines in rows if len(text) <= 30))
                at_end = ("const t = document.getElementById('Text1');"
                          "return t.scrollHeight - t.scrollTop - t.clientHeight;")
                self.assertLessEqual(browser.run(at_end), 2)
                browser.resize(width + 200, height - 200)
                browser.until("innerWidth === %d && innerHeight === %d"
                              % (width + 200, height - 200))
                browser.settle()
                self.assertLessEqual(browser.run(at_end), 2)
                # Scrolled up, the same line stays at the top of the view when the width
                # changes and the lines wrap anew.
                top_line = ("const t = document.getElementById('Text1');"
                            "const top = t.getBoundingClientRect().top + 4;"
                            "return [...t.querySelectorAll('.group > div')].findIndex("
                            "(line) => line.getBoundingClientRect().bottom > top);")
                # The player's scroll, until the page has seen it.
                browser.wait("new Promise((resolve) => {"
                             " const t = document.getElementById('Text1');"
                             " t.addEventListener('scroll', () => resolve(), {once: true});"
                             " t.scrollTop = 60; })")
                browser.settle()
                line = browser.run(top_line)
                self.assertGreater(line, 0)
                browser.resize(width, height)
                browser.until("innerWidth === %d && innerHeight === %d" % (width, height))
                browser.settle()
                self.assertEqual(browser.run(top_line), line)
                self.assertGreater(browser.run(at_end), 100)
                browser.enter("")
                self.assertLessEqual(browser.run(at_end), 2)

    # --- Phones and tablets ---

    def test_narrow_screens(self):
        """At every width from 320 px no line of the game's texts (up to 61 columns, blanks at
        its end left out) wraps: the log's font shrinks to fit 61 columns, never below 9 px,
        and below that the log scrolls sideways. Only a longer line may wrap."""
        entries = page.golden_entries("seeded-play")[:40]
        browser = self.open(seed=PLAY_SEED, width=360, height=740)
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        long_name = "Bjørn-Kristoffer Alexander Johannessen-Holmboe"
        for entry in entries[:2] + [long_name] + entries[3:]:
            browser.enter(entry)
        self.assertTrue(any(len(text.rstrip("\r\n").rstrip()) > 61 for text, _ in
                            log_rows(browser)))
        for width in [320, 340, 360, 400, 600, 768, 1024, 1280]:
            with self.subTest(width=width):
                browser.resize(width, 740)
                browser.until("innerWidth === %d" % width)
                browser.settle()
                size = float(browser.computed("Text1", "font-size")[:-2])
                self.assertGreaterEqual(size, 9)
                self.assertLessEqual(size, 16)
                for text, lines in log_rows(browser):
                    if len(text.rstrip("\r\n").rstrip()) <= 61:
                        self.assertLess(lines, 1.03, (width, text))
                self.assertLessEqual(browser.run("return document.documentElement.scrollWidth"),
                                     width)
                sideways = browser.run("const t = document.getElementById('Text1');"
                                       "return t.scrollWidth > t.clientWidth;")
                # Only at the floor does the log scroll sideways; at 320 px it is there.
                if sideways or width == 320:
                    self.assertEqual(size, 9, width)

    def test_touch(self):
        """With a finger (Chromium and Firefox; WebKit's driver has a mouse only, so there only
        the fine pointer is seen): a tap on
        Rediger while Fil is open opens Rediger; every menu title, menu item, button and the
        input line is at least 44 x 44 CSS px on a coarse pointer."""
        touch = page.ENGINE != "webkit"
        browser = self.open(seed=PLAY_SEED, width=360, height=740, touch=touch)
        self.assertEqual(browser.run("return matchMedia('(pointer: coarse)').matches"), touch)
        if not touch:
            return
        expanded = lambda id_: browser.run(
            "return document.getElementById(arguments[0]).getAttribute('aria-expanded')", id_)
        browser.click("mnuFile")
        self.assertEqual((expanded("mnuFile"), expanded("mnuColor")), ("true", "false"))
        browser.click("mnuColor")
        self.assertEqual((expanded("mnuFile"), expanded("mnuColor")), ("false", "true"))
        browser.click("mnuFile")
        self.assertEqual((expanded("mnuFile"), expanded("mnuColor")), ("true", "false"))
        browser.click("mnuFile")
        self.assertEqual(expanded("mnuFile"), "false")
        size = lambda id_: (lambda box: [box[2] - box[0], box[3] - box[1]])(browser.box(id_))
        targets = ["mnuFile", "mnuColor", "mnuComputer", "mnuNet", "Command1", "Text2"]
        for id_ in targets:
            self.assertTrue(all(side >= 44 for side in size(id_)), (id_, size(id_)))
        for title, items in [("mnuFile", ["mnuNew", "mnuExit"]),
                             ("mnuColor", ["mnuBack", "mnuFont", "mnuStopp"]),
                             ("mnuComputer", [f"mnuSeat{n}" for n in range(1, 7)]),
                             ("mnuNet", ["mnuRoomOpen", "mnuRoomJoin", "mnuRoomLeave"])]:
            browser.click(title)
            for id_ in items:
                self.assertTrue(all(side >= 44 for side in size(id_)), (id_, size(id_)))
            # Each label in the middle of its row.
            for id_, offset in zip(items, label_offsets(browser, items)):
                self.assertLessEqual(abs(offset), 1, id_)
            browser.click(title)
        browser.click("mnuColor")
        browser.click("mnuBack")
        for id_ in ["ColourEntry", "ColourOk", "ColourCancel"]:
            self.assertTrue(all(side >= 44 for side in size(id_)), (id_, size(id_)))
        browser.click("ColourCancel")
        browser.idle()
        self.assertEqual(browser.focused(), "Text2")
        browser.click("mnuNet")
        # The item is tapped once the menu lies open where it is, however slow the machine.
        browser.until("(() => { const item = document.getElementById('mnuRoomJoin');"
                      " const r = item.getBoundingClientRect();"
                      " const at = document.elementFromPoint((r.left + r.right) / 2,"
                      " (r.top + r.bottom) / 2); return !!at && item.contains(at); })()")
        browser.click("mnuRoomJoin")
        browser.until("document.getElementById('RoomDialog').open")
        for id_ in ["RoomEntry", "RoomOk", "RoomCancel"]:
            self.assertTrue(all(side >= 44 for side in size(id_)), (id_, size(id_)))
        browser.click("RoomCancel")
        browser.until("!document.getElementById('RoomDialog').open")

    def test_panel_on_small_screens(self):
        """Every line of the panel can be read or scrolled to at every size: on a phone, on a
        phone on its side with the keyboard up (740 x 180) and at 400 % zoom (320 x 190); it
        ends above the input line and stays transparent."""
        golden = page.golden_entries("seeded-play")
        entries = golden[:1] + ["Bjørn-Kristoffer Alexander"] + golden[2:16]
        reference = Reference(entries, PLAY_SEED)
        browser = self.open(seed=PLAY_SEED, width=360, height=740)
        for entry in entries:
            browser.enter(entry)
        browser.click("Command1")
        browser.idle()
        self.assertEqual(browser.text("Label1"), page.panel_text(reference.panel()))
        for width, height in [(360, 740), (740, 180), (320, 190), (1280, 800)]:
            with self.subTest(width=width, height=height):
                browser.resize(width, height)
                browser.until("innerWidth === %d" % width)
                browser.settle()
                label, text2 = browser.box("Label1"), browser.box("Text2")
                self.assertLessEqual(label[3], text2[1] + 1)
                self.assertGreaterEqual(label[1], 0)
                self.assertEqual(browser.computed("Label1", "background-color"),
                                 "rgba(0, 0, 0, 0)")
                # Scrolled to its far end, the panel's last character and its longest line's
                # end are inside its box.
                reach = browser.run("""
                    const panel = document.getElementById('Label1');
                    panel.scrollTop = panel.scrollHeight;
                    panel.scrollLeft = panel.scrollWidth;
                    const box = panel.getBoundingClientRect();
                    const text = panel.firstChild;
                    const range = document.createRange();
                    const inside = (at) => {
                        range.setStart(text, at - 1);
                        range.setEnd(text, at);
                        const r = range.getBoundingClientRect();
                        return r.right <= box.right + 1 && r.bottom <= box.bottom + 1 &&
                               r.left >= box.left - 1 && r.top >= box.top - 1;
                    };
                    const lines = text.data.split('\\n');
                    let longest = 0, end = 0, at = 0;
                    for (const line of lines) {
                        at += line.length;
                        if (line.length > longest) { longest = line.length; end = at; }
                        at += 1;
                    }
                    const last = text.data.length;
                    const result = [inside(last)];
                    panel.scrollTop = 0;
                    result.push(inside(end));
                    panel.scrollLeft = 0;
                    return result;""")
                self.assertEqual(reach, [True, True])

    def test_keyboard_and_focus_ring(self):
        """When the on-screen keyboard takes the lower part of the screen, the input line and the
        log's last line stay in view. The input line's focus ring shows on each of the 16
        backgrounds (at least 3:1 against it)."""
        entries = page.golden_entries("seeded-play")[:20]
        browser = self.open(seed=PLAY_SEED, width=360, height=740)
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        for entry in entries:
            browser.enter(entry)
        browser.resize(360, 380)
        browser.until("innerHeight === 380")
        browser.settle()
        text2 = browser.box("Text2")
        self.assertGreaterEqual(text2[1], 0)
        self.assertLessEqual(text2[3], 380 + 0.5)
        self.assertLessEqual(browser.run("const t = document.getElementById('Text1');"
                                         "return t.scrollHeight - t.scrollTop - t.clientHeight;"),
                             2)
        self.assertEqual(browser.focused(), "Text2")
        for index in range(16):
            with self.subTest(background=index):
                self.choose_colour(browser, "mnuBack", str(index), "ColourOk")
                self.assertEqual(browser.focused(), "Text2")
                background = browser.computed("Text2", "background-color")
                if browser.run("return document.getElementById('Text2').matches(':focus')"):
                    outline = [browser.computed("Text2", "outline-style"),
                               browser.computed("Text2", "outline-color"),
                               browser.computed("Text2", "box-shadow")]
                else:
                    # Firefox under its driver has a window that is never the active one, so
                    # nothing in it matches :focus: there the ring's rule itself is read.
                    self.assertEqual(browser.engine_name, "firefox")
                    outline = browser.run("""
                        const rule = [...document.styleSheets[0].cssRules].find(
                            (r) => r.selectorText && r.selectorText.includes('#Text2:focus'));
                        const probe = document.createElement('div');
                        probe.style.cssText = rule.style.cssText;
                        document.body.appendChild(probe);
                        const style = getComputedStyle(probe);
                        const ring = [style.outlineStyle, style.outlineColor, style.boxShadow];
                        probe.remove();
                        return ring;""")
                self.assertNotEqual(outline[0], "none")
                ring = [outline[1], re.match(r"rgba?\([^)]*\)", outline[2]).group(0)]
                self.assertGreaterEqual(max(contrast(colour, background) for colour in ring), 3,
                                        (background, ring))

    # --- Installable, and offline ---

    def test_installable(self):
        """Served from a static host the page is an installable web app: it names its manifest
        (names, standalone, the game's colours, icons of 192 and 512 px, one maskable) and its
        service worker keeps the page, so that it starts and plays with no network, and takes a
        newer published version on a later visit. From file:// it asks for neither."""
        built = os.path.dirname(os.path.abspath(page.PAGE))
        host = tempfile.mkdtemp(prefix="selvarn-host-")
        self.addCleanup(shutil.rmtree, host, ignore_errors=True)
        files = ["index.html", "rooms.js", "sw.js", "manifest.webmanifest", "icon-192.png",
                 "icon-512.png", "icon-maskable-512.png"]
        for name in files:
            shutil.copy(os.path.join(built, name), host)
        server = page.Server(host)
        self.addCleanup(lambda: server and server.stop())
        entries = page.golden_entries("seeded-play")[:8]
        reference = Reference(entries, PLAY_SEED)

        browser = self.open(seed=PLAY_SEED, url=server.url + "index.html", framed=False)
        self.assertEqual(browser.run("return document.querySelector('link[rel=manifest]').href"),
                         server.url + "manifest.webmanifest")
        with urllib.request.urlopen(server.url + "manifest.webmanifest") as answer:
            self.assertEqual(answer.headers["Content-Type"], "application/manifest+json")
            manifest = json.load(answer)
        self.assertEqual((manifest["name"], manifest["short_name"], manifest["display"]),
                         ("Selvarn v. 1.0", "Selvarn", "standalone"))
        self.assertEqual(manifest["theme_color"],
                         browser.run("return document.querySelector('meta[name=theme-color]')"
                                     ".content"))
        sizes = {}
        for icon in manifest["icons"]:
            with open(os.path.join(host, icon["src"]), "rb") as file:
                header = file.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
            width, height = struct.unpack(">II", header[16:24])
            self.assertEqual(icon["sizes"], "%dx%d" % (width, height))
            sizes.setdefault(icon["purpose"], []).append(width)
        self.assertEqual(sorted(sizes["any"]), [192, 512])
        self.assertEqual(sizes["maskable"], [512])
        browser.wait("navigator.serviceWorker.ready")
        browser.until("navigator.serviceWorker.controller !== null")
        for k, entry in enumerate(entries[:3], start=1):
            browser.enter(entry)
            self.assertPlayed(browser, reference, k, entry)

        # No network: the page starts and plays from what the worker kept.
        port = server.server.server_address[1]
        server.stop()
        server = None
        browser.reload()
        self.assertPlayed(browser, reference, 0)
        # The rooms' script is kept too, as the host served it: a room on the local network can
        # be played with the host gone.
        self.assertIsNone(browser.wait(
            "caches.match('rooms.js').then((kept) => kept.text()).then((text) => {"
            " window.keptRooms = text; })"))
        with open(os.path.join(host, "rooms.js"), encoding="utf-8") as file:
            self.assertEqual(browser.run("return window.keptRooms"), file.read())
        for k, entry in enumerate(entries, start=1):
            browser.enter(entry)
            self.assertPlayed(browser, reference, k, entry)

        # A newer version published: a later visit takes it.
        with open(os.path.join(host, "index.html"), encoding="utf-8") as file:
            text = file.read()
        with open(os.path.join(host, "index.html"), "w", encoding="utf-8") as file:
            file.write(text.replace("<title>Selvarn v. 1.0</title>", "<title>Selvarn ny</title>"))
        with open(os.path.join(host, "sw.js"), encoding="utf-8") as file:
            worker = file.read()
        version = re.search(r"const Version = '(\w+)'", worker).group(1)
        with open(os.path.join(host, "sw.js"), "w", encoding="utf-8") as file:
            file.write(worker.replace("const Version = '%s'" % version,
                                      "const Version = '%s-ny'" % version))
        server = page.Server(host, port)
        # The visit asks the host for the worker, finds it changed, installs it and lets it take
        # over the page: once it controls the page and keeps only the new version's files, the
        # next visit is the new version.
        browser.reload()
        browser.wait("(async () => {"
                     " const registration = await navigator.serviceWorker.ready;"
                     " const taken = () => navigator.serviceWorker.controller !== null"
                     "  && navigator.serviceWorker.controller === registration.active"
                     "  && registration.active.state === 'activated'"
                     "  && !registration.installing && !registration.waiting;"
                     " while (!taken() || (await caches.keys()).join() !== %s) {"
                     "  await new Promise((resolve) => {"
                     "   navigator.serviceWorker.addEventListener('controllerchange', resolve,"
                     "    {once: true});"
                     "   setTimeout(resolve, 50);"
                     "  });"
                     " }"
                     "})()" % json.dumps("selvarn-%s-ny" % version))
        browser.reload()
        self.assertEqual(browser.run("return document.title"), "Selvarn ny")
        self.assertPlayed(browser, reference, 0)

        # From a file: no manifest and no worker.
        local = self.open(seed=PLAY_SEED)
        self.assertEqual(local.run("return [!!document.querySelector('link[rel=manifest]'),"
                                   " !!(navigator.serviceWorker &&"
                                   " navigator.serviceWorker.controller)]"), [False, False])

    # --- Screen readers, leaving, the random source ---

    def test_panel_live_region(self):
        """When the panel opens its lines reach the live region once, without the empty one;
        Text brings the log back and says the button's caption, "Map", as the window does; the
        next entry's lines replace it."""
        entries = page.golden_entries("seeded-play")
        reference = Reference(entries[:17], PLAY_SEED)
        browser = self.open(seed=PLAY_SEED)
        for entry in entries[:16]:
            browser.enter(entry)
        browser.click("Command1")
        browser.idle()
        expected = [line for line in reference.panel(16) if line.strip() != ""]
        self.assertEqual(len(expected), len(reference.panel(16)) - 1)
        self.assertEqual(browser.live_lines(), [expected])
        browser.click("Command1")
        browser.idle()
        # A later announcement takes the place of the panel's, which were shown long before.
        self.assertEqual(browser.live_lines(), [["Map"]])
        browser.click("Text2")
        browser.enter(entries[16])
        self.assertEqual(browser.live_lines(),
                         [[line for line in reference.new_lines(17) if line.strip() != ""]])

    def test_computer_live_region(self):
        """Six computer seats with the pauses off, a whole game: every line the session announces
        reaches the live region once and in order, the victory included, with the pause switch's
        and each seat's confirmation before them; and no line leaves the region before a later
        announcement has been painted in its place."""
        seed = COMPUTER_SEED
        names = "ABCDEF"
        events = (["enter 6"] + ["enter " + name for name in names] + ["pauses"]
                  + ["computer %d" % seat for seat in range(1, 7)] + ["enter"] + ["tick"] * 20000)
        steps = run_steps(events, seed)
        setup = 1 + len(names)  # the greeting and the entries before the pause switch
        said = [json.loads(line[len("announce "):]) for line in steps.split("\n")
                if line.startswith("announce ")][1 + setup:]
        expected = [line for announcement in said for line in announcement]
        self.assertEqual(expected[0], "Pauser slått av")
        self.assertEqual(expected[1:7], ["Spiller %d spilles av datamaskinen" % seat
                                         for seat in range(1, 7)])
        self.assertTrue(any(" har fått over 10 000 kreditter" in line for line in expected))

        browser = self.open(seed=seed)
        for entry in ["6", *names]:
            browser.enter(entry)
        browser.run(LIVE_RECORDER)
        # The test stands in for the page's one timer: a wait of the session's ends at the test's
        # next look, some 20 ms on, however long the rules' own pause (an attack's seconds); the
        # game's 400 or so pauses then pass in seconds, each still painted before it ends.
        browser.run("selvarn.holdTimer();"
                    "window.selvarnTicker = setInterval(() => {"
                    "  if (selvarn.heldWaits() > 0) {"
                    "    selvarn.releaseTimer(); selvarn.holdTimer();"
                    "  }"
                    "}, 20);")
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        for seat in range(1, 7):
            browser.chord(Keys.ALT, "d")
            browser.keys(str(seat))
        browser.keys(Keys.ENTER)
        end = time.monotonic() + 540
        while browser.run("return selvarn.busy") and time.monotonic() < end:
            time.sleep(0.2)
        self.assertFalse(browser.run("return selvarn.busy"), "the game never ended")
        browser.run("clearInterval(window.selvarnTicker); selvarn.releaseTimer();")
        browser.idle()
        batches = browser.run("return window.selvarnLive.map((b) => [b.lines, b.frames])")
        self.assertEqual([line for lines, frames in batches for line in lines], expected)
        for lines, frames in batches[:-1]:
            self.assertGreaterEqual(frames, 1, lines[:3])
        self.assertEqual(browser.live_lines(), [batches[-1][0]])
        print(f"\n{len(batches)} announcements, {len(expected)} lines, none lost")

    def test_leaving_asks(self):
        """Leaving or reloading asks first while a game is under way: from the first entry until
        Avslutt; at the greeting (also after Ny) and after Avslutt nothing asks. The drivers
        answer a leave dialog themselves, so the browser's beforeunload event is what is
        given to the page."""
        browser = self.open(seed=PLAY_SEED)
        asks = lambda: browser.run(
            "const event = new Event('beforeunload', {cancelable: true});"
            "dispatchEvent(event); return event.defaultPrevented;")
        self.assertFalse(asks())
        browser.enter("2")
        self.assertTrue(asks())
        browser.chord(Keys.ALT, "f")
        browser.keys("n")
        browser.idle()
        self.assertFalse(asks())
        browser.enter("3")
        self.assertTrue(asks())
        browser.chord(Keys.ALT, "f")
        browser.keys("a")
        browser.idle()
        self.assertFalse(asks())

    def test_unseeded(self):
        """Without ?seed the browser's own random source plays: two loads draw differently, and
        the game stays sound (no fault, the panel opens). A seed that is no number warns and
        plays unseeded."""
        entries = page.golden_entries("seeded-play")[:30]
        logs = []
        for _ in range(2):
            browser = self.open()
            self.assertFalse(browser.run("return selvarn.seeded"))
            for entry in entries:
                browser.enter(entry)
            logs.append(browser.log())
            self.assertTrue(browser.enabled("Command1"))
            browser.click("Command1")
            browser.idle()
            self.assertEqual(browser.text("Command1"), "Text")
            self.assertEqual(browser.text("Label1").count("\n"), 15)
        self.assertNotEqual(logs[0], logs[1])
        if page.ENGINE == "chromium":
            browser = self.open(query={"seed": "nine"})
            self.assertFalse(browser.run("return selvarn.seeded"))
            warnings = [entry["message"] for entry in
                        browser.engine.driver.get_log("browser") if entry["level"] == "WARNING"]
            self.assertTrue(any("the seed must be a whole number" in w for w in warnings),
                            warnings)

    # --- What the web's own tools say ---

    def test_checked_by_axe(self):
        """axe-core finds nothing, of any impact, on the greeting, a table in the log, the panel
        and each menu open."""
        browser = self.open(seed=PLAY_SEED)
        self.assertEqual(axe_violations(browser), [], "the greeting")
        for entry in ["2", "Ada", "Bo", ""]:
            browser.enter(entry)
        self.assertIn("Drivhus     Pris pr     Pris av", browser.log())
        self.assertEqual(axe_violations(browser), [], "the market table in the log")
        browser.click("Command1")
        browser.idle()
        self.assertTrue(browser.displayed("Label1"))
        self.assertEqual(axe_violations(browser), [], "the panel")
        browser.click("Command1")
        browser.idle()
        for title, menu in [("mnuFile", "mnuFileMenu"), ("mnuColor", "mnuColorMenu"),
                            ("mnuNet", "mnuNetMenu")]:
            browser.click(title)
            self.assertTrue(browser.displayed(menu))
            self.assertEqual(axe_violations(browser), [], menu)
            browser.keys(Keys.ESCAPE)
            self.assertFalse(browser.displayed(menu))

    # --- Names with direction controls ---

    def test_names_in_their_place(self):
        """A name's direction controls turn nothing of its line beyond the name, in the log and
        the panel, even a PDI that would end the name's isolate early or an isolate it leaves
        open; within the name they act as ever. The texts are the rules' own, byte for byte; a
        plain Hebrew name shows as it always has, as the line's own text."""
        hebrew = "\u05e9\u05dc\u05d5\u05dd"
        # The override is never ended: "abc 123" shows turned around, and nothing after it.
        for name, turned in [("Ola\u202eabc 123", "abc 123"), ("a\u2069\u202ebc", "bc"),
                             ("\u202ebc\u2067", "bc")]:
            with self.subTest(name=name):
                entries = ["2", name, hebrew, ""]
                reference = Reference(entries, PLAY_SEED)
                browser = self.open(seed=PLAY_SEED)
                for k, entry in enumerate(entries, start=1):
                    browser.enter(entry)
                    self.assertPlayed(browser, reference, k, entry)

                heading = "Prospectors " + name + ", spiller 1"
                self.assertIn("\r\n" + heading + "\r\n", browser.log())
                self.assertEqual(shown_in_order(browser, "log", heading, ", spiller 1"), 1)
                self.assertEqual(shown_in_order(browser, "log", heading, "Prospectors "), 1)
                self.assertEqual(shown_in_order(browser, "log", heading, turned), -1)
                self.assertEqual(log_row_nodes(browser, heading), ["#text", "BDI", "#text"])
                echo = "Hva er dittt navn, spiller 2? " + hebrew
                self.assertEqual(log_row_nodes(browser, echo), ["#text"])

                browser.click("Command1")
                browser.idle()
                self.assertEqual(browser.text("Label1"), page.panel_text(reference.panel()))
                line = " Navn:              " + name + ", Prospectors"
                self.assertEqual(shown_in_order(browser, "panel", line, ", Prospectors"), 1)
                self.assertEqual(shown_in_order(browser, "panel", line, turned), -1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
