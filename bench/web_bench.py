#!/usr/bin/python3
"""The web page in headless Chromium: what it loads, how soon the greeting is painted, and how
long the Enter that ends trading or a turn takes until its lines are painted, for the page and,
side by side in the same run, for a page whose log re-sets its whole text for every line
(bench/literal.html, the same module): in a text box, the plain counterpart of the window's log,
and in a div like the page's. The same on a phone as it stands here: Chromium with its CPU
slowed 4 times (CDP's Emulation.setCPUThrottlingRate) at 360 x 740 with touch, and there also a
bare page (bench/bare.html, an input line that Enter only clears) timed the same way: the least
any page's turn takes in this browser on this machine; and, side by side with the page there, a
page with no game behind it that makes the same log edits (bench/edits.html, the edits recorded
by selvarn-replay --steps from the same game): the page's time over that page's is the phone
ratio, what the game and its page add to the log's own cost. And the page's own
time of a turn in Firefox ESR and in WebKit (WebKitGTK), driven as the page's tests drive them.
All times are taken inside the pages with performance.now() and requestAnimationFrame.

In a room too, through a room server of the game's own (scripts/room-server, Debian's nats-server,
on the loopback address): joining the recorded finished six-seat game of the fixture
(bench/fixtures/six-seats-room.txt), from the link given to the whole game drawn, and how many
frames drew the log meanwhile (once is the aim); and the phone ratio again with the page playing
both seats of a room it opened (each entry sent, read back from the server and counted before it
is shown), side by side with the same edits page alone (end to end: the server's round trip
counts against the page) and with the same edits page in a room of its own on the same server
(bench/edits.html with bench/edits_room.js, bundled here by esbuild with the page's own NATS
client: each entry signed, published, acknowledged and read back from the stream before its
edits are made), the page's time over which is the page's own cost in a room.

Chromium runs with its frame rate unlimited (no wait for a 60 Hz vsync), so that a turn's time is
the page's work and the browser's frame, as the window benchmarks' Xvfb has no vsync either.

Writes one JSON object of figures (bench/run prints them):
  web_bench.py --page build/web/index.html --module build/web/src/web/selvarn-web.js \\
      --replay selvarn-replay --entries entries.txt --turn-ends turns.txt --work DIR \\
      --out web.json [--turns N] [--loads N] [--room-server scripts/room-server
      --room-ports 14560-14579 --room-fixture bench/fixtures/six-seats-room.txt
      [--room-read live|consumer] [--only-room]]
"""

import argparse
import gzip
import json
import os
import pathlib
import re
import secrets
import statistics
import subprocess
import sys
import tempfile
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.keys import Keys

GREETING = "Velkommen til Selvarn"

# Runs before the page's own scripts: in every animation frame, whether the greeting is in the
# log; once it is, the time after that frame's paint (a message posted from the frame's callback
# is handled once the frame is done).
FIRST_PAINT_PROBE = """
(() => {
    const probe = () => {
        const log = document.getElementById('Text1');
        if (log && log.textContent.includes(%s)) {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => { window.__benchGreetingMs = performance.now(); };
            channel.port2.postMessage(0);
            return;
        }
        requestAnimationFrame(probe);
    };
    requestAnimationFrame(probe);
})();
""" % json.dumps(GREETING)

# The turn's clock: from the Enter's own time stamp (before any handler runs) to the first
# animation frame in which the input line is empty again (the entry handled, its lines shown),
# once that frame is painted; and to the start of that frame.
TURN_PROBE = """
window.__bench = { armed: false, ms: null, frame: null };
addEventListener('keydown', (event) => {
    if (!window.__bench.armed || event.key !== 'Enter') {
        return;
    }
    window.__bench.armed = false;
    const start = event.timeStamp;
    const input = document.getElementById('Text2');
    // In a room the entry is shown once it is read back from the server and counted.
    const before = window.__bench.room ? window.selvarn.entries : null;
    // The page clears its input line at Enter and is busy until the entry is handled; the
    // plain page clears its line once it has handled the entry.
    const check = () => {
        if (input.value !== '' || window.selvarn.busy === true ||
            (before !== null && window.selvarn.entries === before)) {
            requestAnimationFrame(check);
            return;
        }
        window.__bench.frame = performance.now() - start;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { window.__bench.ms = performance.now() - start; };
        channel.port2.postMessage(0);
    };
    requestAnimationFrame(check);
}, true);
"""

WAIT_READY = """
const done = arguments[arguments.length - 1];
const wait = () => window.selvarn && window.selvarn.ready
    ? window.selvarn.ready.then(() => done(true), (error) => done(String(error)))
    : setTimeout(wait, 5);
wait();
"""

# Resolves once the page has nothing left to do and has shown it (two quiet frames), with the
# input line's text and the log's length. When asked, it arms the turn's clock for the next Enter
# and first leaves the browser SETTLE_MS to finish drawing those frames: a player's Enter comes to
# a page at rest (right after a frame, the next one waits for the last to be drawn, which with
# this machine's software compositing has measured up to 7 ms).
SETTLE_MS = 30
PHONE = (360, 740)
WAIT_IDLE = """
const arm = arguments[0];
const done = arguments[arguments.length - 1];
const finish = () => {
    window.__bench.armed = arm;
    window.__bench.ms = null;
    done([document.getElementById('Text2').value, window.selvarn.logText().length]);
};
window.selvarn.idle().then(() => requestAnimationFrame(() => requestAnimationFrame(
    () => arm ? setTimeout(finish, %d) : finish())));
""" % SETTLE_MS

# The turn's two times, and the page's own report of its handling where it gives one.
WAIT_TURN = """
const done = arguments[arguments.length - 1];
const wait = () => window.__bench.ms === null ? setTimeout(wait, 1)
    : done([window.__bench.ms, window.__bench.frame, window.selvarn.lastTurnMs ?? null]);
wait();
"""


def open_browser(logging=False, phone=False):
    """Chromium; phone: a mid-range phone as it stands here, its CPU slowed 4 times and a
    viewport of 360 x 740 with touch."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in [
        "--headless=new",
        "--no-sandbox",
        "--window-size=1280,960",
        "--lang=en-US",
        "--disable-gpu-vsync",
        "--disable-frame-rate-limit",
        "--disable-background-timer-throttling",
        "--disable-renderer-backgrounding",
        "--disable-extensions",
        "--mute-audio",
    ]:
        options.add_argument(argument)
    if logging:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(60)
    if phone:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": 1, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": True, "maxTouchPoints": 5})
    return driver


def percentile(values, p):
    if not values:
        return 0.0
    ordered = sorted(values)
    index = int(p * (len(ordered) - 1) + 0.5)
    return ordered[min(index, len(ordered) - 1)]


def latencies(prefix, values):
    return {
        prefix + "p50_ms": percentile(values, 0.50),
        prefix + "p90_ms": percentile(values, 0.90),
        prefix + "p99_ms": percentile(values, 0.99),
        prefix + "max_ms": percentile(values, 1.0),
    }


def page_load(page_url):
    """Everything one load of the page fetches, each file gzip-compressed on its own as a static
    server would send it; data: and blob: resources travel inside those files."""
    driver = open_browser(logging=True)
    try:
        driver.get(page_url)
        ready = driver.execute_async_script(WAIT_READY)
        if ready is not True:
            raise RuntimeError(f"the page did not start: {ready}")
        urls = []
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                url = message["params"]["request"]["url"]
                if url not in urls:
                    urls.append(url)
    finally:
        driver.quit()
    files = []
    foreign = []
    for url in urls:
        scheme = urllib.parse.urlsplit(url).scheme
        if scheme == "file":
            path = pathlib.Path(urllib.parse.unquote(urllib.parse.urlsplit(url).path))
            data = path.read_bytes()
            files.append({"url": url, "bytes": len(data),
                          "gzip_bytes": len(gzip.compress(data, compresslevel=9, mtime=0))})
        elif scheme not in ("data", "blob"):
            foreign.append(url)
    return files, foreign


def first_paints(page_url, loads, phone=False):
    driver = open_browser(phone=phone)
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": FIRST_PAINT_PROBE})
        times = []
        own = []
        for _ in range(loads):
            driver.get("about:blank")
            driver.get(page_url)
            ready = driver.execute_async_script(WAIT_READY)
            if ready is not True:
                raise RuntimeError(f"the page did not start: {ready}")
            ms = driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const wait = () => window.__benchGreetingMs === undefined
                    ? setTimeout(wait, 5) : done(window.__benchGreetingMs);
                wait();""")
            times.append(ms)
            own.append(driver.execute_script("return window.selvarn.firstPaintMs ?? null"))
        return times, own
    finally:
        driver.quit()


class Table:
    """One browser with one page, its game seeded and its pauses off."""

    def __init__(self, url, switch_pauses_off, phone=False):
        self.driver = open_browser(phone=phone)
        self.driver.get(url)
        ready = self.driver.execute_async_script(WAIT_READY)
        if ready is not True:
            raise RuntimeError(f"{url} did not start: {ready}")
        self.driver.execute_script(TURN_PROBE)
        if switch_pauses_off:
            # Rediger, then the pause switch, with the mouse as a player would.
            self.driver.find_element("id", "mnuColor").click()
            self.driver.find_element("id", "mnuStopp").click()
            self.type("")
            checked = self.driver.find_element("id", "mnuStopp").get_attribute("aria-checked")
            if checked != "false":
                raise RuntimeError("the pause switch did not go off")
        self.input = self.driver.find_element("id", "Text2")

    def type(self, text, arm=False):
        """Types text into the input line and waits until the page has handled all of it; the
        input line's text and the log's length then. arm: time the next Enter."""
        if text:
            self.input.send_keys(text)
        return self.driver.execute_async_script(WAIT_IDLE, arm)

    def timed_enter(self):
        """Enter, once armed: the milliseconds to its lines painted and to that frame's start,
        and the page's own report."""
        self.input.send_keys(Keys.ENTER)
        return self.driver.execute_async_script(WAIT_TURN)

    def log_text(self):
        return self.driver.execute_script("return window.selvarn.logText()")

    def quit(self):
        self.driver.quit()


def play(tables, entries, turn_ends, count):
    """Plays the entries in every table alike; each Enter that ends trading or a turn once the
    log is full is timed in each table in turn, count of them. The times by table."""
    timed = {name: {"painted": [], "frame": [], "own": []} for name in tables}
    first = next(iter(timed.values()))["painted"]
    batch = ""
    for index, entry in enumerate(entries):
        if index not in turn_ends:
            batch += entry + Keys.ENTER
            continue
        # Everything before this Enter and the entry itself, in every table alike.
        states = [table.type(batch + entry, arm=True) for table in tables.values()]
        batch = ""
        if any(value != entry for value, _ in states):
            raise RuntimeError("the input line does not hold the entry typed")
        if states[0][1] < 7000:
            batch = Keys.ENTER  # the log is not full yet: the Enter goes untimed
            continue
        for name, table in tables.items():
            painted, frame, own = table.timed_enter()
            timed[name]["painted"].append(painted)
            timed[name]["frame"].append(frame)
            timed[name]["own"].append(own)
        if len(first) % 100 == 0 and not same_logs(tables):
            raise RuntimeError(f"the pages drifted apart at entry {index}")
        if len(first) == count:
            if not same_logs(tables):
                raise RuntimeError("the pages drifted apart")
            return timed
    raise RuntimeError(f"only {len(first)} timed turns in the entries")


def bare_turns(bare_url, count):
    """The bare page on the slowed phone: Enter after one typed key, count times; the times as
    play() gives them."""
    table = Table(bare_url, switch_pauses_off=False, phone=True)
    try:
        timed = {"painted": [], "frame": [], "own": []}
        for _ in range(count):
            state = table.type("1", arm=True)
            if state[0] != "1":
                raise RuntimeError("the bare page's input line does not hold the key typed")
            painted, frame, own = table.timed_enter()
            timed["painted"].append(painted)
            timed["frame"].append(frame)
            timed["own"].append(own)
        return timed
    finally:
        table.quit()


def recorded_edits(replay, seed, entries):
    """The log's edits of the game the entries play with the pauses off, as selvarn-replay
    --steps writes them: the greeting's, then each entry's, every edit a [cut, append] pair."""
    events = "pauses\n" + "".join("enter " + entry + "\n" for entry in entries)
    steps = subprocess.run([str(replay), "--steps", "--seed", str(seed)], input=events,
                           capture_output=True, text=True, check=True).stdout
    edits = [[]]
    for line in steps.split("\n"):
        if line == "clear-input":  # an entry begins
            edits.append([])
        elif line.startswith("edit "):
            cut, append = line[5:].split(" ", 1)
            edits[-1].append([int(cut), json.loads(append)])
    if len(edits) != len(entries) + 1:
        raise RuntimeError(f"selvarn-replay --steps gave {len(edits) - 1} entries' edits,"
                           f" not {len(entries)}")
    return edits


def same_logs(tables):
    texts = [table.log_text() for table in tables.values()]
    return all(text == texts[0] for text in texts)


def report(result, prefix, times):
    result.update(latencies(prefix, times["painted"]))
    result.update(latencies(prefix + "frame_", times["frame"]))
    own = [ms for ms in times["own"] if ms is not None]
    if own:
        result.update(latencies(prefix + "page_own_", own))


def turns(page_url, literal_url, bare_url, edits_url, entries, turn_ends, count, phone_count):
    """The page alone, then on a phone side by side with the page of the same edits (and the bare
    page there), then side by side with the plain page (a text box and a div)."""
    result = {"turns": count}
    ours = Table(page_url, switch_pauses_off=True)
    try:
        alone = play({"ours": ours}, entries, turn_ends, count)["ours"]
    finally:
        ours.quit()
    report(result, "alone_", alone)
    phones = {}
    try:
        phones["ours"] = Table(page_url, switch_pauses_off=True, phone=True)
        phones["edits"] = Table(edits_url, switch_pauses_off=False, phone=True)
        on_phone = play(phones, entries, turn_ends, phone_count)
    finally:
        for table in phones.values():
            table.quit()
    result["cpu4_turns"] = phone_count
    report(result, "cpu4_", on_phone["ours"])
    report(result, "edits_cpu4_", on_phone["edits"])
    for p in ("p50", "p99"):
        result["phone_ratio_" + p] = (result["cpu4_" + p + "_ms"] /
                                      max(result["edits_cpu4_" + p + "_ms"], 1e-3))
    report(result, "bare_cpu4_", bare_turns(bare_url, phone_count))

    tables = {}
    try:
        tables["ours"] = Table(page_url, switch_pauses_off=True)
        tables["literal"] = Table(literal_url, switch_pauses_off=False)
        tables["literal_div"] = Table(literal_url + "&box=div", switch_pauses_off=False)
        side = play(tables, entries, turn_ends, count)
    finally:
        for table in tables.values():
            table.quit()
    for name, times in side.items():
        report(result, name + "_", times)
    ours_ms = side["ours"]["painted"]
    for name, prefix in (("literal", "ratio"), ("literal_div", "ratio_div")):
        ratios = [b / max(a, 1e-3) for a, b in zip(ours_ms, side[name]["painted"])]
        result[prefix + "_median"] = statistics.median(ratios)
        result[prefix + "_of_medians"] = (percentile(side[name]["painted"], 0.5) /
                                          max(percentile(ours_ms, 0.5), 1e-3))
    return result


