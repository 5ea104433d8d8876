"""What the screen reader Orca speaks while a player types into the game's window: each entry's
new lines, with the focus staying in the input line. Orca runs with its debug output going to a
pseudo-terminal, which it writes line by line (a plain file only when its buffer fills); the
output holds every text Orca hands to speech, and no sound device is needed.

Run inside tests/a11y/desktop:  desktop /usr/bin/python3 orca_test.py GAME
Exits 77 when Orca or xdotool is missing (1 instead when SELVARN_REQUIRE_TOOLS is set).
"""
import os
import re
import subprocess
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


class OrcaTest(unittest.TestCase):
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
        # spawned itself could outlive the test.
        self.orca = subprocess.Popen(["orca", "--debug-file", os.ttyname(terminal)],
                                     env=dict(os.environ, SPEECHD_CMD="/bin/false"),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, self.orca)
        self.wait_for_log("Startup complete")

    def tearDown(self):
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
            time.sleep(0.1)
        self.fail("Orca never logged %r" % text)

    def wait_to_speak(self, text, seconds=60, whole=True):
        """Waits until Orca has spoken the text as one utterance (or, not whole, within one)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if any(s == text if whole else text in s for s in self.spoken()):
                return
            time.sleep(0.1)
        self.fail("Orca never spoke %r; it spoke %r" % (text, self.spoken()))

    def test_speaks_the_new_lines_of_each_entry(self):
        game = subprocess.Popen([GAME], stdout=subprocess.DEVNULL)
        self.addCleanup(self.stop, game)
        window = xdotool("search", "--sync", "--name", "^Selvarn v\\. 1\\.0$").split()[0]
        xdotool("windowfocus", "--sync", window)
        # The greeting once the window is active, then the input line with the focus.
        self.wait_to_speak("notification Velkommen til Selvarn v.1.0\nHvor mangen spillere? (2-6)")
        self.wait_to_speak("Inndata text.")

        def enter(text, answer, whole=True):
            before = len(self.spoken())
            if text:
                xdotool("type", "--window", window, "--delay", "20", text)
            xdotool("key", "--window", window, "Return")
            self.wait_to_speak(answer, whole=whole)
            return self.spoken()[before:]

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


if __name__ == "__main__":
    GAME = launch.game_with_tools("orca_test", ("orca", "xdotool"))
    unittest.main(verbosity=2)
