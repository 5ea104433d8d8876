"""Driving the web page in a browser, and what the native runner says it must show.

Three engines: Chromium (Debian's, through chromium-driver), Firefox (Debian's Firefox ESR,
through puppeteer-core over WebDriver BiDi: firefox.mjs) and WebKit (WebKitGTK's MiniBrowser
through WebKitWebDriver, on an Xvfb display of its own); SELVARN_ENGINE names the one to use.
The page is played as a player plays it: keys typed into whatever has the focus, menus opened
with the mouse, a finger or the access keys. What the page must show after each entry is what
the native selvarn-replay says for the same entries and seed: its log (--log), its panel
(--status) and its console calls (--trace).
"""

import atexit
import functools
import html
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import ElementClickInterceptedException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PAGE = os.environ.get("SELVARN_PAGE", "")
REPLAY = os.environ.get("SELVARN_NATIVE_REPLAY", "")
GOLDEN = os.environ.get("SELVARN_GOLDEN", "")
ENGINE = os.environ.get("SELVARN_ENGINE", "chromium")
ENGINES = ("chromium", "firefox", "webkit")
HERE = os.path.dirname(os.path.abspath(__file__))
RELOAD_SECONDS = 150


def own_environment():
    """Makes this process's environment, which every driver and browser of the tests inherits,
    the same whatever the caller's: a HOME of its own, removed at the end, with the XDG folders in
    it (a browser's caches, settings and the session bus it may start go there) and the temporary
    folder in it (where the drivers make each browser a fresh profile); the locale C.UTF-8 with
    no other locale setting (Python itself sets LC_CTYPE where the caller's locale is unset or
    not generated, and any LC_* outweighs the LANG an engine is given); the time zone UTC; and no
    display or session bus of the caller's."""
    for name in list(os.environ):
        if name.startswith(("LC_", "XDG_")) or name in (
                "LANG", "LANGUAGE", "LOCPATH", "TZ", "TMPDIR", "DISPLAY", "WAYLAND_DISPLAY",
                "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
            del os.environ[name]
    home = tempfile.mkdtemp(prefix="selvarn-home-")
    atexit.register(shutil.rmtree, home, ignore_errors=True)
    folders = {name: os.path.join(home, folder) for name, folder in (
        ("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
        ("XDG_DATA_HOME", ".local/share"), ("XDG_STATE_HOME", ".local/state"),
        ("XDG_RUNTIME_DIR", "run"), ("TMPDIR", "tmp"))}
    for folder in folders.values():
        os.makedirs(folder, mode=0o700)
    os.environ.update(folders, HOME=home, LANG="C.UTF-8", TZ="UTC")
    tempfile.tempdir = folders["TMPDIR"]


own_environment()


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

class Server:
    """A static server of a folder on the loopback address, as a host serves the page."""

    def __init__(self, folder, port=0):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = QuietServer(("127.0.0.1", port), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


class QuietServer(http.server.ThreadingHTTPServer):
    # A browser may hold a connection open that it never sends a request on: stopping the
    # server does not wait for such a connection's thread.
    daemon_threads = True
    block_on_close = False


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm",
                             ".webmanifest": "application/manifest+json"})

    def log_message(self, *arguments):
        pass


class ClickIntercepted(Exception):
    """A click that another element (a modal box's backdrop, say) took."""


# The keys of the tests (Selenium's) by the names puppeteer gives them.
PUPPETEER_KEYS = {
    Keys.ENTER: "Enter", Keys.RETURN: "Enter", Keys.BACKSPACE: "Backspace", Keys.TAB: "Tab",
    Keys.ESCAPE: "Escape", Keys.HOME: "Home", Keys.END: "End", Keys.DELETE: "Delete",
    Keys.ARROW_LEFT: "ArrowLeft", Keys.ARROW_RIGHT: "ArrowRight", Keys.ARROW_UP: "ArrowUp",
    Keys.ARROW_DOWN: "ArrowDown", Keys.F10: "F10", Keys.SHIFT: "Shift", Keys.CONTROL: "Control",
    Keys.ALT: "Alt", Keys.SPACE: " ",
}

# Catches what goes wrong in the page once it is loaded, for engines whose driver keeps no log.
CATCH_ERRORS = """
    window.selvarnErrors = [];
    addEventListener('error', (e) => selvarnErrors.push(String(e.message)));
    addEventListener('unhandledrejection', (e) => selvarnErrors.push(String(e.reason)));
    for (const level of ['error']) {
        const write = console[level].bind(console);
        console[level] = (...parts) => { selvarnErrors.push(parts.join(' ')); write(...parts); };
    }"""


class Xvfb:
    """An X display of its own (scripts/with-xvfb: the server picks a free one), for an engine
    that needs one, until close(). The display ends with this process too: with-xvfb ends it when
    its command's input closes."""

    def __init__(self):
        self.process = subprocess.Popen(
            [os.path.join(HERE, "..", "..", "scripts", "with-xvfb"), "-s", "-screen 0 1920x1200x24",
             "sh", "-c",
             'echo "$DISPLAY $XAUTHORITY"; exec cat >/dev/null'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        started = self.process.stdout.readline().split()
        self.process.stdout.close()
        if len(started) != 2:
            self.close()
            raise RuntimeError("with-xvfb started no display (status %s)" % self.process.returncode)
        self.display, self.authority = started

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def webkit_locale(language):
    """WebKitGTK takes its language from the C library's locale: the environment that gives it
    this one. A locale other than English is built from its sources into a folder of its own."""
    name = language.replace("-", "_")
    if name.startswith("en"):
        return {"LANG": "C.UTF-8", "LANGUAGE": name}
    folder = tempfile.mkdtemp(prefix="selvarn-locale-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(folder, name + ".UTF-8")],
                   check=True, stdout=subprocess.DEVNULL)
    return {"LOCPATH": folder, "LANG": name + ".UTF-8", "LANGUAGE": name}


class SeleniumEngine:
    """Chromium or WebKit through their WebDriver."""

    def __init__(self, engine, language, width, height, touch, network_log, framed):
        self.engine = engine
        self.framed = framed
        self.touch = touch
        self.xvfb = None
        self.holder = None
        if engine == "chromium":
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
            # When leaving mid-game asks first, the player says yes (firefox.mjs does it there).
            options.set_capability("unhandledPromptBehavior", "accept")
            self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                                           options=options)
            if touch:
                self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                            {"enabled": True, "maxTouchPoints": 5})
            self.resize(width, height)
        else:
            from selenium.webdriver.webkitgtk.options import Options
            self.xvfb = Xvfb()
            options = Options()
            options.binary_location = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
            options.add_argument("--automation")
            options.set_capability("unhandledPromptBehavior", "accept")
            environment = dict(os.environ, DISPLAY=self.xvfb.display,
                               XAUTHORITY=self.xvfb.authority, **webkit_locale(language))
            saved = dict(os.environ)
            os.environ.update(environment)  # the driver's process inherits it
            try:
                self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver",
                                                  options=options)
            finally:
                os.environ.clear()
                os.environ.update(saved)
            self.driver.set_window_size(1500, 1100)
            self.size = (width, height)
            if not framed:
                self.driver.get("about:blank")
                self.resize(width, height)
        self.driver.set_script_timeout(60)

    def open(self, url):
        if not self.framed:
            self.driver.get(url)
            return
        # MiniBrowser's window is never narrower than its toolbar: the page goes into a frame
        # of the viewport's size, a viewport of its own for the page's layout and media rules.
        self.holder = os.path.join(tempfile.mkdtemp(prefix="selvarn-frame-"), "frame.html")
        with open(self.holder, "w", encoding="utf-8") as file:
            file.write("<!DOCTYPE html><body style='margin:0'><iframe id='page' src='%s' "
                       "style='border:0;display:block;width:%dpx;height:%dpx'></iframe>"
                       "<script>document.getElementById('page').focus()</script>"
                       % (html.escape(url, quote=True), *self.size))
        self.driver.get("file://" + urllib.parse.quote(self.holder))
        self.driver.switch_to.frame(self.driver.find_element(By.ID, "page"))

    def focus_frame(self):
        """Gives the frame the focus, and the input line as the page gave it at its start: a
        frame of another origin (a file's) takes the focus only from the player, so a click on
        the input line puts it there."""
        self.driver.find_element(By.ID, "Text2").click()

    def close(self):
        self.driver.quit()
        if self.xvfb:
            self.xvfb.close()
        if self.holder:
            shutil.rmtree(os.path.dirname(self.holder), ignore_errors=True)

    def run(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def wait(self, promise):
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"Promise.resolve({promise}).then(() => done(null), (e) => done(String(e)));")

    def keys(self, keys):
        actions = ActionChains(self.driver)
        for modifier, key in keys:
            if modifier:
                actions.key_down(modifier)
            actions.send_keys(key)
            if modifier:
                actions.key_up(modifier)
        actions.perform()

    def click(self, id_, x, y):
        element = self.driver.find_element(By.ID, id_)
        if self.touch:
            touch = PointerInput(interaction.POINTER_TOUCH, "finger")
            actions = ActionBuilder(self.driver, mouse=touch)
            actions.pointer_action.move_to_location(int(x), int(y)).pointer_down().pointer_up()
            actions.perform()
            return
        try:
            element.click()
        except ElementClickInterceptedException as error:
            raise ClickIntercepted(id_) from error

    def resize(self, width, height):
        """The viewport made width x height: the window is the viewport and the frame."""
        self.size = (width, height)
        if self.framed:
            if self.holder:
                self.driver.switch_to.default_content()
                self.driver.execute_script(
                    "const frame = document.getElementById('page');"
                    "frame.style.width = arguments[0] + 'px';"
                    "frame.style.height = arguments[1] + 'px';", width, height)
                self.driver.switch_to.frame(self.driver.find_element(By.ID, "page"))
            return
        for _ in range(3):
            inner = self.run("return [innerWidth, innerHeight]")
            if inner == [width, height]:
                return
            outer = self.driver.get_window_size()
            self.driver.set_window_size(outer["width"] + width - inner[0],
                                        outer["height"] + height - inner[1])

    def screenshot(self, path):
        if not self.framed:
            self.driver.save_screenshot(path)
            return
        self.driver.switch_to.default_content()
        self.driver.find_element(By.ID, "page").screenshot(path)
        self.driver.switch_to.frame(self.driver.find_element(By.ID, "page"))

    def errors(self):
        if self.engine == "chromium":
            return [entry["message"] for entry in self.driver.get_log("browser")
                    if entry["level"] == "SEVERE"]
        return self.run("return window.selvarnErrors ? selvarnErrors.splice(0) : []")

    def requests(self):
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls


