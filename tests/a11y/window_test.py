"""The game's window end to end, as a screen reader's user meets it: the real window on a virtual
display, its accessibility over the real AT-SPI bus, keys and the clipboard from X; the window
answering the bus during a pause, a name's direction controls, and the dialogs' buttons.

Run inside tests/a11y/desktop:  desktop /usr/bin/python3 window_test.py GAME
Exits 77 when xdotool or xclip is missing (1 instead when SELVARN_REQUIRE_TOOLS is set).
"""
import subprocess
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import launch  # noqa: E402

GAME = None
# The interface getters this code uses are the ones Debian 12's Atspi has; newer ones warn.
warnings.filterwarnings("ignore", category=DeprecationWarning)
TITLE = "Selvarn v. 1.0"


def pump(seconds):
    """Lets the bus deliver events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.005)


def wait_for(condition, seconds=30.0, what="condition"):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        pump(0.05)
    raise AssertionError("timed out waiting for " + what)


def find(node, predicate):
    """The first accessible under node (node included) for which predicate holds."""
    try:
        if predicate(node):
            return node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                found = find(child, predicate)
                if found is not None:
                    return found
    except GLib.Error:
        pass
    return None


def named(name, role=None):
    return lambda n: n.get_name() == name and (role is None or n.get_role() == role)


def text_of(node):
    text = node.get_text_iface()
    return text.get_text(0, text.get_character_count())


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class Event:
    def __init__(self, event):
        self.type = event.type
        self.source = event.source
        self.detail1 = event.detail1
        self.detail2 = event.detail2
        data = event.any_data
        self.data = data if isinstance(data, str) else None
        try:
            self.role = event.source.get_role()
            self.name = event.source.get_name()
        except GLib.Error:
            self.role = None
            self.name = None


class Game:
    """The game's window, its controls on the bus and every event they send."""

    def __init__(self, pauses=False):
        self.events = []
        self.listener = Atspi.EventListener.new(lambda e: self.events.append(Event(e)))
        for kind in ("object:text-changed", "object:state-changed:showing"):
            self.listener.register(kind)
        self.process = subprocess.Popen([GAME], stdout=subprocess.DEVNULL)
        desktop = Atspi.get_desktop(0)

        def app():
            for i in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(i)
                if child is not None and child.get_process_id() == self.process.pid:
                    frame = find(child, named(TITLE, Atspi.Role.FRAME))
                    if frame is not None and find(frame, named("Inndata")) is not None:
                        return frame
            return None

        self.frame = wait_for(app, what="the window on the bus")
        self.log = find(self.frame, named("Logg"))
        self.input = find(self.frame, named("Inndata"))
        self.panel = find(self.frame, named("Status"))
        self.button = find(self.frame, lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Selvarn v\\. 1\\.0$"],
                                check=True, capture_output=True, text=True, timeout=20)
        self.window = window.stdout.split()[0]
        xdotool("windowfocus", "--sync", self.window)
        wait_for(lambda: self.input.get_state_set().contains(Atspi.StateType.FOCUSED),
                 what="the focus in the input line")
        # No pauses between news lines, unless asked for: each entry is done once its events are
        # in.
        if not pauses:
            switch = find(self.frame, named("Vent litt når info skrives"))
            switch.get_action_iface().do_action(0)
            wait_for(lambda: not switch.get_state_set().contains(Atspi.StateType.CHECKED),
                     what="the pauses off")
        pump(0.2)

    def close(self):
        self.listener.deregister("object:text-changed")
        self.listener.deregister("object:state-changed:showing")
        self.process.kill()
        self.process.wait()

    def settle(self):
        """Waits until the window has sent everything for what was done."""
        count = -1
        while count != len(self.events):
            count = len(self.events)
            pump(0.25)

    def keys(self, *keys):
        xdotool("key", "--window", self.window, *keys)

    def enter(self, text=""):
        """Types an entry and Enter; returns the events it caused."""
        if text:
            xdotool("type", "--window", self.window, "--delay", "1", text)
            wait_for(lambda: text_of(self.input) == text, what="the typing")
        self.settle()
        first = len(self.events)
        self.keys("Return")
        wait_for(lambda: text_of(self.input) == "", what="the entry to be taken")
        self.settle()
        return self.events[first:]

    def log_changes(self, events):
        return [e for e in events
                if e.type.startswith("object:text-changed") and e.name == "Logg"]

    def play_opening(self, names=("Ada", "Bo")):
        self.enter("2")
        for name in names:
            if name.isascii():
                self.enter(name)
            else:
                self.paste(name)
                self.enter()
        self.enter("")

    def paste(self, text):
        # xclip serves the clipboard from the background until it is replaced.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(),
                       check=True)
        before = text_of(self.input)
        self.keys("ctrl+v")
        wait_for(lambda: text_of(self.input) != before, what="the paste in the input line")

    def credits(self):
        """The credits the last build menu in the log tells of."""
        line = [line for line in text_of(self.log).split("\n") if line.startswith("Du har ")][-1]
        return float(line.split()[2])

    def application(self):
        return self.frame.get_parent()


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.game = Game()
        self.addCleanup(self.game.close)

    def test_an_entry_on_a_full_log_is_a_cut_at_the_front_and_an_insertion_at_the_end(self):
        game = self.game
        game.play_opening()
        # The text a screen reader keeps, followed through the events alone.
        mirror = text_of(game.log)
        full = False
        for _ in range(60):
            before = mirror
            changes = game.log_changes(game.enter("0"))
            for change in changes:
                if change.type.startswith("object:text-changed:delete"):
                    self.assertEqual(mirror[change.detail1:change.detail1 + change.detail2],
                                     change.data)
                    mirror = mirror[:change.detail1] + mirror[change.detail1 + change.detail2:]
                else:
                    self.assertEqual(len(change.data), change.detail2)
                    mirror = mirror[:change.detail1] + change.data + mirror[change.detail1:]
            self.assertEqual(mirror, text_of(game.log))
            if full:
                break
            full = any(c.type.startswith("object:text-changed:delete") for c in changes)
        self.assertTrue(full, "the log never filled")

        # The last entry was made on a full log: exactly the cut, then the new text.
        kinds = [c.type for c in changes]
        self.assertEqual(kinds, ["object:text-changed:delete", "object:text-changed:insert"])
        cut, added = changes
        self.assertEqual(cut.detail1, 0)
        self.assertGreater(cut.detail2, 0)
        self.assertEqual(cut.data, before[:cut.detail2])
        self.assertEqual(added.detail1, len(before) - cut.detail2)
        self.assertTrue(added.data.startswith(" 0"))
        self.assertLess(added.detail2, len(mirror) // 2)
        print("\nentry on a full log: delete at %d, %d chars; insert at %d, %d chars; log %d chars"
              % (cut.detail1, cut.detail2, added.detail1, added.detail2, len(mirror)))

    def test_each_entry_is_announced_as_a_notification(self):
        game = self.game
        game.play_opening()
        events = game.enter("0")
        added = "".join(c.data for c in game.log_changes(events)
                        if c.type.startswith("object:text-changed:insert"))
        shown = [e for e in events if e.type == "object:state-changed:showing" and e.detail1 == 1
                 and e.role == Atspi.Role.NOTIFICATION]
        self.assertEqual(len(shown), 1)
        # The lines after the echo that hold something; an echo may leave a blank behind one.
        def said(text):
            return [line.rstrip() for line in text.split("\n") if line.strip()]

        lines = said(added.split("\n", 1)[1])
        self.assertGreater(len(lines), 3)
        self.assertEqual(said(shown[0].source.get_name()), lines)
        self.assertTrue(game.input.get_state_set().contains(Atspi.StateType.FOCUSED))

    def test_names_and_the_hidden_panel(self):
        game = self.game
        self.assertEqual(game.log.get_role(), Atspi.Role.TEXT)
        self.assertTrue(game.log.get_state_set().contains(Atspi.StateType.READ_ONLY)
                        or not game.log.get_state_set().contains(Atspi.StateType.EDITABLE))
        self.assertEqual(game.input.get_role(), Atspi.Role.TEXT)
        self.assertEqual(game.panel.get_role(), Atspi.Role.LABEL)
        self.assertEqual(game.button.get_name(), "Map")
        game.play_opening()
        self.assertFalse(showing(game.panel))
        self.assertTrue(showing(game.log))

        press = game.button.get_action_iface()
        press.do_action(0)
        wait_for(lambda: showing(game.panel), what="the panel")
        self.assertFalse(showing(game.log))
        self.assertTrue(text_of(game.panel).startswith("\n Spiller:           1\n Navn:"))
        self.assertEqual(game.button.get_name(), "Text")

        press.do_action(0)
        wait_for(lambda: not showing(game.panel), what="the panel hidden")
        self.assertTrue(showing(game.log))
        self.assertEqual(game.button.get_name(), "Map")

    def test_a_paste_takes_only_the_text_before_the_first_line_break(self):
        game = self.game
        paste = game.paste

        game.enter("2")
        paste("Per\nOla")
        self.assertEqual(text_of(game.input), "Per")
        game.keys("ctrl+a", "BackSpace")
        game.enter("Ada")
        for separator in ("\r\n", "\r", "\u2028", "\u2029", "\x0b", "\x0c", "\u0085"):
            with self.subTest(separator=repr(separator)):
                xdotool("type", "--window", game.window, "ab")
                wait_for(lambda: text_of(game.input) == "ab", what="the typing")
                game.keys("Left")
                paste("X" + separator + "Y")
                self.assertEqual(text_of(game.input), "aXb")
                game.keys("ctrl+a", "BackSpace")
                wait_for(lambda: text_of(game.input) == "", what="the line emptied")
        game.enter("Bo")
        game.enter("")
        paste("3\n7\n9")
        self.assertEqual(text_of(game.input), "3")
        events = game.enter()
        added = "".join(c.data for c in game.log_changes(events)
                        if c.type.startswith("object:text-changed:insert"))
        lines = added.split("\n")
        self.assertEqual(lines[0], " 3")
        self.assertNotIn("7", [line.strip() for line in lines])
        self.assertNotIn("9", [line.strip() for line in lines])
        self.assertTrue(text_of(game.log).endswith(added))

    def test_a_resize_keeps_the_end_in_view_unless_the_reader_scrolled_up(self):
        game = self.game
        game.play_opening()
        bar = find(game.log, lambda n: n.get_role() == Atspi.Role.SCROLL_BAR
                   and n.get_value_iface() is not None and showing(n))
        value = bar.get_value_iface()

        def at_end():
            return value.get_current_value() == value.get_maximum_value()

        def resize(width, height):
            maximum = value.get_maximum_value()
            xdotool("windowsize", "--sync", game.window, str(width), str(height))
            wait_for(lambda: value.get_maximum_value() != maximum, what="the log relaid")
            game.settle()

        self.assertGreater(value.get_maximum_value(), 0)
        self.assertTrue(at_end())
        for width, height in ((640, 300), (1000, 700), (640, 499)):
            with self.subTest(size=(width, height)):
                resize(width, height)
                self.assertTrue(at_end(), "%s of %s" % (value.get_current_value(),
                                                        value.get_maximum_value()))
        # A reader who scrolled up keeps the place.
        place = value.get_maximum_value() - 20
        value.set_current_value(place)
        wait_for(lambda: value.get_current_value() == place, what="the scrolling")
        resize(640, 300)
        self.assertEqual(value.get_current_value(), place)

    def test_a_seat_given_to_the_computer_plays_and_is_heard(self):
        """Datamaskin over the bus: the seats open with the number of players; a seat checked
        before the first turn is played by the computer, its entries echoed into the log as
        typed ones, and the game waits again at the next person's prompt."""
        game = self.game
        seats = [find(game.frame, named("Spiller %d" % n)) for n in range(1, 7)]
        enabled = lambda: [s.get_state_set().contains(Atspi.StateType.ENABLED) for s in seats]
        self.assertEqual(enabled(), [False] * 6)
        game.enter("2")
        wait_for(lambda: enabled() == [True, True] + [False] * 4, what="seats 1 and 2 open")
        game.enter("Ada")
        game.enter("Bo")
        seats[0].get_action_iface().do_action(0)
        wait_for(lambda: seats[0].get_state_set().contains(Atspi.StateType.CHECKED),
                 what="seat 1 checked")
        first = len(game.events)
        game.enter("")
        wait_for(lambda: "Prospectors Bo, spiller 2" in text_of(game.log),
                 what="player 2's turn")
        game.settle()
        log = text_of(game.log)
        self.assertTrue(log.endswith("(Skriv 0 for neste)"), log[-200:])
        # The computer's first entry, the water sold, reached the log on the bus as a typed
        # entry does: its echo after the trade menu, then the question of how much. (A turn
        # played with no wait between its entries is shown once; what the log's 7000 characters
        # cut before it was shown, the start of the trade menu among it, is never inserted.)
        inserted = "".join(e.data or "" for e in game.log_changes(game.events[first:])
                           if e.type.startswith("object:text-changed:insert"))
        self.assertRegex(inserted, r"neste\) 4\s*Hvor mangen liter vann vil du selge\?")

    def test_a_name_keeps_its_direction_controls_in_the_texts(self):
        # The texts stay exactly as they are; only their display is isolated (the window's own
        # tests compare the drawn panel and log).
        game = self.game
        name = "\u202eEve 200"
        game.play_opening(names=(name, "Bo"))
        self.assertIn("spiller 1? " + name + "\n", text_of(game.log))
        game.button.get_action_iface().do_action(0)
        wait_for(lambda: showing(game.panel), what="the panel")
        self.assertIn("\n Navn:              " + name + ", Prospectors\n", text_of(game.panel))
        self.assertIn("\n Arbeidere:         10\n", text_of(game.panel))


class AsItStartsTest(unittest.TestCase):
    """The window with its pauses on and its menus untouched, as it starts. (A menu item pressed
    through the bus leaves the toolkit's menu bar deaf to its access keys.)"""

    def setUp(self):
        self.game = Game(pauses=True)
        self.addCleanup(self.game.close)

    def test_the_dialogs_buttons_are_norwegian(self):
        game = self.game

        def dialog(title):
            return wait_for(lambda: find(game.application(), lambda n: n.get_role() in (
                Atspi.Role.DIALOG, Atspi.Role.ALERT) and n.get_name() == title),
                what="the dialog " + title)

        def buttons(node):
            found = []

            def walk(n):
                if n.get_role() == Atspi.Role.PUSH_BUTTON:
                    found.append(n.get_name())
                for i in range(n.get_child_count()):
                    walk(n.get_child_at_index(i))
            walk(node)
            return sorted(found)

        # The keyboard itself (not keys sent to the window): the menu is a window of its own.
        # Its letter goes to the menu once the menu shows. Under the sanitizers, with other tests
        # beside it, a window just started has lost the first Alt+R, so it is pressed again
        # until the menu shows.
        def menu_open():
            return find(game.application(),
                        lambda n: named("Bakgrunn", Atspi.Role.MENU_ITEM)(n) and showing(n))
        for _ in range(5):
            xdotool("key", "alt+r")
            try:
                wait_for(menu_open, seconds=5.0, what="the menu Rediger open")
                break
            except AssertionError:
                pass
        else:
            self.fail("Rediger did not open after five presses of Alt+R")
        xdotool("key", "b")
        colour = dialog("Farge")
        self.assertEqual(buttons(colour), ["Avbryt", "OK"])
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", "16")
        xdotool("key", "Return")
        error = dialog("Feil")
        self.assertEqual(buttons(error), ["OK"])
        find(error, named("OK", Atspi.Role.PUSH_BUTTON)).get_action_iface().do_action(0)
        wait_for(lambda: find(game.application(), named("Feil")) is None,
                 what="the error box closed")

    def test_the_bus_is_answered_during_a_pause(self):
        game = self.game
        game.play_opening()
        game.enter("0")
        # Five jedi at a time on credit, until the next five make the debts too high: the debt
        # relief's lines, then its pause of two seconds.
        while game.credits() - 75 >= -1000:
            game.enter("6")
        xdotool("type", "--window", game.window, "--delay", "1", "6")
        wait_for(lambda: text_of(game.input) == "6", what="the typing")
        game.keys("Return")
        wait_for(lambda: "Viktig melding" in text_of(game.log), seconds=1.5,
                 what="the lines before the pause")
        started = time.monotonic()
        slowest = 0
        for _ in range(20):
            for query in (lambda: text_of(game.log), game.button.get_name,
                          game.input.get_state_set, lambda: text_of(game.input)):
                asked = time.monotonic()
                query()
                slowest = max(slowest, time.monotonic() - asked)
        # Still in the pause: Enter left the input line free at once.
        self.assertEqual(text_of(game.input), "")
        during = text_of(game.log)
        self.assertLess(time.monotonic() - started, 2.0)
        print("\nAT-SPI queries during the pause: slowest %.1f ms of 80" % (slowest * 1e3))
        self.assertLess(slowest, 0.1)
        # Let the pause end before the next test. Nothing is written after it, so an entry typed
        # now waits for it: once the pause is over, it runs and reaches the log.
        game.keys("0", "Return")
        wait_for(lambda: text_of(game.log) != during, seconds=60.0, what="the pause's end")


if __name__ == "__main__":
    GAME = launch.game_with_tools("window_test", ("xdotool", "xclip"))
    unittest.main(verbosity=2)
