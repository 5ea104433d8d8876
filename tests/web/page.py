"""Driving the web page in headless Chromium, and what the native runner says it must show.

The page is played as a player plays it: keys typed into whatever has the focus, menus opened
with the mouse or the access keys. The log the page must show after each entry is rebuilt from
the native selvarn-replay's log (--log) for the same entries and seed, the panel from its
--status.
"""

import json
import os
import subprocess
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PAGE = os.environ.get("SELVARN_PAGE", "")
REPLAY = os.environ.get("SELVARN_NATIVE_REPLAY", "")
GOLDEN = os.environ.get("SELVARN_GOLDEN", "")


def golden_entries(case):
    """The entries of a transcript case, one per line as the runner splits them."""
    with open(os.path.join(GOLDEN, case, "input.txt"), encoding="utf-8", newline="") as file:
        text = file.read()
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    return [line[:-1] if line.endswith("\r") else line for line in lines]


# --- The reference: the native runner ---

def run_replay(entries, seed, *options):
    """The native runner's output for the entries, as text."""
    stdin = "".join(entry + "\n" for entry in entries).encode("utf-8")
    result = subprocess.run([REPLAY, "--seed", str(seed), *options], input=stdin,
                            capture_output=True, check=True)
    return result.stdout.decode("utf-8")


class Reference:
    """What the page must show after each entry of a game, as the native runner says: the console
    calls of each entry (the start's first), the log's text and the panel's lines after it."""

    def __init__(self, entries, seed, separator="."):
        self.entries = entries
        self.seed = seed
        output = run_replay(entries, seed, "--trace", "--log", "--status",
                            "--decimal-separator", separator)
        lines = output.split("\n")
        assert lines[-1] == ""
        self.entry_calls, self.logs, self.panels = [], [], []
        calls = []
        for line in lines[:-1]:
            if line.startswith('"'):
                self.logs.append(json.loads(line))
            elif line.startswith("["):
                self.panels.append(json.loads(line))
                self.entry_calls.append(calls)
                calls = []
            else:
                calls.append((line[0], line[2:]))
        assert calls == [] and len(self.logs) == len(self.panels) == len(entries) + 1
        # The calls of the first k entries, the start's included.
        self.calls = [sum(self.entry_calls[:k + 1], []) for k in range(len(entries) + 1)]

    def log(self, k=None):
        """The log after k entries (all of them when k is left out)."""
        return self.logs[len(self.entries) if k is None else k]

    def panel(self, k=None):
        """The panel's lines for the current player after k entries."""
        return self.panels[len(self.entries) if k is None else k]

    def new_calls(self, k):
        """The calls of entry k (1-based); 0 gives the start."""
        return self.entry_calls[k]

    def new_lines(self, k):
        return [text for kind, text in self.new_calls(k) if kind == "P"]


def log_after(entries, seed):
    """The log after these entries."""
    return Reference(entries, seed).log()


def panel_text(lines):
    """The panel's text as the page shows it: each line begun by a line break."""
    return "".join("\n" + line for line in lines)


# --- The page ---

class Page:
    """The page in a headless Chromium of its own."""

    def __init__(self, seed=None, language="en-US", width=1000, height=760, query=None,
                 network_log=False, path=None):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--lang=" + language,
                         "--autoplay-policy=no-user-gesture-required",
                         f"--window-size={width},{height}"]:
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"intl.accept_languages": language})
        logging = {"browser": "ALL"}
        if network_log:
            logging["performance"] = "ALL"
        options.set_capability("goog:loggingPrefs", logging)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_script_timeout(60)
        parameters = dict(query or {})
        if seed is not None:
            parameters["seed"] = str(seed)
        self.url = "file://" + urllib.parse.quote(os.path.abspath(path or PAGE))
        if parameters:
            self.url += "?" + urllib.parse.urlencode(parameters)
        self.driver.get(self.url)
        self.wait("selvarn.ready")

    def close(self):
        self.driver.quit()

    def run(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def wait(self, promise):
        """Waits for a promise of the page, such as selvarn.idle()."""
        result = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"Promise.resolve({promise}).then(() => done(null), (e) => done(String(e)));")
        assert result is None, result

    def until(self, condition):
        """Waits until a condition of the page holds, looking at every animation frame."""
        self.wait("new Promise((resolve) => { const look = () => (" + condition +
                  ") ? resolve() : requestAnimationFrame(look); look(); })")

    def idle(self):
        self.wait("selvarn.idle()")

    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def text(self, id_):
        return self.run("return document.getElementById(arguments[0]).textContent", id_)

    def log(self):
        return self.text("Text1")

    def value(self, id_):
        """What an input box holds."""
        return self.run("return document.getElementById(arguments[0]).value", id_)

    def focused(self):
        return self.run("return document.activeElement && document.activeElement.id")

    def keys(self, *keys):
        """Keys typed into whatever has the focus, one after another."""
        actions = ActionChains(self.driver)
        for key in keys:
            actions.send_keys(key)
        actions.perform()

    def chord(self, modifier, key):
        ActionChains(self.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()

    def enter(self, entry):
        """Types an entry key by key, presses Enter and waits until it is played back."""
        self.keys(*entry, Keys.ENTER)
        self.idle()

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def computed(self, id_, property_):
        return self.run("return getComputedStyle(document.getElementById(arguments[0]))"
                        "[arguments[1]]", id_, property_)

    def live_lines(self):
        """The lines the live region holds for the latest entry."""
        return self.run("return [...document.getElementById('Live').children].map("
                        "(entry) => [...entry.children].map((line) => line.textContent))")

    def network_requests(self):
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls
