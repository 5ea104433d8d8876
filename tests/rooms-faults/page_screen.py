#!/usr/bin/env python3
"""The page as one screen of a fault's game: Debian's Chromium, headless, driven as the page's
own tests drive it (tests/web/page.py), run by the fault suite inside a network namespace of its
own. It opens the page with the room's link in its address, which names every node's WebSocket
address, and watches the room.

Usage: page_screen.py PAGE FRAGMENT
  PAGE      the built page (index.html)
  FRAGMENT  the room's link after its '#' (v=1&room=...&ws=...)

On standard output: "read SEQUENCE MS" each time the page has read the room on to a new
sequence (MS: the time it saw it, in milliseconds since the epoch); then, once standard input
says "end SEQUENCE" and the page has read up to it and played out what it read, "entries N" and
the log's exact text as JSON on one line ("log ...").
"""
import json
import os
import re
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "web"))

# What the engine logs as the page's errors while a node is lost, and nothing else may be: a
# connection to a node refused while it is down, and the server's close frame that Chromium
# calls reserved (the server's way of closing, nothing lost).
NODE_LOST = re.compile(r"WebSocket connection to 'ws://[0-9.]+:[0-9]+/' failed: (Error in "
                       r"connection establishment: net::ERR_CONNECTION_REFUSED|Received a broken "
                       r"close frame containing a reserved status code\.)$")

# How long the page may take to read the room to its end and to play it out, once told where it
# ends.
END_SECONDS = 120


def main():
    page_file, fragment = sys.argv[1], sys.argv[2]
    os.environ["SELVARN_PAGE"] = page_file
    import page  # noqa: E402 (it reads SELVARN_PAGE when imported)
    from selenium.common.exceptions import TimeoutException

    end = {}
    told = threading.Event()

    def listen():
        for line in sys.stdin:
            words = line.split()
            if len(words) == 2 and words[0] == "end":
                end["sequence"] = int(words[1])
                told.set()
        told.set()
    threading.Thread(target=listen, daemon=True).start()

    browser = page.Page(url="file://" + os.path.abspath(page_file) + "#" + fragment)
    try:
        # The test stands in for the page's timer, ending each of the game's pauses as soon as
        # it begins: the page shows the room's turns as fast as it reads them.
        browser.hold_timer()
        browser.run("setInterval(() => { if (selvarn.heldWaits()) { selvarn.releaseTimer();"
                    " selvarn.holdTimer(); } }, 1)")
        last = 0
        while True:
            sequence = browser.run("const r = selvarn.rooms.room();"
                                   " return r ? r.link.last : 0") or 0
            if sequence > last:
                last = sequence
                print("read %d %d" % (sequence, int(time.time() * 1000)), flush=True)
            if told.is_set():
                break
            told.wait(0.02)
        if "sequence" not in end:
            return 1
        # The page reads on to the room's end, bounded.
        limit = time.monotonic() + END_SECONDS
        while (browser.run("const r = selvarn.rooms.room(); return r ? r.link.last : 0")
               or 0) < end["sequence"]:
            if time.monotonic() > limit:
                read = browser.run("const r = selvarn.rooms.room(); return r ? r.link.last : 0")
                connection = browser.run(
                    "const c = selvarn.rooms.room().link.connection;"
                    " return [c.isClosed(), String(c.getServer()), c.stats()]")
                print("page_screen: the page read up to %s of %d; its connection: %s"
                      % (read, end["sequence"], connection), file=sys.stderr)
                print("page_screen: said %s" % json.dumps(browser.run(
                    "return selvarn.roomSaid")), file=sys.stderr)
                print("page_screen: errors %s" % json.dumps(browser.console_errors()),
                      file=sys.stderr)
                return 1
            time.sleep(0.05)
        print("read %d %d" % (end["sequence"], int(time.time() * 1000)), flush=True)
        # It plays out what it read: bounded.
        limit = time.monotonic() + END_SECONDS
        while True:
            try:
                browser.idle()
                break
            except TimeoutException:
                if time.monotonic() > limit:
                    raise
        entries = browser.run("return selvarn.rooms.room().web.entries().length")
        print("entries %d" % entries, flush=True)
        print("log " + json.dumps(browser.run("return selvarn.logText()")), flush=True)
        errors = [e for e in browser.console_errors() if not NODE_LOST.search(e)]
        print("errors " + json.dumps(errors), flush=True)
        return 0
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