def other_engine(engine, page_path, seed, entries, turn_ends, count):
    """The page in Firefox or WebKit (as the page's tests drive them), its pauses off: the page's
    own time of each Enter that ends trading or a turn once the log is full, from the Enter to
    the animation frame after its lines were shown (selvarn.lastTurnMs)."""
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
    import page
    browser = page.Page(seed=seed, engine=engine, path=str(page_path), width=1280, height=960,
                        framed=False)
    try:
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        browser.idle()
        if browser.run("return selvarn.pauseMs()") != 0:
            raise RuntimeError(f"{engine}: the pause switch did not go off")
        times = []
        for index, entry in enumerate(entries):
            if index not in turn_ends or len(browser.run("return selvarn.logText()")) < 7000:
                browser.enter(entry)
                continue
            browser.keys(*entry)
            browser.idle()
            browser.run("selvarn.lastTurnMs = null")
            browser.keys(Keys.ENTER)
            browser.until("!selvarn.busy && selvarn.lastTurnMs !== null")
            times.append(browser.run("return selvarn.lastTurnMs"))
            if len(times) == count:
                return times
        raise RuntimeError(f"{engine}: only {len(times)} timed turns in the entries")
    finally:
        browser.close()


# --- Rooms ---

# The room id the fixture was recorded in.
FIXTURE_ROOM = "selvarnbenchsixseatsroomaa"


def until(driver, condition, timeout=120):
    """Waits until a condition of the page holds (looked at every 5 ms)."""
    driver.set_script_timeout(timeout)
    result = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const look = () => { try { if (%s) { done(true); return; } }"
        " catch (error) { done(String(error)); return; } setTimeout(look, 5); }; look();"
        % condition)
    driver.set_script_timeout(60)
    if result is not True:
        raise RuntimeError(f"the page failed while waiting for {condition}: {result}")


# Publishes the fixture's messages with their signatures, in order, each expecting the one
# before it: [the last sequence, whether every one was stored].
LOAD_FIXTURE = """
const [ws, room, messages, done] = arguments;
(async () => {
    const link = new selvarn.rooms.RoomLink(ws, room, {message: () => {}});
    await link.open(0, true);
    let last = 0;
    let stored = true;
    for (const [signature, body] of messages) {
        const answer = await link.publish(new TextEncoder().encode(body), signature, last);
        stored &&= answer.sequence === last + 1;
        last = answer.sequence ?? last;
    }
    await link.close();
    return [last, stored];
})().then(done, (error) => done(String(error)));
"""

# Joins the room of a link as a player does (Nett > Bli med i rom…, the link typed, OK) and
# times it from OK to the frame after the whole game is drawn (the room read, nothing waiting),
# counting the frames in which the log changed meanwhile: [ms, frames, entries, whether the page
# only watches (a fixture made by another build's computer is out of step from its first computer
# entry on)].
JOIN = """
const [link, done] = arguments;
const byId = (id) => document.getElementById(id);
let changed = false;
let frames = 0;
let finished = false;
new MutationObserver(() => { changed = true; }).observe(byId('Text1'),
    {childList: true, subtree: true, characterData: true});
const frame = () => {
    if (changed) {
        frames++;
        changed = false;
    }
    if (!finished) {
        requestAnimationFrame(frame);
    }
};
byId('mnuRoomJoin').click();
const ask = () => {
    if (!byId('RoomDialog').open) {
        setTimeout(ask, 1);
        return;
    }
    byId('RoomEntry').value = link;
    requestAnimationFrame(frame);
    const start = performance.now();
    byId('RoomOk').click();
    const look = () => {
        const read = selvarn.roomSaid.some((line) => line.startsWith('Rommet er lest inn'));
        if (!read || selvarn.busy) {
            setTimeout(look, 1);
            return;
        }
        requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
                const ms = performance.now() - start;
                finished = true;
                const web = selvarn.rooms.room().web;
                done([ms, frames + (changed ? 1 : 0), web.entries().length, web.watching()]);
            };
            channel.port2.postMessage(0);
        });
    };
    look();
};
ask();
"""


def read_fixture(path):
    messages = []
    for line in path.read_text(encoding="utf-8").split("\n"):
        if line:
            signature, body = line.split(" ", 1)
            messages.append([signature, body])
    return messages


