"""What the screen reader Orca speaks while a player types into the game's window: each entry's
new lines, with the focus staying in the input line; the lines before a pause while it lasts;
every line of entries typed in a hurry; the status panel and the button's caption; a seat or the
pause switch changed by its access key; and a whole game of six computer seats with the pauses
off, line for line to its victory, with nothing pruned for a flood of events; and the window in a
room, where another screen's computer plays a seat: that turn spoken as a computer seat's is on
one screen, and each of the room's notices once. Orca runs with its
debug output going to a pseudo-terminal, which it writes line by line (a plain file only when its
buffer fills); the output holds every text Orca hands to speech, and no sound device is needed.

Run inside tests/a11y/desktop:  desktop /usr/bin/python3 orca_test.py GAME [TEST...]
The computer's game (OrcaComputerTest) wants GAME to be the seeded window (seeded_game.cpp) and
SELVARN_REPLAY to name selvarn-replay, which plays the same game to tell what is announced; the
room's (OrcaRoomTest) wants both and SELVARN_ROOM_SERVER to name scripts/room-server.
SELVARN_ORCA_SAID and SELVARN_ORCA_LOG name files for what Orca spoke and its whole debug output.
Exits 77 when Orca or xdotool is missing (1 instead when SELVARN_REQUIRE_TOOLS is set).
"""
import json
import os
import re
import subprocess
import tempfile
import threading
import time
import tty
import unittest

import launch

GAME = None
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{", re.S)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True,
                          timeout=30).stdout


