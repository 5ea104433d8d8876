"""Takes the README's picture of the page: the second player's first turn of a seeded game,
in headless Chromium with a viewport of 800 x 560.

/usr/bin/python3 tests/web/screenshot.py build/web/index.html docs/web-screenshot.png
"""

import os
import sys
import time

import page
from page import Keys, Page

WIDTH, HEIGHT = 800, 560


def main(page_path, picture):
    page.GOLDEN = os.path.join(os.path.dirname(__file__), "..", "golden")
    browser = Page(seed=42, width=WIDTH, height=HEIGHT, path=page_path)
    try:
        # The window size includes the browser's frame: make the viewport itself the size.
        inner = browser.run("return [innerWidth, innerHeight]")
        browser.driver.set_window_size(2 * WIDTH - inner[0], 2 * HEIGHT - inner[1])
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        browser.idle()
        for entry in page.golden_entries("seeded-play")[:11]:
            browser.enter(entry)
        browser.keys("1")
        time.sleep(0.3)
        assert browser.run("return [innerWidth, innerHeight]") == [WIDTH, HEIGHT]
        browser.driver.save_screenshot(picture)
    finally:
        browser.close()


if __name__ == "__main__":
    main(*sys.argv[1:])