def room_joins(page_url, server, fixture, joins):
    """The fixture loaded into the server once, then joined joins times, each by a page loaded
    afresh: the times, the frames that drew the log, and the entries read, by join."""
    messages = read_fixture(fixture)
    loader = open_browser()
    try:
        loader.get(page_url)
        if loader.execute_async_script(WAIT_READY) is not True:
            raise RuntimeError("the page did not start")
        loader.set_script_timeout(600)
        last, stored = loader.execute_async_script(LOAD_FIXTURE, server.ws, FIXTURE_ROOM,
                                                   messages)
        if not stored or last != len(messages):
            raise RuntimeError(f"the fixture did not load: {last} of {len(messages)} stored")
    finally:
        loader.quit()
    link = f"{page_url}#v=1&room={FIXTURE_ROOM}&ws={server.ws}"
    times, frames, entries = [], [], []
    driver = open_browser()
    try:
        driver.set_script_timeout(120)
        for _ in range(joins):
            driver.get("about:blank")
            driver.get(page_url)
            if driver.execute_async_script(WAIT_READY) is not True:
                raise RuntimeError("the page did not start")
            ms, drawn, read, watching = driver.execute_async_script(JOIN, link)
            if watching:
                raise RuntimeError("the page went out of step joining the fixture's room (made"
                                   " by another build: selvarn_room_bench --make-fixture FILE)")
            times.append(ms)
            frames.append(drawn)
            entries.append(read)
    finally:
        driver.quit()
    return times, frames, entries, len(messages)


class RoomTable(Table):
    """One browser with one page that opened a room of `players` on the server and holds all its
    seats, its game seeded (the page's seed parameter seeds the room it opens) and its pauses
    off. Each entry typed is sent, read back and counted before the next is typed."""

    def __init__(self, url, server, players, phone=False):
        self.driver = open_browser(phone=phone)
        self.driver.get(url)
        ready = self.driver.execute_async_script(WAIT_READY)
        if ready is not True:
            raise RuntimeError(f"{url} did not start: {ready}")
        self.typed = 0
        # Nett > Opprett rom…: the server's addresses as it prints them (the window's and the
        # page's), the players, a name.
        self.driver.execute_script("document.getElementById('mnuRoomOpen').click()")
        for prompt, answer in (("Tjenerens adresser, slik tjeneren viser dem",
                                f"{server.address} {server.ws}"),
                               ("Antall spillere (2-6)", str(players)),
                               ("Navnet ditt i rommet", "A")):
            self.answer(prompt, answer)
        until(self.driver, "document.getElementById('RoomDialog').open &&"
              " document.getElementById('RoomEntry').readOnly")
        self.driver.execute_script("document.getElementById('RoomOk').click()")
        until(self.driver, "selvarn.rooms.room() && selvarn.rooms.room().web.opened()")
        for seat in range(2, players + 1):
            until(self.driver, "!document.getElementById('mnuRoomSeat%d').hidden" % seat)
            self.driver.execute_script(
                "document.getElementById('mnuRoomSeat%d').click()" % seat)
            self.answer("Navnet ditt i rommet", "A")
            until(self.driver, "selvarn.rooms.room().web.seats()[%d].mine" % seat)
        # Rediger, then the pause switch, with the mouse as a player would.
        self.driver.find_element("id", "mnuColor").click()
        self.driver.find_element("id", "mnuStopp").click()
        until(self.driver, "selvarn.pauseMs() === 0 && !selvarn.busy")
        self.driver.execute_script(TURN_PROBE + "window.__bench.room = true;")
        self.input = self.driver.find_element("id", "Text2")
        self.input.click()

    def answer(self, prompt, text):
        until(self.driver, "document.getElementById('RoomDialog').open &&"
              " document.getElementById('RoomPrompt').textContent === %s" % json.dumps(prompt))
        self.driver.execute_script("document.getElementById('RoomEntry').value = arguments[0];"
                                   "document.getElementById('RoomOk').click()", text)

    def counted(self):
        until(self.driver, "selvarn.entries === %d && !selvarn.busy &&"
              " selvarn.rooms.room().web.pending().length === 0" % self.typed)

    def type(self, text, arm=False):
        *lines, rest = text.split(Keys.ENTER)
        for line in lines:
            self.input.send_keys(line + Keys.ENTER)
            self.typed += 1
            self.counted()
        if rest:
            self.input.send_keys(rest)
        return self.driver.execute_async_script(WAIT_IDLE, arm)

    def timed_enter(self):
        self.typed += 1
        timed = super().timed_enter()
        self.counted()
        return timed


class NetEditsTable(Table):
    """The same edits page in a room of its own on the server (bench/edits.html with
    bench/edits_room.js): each entry typed is sent, acknowledged and read back from the stream,
    and its edits made, before the next is typed, as RoomTable types."""

    def type(self, text, arm=False):
        *lines, rest = text.split(Keys.ENTER)
        for line in lines:
            self.input.send_keys(line + Keys.ENTER)
            self.driver.execute_async_script(WAIT_IDLE, False)
        if rest:
            self.input.send_keys(rest)
        return self.driver.execute_async_script(WAIT_IDLE, arm)

    def timed_enter(self):
        timed = super().timed_enter()
        self.driver.execute_async_script(WAIT_IDLE, False)
        return timed


