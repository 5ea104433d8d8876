"""Takes the README's pictures of the page, each of a seeded game in headless Chromium:

  web-screenshot.png        800 x 560, the second player's first turn
  web-phone-trading.png     360 x 740 with touch, the trading table
  web-phone-build-menu.png  360 x 740 with touch, the build menu
  web-phone-menu.png        360 x 740 with touch, Rediger open
  web-phone-panel.png       360 x 740 with touch, the status panel
  web-phone-name.png        360 x 740 with touch, the turn of a player whose name holds a
                            right-to-left override (U+202E) never ended
  web-landscape.png         740 x 300 with touch, a phone on its side
  web-phone-computer.png    360 x 740 with touch, a game against the computer at its end

/usr/bin/python3 tests/web/screenshot.py build/web/index.html docs
"""

import os
import sys
import time

import page
from page import Keys, Page


def game(folder, name, width, height, entries, then=None, touch=True):
    """Plays the first entries of the seeded game (or the entries listed), does then, and takes
    the picture."""
    browser = Page(seed=42, width=width, height=height, path=page.PAGE, engine="chromium",
                   touch=touch)
    try:
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        browser.idle()
        if isinstance(entries, int):
            entries = page.golden_entries("seeded-play")[:entries]
        for entry in entries:
            browser.enter(entry)
        if then:
            then(browser)
        time.sleep(0.3)
        assert browser.run("return [innerWidth, innerHeight]") == [width, height]
        browser.screenshot(os.path.join(folder, name))
    finally:
        browser.close()


def main(page_path, folder):
    page.GOLDEN = os.path.join(os.path.dirname(__file__), "..", "golden")
    page.PAGE = page_path
    game(folder, "web-screenshot.png", 800, 560, 11, lambda b: b.keys("1"), touch=False)
    game(folder, "web-phone-trading.png", 360, 740, 9)
    game(folder, "web-phone-build-menu.png", 360, 740, 8)
    game(folder, "web-phone-menu.png", 360, 740, 9, lambda b: b.click("mnuColor"))

    def panel(browser):
        browser.click("Command1")
        browser.idle()
    game(folder, "web-phone-panel.png", 360, 740, 16, panel)
    game(folder, "web-landscape.png", 740, 300, 9)
    game(folder, "web-phone-name.png", 360, 740, ["2", "Ada \u202eLovelace 1815", "Bo", ""])

    def against_the_computer(browser):
        # Two players, seat 2 the computer's; the person ends each turn until one has won.
        for entry in ["2", "Ada", "Datamaskin"]:
            browser.enter(entry)
        browser.click("mnuComputer")
        browser.click("mnuSeat2")
        browser.idle()
        for _ in range(200):
            if "Han er dermed vinner!" in browser.log():
                break
            browser.enter("0")
    game(folder, "web-phone-computer.png", 360, 740, 0, against_the_computer)


if __name__ == "__main__":
    main(*sys.argv[1:])