class OrcaSession(unittest.TestCase):
    """Orca and the game's window, and what Orca speaks of it."""

    def setUp(self):
        master, terminal = os.openpty()
        tty.setraw(terminal)
        self.output = []
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, terminal)

        def read():
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.output.append(chunk)

        threading.Thread(target=read, daemon=True).start()
        # No speech server: Orca logs what it would speak all the same, and a server that it
        # spawned itself could outlive the test. What Orca says on its own output is kept for the
        # case it gives up (another Orca of the same user, say).
        self.said_aside = tempfile.TemporaryFile()
        self.addCleanup(self.said_aside.close)
        self.orca = subprocess.Popen(["orca", "--debug-file", os.ttyname(terminal)],
                                     env=dict(os.environ, SPEECHD_CMD="/bin/false"),
                                     stdout=self.said_aside, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop, self.orca)
        self.wait_for_log("Startup complete")

    def tearDown(self):
        if os.environ.get("SELVARN_ORCA_LOG"):
            with open(os.environ["SELVARN_ORCA_LOG"], "w", encoding="utf-8") as log:
                log.write(self.log())
        if os.environ.get("SELVARN_ORCA_SAID"):
            with open(os.environ["SELVARN_ORCA_SAID"], "w", encoding="utf-8") as said:
                said.write("\n".join("SPEECH OUTPUT: %r" % s for s in self.spoken()) + "\n")

    def stop(self, process):
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def log(self):
        return b"".join(self.output).decode("utf-8", "replace")

    def spoken(self):
        # The debug output indents each further line of a text (so a line's own leading blanks
        # cannot be told from it).
        return [re.sub(r"\n +", "\n", s) for s in SPOKEN.findall(self.log())]

    def wait_for_log(self, text, seconds=90):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.log():
                return
            if self.orca.poll() is not None:
                self.said_aside.seek(0)
                words = self.said_aside.read().decode("utf-8", "replace").strip()
                self.fail("Orca exited with status %d before it logged %r; it said: %s"
                          % (self.orca.returncode, text, words or "nothing"))
            time.sleep(0.1)
        self.fail("Orca never logged %r" % text)

    def wait_to_speak(self, text, seconds=60, whole=True, since=0):
        """Waits until Orca has spoken the text as one utterance (or, not whole, within one),
        among its utterances from the since'th on."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if any(s == text if whole else text in s for s in self.spoken()[since:]):
                return
            time.sleep(0.1)
        self.fail("Orca never spoke %r; it spoke %r" % (text, self.spoken()))

    def start_game(self, *arguments):
        """Starts the game and waits for its greeting and the focus in the input line."""
        game = subprocess.Popen([GAME, *arguments], stdout=subprocess.DEVNULL)
        self.addCleanup(self.stop, game)
        self.window = xdotool("search", "--sync", "--name", "^Selvarn v\\. 1\\.0$").split()[0]
        xdotool("windowfocus", "--sync", self.window)
        # The greeting once the window is active, then the input line with the focus.
        self.wait_to_speak("notification Velkommen til Selvarn v.1.0\nHvor mangen spillere? (2-6)")
        self.wait_to_speak("Inndata text.")

    def enter(self, text, answer, whole=True):
        """Types the entry and Enter; waits for Orca to speak the answer; returns what it spoke
        from the Enter on."""
        before = len(self.spoken())
        if text:
            xdotool("type", "--window", self.window, "--delay", "20", text)
        xdotool("key", "--window", self.window, "Return")
        self.wait_to_speak(answer, whole=whole, since=before)
        return self.spoken()[before:]

    def notifications(self, said):
        return [s[len("notification "):] for s in said if s.startswith("notification ")]

    def play_opening(self):
        """Two players to the trade menu of player 1."""
        self.enter("2", "notification Hva er ditt navn, spiller 1?")
        self.enter("Ada", "notification Hva er dittt navn, spiller 2?")
        self.enter("Bo", "(Trykk Enter for å forsette)", whole=False)
        self.enter("", "(Skriv 0 for neste)", whole=False)

    def unspoken(self, expected, since):
        """The first of the expected lines that Orca has not spoken, in order, in its
        notifications from the since'th utterance on (a line may have gained a full stop);
        None when it has spoken them all."""
        heard = []
        for text in self.notifications(self.spoken()[since:]):
            heard.extend(line.strip() for line in text.split("\n"))
        at = 0
        for line in expected:
            want = line.strip()
            while at < len(heard) and heard[at] not in (want, want + "."):
                at += 1
            if at == len(heard):
                return line
            at += 1
        return None

    def wait_for_speech_to_settle(self, quiet=0.7):
        """Waits until Orca has spoken nothing new for a while."""
        count = -1
        while count != len(self.spoken()):
            count = len(self.spoken())
            time.sleep(quiet)

    # A menu by its access key, then an item by its own. The desktop has no window manager:
    # a menu opened just as the last one's closing reaches the window can close again at
    # once, its first item focused and unfocused before Orca says it; it is opened anew.
    def open_menu(self, menu, first):
        for _ in range(5):
            before, logged = len(self.spoken()), len(self.log())
            # Typed as a person types, to the window with the focus: a key sent to the
            # window itself reaches it past the open menu's grab.
            xdotool("key", menu)
            end = time.monotonic() + 60
            while time.monotonic() < end:
                if any(first in said for said in self.spoken()[before:]):
                    return
                tail = self.log()[logged:]
                opened = tail.find("state-changed:focused (1, 0, [menu item | %s]" % first)
                if opened >= 0 and ("state-changed:focused (0, 0, [menu item | %s]" % first
                                    in tail[opened:]):
                    # Orca logs both events as they come and speaks the item only once it has
                    # handled them: an open menu is told from a closed one by that speech,
                    # given a moment to come.
                    grace = time.monotonic() + 3
                    while time.monotonic() < grace:
                        if any(first in said for said in self.spoken()[before:]):
                            return
                        time.sleep(0.1)
                    break
                time.sleep(0.1)
            else:
                self.fail("the menu (%s) never opened" % menu)
        self.fail("the menu (%s) closed again each time" % menu)

    def choose(self, menu, first, key, told):
        before = len(self.spoken())
        self.open_menu(menu, first)
        xdotool("key", key)
        # (Orca ends a text that ends in a letter with a full stop.)
        self.wait_to_speak("notification %s." % told, since=before)


class OrcaTest(OrcaSession):
    def test_speaks_the_new_lines_of_each_entry(self):
        self.start_game()
        enter = self.enter
        enter("2", "notification Hva er ditt navn, spiller 1?")
        enter("Ada", "notification Hva er dittt navn, spiller 2?")  # the game's own spelling
        # The instructions, from their first line to the last, in one notification.
        said = enter("Bo", "(Trykk Enter for å forsette)", whole=False)
        told = [s for s in said if s.startswith("notification ")]
        self.assertEqual(len(told), 1, said)
        self.assertIn("Førstemann\nsom blir kalt Ruler of the Universe!!!!", told[0])
        # The first turn: the year's news, the market and the trade menu, in one notification.
        said = enter("", "(Skriv 0 for neste)", whole=False)
        told = [s for s in said if s.startswith("notification ")]
        self.assertEqual(len(told), 1, said)
        self.assertIn("Ada", told[0])
        # The focus never left the input line: Orca spoke no other control.
        self.assertNotIn("Logg", " ".join(self.spoken()))

    def test_the_lines_before_a_pause_are_spoken_while_it_lasts(self):
        self.start_game()
        self.play_opening()
        self.enter("0", "Hva vil du gjøre? (0 for neste)", whole=False)
        # A restaurant: its line, the pause of half a second, then the menu again; spoken as two
        # notifications, one as the pause begins and one as it ends.
        said = self.notifications(self.enter("1", "Hva vil du gjøre? (0 for neste)",
                                             whole=False))
        # (Orca ends a text that ends in a letter with a full stop.)
        self.assertEqual(said[0], "En resturang ble laget.", said)
        self.assertEqual(len(said), 2, said)
        print("\nrestaurant: Orca spoke %r" % said)
        # Five jedi at a time on credit, until the debts are too high: the menu and the debt
        # relief's lines, then a pause of two seconds with nothing after it. They are spoken as
        # they show, while the pause lasts.
        for _ in range(40):
            before = len(self.spoken())
            xdotool("type", "--window", self.window, "--delay", "20", "6")
            entered = time.monotonic()
            xdotool("key", "--window", self.window, "Return")
            self.wait_to_speak("(0 for neste)", whole=False, since=before)
            spoken_at = time.monotonic() - entered
            said = self.notifications(self.spoken()[before:])
            if any("Viktig melding" in s for s in said):
                break
        else:
            self.fail("the debts never grew too high")
        self.assertEqual(len(said), 1, said)
        self.assertIn("Viktig melding\nAlle arbeiderenne til Ada har\n"
                      "sluttet pga gjelden din. Du måtte selge alt du hadde", said[0])
        print("debt relief: Orca spoke %r %.2f s after the Enter, the pause being 2 s"
              % (said[0][-80:], spoken_at))
        self.assertLess(spoken_at, 2.0, "spoken only once the pause was over")

    def test_every_line_of_entries_typed_in_a_hurry_is_spoken(self):
        self.start_game()
        self.play_opening()
        # "0", Enter, "1", Enter within a tenth of a second: the year end with its news and the
        # build menu, then a restaurant with its pause and the menu again.
        before = len(self.spoken())
        started = time.monotonic()
        for entry in ("0", "1"):
            xdotool("type", "--window", self.window, "--delay", "10", entry)
            xdotool("key", "--window", self.window, "Return")
        typed_in = time.monotonic() - started
        self.wait_to_speak("En resturang ble laget", whole=False, since=before)
        self.wait_for_speech_to_settle()
        said = self.notifications(self.spoken()[before:])
        news = [i for i, s in enumerate(said) if "kilo gull" in s]
        restaurant = [i for i, s in enumerate(said) if "En resturang ble laget" in s]
        self.assertEqual(len(news), 1, said)
        self.assertEqual(len(restaurant), 1, said)
        self.assertLess(news[0], restaurant[0])
        for line in ("liter vann", "Du betalte til arbeiderene", "Du betalte til jediene"):
            self.assertIn(line, said[news[0]])
        self.assertIn("Hva vil du gjøre? (0 for neste)", said[-1])
        print("\nin a hurry (typed in %.3f s): Orca spoke %d notifications: %r"
              % (typed_in, len(said), said))

    def test_the_panel_is_spoken_on_alt_m_and_on_a_click(self):
        self.start_game()
        self.play_opening()

        def panel_spoken(said):
            told = self.notifications(said)
            return [s for s in told if "Spiller:" in s and "Kredritter:" in s]

        before = len(self.spoken())
        xdotool("key", "--window", self.window, "alt+m")
        self.wait_to_speak("Kredritter:", whole=False, since=before)
        told = panel_spoken(self.spoken()[before:])
        self.assertEqual(len(told), 1, self.spoken()[before:])
        self.assertNotIn("\n\n", told[0])  # no empty lines
        self.assertIn("Navn:              Ada, Prospectors", told[0])
        print("\nAlt+M: Orca spoke %r" % told[0])
        before = len(self.spoken())
        xdotool("key", "--window", self.window, "alt+t")
        self.wait_to_speak("notification Map", whole=False, since=before)
        print("Alt+T: Orca spoke %r" % self.spoken()[before:])

        # The mouse on the button, bottom right in the client area.
        geometry = xdotool("getwindowgeometry", "--shell", self.window)
        height = int(re.search(r"HEIGHT=(\d+)", geometry).group(1))
        width = int(re.search(r"WIDTH=(\d+)", geometry).group(1))
        before = len(self.spoken())
        xdotool("mousemove", "--window", self.window, str(width - 28), str(height - 14),
                "click", "1")
        self.wait_to_speak("Kredritter:", whole=False, since=before)
        self.wait_for_speech_to_settle()
        said = self.spoken()[before:]
        self.assertEqual(len(panel_spoken(said)), 1, said)
        print("click on Map: Orca spoke %r" % said)
        before = len(self.spoken())
        xdotool("click", "1")
        self.wait_to_speak("notification Map", whole=False, since=before)
        print("click on Text: Orca spoke %r" % self.spoken()[before:])
        self.assertNotIn("bad content sent to speak()", self.log())


# The computer's game: its seed, and the events that set it up as selvarn-replay --steps reads
# them (the window gets the same by the keyboard). With the pauses off the computer waits nothing
# before its entries; the rules' own pauses in this seed's game (310 of them, mostly the attacks',
# 465 seconds in all) part its lines into some 330 announcements. The window makes each of those
# pauses last at most LONGEST_PAUSE_MS, so that the game is over in about a minute: still a pause
# between two announcements, at most five of them a second.
SEED = 21
LONGEST_PAUSE_MS = 200
SETUP = ["enter 6"] + ["enter " + name for name in "ABCDEF"] + ["pauses"] + \
    ["computer %d" % seat for seat in range(1, 7)]


def announced(events):
    """The announcements selvarn-replay --steps hands out for the events, each a list of lines,
    from the event after SETUP on."""
    return announced_with(SEED, events)


class OrcaComputerTest(OrcaSession):
    def test_six_computer_seats_with_the_pauses_off_are_spoken_to_the_victory(self):
        before_game = len(announced(SETUP))
        said = announced(SETUP + ["enter"] + ["tick"] * 20000)[before_game:]
        expected = [line for announcement in said for line in announcement]
        self.assertIn("(Press Enter to play again)", expected[-1])
        self.assertTrue(any(" har fått over 10 000 kreditter" in line for line in expected))

        self.start_game(str(SEED), str(LONGEST_PAUSE_MS))
        self.enter("6", "notification Hva er ditt navn, spiller 1?")
        for name in "ABCDE":
            self.enter(name, "Hva er dittt navn, spiller", whole=False)
        self.enter("F", "(Trykk Enter for å forsette)", whole=False)
        # The pause switch and the seats by their access keys: each change is told.
        self.choose("alt+r", "Bakgrunn", "v", "Pauser slått av")
        for seat in range(1, 7):
            self.choose("alt+d", "Spiller 1", str(seat),
                        "Spiller %d spilles av datamaskinen" % seat)

        # The whole game at once: every line the window announces reaches Orca's speech, in order.
        before = len(self.spoken())
        started = time.monotonic()
        xdotool("key", "--window", self.window, "Return")
        self.wait_to_speak(expected[-1], whole=False, since=before, seconds=400)
        spoken_in = time.monotonic() - started
        missing = self.unspoken(expected, before)
        self.assertIsNone(missing, "Orca never spoke %r (in order)" % missing)
        print("\nsix computer seats, pauses off: %d announcements, %d lines, all spoken by Orca "
              "within %.1f s" % (len(said), len(expected), spoken_in))
        log = self.log()
        for flood in ("Pruning", "deluge"):
            self.assertNotIn(flood, log)


# A room of two: selvarn-replay opens it and hands its seat 1 to the computer; the window joins
# from the link, takes seat 2 and plays the opening. Seat 1's turn comes to the window through
# the room and must reach Orca as a computer seat's turn in a game of one screen does.
ROOM_SEED = 34
ROOM_PORT = 14722  # the desktop's own network: nothing else listens there


class OrcaRoomTest(OrcaSession):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="selvarn-orca-room-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])
        # The desktop's network namespace starts with its loopback down.
        # (The namespace's own view: /sys is the machine's.)
        link = subprocess.run(["ip", "-o", "link", "show", "lo"], capture_output=True, text=True,
                              check=True, timeout=30).stdout
        if "UP" not in re.search(r"<([^>]*)>", link).group(1).split(","):
            subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)
        server = subprocess.Popen(
            [os.environ["SELVARN_ROOM_SERVER"], "--port", str(ROOM_PORT), "--ws-port",
             str(ROOM_PORT + 1), "--store", os.path.join(self.folder, "store"), "--stop-at-eof"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.addCleanup(self.stop_server, server)
        said = []
        for line in iter(server.stdout.readline, ""):
            said.append(line)
            if "address 127.0.0.1:%d" % ROOM_PORT in line:
                break
        else:
            self.fail("the room server did not start: %s" % "".join(said))
        self.opener = subprocess.Popen(
            [os.environ["SELVARN_REPLAY"], "--open", "127.0.0.1:%d" % ROOM_PORT, "--players", "2",
             "--seed", str(ROOM_SEED), "--name", "Ada", "--seats", "1", "--computer", "1",
             "--keys", os.path.join(self.folder, "keys")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.stop, self.opener)
        self.link = self.opener.stdout.readline().strip()
        self.assertTrue(self.link.startswith("selvarn:#v=1&room="), self.link)
        # Its log is read as it comes, or a full pipe would hold its game up.
        self.opener_log = []
        threading.Thread(target=lambda: self.opener_log.extend(iter(self.opener.stdout.readline,
                                                                    "")), daemon=True).start()
        # The opener answers the count and its seat's name; the rest is the computer's.
        self.opener.stdin.write("2\nAda\n")
        self.opener.stdin.flush()
        end = time.monotonic() + 60
        while not any("spiller 1? Ada" in line for line in self.opener_log):
            self.assertLess(time.monotonic(), end, "the opener never took its name")
            time.sleep(0.1)
        super().setUp()

    def stop_server(self, server):
        server.stdin.close()
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()

    def answer_dialog(self, title, label, text):
        """Waits for the dialog's line to be read out, then gives it the text and OK."""
        self.wait_to_speak(label, whole=False)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", text)
        # Orca has read out every key (each an event it queues) before OK: a flood of events
        # would have it pass over the next ones, the room's news among them.
        self.wait_for_speech_to_settle(quiet=1.5)
        xdotool("key", "Return")
        # The desktop has no window manager to give the window the focus back once its dialog
        # is gone: the test does, as one would.
        self.wait_for_log("window:deactivate (0, 0, %s)" % title)
        xdotool("windowfocus", "--sync", self.window)

    def test_other_seats_turns_and_the_rooms_notices_are_spoken(self):
        self.start_game("1", "200")  # the window's pauses cut short, as in the computer's game
        self.wait_for_speech_to_settle()
        before = len(self.spoken())
        self.open_menu("alt+n", "Opprett rom…")
        xdotool("key", "b")
        self.answer_dialog("Bli med i rom", "Lenken til rommet", self.link)
        self.wait_to_speak("notification Rommet er lest inn: 2 trekk.", since=before)
        self.open_menu("alt+n", "Forlat rommet")  # in a room, the first item to take
        xdotool("key", "2")
        self.answer_dialog("Nett", "Ditt navn", "Bo")
        self.wait_to_speak("notification Bo har tatt plass 2.", since=before)
        self.enter("Bo", "(Trykk Enter for å forsette)", whole=False)
        turn = len(self.spoken())
        xdotool("key", "--window", self.window, "Return")
        # The same game on one screen: the three entries so far, then seat 1 the computer's
        # and the year's Enter; seat 1's turn ends at seat 2's first prompt, which waits.
        opening = ["enter 2", "enter Ada", "enter Bo"]
        ticks = ["tick"] * 3000
        before_turn = len(announced_with(ROOM_SEED, opening + ticks))
        plain = announced_with(ROOM_SEED, opening + ticks + ["computer 1", "enter"] + ticks)
        expected = [line for said in plain[before_turn:] for line in said]
        # The seat's change is the plain game's own line; the room told it as a notice of its own.
        expected.remove("Spiller 1 spilles av datamaskinen")
        self.assertTrue(any(re.search(r"\? \S", line) for line in expected),
                        "no entry of the computer's is spoken with its prompt: %r" % expected)
        # Every line of the turn reaches Orca's speech, in order (the last, seat 2's menu, is
        # seat 1's menu too: only the whole order tells the turn is over).
        end = time.monotonic() + 180
        while self.unspoken(expected, turn) is not None and time.monotonic() < end:
            time.sleep(0.2)
        missing = self.unspoken(expected, turn)
        self.assertIsNone(missing, "Orca never spoke %r (in order); it spoke %r"
                          % (missing, self.spoken()[turn:]))
        # Each of the room's notices once.
        said = self.notifications(self.spoken())
        for notice in ("Rommet er lest inn: 2 trekk.", "Bo har tatt plass 2."):
            self.assertEqual(said.count(notice), 1, said)


def announced_with(seed, events):
    """What selvarn-replay --steps announces for the events at the seed, each a list of lines."""
    steps = subprocess.run([os.environ["SELVARN_REPLAY"], "--steps", "--seed", str(seed)],
                           input="\n".join(events) + "\n", capture_output=True, text=True,
                           check=True, timeout=120).stdout
    return [json.loads(line[len("announce "):]) for line in steps.split("\n")
            if line.startswith("announce ")]


if __name__ == "__main__":
    GAME = launch.game_with_tools("orca_test", ("orca", "xdotool"))
    # OrcaTest alone unless named: the computer's game wants the seeded window.
    unittest.main(verbosity=2)
