"""One room, a whole game, from three screens at once: two windows of the game (each a process of
its own on a real X display, tests/together/room_screen.cpp, driven from its standard input as
keys and menus drive it) and the page in one engine (SELVARN_ENGINE), on a real room server
(scripts/room-server, Debian's nats-server) on the loopback address.

Window A opens the room for four players (Nett, Opprett rom…) and plays seat 1; window B joins by
the link and plays seat 2; the page joins by the link (its WebSocket address added) and plays
seats 3 and 4. Each screen types its own seats' entries, and the Enters of a year's start go round
the screens. Mid-game the page hands seat 4 to the computer (Datamaskin, Spiller 4), later every
screen hands its seats to it, and the computer plays the game to its victory. What is typed is the
game the native runner's computer plays from the same seed, so the room's entries, the computer's
included, must be that game's, whoever made them.

Whenever every screen is idle at a year's start, after the hand-over and at the end, each screen's
log is the log of the native selvarn-replay given the room's entries so far, with that screen's
own decimal separator: a window's from its locale (A the C locale's point, B Norwegian's comma),
the page's from its language; and selvarn-replay --watch, reading the room, writes the plain run's
log of those same entries.

Run by CTest in the web build (SELVARN_ENGINE, SELVARN_PAGE, SELVARN_NATIVE_REPLAY,
SELVARN_ROOM_SERVER, SELVARN_ROOM_PORTS) with SELVARN_ROOM_SCREEN naming the window's program.
"""

import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

from selenium.webdriver.common.keys import Keys

import page
from page import Page
from rooms import RoomServer

SCREEN = os.environ.get("SELVARN_ROOM_SCREEN", "")
PLAYERS = 4
NAMES = ["Ada", "Bo", "Cy", "Di"]
# The year in which the page hands seat 4 to the computer, at seat 4's first prompt of that year.
SEAT_4_TO_COMPUTER = 4
# The computer plays every seat once a year begins with at most this many entries of the game
# left (or, in a long last year, a quarter of them).
COMPUTER_TAIL = 120
# The page's language in each engine: its decimal separator, a comma in Norwegian.
LANGUAGES = {"chromium": ("nb-NO", ","), "firefox": ("en-US", "."), "webkit": ("nb-NO", ",")}
# The longest any one wait for a screen may last: far beyond what it takes, so that only a screen
# that stalls fails.
ANSWER_SECONDS = 60
WAIT_SECONDS = 120
REPLAY_SECONDS = 120


class Window:
    """The game's window as one screen of the room, a process of its own on the display."""

    def __init__(self, name, display, language):
        self.name = name
        self.data = tempfile.mkdtemp(prefix="selvarn-window-%s-" % name)
        environment = dict(os.environ, DISPLAY=display.display, XAUTHORITY=display.authority,
                           QT_QPA_PLATFORM="xcb", XDG_DATA_HOME=self.data, **language)
        self.errors = []
        self.process = subprocess.Popen(
            [SCREEN], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=environment, text=True, encoding="utf-8")
        self.answers = queue.Queue()
        self.readers = [
            threading.Thread(target=self.read, args=(self.process.stdout, self.answers.put),
                             daemon=True),
            threading.Thread(target=self.read, args=(self.process.stderr, self.errors.append),
                             daemon=True)]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def read(stream, keep):
        for line in stream:
            keep(line)
        keep(None)

    def call(self, line):
        """Sends one command and returns its answer (a JSON object)."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        try:
            answer = self.answers.get(timeout=ANSWER_SECONDS)
        except queue.Empty:
            raise AssertionError("window %s did not answer %r" % (self.name, line)) from None
        if answer is None:
            raise AssertionError("window %s ended: %s" % (self.name, "".join(self.errors)))
        answer = json.loads(answer)
        if "error" in answer:
            raise AssertionError("window %s refused %r" % (self.name, line))
        return answer

    def state(self):
        return self.call("state")

    def log(self):
        return self.call("log")["log"]

    def type(self, text):
        self.call("type " + text)

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
            except BrokenPipeError:
                pass
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=60)
        for reader in self.readers:
            reader.join(timeout=60)
        shutil.rmtree(self.data, ignore_errors=True)


def until(condition, what, seconds=WAIT_SECONDS):
    """Looks at the condition until it holds, bounded: its last value."""
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("waited %d s for %s" % (seconds, what))
        time.sleep(0.005)


def idle_at(state, count):
    """Whether a window's state is idle at the prompt after `count` entries."""
    return (state.get("entries") == count and state.get("shown") == count and
            not state["busy"] and state["typed"] == 0 and state["pending"] == 0)