class FirefoxEngine:
    """Firefox ESR through puppeteer-core (firefox.mjs, a process of its own)."""

    def __init__(self, language, width, height, touch):
        self.process = subprocess.Popen(
            ["node", os.path.join(HERE, "firefox.mjs")], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.start = dict(width=width, height=height, language=language, touch=touch)
        self.touch = touch

    def call(self, op, **arguments):
        self.process.stdin.write(json.dumps(dict(arguments, op=op)) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the Firefox driver stopped")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(answer["error"])
        return answer["value"]

    def open(self, url):
        self.call("open", url=url, **self.start)

    def close(self):
        try:
            self.call("close")
        finally:
            self.process.wait(timeout=30)

    def run(self, script, *arguments):
        return self.call("run", body=script, args=list(arguments))

    def wait(self, promise):
        try:
            self.call("wait", promise=promise)
        except RuntimeError as error:
            return str(error)
        return None

    def keys(self, keys):
        self.call("keys", keys=[[PUPPETEER_KEYS.get(modifier) if modifier else None,
                                 PUPPETEER_KEYS.get(key, key)] for modifier, key in keys])

    def click(self, id_, x, y):
        self.call("click", x=x, y=y, touch=self.touch)

    def resize(self, width, height):
        self.call("resize", width=width, height=height)

    def screenshot(self, path):
        self.call("screenshot", path=path)

    def errors(self):
        return self.call("errors")

    def requests(self):
        return self.call("requests")


class Page:
    """The page in a browser of its own: engine is chromium, firefox or webkit (SELVARN_ENGINE
    when left out); touch makes the pointer a finger (coarse) where the engine can. WebKit shows
    the page in a frame of the viewport's size unless framed is false (then the viewport is no
    narrower than MiniBrowser's window)."""

    def __init__(self, seed=None, language="en-US", width=1000, height=760, query=None,
                 network_log=False, path=None, engine=None, touch=False, url=None,
                 framed=True):
        self.engine_name = engine or ENGINE
        if self.engine_name == "firefox":
            self.engine = FirefoxEngine(language, width, height, touch)
        else:
            self.engine = SeleniumEngine(self.engine_name, language, width, height, touch,
                                         network_log, framed and self.engine_name == "webkit")
        parameters = dict(query or {})
        if seed is not None:
            parameters["seed"] = str(seed)
        self.url = url or "file://" + urllib.parse.quote(os.path.abspath(path or PAGE))
        if parameters:
            self.url += "?" + urllib.parse.urlencode(parameters)
        self.load(self.url)

    def load(self, url):
        self.engine.open(url)
        self.wait("selvarn.ready")
        if self.engine_name == "webkit":
            self.run(CATCH_ERRORS)
            if self.engine.framed:
                self.engine.focus_frame()

    def reload(self):
        """Reloads the page as the player does (the page's own reload, which a service worker
        answers; Firefox's driver would fetch a page it navigates to past the worker)."""
        self.run("window.selvarnGone = true; setTimeout(() => location.reload(), 20)")
        # Until the new page answers; a slow machine only takes longer (the bound is there to
        # fail plainly, well before the test's own time out).
        end = time.monotonic() + RELOAD_SECONDS
        while True:
            time.sleep(0.05)
            try:
                if self.run("return !window.selvarnGone && !!window.selvarn"):
                    break
            except (WebDriverException, RuntimeError):  # the old page going away
                pass
            if time.monotonic() > end:
                raise AssertionError("the page did not reload in %d s" % RELOAD_SECONDS)
        self.wait("selvarn.ready")
        if self.engine_name == "webkit":
            self.run(CATCH_ERRORS)

    def close(self):
        if self.engine:
            self.engine.close()
            self.engine = None

    def run(self, script, *arguments):
        return self.engine.run(script, *arguments)

    def wait(self, promise):
        """Waits for a promise of the page, such as selvarn.idle()."""
        result = self.engine.wait(promise)
        assert result is None, result

    def until(self, condition):
        """Waits until a condition of the page holds, looking at every animation frame."""
        self.wait("new Promise((resolve) => { const look = () => (" + condition +
                  ") ? resolve() : requestAnimationFrame(look); look(); })")

    def idle(self):
        self.wait("selvarn.idle()")

    def hold_timer(self):
        """The test stands in for the page's one timer: each wait of the session's lasts until
        release_timer(), so what the test checks during a pause is checked during one, however
        slow the machine."""
        self.run("selvarn.holdTimer()")

    def release_timer(self):
        """Ends the held waits and gives the timer back to the clock."""
        self.run("selvarn.releaseTimer()")

    def settle(self):
        """Waits until what the page has been given is laid out and its observers and scroll
        events have run: two animation frames (a resize or a scroll seen in one frame is
        answered by the end of the next)."""
        self.wait("new Promise((resolve) => requestAnimationFrame(() => "
                  "requestAnimationFrame(() => resolve())))")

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
        self.engine.keys([(None, key) for key in keys])

    def chord(self, modifier, key):
        self.engine.keys([(modifier, key)])

    def enter(self, entry):
        """Types an entry key by key, presses Enter and waits until it is played back."""
        self.keys(*entry, Keys.ENTER)
        self.idle()

    def box(self, id_):
        """An element's place in the viewport: left, top, right, bottom."""
        return self.run("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                        "return [r.left, r.top, r.right, r.bottom];", id_)

    def click(self, id_):
        """A click (or with touch, a tap) in the middle of an element, as the pointer gives it:
        ClickIntercepted when something else lies there."""
        left, top, right, bottom = self.box(id_)
        x, y = (left + right) / 2, (top + bottom) / 2
        hit = self.run("const at = document.elementFromPoint(arguments[0], arguments[1]);"
                       "return !!at && document.getElementById(arguments[2]).contains(at);",
                       x, y, id_)
        if not hit:
            raise ClickIntercepted(id_)
        self.engine.click(id_, x, y)

    def enabled(self, id_):
        return self.run("return !document.getElementById(arguments[0]).disabled", id_)

    def displayed(self, id_):
        return self.run("const e = document.getElementById(arguments[0]);"
                        "return e.getClientRects().length > 0 &&"
                        " getComputedStyle(e).visibility !== 'hidden';", id_)

    def resize(self, width, height):
        """Makes the viewport width x height."""
        self.engine.resize(width, height)

    def screenshot(self, path):
        self.engine.screenshot(path)

    def console_errors(self):
        return self.engine.errors()

    def computed(self, id_, property_):
        return self.run("return getComputedStyle(document.getElementById(arguments[0]))"
                        "[arguments[1]]", id_, property_)

    def live_lines(self):
        """The lines the live region holds for the latest entry."""
        return self.run("return [...document.getElementById('Live').children].map("
                        "(entry) => [...entry.children].map((line) => line.textContent))")

    def network_requests(self):
        """The addresses the page asked for (Chromium and Firefox)."""
        return self.engine.requests()

    def paste(self, text):
        """Pastes a text into what has the focus. Chromium and Firefox: through the system's
        clipboard and Ctrl+V. WebKit's driver gives a page no clipboard to write to, so there it
        is the paste event that Ctrl+V makes, with the text on its clipboard data."""
        if self.engine_name != "webkit":
            if self.engine_name == "chromium":
                self.engine.driver.execute_cdp_cmd("Browser.grantPermissions", {
                    "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
            self.wait("navigator.clipboard.writeText(%s)" % json.dumps(text))
            self.chord(Keys.CONTROL, "v")
            return
        self.run("const data = new DataTransfer(); data.setData('text/plain', arguments[0]);"
                 "const event = new ClipboardEvent('paste', {clipboardData: data,"
                 " bubbles: true, cancelable: true});"
                 "if (document.activeElement.dispatchEvent(event)) {"
                 "  const box = document.activeElement;"
                 "  box.setRangeText(arguments[0], box.selectionStart, box.selectionEnd, 'end');"
                 "}", text)
