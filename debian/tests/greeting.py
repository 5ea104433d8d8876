"""The game's window shows its greeting: run inside an X display and a session bus (see
window-greeting), it turns the accessibility bus on, starts the game, finds its window over AT-SPI
and waits until the log holds exactly the lines printed before the first entry of the transcript,
each after a line feed as the log has them.

Usage: greeting.py GAME TRANSCRIPT   (TRANSCRIPT in --trace form: "P text" for a printed line,
"E text" for an entry's echo)
"""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)
TITLE = "Selvarn v. 1.0"


def greeting(transcript):
    """The lines printed before the first entry is echoed."""
    lines = []
    with open(transcript, encoding="utf-8") as stream:
        for line in stream.read().split("\n"):
            if line.startswith("E "):
                return lines
            if line.startswith("P "):
                lines.append(line[2:])
    raise SystemExit("greeting: %s has no entry" % transcript)


def accessibility_on():
    """Starts the accessibility bus and turns it on, as a screen reader does."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    call = ("org.a11y.Bus", "/org/a11y/bus")
    bus.call_sync(*call, "org.a11y.Bus", "GetAddress", None, None, 0, 10000, None)
    bus.call_sync(*call, "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                         GLib.Variant("b", True))),
                  None, 0, 10000, None)


def find(node, predicate):
    """The first accessible under node (node included) for which predicate holds."""
    try:
        if predicate(node):
            return node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            found = find(child, predicate) if child is not None else None
            if found is not None:
                return found
    except GLib.Error:
        pass
    return None


def named(name, role=None):
    return lambda n: n.get_name() == name and (role is None or n.get_role() == role)


def log_text(game):
    """The text of the game's log as its window shows it, or None before it is on the bus."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != game.pid:
            continue
        frame = find(app, named(TITLE, Atspi.Role.FRAME))
        log = find(frame, named("Logg")) if frame is not None else None
        if log is not None:
            text = log.get_text_iface()
            return text.get_text(0, text.get_character_count())
    return None


def main():
    game_path, transcript = sys.argv[1:]
    lines = greeting(transcript)
    # The log holds what it printed as a stream: a line feed before each line.
    expected = "".join("\n" + line for line in lines)
    accessibility_on()
    game = subprocess.Popen([game_path])
    shown = None
    try:
        end = time.monotonic() + 30
        while time.monotonic() < end:
            if game.poll() is not None:
                print("greeting: FAILED: the game ended with status %d" % game.returncode)
                return 1
            shown = log_text(game)
            if shown == expected:
                print("greeting: the window \"%s\" shows the %d lines of the greeting:"
                      % (TITLE, len(lines)))
                for line in lines:
                    print("  | " + line)
                return 0
            time.sleep(0.2)
    finally:
        game.kill()
        game.wait()
    print("greeting: FAILED: the log never showed the greeting")
    print("expected: %r" % expected)
    print("shown:    %r" % shown)
    return 1


if __name__ == "__main__":
    sys.exit(main())