class TogetherTest(unittest.TestCase):
    def setUp(self):
        self.server = RoomServer()
        self.addCleanup(self.server.close)
        self.display = page.Xvfb()
        self.addCleanup(self.display.close)
        self.work = tempfile.mkdtemp(prefix="selvarn-together-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.expected = {}

    def window(self, name, language):
        window = Window(name, self.display, language)
        self.addCleanup(window.close)
        return window

    # --- The page ---

    PAGE_STATE = """(() => {
        const room = selvarn.rooms.room();
        if (!room || !room.web.opened()) return null;
        return [room.web.entries().length, room.web.screenEntries(), room.web.busy(),
                room.web.outOfStep(), room.web.watching()];
    })()"""

    def page_state(self):
        return self.browser.run("return " + self.PAGE_STATE)

    def page_idle_at(self, count):
        """Waits until the page is idle at the prompt after `count` entries. The page's own
        timeline keeps the game's waits (an attack's seconds), so on a loaded machine it may lag
        the windows: it fails only when the page stops getting on (no entry shown for
        WAIT_SECONDS)."""
        idle = "(() => { const s = %s; return !!s && s[0] === %d && s[1] === %d && !s[2]; })()" % (
            self.PAGE_STATE, count, count)
        shown, since = None, time.monotonic()
        while True:
            # At most a few seconds at a time, well within the driver's own time for a script.
            self.browser.wait("new Promise((resolve) => { const end = performance.now() + 5000;"
                              " const look = () => (%s || performance.now() > end) ? resolve()"
                              " : requestAnimationFrame(look); look(); })" % idle)
            if self.browser.run("return " + idle):
                break
            state = self.page_state()
            if state is not None and state[1] != shown:
                shown, since = state[1], time.monotonic()
            elif time.monotonic() - since > WAIT_SECONDS:
                raise AssertionError("the page not idle after %d entries: [entries, shown, busy, "
                                     "out of step, watching] %s, the room said %s, window A %s" % (
                                         count, state, self.browser.run("return selvarn.roomSaid"),
                                         self.windows[0].state()))
        self.browser.idle()
        self.browser.until("selvarn.rooms.room().web.pending().length === 0")

    def page_dialog(self, text):
        """Types over what the room's dialog offers and presses Enter, once it asks."""
        self.browser.until("document.getElementById('RoomDialog').open &&"
                           " document.activeElement === document.getElementById('RoomEntry')")
        self.browser.keys(Keys.BACKSPACE, *text, Keys.ENTER)
        self.browser.until("!document.getElementById('RoomDialog').open")

    def page_checked(self, item):
        return self.browser.run("return document.getElementById(arguments[0])"
                                ".getAttribute('aria-checked') === 'true'", item)

    def page_computer(self, seat):
        """Datamaskin, Spiller N on the page: checked once the room says so."""
        item = "mnuSeat%d" % seat
        said = self.browser.run("return selvarn.roomSaid.length")
        self.browser.chord(Keys.ALT, "d")
        self.browser.keys(str(seat))
        try:
            self.browser.until("document.getElementById('%s').getAttribute('aria-checked')"
                               " === 'true'" % item)
        except Exception as error:  # the engine's timeout, whatever its driver calls it
            raise AssertionError("the page's %s: %s; the room said %s" % (item, self.browser.run(
                "const e = document.getElementById(arguments[0]);"
                "return [e.getAttribute('aria-checked'), e.getAttribute('aria-disabled')]", item),
                self.browser.run("return selvarn.roomSaid.slice(arguments[0])", said))) from error
        self.page_focus()

    def page_focus(self):
        self.browser.run("document.getElementById('Text2').focus()")

    # --- The reference: the native runner ---

    def replay_log(self, entries, separator):
        """The window's log after these entries, as the native runner writes it (--log)."""
        key = (len(entries), separator)
        if key not in self.expected:
            output = page.run_replay(entries, self.seed, "--log", "--decimal-separator", separator)
            self.expected[key] = json.loads(output.strip().split("\n")[-1])
        return self.expected[key]

    def watch(self, count):
        """selvarn-replay --watch reading the room until it has counted `count` entries: the
        entries it recorded, after checking that its log is the plain run's of them."""
        keys = tempfile.mkdtemp(prefix="keys-", dir=self.work)
        record = os.path.join(self.work, "watched-%d.txt" % count)
        result = subprocess.run(
            [page.REPLAY, "--room", self.link, "--watch", "--until", str(count), "--keys", keys,
             "--name", "Watcher", "--record", record],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=REPLAY_SECONDS)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        with open(record, encoding="utf-8", newline="") as file:
            entries = file.read().split("\n")[:-1]
        self.assertEqual(result.stdout.decode("utf-8"), page.run_replay(entries, self.seed))
        return entries

    def check_screens(self, count, when):
        """Every screen idle at the prompt after `count` entries: its log is the runner's of the
        room's entries so far, with its own decimal separator."""
        for window in self.windows:
            until(lambda: idle_at(window.state(), count),
                  "window %s idle after %d entries (%s)" % (window.name, count, when))
        self.page_idle_at(count)
        entries = self.watch(count)
        # The room's game is the one the runner's computer plays from the seed, whoever typed.
        self.assertEqual(entries, self.plan[:count], when)
        for window, separator in zip(self.windows, (".", ",")):
            state = window.state()
            self.assertTrue(idle_at(state, count), (window.name, when, state))
            self.assertFalse(state["outOfStep"] or state["watching"], (window.name, when))
            self.assertEqual(state["separator"], separator, window.name)
            self.assertEqual(window.log(), self.replay_log(entries, separator),
                             "window %s, %s" % (window.name, when))
        expected = self.replay_log(entries, self.page_separator)
        self.assertEqual(self.page_state(), [count, count, False, False, False], when)
        self.assertEqual(self.browser.run("return selvarn.logText()"), expected, "page, " + when)
        self.assertEqual(self.browser.log(), expected, "page, " + when)
        self.checks += 1

    # --- The game ---

    def test_whole_game_from_three_screens(self):
        started = time.monotonic()
        engine = page.ENGINE
        language, self.page_separator = LANGUAGES[engine]
        a = self.window("A", {"LANG": "C.UTF-8"})
        b = self.window("B", {"LANG": "nb_NO.UTF-8"})
        self.windows = [a, b]
        self.checks = 0

        # A opens the room for four players and holds seat 1; B joins by its link.
        # The server's addresses as it prints them, in one word: the window's and the page's.
        opened = a.call("open 127.0.0.1:%d,%s %d %s"
                        % (self.server.port, self.server.ws, PLAYERS, NAMES[0]))
        self.link = opened["link"]
        self.assertRegex(self.link, r"#v=1&room=[a-z2-7]{26}&nats=127\.0\.0\.1:%d"
                         % self.server.port)
        self.assertTrue(any(self.link in message for message in opened["messages"]), opened)
        joined = b.call("join " + self.link)
        self.assertTrue(joined["joined"], joined)
        state = until(lambda: "seed" in a.state() and a.state(), "the room opened")
        self.seed = int(state["seed"])
        until(lambda: b.state().get("open") == [False, True, True, True], "B reading the room")
        b.call("seat 2 " + NAMES[1])
        until(lambda: b.state()["seats"] == [False, True, False, False], "B holding seat 2")
        self.assertEqual(a.state()["seats"], [True, False, False, False])

        # The page joins by the same link (it names the server's WebSocket listener too) and
        # takes seats 3 and 4 from its Nett menu.
        fragment = self.link.split("#", 1)[1]
        self.assertIn("&ws=" + self.server.ws, fragment)
        self.browser = Page(language=language,
                            url="file://" + urllib.parse.quote(os.path.abspath(page.PAGE)) + "#" +
                            fragment)
        self.addCleanup(self.browser.close)
        self.browser.until("(() => { const s = %s; return !!s; })()" % self.PAGE_STATE)
        for seat in (3, 4):
            item = "mnuRoomSeat%d" % seat
            self.browser.until("!document.getElementById('%s').hidden &&"
                               " document.getElementById('%s').getAttribute('aria-disabled')"
                               " !== 'true'" % (item, item))
            self.browser.chord(Keys.ALT, "n")
            self.browser.keys(str(seat))
            self.page_dialog(NAMES[seat - 1])
            self.browser.until("document.getElementById('%s').getAttribute('aria-checked')"
                               " === 'true'" % item)
        # The page's pause switch off (Rediger, Vent litt når info skrives): its own timeline's,
        # as the windows' pauses are cut to nothing.
        self.browser.chord(Keys.ALT, "r")
        self.browser.keys("v")
        self.browser.until("document.getElementById('mnuStopp').getAttribute('aria-checked')"
                           " === 'false'")
        self.page_focus()
        until(lambda: a.state()["seats"] == [True, False, False, False] and
              b.state()["seats"] == [False, True, False, False], "the windows' seats as they were")

        # The game the screens type: the one the native runner's computer plays on every seat
        # from the room's seed, to its victory (the Enter after it is a person's, and not there).
        opening = [str(PLAYERS), *NAMES, ""]
        page.run_replay(opening, self.seed, "--computer", "1,2,3,4", "--record",
                        os.path.join(self.work, "plan.txt"))
        with open(os.path.join(self.work, "plan.txt"), encoding="utf-8", newline="") as file:
            self.plan = file.read().split("\n")[:-1]
        self.assertEqual(self.plan[:len(opening)], opening)

        typists = {1: a, 2: b}
        first_year = year = None
        seat_4_computer = everyone_computer = checked_after_hand_over = False
        handed_at = None
        typed = {"A": 0, "B": 0, "page": 0}
        count = 0
        while count < len(self.plan):
            state = until(lambda: (lambda s: idle_at(s, count) and s)(a.state()),
                          "window A at the prompt after %d entries" % count)
            seat = state["seat"]
            left = len(self.plan) - count
            # Only a person's prompt is an idle point: at the computer's, the game goes on.
            person = not (seat == 4 and seat_4_computer)
            if count >= len(opening) and person:
                first_year = state["year"] if first_year is None else first_year
                if state["year"] - first_year + 1 != year:
                    year = state["year"] - first_year + 1
                    self.check_screens(count, "year %d's first prompt" % year)
                    if left <= COMPUTER_TAIL and seat_4_computer:
                        break
                if left <= COMPUTER_TAIL // 4 and seat_4_computer:
                    self.check_screens(count, "near the end")
                    break
            if seat_4_computer and seat != 4 and not checked_after_hand_over:
                # The first prompt of a person after the computer took seat 4.
                self.check_screens(count, "seat 4 the computer's")
                checked_after_hand_over = True
            if seat == 4 and year == SEAT_4_TO_COMPUTER and not seat_4_computer:
                # At seat 4's prompt the page hands it to the computer (Datamaskin, Spiller 4).
                self.page_idle_at(count)
                self.page_computer(4)
                seat_4_computer = True
                handed_at = count
                # Each window's Datamaskin menu checks the seat too, as the room says.
                for window in self.windows:
                    until(lambda: window.state()["computer"] == [False, False, False, True],
                          "window %s's Datamaskin menu checking seat 4" % window.name)
            if seat == 4 and seat_4_computer:
                until(lambda: a.state()["entries"] > count, "the computer's entry for seat 4")
                count = a.state()["entries"]
                continue
            # The screen that holds the prompt's seat types its entry; the player count and the
            # Enter after the instructions, of no seat, come from A and B.
            typist = typists.get(seat) if seat else a if count == 0 else b
            if typist is None:
                self.page_idle_at(count)
                self.browser.keys(*self.plan[count], Keys.ENTER)
                typed["page"] += 1
            else:
                until(lambda: idle_at(typist.state(), count),
                      "window %s at the prompt after %d entries" % (typist.name, count))
                typist.type(self.plan[count])
                typed[typist.name] += 1
            count += 1
            until(lambda: a.state()["entries"] >= count, "entry %d counted" % count)
            count = a.state()["entries"]

        # Every screen hands its seats to the computer, each from its own menu, and the computer
        # plays every seat to the victory. The page first, while it is idle: once the computer
        # plays on, a lagging page runs its menu's command only when it has caught up.
        self.page_computer(3)
        self.assertTrue(b.call("computer 2")["enabled"])
        self.assertTrue(a.call("computer 1")["enabled"])
        everyone_computer = True
        self.assertTrue(seat_4_computer and everyone_computer, (year, count))
        final = len(self.plan)
        until(lambda: a.state()["entries"] >= final, "the computer's game to its victory",
              seconds=600)
        self.check_screens(final, "the victory")
        self.assertIn("Ruler of the Universe", self.browser.log())
        for state in (a.state(), b.state()):
            self.assertEqual(state["seat"], 0)
            self.assertEqual(state["computer"], [True] * PLAYERS)
        self.assertEqual([self.page_checked("mnuSeat%d" % seat) for seat in range(1, 5)],
                         [True] * PLAYERS)
        seconds = time.monotonic() - started
        counts = (engine, final, sum(typed.values()), typed["A"], typed["B"], typed["page"],
                  handed_at, self.checks, seconds)
        print("%s: %d entries, %d typed (A %d, B %d, page %d), seat 4 the computer's from entry "
              "%d, %d checks, %.0f s" % counts, file=sys.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
