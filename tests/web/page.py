"""Driving the web page in headless Chromium, and what the native runner says it must show.

The page is played as a player plays it: keys typed into whatever has the focus, menus opened
with the mouse or the access keys. The log the page must show after each entry is rebuilt from
the native selvarn-replay's trace for the same entries and seed, the way the window builds it.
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

KEEP = 7000  # the log keeps its last 7000 UTF-16 code units before each new line

RANK_TITLES = [
    "Prospectors", "Small Team", "Large Team", "Small Company", "Medium Company",
    "Large Company", "Small Conglomeration", "Medium Conglomeration", "Large Conglomeration",
    "XXXL Conglomeration", "Owner of Half the Moon", "Owner of 3/4 of the Moon",
    "Boss of All Mining on the Moon", "Ruler of the Universe!!!!",
]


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


def trace(entries, seed, separator="."):
    """One (kind, text) pair per console call."""
    lines = run_replay(entries, seed, "--trace", "--decimal-separator", separator).split("\n")
    assert lines[-1] == ""
    return [(line[0], line[2:]) for line in lines[:-1]]


def utf16_tail(text, count):
    data = text.encode("utf-16-le", "surrogatepass")
    if len(data) <= 2 * count:
        return text
    return data[-2 * count:].decode("utf-16-le", "surrogatepass")


def utf16_length(text):
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


def log_of(calls):
    """The window's log text after these calls: P cuts to the last 7000 and adds CR LF and the
    line, E adds a blank and the text, C empties it."""
    log = ""
    for kind, text in calls:
        if kind == "P":
            log = utf16_tail(log, KEEP) + "\r\n" + text
        elif kind == "E":
            log += " " + text
        elif kind == "C":
            log = ""
    return log


class Reference:
    """What the page must show after each entry of a game: the calls of every prefix of the
    entries (the calls of the first k entries begin the calls of the first k + 1)."""

    def __init__(self, entries, seed, separator="."):
        self.entries = entries
        self.seed = seed
        self.calls = [trace(entries[:k], seed, separator) for k in range(len(entries) + 1)]
        for shorter, longer in zip(self.calls, self.calls[1:]):
            assert longer[:len(shorter)] == shorter

    def log(self, k):
        """The log after k entries."""
        return log_of(self.calls[k])

    def new_calls(self, k):
        """The calls of entry k (1-based); 0 gives the start."""
        return self.calls[k][len(self.calls[k - 1]):] if k > 0 else self.calls[0]

    def new_lines(self, k):
        return [text for kind, text in self.new_calls(k) if kind == "P"]


def state(entries, seed):
    """The native runner's state dump after the entries: name -> value text."""
    dump = run_replay(entries, seed, "--dump").split("#state\n", 1)[1]
    values = {}
    for line in dump.split("\n"):
        if line:
            name, _, value = line.partition(" ")
            values[name] = value
    return values


def decimal_text(value, separator):
    text = "%.15G" % float(value)
    return "0" if text in ("0", "-0") else text.replace(".", separator)


def status_lines(values, separator="."):
    """The panel's fifteen lines for the current player, from a state dump."""
    player = "Players(%s)." % values["CurrentPlayer"]
    field = lambda name: values[player + name]
    dec = lambda name: decimal_text(field(name), separator)
    return [
        " Spiller:           " + values["CurrentPlayer"],
        " Navn:              " + field("Name") + ", " + RANK_TITLES[int(field("Rank")) - 1],
        " Arbeidere:         " + dec("Workers"),
        " Boretårn:          " + dec("DrillTowers"),
        " Drivhus:           " + dec("Greenhouses"),
        " Gullsmelteverk:    " + field("SmelterModules"),
        " Kredritter:        " + dec("Credits"),
        " Lasere:            " + field("Lasers"),
        " Resturanger:       " + field("Restaurants"),
        " Romstasjon:        " + field("StationModules"),
        " Jedier:            " + field("Jedi"),
        " Transport-romskip: " + field("Transports"),
        "",
        " Vann:              " + dec("Water"),
        " Land:              " + dec("Land"),
    ]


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