def room_phone(page_url, edits_url, net_edits_url, server, entries, turn_ends, count, read):
    """The page in a room on the slowed phone, side by side with the same edits page alone and
    with the same edits page in a room of its own on the same server: the times as play() gives
    them, by table."""
    tables = {}
    try:
        tables["room"] = RoomTable(page_url, server, int(entries[0]), phone=True)
        tables["edits"] = Table(edits_url, switch_pauses_off=False, phone=True)
        room = "selvarnbenchedits" + secrets.token_hex(5)
        tables["net_edits"] = NetEditsTable(
            net_edits_url + "?" + urllib.parse.urlencode(
                {"room": room, "ws": server.ws, "read": read}),
            switch_pauses_off=False, phone=True)
        timed = play(tables, entries, turn_ends, count)
        timed["round_trips"] = tables["net_edits"].driver.execute_script(
            "return selvarn.roundTrips")
        return timed
    finally:
        for table in tables.values():
            table.quit()


COMPUTER_PAGE = """<!DOCTYPE html>
<html lang="nb"><head><meta charset="utf-8"><title>Datamaskin</title></head>
<body><script src="%s"></script></body></html>
"""

COMPUTER_GAMES = """
const [games, firstSeed, done] = arguments;
createSelvarnModule().then((module) => {
    const times = [];
    for (let g = 0; g < games; g++) {
        const game = new module.WebGame(String(firstSeed + g), '.');
        game.start();
        for (const entry of ['2', 'A', 'B']) {
            game.enter(entry);
        }
        game.switchPauses();
        game.setComputer(1, true);
        game.setComputer(2, true);
        game.enter('');
        for (let ticks = 0; game.busy() && ticks < 1000000; ticks++) {
            const from = performance.now();
            const steps = game.tick();
            const ms = performance.now() - from;
            if (steps.some((step) => step.kind === 'begin' && step.begins === 'entry')) {
                times.push(ms);
            }
        }
        game.delete();
    }
    done(times);
});
"""


def computer_entries(module, work, games):
    """The computer's entries in the page's WebAssembly, in headless Chromium on a phone (the CPU
    slowed 4 times): all-computer two-player games with the pauses off, each entry timed from the
    session's tick that plays it to the steps handed back to the page."""
    page_path = work / "computer.html"
    page_path.write_text(COMPUTER_PAGE % module.resolve().as_uri(), encoding="utf-8")
    driver = open_browser(phone=True)
    try:
        driver.set_script_timeout(600)
        driver.get(page_path.resolve().as_uri())
        return driver.execute_async_script(COMPUTER_GAMES, games, 400000)
    finally:
        driver.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, type=pathlib.Path)
    parser.add_argument("--module", required=True, type=pathlib.Path)
    parser.add_argument("--literal", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("literal.html"))
    parser.add_argument("--bare", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("bare.html"))
    parser.add_argument("--edits", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("edits.html"))
    parser.add_argument("--replay", required=True, type=pathlib.Path,
                        help="selvarn-replay, to record the game's log edits")
    parser.add_argument("--entries", required=True, type=pathlib.Path)
    parser.add_argument("--turn-ends", required=True, type=pathlib.Path)
    parser.add_argument("--work", type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--turns", type=int, default=1000)
    parser.add_argument("--loads", type=int, default=21)
    parser.add_argument("--phone-turns", type=int, default=300,
                        help="timed turns on the slowed phone")
    parser.add_argument("--engine-turns", type=int, default=200,
                        help="timed turns in Firefox and in WebKit")
    parser.add_argument("--computer-games", type=int, default=50,
                        help="all-computer games whose entries are timed")
    parser.add_argument("--seed", type=int, default=7001,
                        help="the seed the entries were made for")
    parser.add_argument("--room-server", type=pathlib.Path,
                        help="scripts/room-server: the page in a room too")
    parser.add_argument("--room-ports", default="14560-14579",
                        help="the loopback ports the room server may take")
    parser.add_argument("--room-fixture", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("fixtures") / "six-seats-room.txt")
    parser.add_argument("--room-joins", type=int, default=7,
                        help="joins of the fixture's room that are timed")
    parser.add_argument("--room-read", choices=("live", "consumer"), default="live",
                        help="how the edits page in a room reads its entries back: heard as the"
                        " stream republishes them, as the page does once it has caught up, or"
                        " through an ordered consumer")
    parser.add_argument("--only-room", action="store_true",
                        help="only the figures in a room (with --room-server)")
    args = parser.parse_args()
    if args.only_room and not args.room_server:
        parser.error("--only-room needs --room-server")

    work = args.work or pathlib.Path(tempfile.mkdtemp(prefix="selvarn-web-bench-"))
    work.mkdir(parents=True, exist_ok=True)
    literal_page = work / "literal.html"
    literal_page.write_text(args.literal.read_text(encoding="utf-8").replace(
        "@SELVARN_MODULE_URL@", args.module.resolve().as_uri()), encoding="utf-8")
    page_url = args.page.resolve().as_uri()
    seeded = f"?seed={args.seed}"

    entries = args.entries.read_text(encoding="utf-8").split("\n")[:-1]
    turn_ends = {int(line) for line in args.turn_ends.read_text().split()}
    edits_text = args.edits.read_text(encoding="utf-8").replace(
        "@SELVARN_EDITS@", json.dumps(recorded_edits(args.replay, args.seed, entries)))
    edits_page = work / "edits.html"
    edits_page.write_text(edits_text.replace("@SELVARN_ROOM_CLIENT@", ""), encoding="utf-8")

    result = {}
    if args.only_room:
        result.update(in_a_room(args, page_url, seeded, edits_page, edits_text, work, entries,
                                turn_ends))
        args.out.write_text(json.dumps(result, indent=1) + "\n")
        return
    files, foreign = page_load(page_url)
    result["page_files"] = files
    result["foreign_requests"] = foreign
    result["page_bytes"] = sum(f["bytes"] for f in files)
    result["page_kib_gz"] = sum(f["gzip_bytes"] for f in files) / 1024
    print(f"page: {len(files)} file(s), {result['page_bytes']} bytes,"
          f" {result['page_kib_gz']:.1f} KiB gzip-compressed;"
          f" requests leaving the page: {len(foreign)}", flush=True)
    # The rooms' libraries, fetched beside the page when a room is first opened or joined.
    rooms_script = args.page.resolve().with_name("rooms.js").read_bytes()
    result["rooms_script_kib_gz"] = len(gzip.compress(rooms_script, compresslevel=9,
                                                      mtime=0)) / 1024
    print(f"the rooms' script: {len(rooms_script)} bytes,"
          f" {result['rooms_script_kib_gz']:.1f} KiB gzip-compressed", flush=True)

    paints, own = first_paints(page_url + seeded, args.loads)
    result["first_paint_median_ms"] = statistics.median(paints)
    result["first_paint_min_ms"] = min(paints)
    result["first_paint_max_ms"] = max(paints)
    result["first_paint_loads"] = len(paints)
    own = [ms for ms in own if ms is not None]
    if own:
        result["first_paint_page_own_median_ms"] = statistics.median(own)
    print(f"first paint: median {result['first_paint_median_ms']:.1f} ms over"
          f" {len(paints)} loads", flush=True)

    paints, _ = first_paints(page_url + seeded, args.loads, phone=True)
    result["first_paint_cpu4_median_ms"] = statistics.median(paints)
    result["first_paint_cpu4_max_ms"] = max(paints)
    print(f"first paint on a phone (CPU 4x slower, 360 x 740): median"
          f" {result['first_paint_cpu4_median_ms']:.1f} ms", flush=True)

    result.update(turns(page_url + seeded, literal_page.resolve().as_uri() + seeded,
                        args.bare.resolve().as_uri(), edits_page.resolve().as_uri(), entries,
                        turn_ends, args.turns, args.phone_turns))
    print(f"turns on a phone: p50 {result['cpu4_p50_ms']:.2f} ms, p99"
          f" {result['cpu4_p99_ms']:.2f} ms; the same edits without the game p50"
          f" {result['edits_cpu4_p50_ms']:.2f} ms, p99 {result['edits_cpu4_p99_ms']:.2f} ms"
          f" (ratio p50 {result['phone_ratio_p50']:.2f}, p99 {result['phone_ratio_p99']:.2f});"
          f" the bare page's p99 {result['bare_cpu4_p99_ms']:.2f} ms", flush=True)
    for engine in ("firefox", "webkit"):
        times = other_engine(engine, args.page.resolve(), args.seed, entries, turn_ends,
                             args.engine_turns)
        result[engine + "_turns"] = len(times)
        result.update(latencies(engine + "_", times))
        print(f"turns in {engine}: p50 {result[engine + '_p50_ms']:.2f} ms, p99"
              f" {result[engine + '_p99_ms']:.2f} ms", flush=True)
    print(f"turns: alone p99 {result['alone_p99_ms']:.2f} ms; whole-text re-set p50"
          f" {result['literal_p50_ms']:.1f} ms (ratio {result['ratio_median']:.1f} x), in a div"
          f" {result['literal_div_p50_ms']:.1f} ms ({result['ratio_div_median']:.1f} x)",
          flush=True)
    times = computer_entries(args.module, work, args.computer_games)
    result["web_computer_entries"] = len(times)
    result["web_computer_entry_p99_ms"] = percentile(times, 0.99)
    print(f"the computer's entries in the page: p99 {result['web_computer_entry_p99_ms']:.3f} ms"
          f" over {len(times)}", flush=True)
    if args.room_server:
        result.update(in_a_room(args, page_url, seeded, edits_page, edits_text, work, entries,
                                turn_ends))
    args.out.write_text(json.dumps(result, indent=1) + "\n")


def room_client(work):
    """bench/edits_room.js bundled with the page's own NATS client (src/web/node_modules, as
    src/web/package-lock.json pins it) by esbuild, as the page's script is: its text."""
    root = pathlib.Path(__file__).resolve().parent.parent
    packages = root / "src" / "web" / "node_modules"
    installed = packages / ".selvarn-installed-lock"
    lock = root / "src" / "web" / "package-lock.json"
    if not installed.exists() or installed.read_bytes() != lock.read_bytes():
        raise RuntimeError("the page's npm packages are missing or stale: run"
                           " scripts/install-deps web")
    out = work / "edits-room-client.js"
    subprocess.run(["esbuild", str(pathlib.Path(__file__).with_name("edits_room.js")),
                    "--bundle", "--format=iife", "--charset=utf8", "--log-level=warning",
                    "--outfile=" + str(out)],
                   env={**os.environ, "NODE_PATH": str(packages)}, check=True)
    # Inside a script element only "</script" could end it early.
    return re.sub(r"</(script)", r"<\\/\1", out.read_text(encoding="utf-8"),
                  flags=re.IGNORECASE)


def in_a_room(args, page_url, seeded, edits_page, edits_text, work, entries, turn_ends):
    """Joining the fixture's room, and the phone ratio in a room, over the edits page alone
    and over the edits page in a room: the figures."""
    net_edits_page = work / "edits-room.html"
    client = room_client(work)
    net_edits_page.write_text(edits_text.replace("@SELVARN_ROOM_CLIENT@", client),
                              encoding="utf-8")
    os.environ["SELVARN_ROOM_SERVER"] = str(args.room_server.resolve())
    os.environ["SELVARN_ROOM_PORTS"] = args.room_ports
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
    import rooms
    result = {}
    server = rooms.RoomServer()
    try:
        times, frames, read, messages = room_joins(page_url, server, args.room_fixture,
                                                   args.room_joins)
        result["web_room_join_replay_ms"] = statistics.median(times)
        result["web_room_join_replay_min_ms"] = min(times)
        result["web_room_join_replay_max_ms"] = max(times)
        result["web_room_join_joins"] = len(times)
        result["web_room_join_log_draws_max"] = max(frames)
        result["web_room_join_entries"] = read[0]
        result["web_room_join_fixture_messages"] = messages
        if len(set(read)) != 1:
            raise RuntimeError(f"the joins read different games: {read} entries")
        print(f"joining the fixture's room ({messages} messages, {read[0]} entries) in the"
              f" page: median {result['web_room_join_replay_ms']:.1f} ms, max"
              f" {result['web_room_join_replay_max_ms']:.1f} ms over {len(times)} joins;"
              f" the log drawn in {max(frames)} frame(s) at most", flush=True)
        on_phone = room_phone(page_url + seeded, edits_page.resolve().as_uri(),
                              net_edits_page.resolve().as_uri(), server, entries, turn_ends,
                              args.phone_turns, args.room_read)
    finally:
        server.close()
    result["room_cpu4_turns"] = len(on_phone["room"]["painted"])
    report(result, "room_cpu4_", on_phone["room"])
    report(result, "room_edits_cpu4_", on_phone["edits"])
    report(result, "room_net_edits_cpu4_", on_phone["net_edits"])
    result["room_net_edits_read"] = args.room_read
    # The edits page's own time of each entry's trip through the room, every entry of the game.
    trips = on_phone["round_trips"]
    result["room_net_round_trip_cpu4_p50_ms"] = percentile(trips, 0.50)
    result["room_net_round_trip_cpu4_p99_ms"] = percentile(trips, 0.99)
    for p in ("p50", "p99"):
        result["room_phone_ratio_" + p] = (result["room_cpu4_" + p + "_ms"] /
                                           max(result["room_edits_cpu4_" + p + "_ms"], 1e-3))
        result["room_net_phone_ratio_" + p] = (
            result["room_cpu4_" + p + "_ms"] /
            max(result["room_net_edits_cpu4_" + p + "_ms"], 1e-3))
    print(f"turns on a phone in a room: p50 {result['room_cpu4_p50_ms']:.2f} ms, p99"
          f" {result['room_cpu4_p99_ms']:.2f} ms; the same edits without the game p50"
          f" {result['room_edits_cpu4_p50_ms']:.2f} ms, p99"
          f" {result['room_edits_cpu4_p99_ms']:.2f} ms (ratio p50"
          f" {result['room_phone_ratio_p50']:.2f}, p99 {result['room_phone_ratio_p99']:.2f});"
          f" the same edits in a room p50 {result['room_net_edits_cpu4_p50_ms']:.2f} ms, p99"
          f" {result['room_net_edits_cpu4_p99_ms']:.2f} ms (ratio p50"
          f" {result['room_net_phone_ratio_p50']:.2f}, p99"
          f" {result['room_net_phone_ratio_p99']:.2f}; its trips through the room p50"
          f" {result['room_net_round_trip_cpu4_p50_ms']:.2f} ms)", flush=True)
    return result


if __name__ == "__main__":
    try:
        main()
    except (RuntimeError, WebDriverException, OSError) as error:
        print(f"web_bench.py: {error}", file=sys.stderr)
        sys.exit(1)
