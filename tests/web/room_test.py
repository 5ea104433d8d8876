"""The page in a room, against a real room server (scripts/room-server: Debian's nats-server with
JetStream and WebSocket) on the loopback address: the page's room client carries the room's
bytes in the stream's order, with their signatures; its keys stay on the device; the Nett menu
tells the player in Norwegian, outside the log, when a server cannot be used; the page's content
security policy lets it open WebSocket connections and nothing else.

Run by CTest in the web build, as page_test.py is (SELVARN_ENGINE, SELVARN_PAGE), with
SELVARN_ROOM_SERVER naming scripts/room-server.
"""

import base64
import json
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

from selenium.webdriver.common.keys import Keys

import page
from page import Page, Reference
from page_test import axe_violations
from rooms import RoomServer, closed_port

# The entries of a short game of two players.
TWO_TURNS = page.golden_entries("two-turns")
ROOM_SEED = 2024
REPLAY_SECONDS = 240


def room_id():
    """A room id as the game writes one: 128 random bits in base32, lowercase, no padding."""
    return base64.b32encode(secrets.token_bytes(16)).decode().rstrip("=").lower()


# The room server (nats-server 2.9) ends a WebSocket connection with a close frame whose status
# code Chromium calls reserved, and logs it as an error of the page whenever a connection closes
# while the frame is still on its way: the server's way, not the page's, and nothing is lost.
CLOSE_FRAME = re.compile(r"WebSocket connection to '[^']*' failed: Received a broken close frame "
                         r"containing a reserved status code\.$")


def max_per_room(count):
    """A test whose room server lets a room hold count messages."""
    def mark(test):
        test.max_per_room = count
        return test
    return mark


class RoomPageTest(unittest.TestCase):
    def setUp(self):
        test = getattr(self, self._testMethodName)
        self.server = RoomServer(max_per_room=getattr(test, "max_per_room", None))
        self.addCleanup(self.server.close)

    def open(self, **options):
        browser = Page(**options)
        self.addCleanup(browser.close)
        self.addCleanup(lambda: self.assertEqual(
            [error for error in browser.console_errors() if not CLOSE_FRAME.search(error)], []))
        return browser

    def drain_errors(self, browser, about):
        """The errors the engine logged so far, each of which must match the pattern `about` (a
        refused connection, which Chromium and Firefox report as errors of the page)."""
        errors = browser.console_errors()
        for error in errors:
            self.assertRegex(error, about)
        return errors

    def call(self, browser, expression):
        """The value of an async expression of the page (JSON's)."""
        browser.wait("(async () => { window.selvarnResult = JSON.stringify(await (%s)); })()"
                     % expression)
        return json.loads(browser.run("return window.selvarnResult") or "null")

    def link(self, browser, name, room, after=0):
        """Opens the page's room client `name` to the room, its messages kept in heard[name]."""
        self.call(browser, """(async () => {
            window.heard = window.heard || {};
            const got = heard[%(name)s] = {messages: [], presence: [], status: []};
            const text = (bytes) => new TextDecoder().decode(bytes);
            window.links = window.links || {};
            const link = links[%(name)s] = new selvarn.rooms.RoomLink(%(ws)s, %(room)s, {
                message: (seq, bytes, signature) =>
                    got.messages.push([seq, text(bytes), signature]),
                presence: (bytes, signature) => got.presence.push([text(bytes), signature]),
                status: (kind) => got.status.push(kind),
            });
            await link.open(%(after)d);
            return true;
        })()""" % dict(name=json.dumps(name), ws=json.dumps(self.server.ws),
                       room=json.dumps(room), after=after))

    def publish(self, browser, name, body, expected, key_room=None):
        """Signs a body with this device's key of the room and publishes it: the server's
        answer."""
        return self.call(browser, """(async () => {
            const link = links[%(name)s];
            const key = await selvarn.rooms.roomKey(%(room)s);
            const bytes = new TextEncoder().encode(%(body)s);
            const signature = selvarn.rooms.hex(await key.sign(bytes));
            return link.publish(bytes, signature, %(expected)d);
        })()""" % dict(name=json.dumps(name), room=json.dumps(key_room or "keys"),
                       body=json.dumps(body), expected=expected))

    def messages(self, browser, name, count):
        browser.until("window.heard[%s].messages.length >= %d" % (json.dumps(name), count))
        return browser.run("return heard[arguments[0]].messages", name)

    # --- The room's bytes ---

    def test_room_client_carries_the_stream(self):
        """Bodies published with their signature come back in the stream's order, to every
        reader, from the sequence it asks for; the signature checks with libsodium; a body sent
        again is kept once; a body sent on a stale expected sequence is refused; presence is
        heard."""
        browser = self.open()
        room = room_id()
        self.link(browser, "a", room)
        bodies = ['{"n":1}', '{"n":2}', '{"n":3}']
        answers = []
        last = 0
        for number, body in enumerate(bodies, 1):
            answers.append(self.publish(browser, "a", body, expected=last))
            last = self.messages(browser, "a", number)[-1][0]
        got = self.messages(browser, "a", 3)
        self.assertEqual([text for _, text, _ in got], bodies)
        sequences = [seq for seq, _, _ in got]
        self.assertEqual(sequences, sorted(sequences))
        self.assertEqual([answer.get("sequence") for answer in answers], sequences)
        # The signature is the key's, over the body's exact bytes, and nothing else's.
        checks = self.call(browser, """(async () => {
            const key = await selvarn.rooms.roomKey('keys');
            const verify = await selvarn.rooms.verifier();
            const bytes = (text) => new TextEncoder().encode(text);
            const got = heard.a.messages;
            const signature = selvarn.rooms.fromHex(got[0][2]);
            return [verify(signature, bytes(got[0][1]), key.publicKey),
                    verify(signature, bytes(got[1][1]), key.publicKey),
                    verify(selvarn.rooms.fromHex(got[1][2]), bytes(got[1][1]), key.publicKey),
                    key.kind, key.kept];
        })()""")
        self.assertEqual(checks[:3], [True, False, True])
        print("%s: room keys from %s, kept: %s" % (browser.engine_name, checks[3], checks[4]),
              file=sys.stderr)
        # The same body again: the server keeps it once (its id is the body's hash).
        again = self.publish(browser, "a", bodies[2], expected=sequences[2])
        self.assertEqual(again.get("sequence"), sequences[2])
        self.assertTrue(again.get("duplicate"))
        # A body on a stale expected sequence is refused, and nothing is added.
        stale = self.publish(browser, "a", '{"n":4}', expected=sequences[0])
        self.assertEqual(stale.get("refused"), 10071)
        fourth = self.publish(browser, "a", '{"n":5}', expected=sequences[2])
        got = self.messages(browser, "a", 4)
        self.assertEqual([text for _, text, _ in got], bodies + ['{"n":5}'])
        self.assertEqual(got[3][0], fourth["sequence"])
        # A second reader from after the first message reads the rest, in the same order.
        self.link(browser, "b", room, after=sequences[0])
        self.assertEqual(self.messages(browser, "b", 3), got[1:])
        # Another room's messages are not this room's.
        other = room_id()
        self.link(browser, "c", other)
        self.publish(browser, "c", '{"n":"other"}', expected=0)
        self.assertEqual([text for _, text, _ in self.messages(browser, "c", 1)],
                         ['{"n":"other"}'])
        self.assertEqual(len(browser.run("return heard.a.messages")), 4)
        # Presence: a heartbeat on the room's presence subject is heard by its readers.
        browser.run("const bytes = new TextEncoder().encode('{\"here\":1}');"
                    "links.a.here(bytes, 'ab'.repeat(64));")
        browser.until("heard.b.presence.length >= 1")
        self.assertEqual(browser.run("return heard.b.presence[0]"), ['{"here":1}', "ab" * 64])
        self.assertEqual(browser.run("return heard.c.presence.length"), 0)

    def raw_publish(self, subject, body, headers):
        """Publishes to the stream as a player would on the server's plain port, with exactly
        the headers given, and waits for the server's acknowledgement."""
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as sock:
            stream = sock.makefile("rb")
            stream.readline()  # INFO
            connect = {"verbose": False, "pedantic": False, "user": "selvarn",
                       "pass": "selvarn", "headers": True, "protocol": 1}
            head = "NATS/1.0\r\n" + "".join("%s: %s\r\n" % kv for kv in headers) + "\r\n"
            data = head.encode() + body.encode()
            sock.sendall(b"CONNECT %s\r\nSUB _INBOX.raw 1\r\nHPUB %s _INBOX.raw %d %d\r\n%s\r\n"
                         % (json.dumps(connect).encode(), subject.encode(), len(head), len(data),
                            data))
            while True:
                line = stream.readline()
                self.assertTrue(line, "the server closed the connection")
                if line.startswith(b"PING"):
                    sock.sendall(b"PONG\r\n")
                elif line.startswith(b"MSG "):
                    return json.loads(stream.read(int(line.split()[-1]) + 2)[:-2])
                else:
                    self.assertFalse(line.startswith(b"-ERR"), line)

    def test_room_client_takes_no_forged_live_headers(self):
        """A sender may put the headers of a live copy on its own message (the server adds its
        own after them): the page takes neither for the stream's word, and reads the room in
        the stream's order all the same (believed, the first would be sequence 9 and the second
        passed over as read before)."""
        browser = self.open()
        room = room_id()
        self.link(browser, "a", room)
        # The room held nothing: the page's consumer has gone, the room is heard live.
        browser.until("links.a.wake !== null")
        subject = "selvarn.room." + room
        forged = [("Nats-Stream", "SELVARN"), ("Nats-Subject", subject),
                  ("Nats-Sequence", "9"), ("Nats-Last-Sequence", "0")]
        acks = [self.raw_publish(subject, '{"n":1}', forged),
                self.raw_publish(subject, '{"n":2}', []),
                self.raw_publish(subject, '{"n":3}', forged)]
        self.assertEqual([ack.get("seq") for ack in acks], [1, 2, 3])
        got = self.messages(browser, "a", 3)
        self.assertEqual([(seq, text) for seq, text, _ in got],
                         [(1, '{"n":1}'), (2, '{"n":2}'), (3, '{"n":3}')])

    def test_room_client_reads_on_after_the_server_is_lost(self):
        """The server stops and starts again with its rooms: the client says the connection was
        lost and found, and reads on from its last sequence, each message once."""
        browser = self.open()
        room = room_id()
        self.link(browser, "a", room)
        first = self.publish(browser, "a", '{"n":1}', expected=0)
        self.messages(browser, "a", 1)
        self.server.stop()
        browser.until("heard.a.status.includes('lost')")
        self.server.start()
        browser.until("heard.a.status.includes('found')")
        self.drain_errors(browser, r"ws://127\.0\.0\.1:%d" % self.server.ws_port)
        second = self.publish(browser, "a", '{"n":2}', expected=first["sequence"])
        self.assertIn("sequence", second)
        got = self.messages(browser, "a", 2)
        self.assertEqual([text for _, text, _ in got], ['{"n":1}', '{"n":2}'])
        self.assertEqual([seq for seq, _, _ in got], [first["sequence"], second["sequence"]])
        self.assertEqual(browser.run("return heard.a.status"), ["lost", "found"])

    def test_room_key_stays_on_the_device(self):
        """A room's key is made on the device, the same after a reload (its seat is taken back);
        another room gets another; its private half cannot be read out."""
        browser = self.open()
        script = """(async () => {
            const key = await selvarn.rooms.roomKey(%s);
            return [key.publicHex, key.kind, key.kept];
        })()"""
        first = self.call(browser, script % json.dumps("room-a"))
        self.assertRegex(first[0], "^[0-9a-f]{64}$")
        self.assertTrue(first[2])
        other = self.call(browser, script % json.dumps("room-b"))
        self.assertNotEqual(other[0], first[0])
        # Many rooms' keys in a row are all made, each its own (WebKitGTK's WebCrypto fails now
        # and then to make one: the page asks again).
        keys = self.call(browser, """(async () => {
            const keys = [];
            for (let n = 0; n < 300; n++) {
                keys.push((await selvarn.rooms.roomKey('many-' + n)).publicHex);
            }
            return keys;
        })()""")
        self.assertEqual(len(set(keys)), 300)
        self.assertTrue(all(len(key) == 64 for key in keys))
        browser.reload()
        self.assertEqual(self.call(browser, script % json.dumps("room-a")), first)
        if first[1] == "webcrypto":
            extractable = self.call(browser, """new Promise((resolve, reject) => {
                const open = indexedDB.open('selvarn-rooms');
                open.onsuccess = () => {
                    const get = open.result.transaction('keys').objectStore('keys').get('room-a');
                    get.onsuccess = () => resolve(get.result.privateKey.extractable);
                    get.onerror = reject;
                };
                open.onerror = reject;
            })""")
            self.assertIs(extractable, False)

    # --- What the player is told ---

    def open_room_dialog(self, browser, item):
        browser.chord(Keys.ALT, "n")
        browser.keys(item)
        browser.until("document.getElementById('RoomDialog').open")

    def test_servers_that_cannot_be_used(self):
        """A server's address that is none, one where no server answers, a link that is none and
        a link to a room the server does not hold: a Norwegian line in the status region,
        outside the log, and the game stays as it was, offline."""
        browser = self.open(seed=7)
        browser.enter("2")
        log = browser.log()
        missing = "v=1&room=%s&ws=%s" % (room_id(), self.server.ws)
        holder, closed = closed_port()
        self.addCleanup(holder.close)
        # Nett's item, what is typed into each of its questions, and what the player is told.
        cases = [
            ("o", ["http://127.0.0.1:%d" % closed],
             "http://127.0.0.1:%d er ingen adresse til en tjener. Skriv den som "
             "ws://maskin:port." % closed),
            ("b", ["selvarn:#v=1&room=nothing"], "Lenken har ikke et gyldig rom."),
            ("b", ["http://example.org/"], "Lenken er ikke en lenke til et rom i Selvarn."),
            ("o", [self.server.ws, "127.0.0.1:%d" % self.server.port, "7"],
             "Antall spillere må være fra 2 til 6."),
            ("o", [self.server.ws, "127.0.0.1:%d" % self.server.port, "2", "A" * 25],
             "Navnet må ha fra 1 til 24 tegn, uten kontrolltegn eller retningsmerker."),
            ("o", [self.server.ws, "127.0.0.1 %d" % self.server.port, "2", "Ada"],
             "127.0.0.1 %d er ingen adresse til en tjener. Skriv den som maskin:port."
             % self.server.port),
            ("o", ["ws://127.0.0.1:%d" % closed, "127.0.0.1:%d" % closed, "2", "Ada"],
             "Fant ingen tjener på ws://127.0.0.1:%d. Sjekk adressen, og at tjeneren kjører."
             % closed),
            ("b", ["selvarn:#" + missing], "Rommet finnes ikke på tjeneren."),
        ]
        for count, (item, answers, said) in enumerate(cases, 1):
            with self.subTest(answers=answers):
                self.open_room_dialog(browser, item)
                for answer in answers:
                    self.type_into_dialog(browser, answer)
                browser.until("selvarn.roomSaid.length >= %d" % count)
                browser.until("document.getElementById('RoomStatus').textContent !== ''")
                self.assertEqual(browser.text("RoomStatus"), said)
                self.assertEqual(browser.run("return document.getElementById('RoomStatus')"
                                             ".getAttribute('role')"), "status")
                self.assertFalse(browser.run("return !!selvarn.rooms.room()"))
                self.assertEqual(browser.log(), log)
                self.assertNotIn(said, browser.text("Live"))
        self.assertEqual(browser.run("return selvarn.roomSaid"), [said for *_, said in cases])
        # Chromium reports the server that could not be reached, and may report the close frame
        # nats-server 2.9 ends a connection with (a status code the WebSocket protocol keeps).
        self.drain_errors(browser, r"ws://127\.0\.0\.1:(%d|%d)/" % (closed, self.server.ws_port))
        self.assertEqual(browser.run("return document.getElementById('mnuRoomLeave')"
                                     ".getAttribute('aria-disabled')"), "true")
        browser.enter("Ada")
        self.assertEqual(browser.log(), page.log_after(["2", "Ada"], 7))

    def test_rooms_script_is_loaded_only_for_a_room(self):
        """The rooms' libraries are a script of their own beside the page: a game with no room
        never asks for it. Where it cannot be had (the page copied alone, say), opening a room
        says so and the game goes on offline; once the script is there the room opens, with no
        reload."""
        folder = tempfile.mkdtemp(prefix="selvarn-alone-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        shutil.copy(page.PAGE, folder)
        browser = self.open(seed=7, path=os.path.join(folder, "index.html"))
        loaded = ("return [document.querySelectorAll('script[src]').length,"
                  " typeof window.selvarnRoomLibraries]")
        browser.enter("2")
        browser.enter("Ada")
        self.assertEqual(browser.run(loaded), [0, "undefined"])
        log = browser.log()
        self.open_room_dialog(browser, "o")
        for answer in (self.server.ws, self.server.address, "2", "Ada"):
            self.type_into_dialog(browser, answer)
        browser.until("selvarn.roomSaid.length >= 1")
        self.assertEqual(browser.run("return selvarn.roomSaid"), [
            "Siden fikk ikke lastet rooms.js, som rom trenger (filen hører hjemme i samme mappe"
            " som siden). Last siden inn på nytt når nettet er tilbake."])
        self.assertFalse(browser.run("return !!selvarn.rooms.room()"))
        self.assertEqual(browser.log(), log)
        self.assertEqual(browser.run(loaded), [0, "undefined"])
        self.drain_errors(browser, r"rooms\.js")
        browser.enter("Bo")
        self.assertEqual(browser.log(), page.log_after(["2", "Ada", "Bo"], 7))

        shutil.copy(os.path.join(os.path.dirname(page.PAGE), "rooms.js"), folder)
        self.page_opens_a_room(browser, 2)
        self.assertEqual(browser.run(loaded), [1, "object"])

    def test_only_websockets_leave_the_page(self):
        """The content security policy lets the page open a WebSocket to the room's server and
        nothing else: a fetch to the same machine is refused before any request is made. Chromium
        and Firefox refuse it from the start; WebKit keeps to CSP 3, where a ws: source admits
        http: too, so there it is refused once the page has connected to its server (the policy
        then names that server alone, in every engine)."""
        browser = self.open()
        served = page.Server(page.HERE)
        self.addCleanup(served.stop)
        handler = served.server.RequestHandlerClass.func
        requests = []
        original = handler.do_GET

        def counted(request):
            requests.append(request.path)
            return original(request)
        handler.do_GET = counted
        self.addCleanup(setattr, handler, "do_GET", original)
        fetch = """fetch(%s).then(() => 'fetched', (error) => 'refused: ' + error.name)"""
        if browser.engine_name != "webkit":
            self.assertEqual(self.call(browser, fetch % json.dumps(served.url + "rooms.py")),
                             "refused: TypeError")
        # The room client's WebSocket to the server opens, and carries a body there and back.
        self.link(browser, "a", room_id())
        self.publish(browser, "a", '{"n":1}', expected=0)
        self.assertEqual(self.messages(browser, "a", 1)[0][1], '{"n":1}')
        self.assertEqual(self.call(browser, fetch % json.dumps(served.url + "rooms.py")),
                         "refused: TypeError")
        self.assertEqual(requests, [])
        errors = self.drain_errors(browser, "Content.Security.Policy")
        if browser.engine_name != "webkit":
            self.assertNotEqual(errors, [])
        # Another room server, after this one: refused too.
        other = RoomServer()
        self.addCleanup(other.close)
        self.assertEqual(self.call(browser, """new selvarn.rooms.RoomLink(%s, 'x', {}).open()
            .then(() => 'open', (error) => error.kind)""" % json.dumps(other.ws)), "other-server")

    # --- A game between the page and selvarn-replay ---

    def replay(self, *arguments, entries=(), keys=None, name="Replay", stay=False):
        """The native selvarn-replay as a room's client, its keys in a folder of its own (or in
        keys: the same device again), the entries on its standard input: the process (its output
        read by a thread into .out, its key folder in .keys). stay: its standard input stays open
        (the screen stays in the room) until .leave()."""
        if keys is None:
            keys = tempfile.mkdtemp(prefix="selvarn-replay-keys-")
            self.addCleanup(shutil.rmtree, keys, ignore_errors=True)
        process = subprocess.Popen(
            [page.REPLAY, *arguments, "--keys", keys, "--name", name],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        process.keys = keys
        process.stdin.write("".join(entry + "\n" for entry in entries).encode("utf-8"))
        process.stdin.flush()
        if not stay:
            process.stdin.close()
        process.leave = process.stdin.close
        process.out, process.err = [], []
        process.first_line = threading.Event()

        def read(stream, into, first=None):
            for line in stream:
                into.append(line)
                if first:
                    first.set()
            if first:
                first.set()
        threads = [
            threading.Thread(target=read, args=(process.stdout, process.out, process.first_line),
                             daemon=True),
            threading.Thread(target=read, args=(process.stderr, process.err), daemon=True)]
        for thread in threads:
            thread.start()

        def finish():
            if process.poll() is None:
                process.kill()
            process.wait(timeout=60)
            for thread in threads:
                thread.join(timeout=60)
        self.addCleanup(finish)
        process.finish = finish
        return process

    def with_both_addresses(self, link):
        """A room's link with the server's address for the window and selvarn-replay and its
        WebSocket address for the page, whichever of them it lacks added."""
        fragment = link.split("#", 1)[1]
        parts = dict(part.split("=", 1) for part in fragment.split("&"))
        parts.setdefault("nats", "127.0.0.1:%d" % self.server.port)
        parts.setdefault("ws", self.server.ws)
        return "v=1&room=%s&nats=%s&ws=%s" % (parts["room"], parts["nats"], parts["ws"])

    def wait_for_log(self, browser, expected):
        try:
            browser.until("selvarn.logText() === %s" % json.dumps(expected))
        except Exception:
            # What the page's room had reached, for the report: the log alone does not tell a
            # room not read from one read and not drawn.
            state = browser.run(
                "const r = selvarn.rooms.room(); return r === null ? 'no room' : JSON.stringify("
                "{entries: r.web.entries().length, opened: r.web.opened(), held: r.held !== null,"
                " last: r.link.last, caught: r.link.caught, republished: r.link.republished,"
                " ahead: r.link.ahead ? r.link.ahead.size : null, closed: r.link.closed})")
            print("the page's room: %s; its log's last lines: %r" % (
                state, browser.run("return selvarn.logText()")[-300:]), file=sys.stderr)
            raise

    def test_replay_plays_a_room_the_page_watches(self):
        """selvarn-replay opens a room and plays both seats; the page, given the room's link in
        its address, reads the room and shows the same log as the plain run of those entries
        and that seed; what the room says stays out of the log."""
        replay = self.replay("--open", "127.0.0.1:%d" % self.server.port, "--players", "2",
                             "--seats", "1,2", "--seed", str(ROOM_SEED), entries=TWO_TURNS)
        self.assertTrue(replay.first_line.wait(REPLAY_SECONDS))
        link = replay.out[0].decode("utf-8").strip()
        self.assertRegex(link, r"^selvarn:#v=1&room=[a-z2-7]{26}&nats=")
        self.assertEqual(replay.wait(timeout=REPLAY_SECONDS), 0, b"".join(replay.err))
        replay.finish()
        played = b"".join(replay.out[1:]).decode("utf-8")
        self.assertEqual(played, page.run_replay(TWO_TURNS, ROOM_SEED))

        browser = self.open(url="file://" + os.path.abspath(page.PAGE) + "#" +
                            self.with_both_addresses(link))
        reference = Reference(TWO_TURNS, ROOM_SEED)
        self.wait_for_log(browser, reference.log())
        browser.until("selvarn.roomSaid.length > 0")
        said = browser.run("return selvarn.roomSaid")
        for text in said:
            self.assertNotIn(text, browser.log())
        self.assertEqual(browser.run("return selvarn.rooms.room().web.entries()"), TWO_TURNS)
        # The seats are the replay's, not this screen's.
        for seat in (1, 2):
            self.assertEqual(browser.text("mnuRoomSeat%d" % seat), "Spiller %d: Replay" % seat)
            self.assertEqual(browser.run("return document.getElementById(arguments[0])"
                                         ".getAttribute('aria-disabled')", "mnuRoomSeat%d" % seat),
                             "true")
        # Ny is off in a room.
        self.assertEqual(browser.run("return document.getElementById('mnuNew')"
                                     ".getAttribute('aria-disabled')"), "true")
        browser.chord(Keys.ALT, "f")
        browser.keys("n")
        browser.idle()
        self.assertEqual(browser.log(), reference.log())

    def type_into_dialog(self, browser, text):
        """Types over what the room's dialog offers and presses Enter, once it asks; then waits
        until that question is gone."""
        self.dialog_asks(browser)
        prompt = browser.text("RoomPrompt")
        browser.keys(*text, Keys.ENTER)
        browser.until("!document.getElementById('RoomDialog').open ||"
                      " document.getElementById('RoomPrompt').textContent !== %s"
                      % json.dumps(prompt))

    def dialog_asks(self, browser):
        browser.until("document.getElementById('RoomDialog').open &&"
                      " document.activeElement === document.getElementById('RoomEntry')")

    def test_page_plays_a_room_a_replay_watches(self):
        """The page opens a room (Nett > Opprett rom…), takes the second seat too and plays a
        game; each entry counts once it is read back, and the log is the plain run's with the
        room's seed; selvarn-replay, given the room's link, watches and writes the same log."""
        browser = self.open()
        self.open_room_dialog(browser, "o")
        self.type_into_dialog(browser, self.server.ws)
        self.dialog_asks(browser)
        self.assertEqual(browser.value("RoomEntry"), "127.0.0.1:4222")
        self.type_into_dialog(browser, "127.0.0.1:%d" % self.server.port)
        self.type_into_dialog(browser, "2")
        self.type_into_dialog(browser, "Ada")
        browser.until("!!selvarn.roomLink")
        link = browser.run("return selvarn.roomLink")
        self.assertEqual(browser.value("RoomEntry"), link)
        browser.keys(Keys.ENTER)
        browser.until("!document.getElementById('RoomDialog').open")
        browser.until("selvarn.rooms.room().web.opened()")
        seed = int(browser.run("return selvarn.rooms.room().web.seed()"), 16)
        reference = Reference(TWO_TURNS, seed)
        self.wait_for_log(browser, reference.log(0))
        # The second seat, from the Nett menu, with a name of its own.
        browser.until("!document.getElementById('mnuRoomSeat2').hidden")
        browser.chord(Keys.ALT, "n")
        browser.keys("2")
        browser.until("document.getElementById('RoomDialog').open")
        browser.keys(Keys.BACKSPACE)  # the name offered, selected, goes
        self.type_into_dialog(browser, "Bo")
        browser.until("document.getElementById('mnuRoomSeat2').getAttribute('aria-checked')"
                      " === 'true'")
        self.assertEqual(browser.run("return document.getElementById('mnuRoomSeat1')"
                                     ".getAttribute('aria-checked')"), "true")
        # axe-core finds nothing in a room: the status line saying what the room said, the Nett
        # menu with its seats, the room's dialog.
        browser.until("document.getElementById('RoomStatus').textContent !== ''")
        self.assertEqual(axe_violations(browser), [], "in a room")
        browser.click("mnuNet")
        self.assertTrue(browser.displayed("mnuRoomSeat2"))
        self.assertEqual(axe_violations(browser), [], "the Nett menu in a room")
        browser.keys(Keys.ESCAPE)
        browser.chord(Keys.ALT, "n")
        browser.keys("b")
        browser.until("document.getElementById('RoomDialog').open")
        self.assertEqual(axe_violations(browser), [], "the room's dialog")
        browser.keys(Keys.ESCAPE)
        browser.until("!document.getElementById('RoomDialog').open")
        browser.run("document.getElementById('Text2').focus()")
        self.assertEqual([browser.text("mnuRoomSeat%d" % seat) for seat in (1, 2)],
                         ["Spiller 1: Ada", "Spiller 2: Bo"])
        for k, entry in enumerate(TWO_TURNS[:-1], 1):
            browser.keys(*entry, Keys.ENTER)
            self.wait_for_log(browser, reference.log(k))
        # The server is lost: the game and what is typed stay, and the line typed meanwhile
        # counts once the server is back.
        said = len(browser.run("return selvarn.roomSaid"))
        self.server.stop()
        browser.until("selvarn.roomSaid.length > %d" % said)
        browser.keys(*TWO_TURNS[-1], Keys.ENTER)
        self.assertEqual(browser.log(), reference.log(len(TWO_TURNS) - 1))
        self.server.start()
        self.wait_for_log(browser, reference.log())
        self.assertEqual(browser.run("return selvarn.rooms.room().web.entries()"), TWO_TURNS)
        self.drain_errors(browser, r"ws://127\.0\.0\.1:%d" % self.server.ws_port)
        # The page's own link, as selvarn-replay is given it.
        self.assertEqual(self.with_both_addresses(link), link.split("#", 1)[1])
        watcher = self.replay("--room", link, "--watch", "--until", str(len(TWO_TURNS)))
        self.assertEqual(watcher.wait(timeout=REPLAY_SECONDS), 0, b"".join(watcher.err))
        watcher.finish()
        self.assertEqual(b"".join(watcher.out).decode("utf-8"),
                         page.run_replay(TWO_TURNS, seed))
        # A reload takes the seats back: the link is in the page's address, the keys on the
        # device.
        browser.reload()
        self.wait_for_log(browser, reference.log())
        for seat in (1, 2):
            browser.until("document.getElementById('mnuRoomSeat%d').getAttribute('aria-checked')"
                          " === 'true'" % seat)

    # --- What the room says, the seats, the computer ---

    def said(self, browser):
        return browser.run("return selvarn.roomSaid")

    def wait_said(self, browser, text):
        """Waits until the room has said text, then until the status line shows the last line
        said."""
        browser.until("selvarn.roomSaid.includes(%s)" % json.dumps(text))
        browser.until("document.getElementById('RoomStatus').textContent === "
                      "selvarn.roomSaid[selvarn.roomSaid.length - 1]")

    def assert_said_once(self, browser, texts):
        """Each text said once, outside the log and the log's live region."""
        said = self.said(browser)
        for text in texts:
            self.assertEqual(said.count(text), 1, (text, said))
            self.assertNotIn(text, browser.log())
            self.assertNotIn(text, browser.text("Live"))

    def room(self, browser, what):
        """What the page's room says of itself: an expression of selvarn.rooms.room().web."""
        return browser.run("return selvarn.rooms.room().web.%s" % what)

    def seat_item(self, browser, seat):
        """The Nett menu's item of a seat: its text, whether it is checked and whether it can be
        chosen."""
        return browser.run("""const item = document.getElementById('mnuRoomSeat' + arguments[0]);
            return [item.textContent, item.getAttribute('aria-checked') === 'true',
                    item.getAttribute('aria-disabled') !== 'true'];""", seat)

    def page_opens_a_room(self, browser, players, name="Ada"):
        """The page opens a room (Nett > Opprett rom…) on the test's server: its link and seed."""
        self.open_room_dialog(browser, "o")
        self.type_into_dialog(browser, self.server.ws)
        self.type_into_dialog(browser, self.server.address)
        self.type_into_dialog(browser, str(players))
        self.type_into_dialog(browser, name)
        browser.until("!!selvarn.roomLink")
        link = browser.run("return selvarn.roomLink")
        self.dialog_asks(browser)
        browser.keys(Keys.ENTER)
        browser.until("!document.getElementById('RoomDialog').open")
        browser.until("selvarn.rooms.room().web.opened()")
        browser.run("document.getElementById('Text2').focus()")
        return link, int(self.room(browser, "seed()"), 16)

    def take_seat(self, browser, seat, name):
        """Nett > Spiller n with a name of its own: the seat is this screen's."""
        browser.until("!document.getElementById('mnuRoomSeat%d').hidden" % seat)
        browser.chord(Keys.ALT, "n")
        browser.keys(str(seat))
        browser.until("document.getElementById('RoomDialog').open")
        browser.keys(Keys.BACKSPACE)  # the name offered, selected, goes
        self.type_into_dialog(browser, name)
        browser.until("document.getElementById('mnuRoomSeat%d').getAttribute('aria-checked')"
                      " === 'true'" % seat)
        browser.run("document.getElementById('Text2').focus()")

    def play(self, browser, reference, entries, start=0):
        """Types entries at the page's own prompts, each counted and shown before the next."""
        for k, entry in enumerate(entries, start + 1):
            browser.keys(*entry, Keys.ENTER)
            self.wait_for_log(browser, reference.log(k))

    def watched(self, link, count):
        """The log selvarn-replay writes watching the room until it has played count entries."""
        watcher = self.replay("--room", link, "--watch", "--until", str(count))
        self.assertEqual(watcher.wait(timeout=REPLAY_SECONDS), 0, b"".join(watcher.err))
        watcher.finish()
        return b"".join(watcher.out).decode("utf-8")

    def finished(self, process):
        self.assertEqual(process.wait(timeout=REPLAY_SECONDS), 0, b"".join(process.err))
        process.finish()
        return b"".join(process.out).decode("utf-8")

    def test_a_room_that_lost_its_last_messages_is_out_of_step(self):
        """The room server loses its last messages, as a power cut loses what the system had not
        written out, and the game goes on without them: the page, which played them, passes over
        the entries of the game the room holds now (their digests are of another game), says it
        is out of step, reads the room again, still differs, says so and only watches; a line
        typed then is not sent and goes back to the input line. Its log stays the game it
        played, the plain run's of the entries it counted."""
        first, lost, after = ["2", "Ada", "Bo"], ["", "1"], ["", "3", "0", "0"]
        opener = self.replay("--open", self.server.address, "--players", "2", "--seats", "1,2",
                             "--seed", str(ROOM_SEED), "--name", "Ada", entries=first)
        self.assertTrue(opener.first_line.wait(REPLAY_SECONDS))
        link = opener.out[0].decode("utf-8").strip()
        self.finished(opener)
        browser = self.open(url="file://" + os.path.abspath(page.PAGE) + "#" +
                            self.with_both_addresses(link))
        self.wait_for_log(browser, Reference(first, ROOM_SEED).log())
        snapshot = os.path.join(tempfile.mkdtemp(prefix="selvarn-room-snapshot-"), "store")
        self.addCleanup(shutil.rmtree, os.path.dirname(snapshot), ignore_errors=True)
        self.server.stop()
        self.server.snapshot(snapshot)
        self.server.start()
        # Two more entries, which the page plays, and the server then loses.
        self.finished(self.replay("--room", link, "--seats", "1,2", keys=opener.keys,
                                  entries=lost))
        played = first + lost
        self.wait_for_log(browser, Reference(played, ROOM_SEED).log())
        self.server.stop()
        self.server.restore(snapshot)
        self.server.start()
        # The game goes on from what the server kept.
        self.finished(self.replay("--room", link, "--seats", "1,2", keys=opener.keys,
                                  entries=after))
        again = "Denne skjermen er ute av takt med rommet og leser rommet på nytt."
        watching = "Denne skjermen er ute av takt med rommet og ser bare på fra nå av."
        # Both at once (the room is read again within the same message), in one status line.
        self.wait_said(browser, again + " " + watching)
        browser.idle()
        self.assertTrue(self.room(browser, "outOfStep()"))
        self.assertEqual(self.room(browser, "entries()"), played)
        self.assertEqual(browser.log(), Reference(played, ROOM_SEED).log())
        browser.run("document.getElementById('Text2').focus()")
        browser.keys("0", Keys.ENTER)
        refused = "Ikke sendt, denne skjermen ser bare på. Linjen er tilbake i feltet."
        self.wait_said(browser, refused)
        self.assertEqual(browser.value("Text2"), "0")
        self.assertEqual(browser.log(), Reference(played, ROOM_SEED).log())
        self.assert_said_once(browser, [again + " " + watching, refused])
        self.assertEqual([line for line in self.said(browser) if "ute av takt" in line],
                         [again + " " + watching])
        # The room itself holds the other game, which selvarn-replay plays from it.
        self.assertEqual(self.watched(link, len(first + after)),
                         page.run_replay(first + after, ROOM_SEED))
        self.drain_errors(browser, r"ws://127\.0\.0\.1:%d" % self.server.ws_port)

    @max_per_room(6)
    def test_a_full_room_says_so_and_keeps_what_was_played(self):
        """A room that holds all the server lets it (here 6 messages: the opening, seat 2 taken,
        four entries) refuses the next entry: the page says the room is full, gives the refused
        line back to the input line, keeps the game as played and takes no more lines;
        selvarn-replay reads the same game from the room."""
        browser = self.open()
        link, seed = self.page_opens_a_room(browser, 2)
        self.take_seat(browser, 2, "Bo")
        played = ["2", "Ada", "Bo", ""]
        reference = Reference(played, seed)
        self.play(browser, reference, played)
        browser.keys("1", Keys.ENTER)
        full = "Rommet er fullt. Det som er spilt, står. Linjen er tilbake i feltet."
        self.wait_said(browser, full)
        browser.idle()
        self.assertEqual(browser.value("Text2"), "1")
        self.assertEqual(self.room(browser, "entries()"), played)
        self.assertEqual(browser.log(), reference.log())
        browser.keys(Keys.ENTER)
        refused = "Ikke sendt, denne skjermen ser bare på. Linjen er tilbake i feltet."
        self.wait_said(browser, refused)
        self.assertEqual(browser.value("Text2"), "1")
        self.assertEqual(browser.log(), reference.log())
        self.assert_said_once(browser, [full, refused])
        self.assertEqual(self.watched(link, len(played)), page.run_replay(played, seed))

    def test_a_computer_seat_plays_through_the_room(self):
        """Datamaskin > Spiller 1 and 2 in a room whose seats the page holds, its pauses off: each
        computer entry is sent by the page after a wait of 500 ms on its timer (held by the test,
        nothing is sent meanwhile), marked as the computer's, and played by selvarn-replay
        watching; unchecked while that wait is held, the seats are the player's again and nothing
        is sent when it ends. The page's log and the watcher's are the plain run's of the room's
        entries."""
        browser = self.open()
        link, seed = self.page_opens_a_room(browser, 2)
        self.take_seat(browser, 2, "Bo")
        names = ["2", "Ada", "Bo"]
        self.play(browser, Reference(names, seed), names)
        total = len(names) + 14
        # Watching as the game goes on: its standard input stays open, so it ends at --until.
        watcher = self.replay("--room", link, "--watch", "--until", str(total), stay=True)
        browser.chord(Keys.ALT, "r")
        browser.keys("v")
        browser.until("selvarn.pauseMs() === 0")
        for seat in (1, 2):
            browser.chord(Keys.ALT, "d")
            browser.keys(str(seat))
            browser.until("document.getElementById('mnuSeat%d').getAttribute('aria-checked')"
                          " === 'true'" % seat)
        self.assertEqual([self.room(browser, "seats()[%d].computer" % seat) for seat in (1, 2)],
                         [True, True])
        browser.hold_timer()
        browser.run("document.getElementById('Text2').focus()")
        # Each wait held is let go in turn; a person's prompt (the year's start) is answered.
        computer_waits = 0
        typed_at = {len(names)}
        quiet = ("!selvarn.busy && selvarn.heldWaits() === 0 &&"
                 " selvarn.rooms.room().web.pending().length === 0 &&"
                 " selvarn.entries === selvarn.rooms.room().web.entries().length")
        browser.keys(Keys.ENTER)  # the year's start
        browser.until("selvarn.rooms.room().web.entries().length > %d" % len(names))
        while True:
            browser.until("selvarn.heldWaits() > 0 || (%s)" % quiet)
            waits, pending, count = browser.run(
                "return [selvarn.heldWaitsMs(), selvarn.rooms.room().web.pending().length,"
                " selvarn.rooms.room().web.entries().length]")
            if count == total - 1:
                break
            if not waits:
                typed_at.add(count)
                browser.keys(Keys.ENTER)
                browser.until("selvarn.rooms.room().web.entries().length > %d" % count)
                continue
            # The screen's own waits, if any, are of no time with the pauses off.
            self.assertLessEqual(set(waits), {0, 500}, waits)
            if 500 not in waits:
                browser.run("selvarn.releaseTimer(); selvarn.holdTimer();")
                continue
            self.assertEqual(pending, 0, "the computer's entry was sent during its wait")
            computer_waits += 1
            browser.run("selvarn.releaseTimer(); selvarn.holdTimer();")
            browser.until("selvarn.rooms.room().web.entries().length > %d" % count)
        # Given back, while the computer's next wait may be held: nothing is sent when it ends.
        for seat in (1, 2):
            browser.chord(Keys.ALT, "d")
            browser.keys(str(seat))
            browser.until("document.getElementById('mnuSeat%d').getAttribute('aria-checked')"
                          " === 'false'" % seat)
        browser.release_timer()
        browser.idle()
        self.assertEqual(self.room(browser, "pending().length"), 0)
        self.assertEqual(len(self.room(browser, "entries()")), total - 1)
        browser.keys("0", Keys.ENTER)
        browser.until("selvarn.rooms.room().web.entries().length === %d" % total)
        browser.idle()
        entries = self.room(browser, "entries()")
        self.assertEqual(browser.log(), Reference(entries, seed).log())
        self.assertEqual(self.finished(watcher), page.run_replay(entries, seed))
        # What the room holds: the computer's entries marked as such, all sent by this page.
        self.link(browser, "reader", browser.run("return selvarn.rooms.room().id"))
        last = int(self.room(browser, "lastSequence()"))
        browser.until("heard.reader.messages.length > 0 &&"
                      " heard.reader.messages[heard.reader.messages.length - 1][0] === %d" % last)
        bodies = [json.loads(text) for _, text, _ in browser.run("return heard.reader.messages")]
        counted = [body for body in bodies if body["kind"] == "entry"]
        self.assertEqual([body["text"] for body in counted], entries)
        flags = [False] * len(names) + [k not in typed_at for k in range(len(names), total - 1)]
        self.assertEqual([body["computer"] for body in counted], flags + [False])
        self.assertEqual(sum(flags), computer_waits)
        self.assertGreaterEqual(computer_waits, 8)
        self.assertEqual({body["key"] for body in counted},
                         {self.room(browser, "seats()[1].holder")})
        self.assert_said_once(browser, [
            "Datamaskinen spiller plass 1.", "Datamaskinen spiller plass 2.",
            "Plass 1 spilles ikke lenger av datamaskinen.",
            "Plass 2 spilles ikke lenger av datamaskinen."])

    def test_who_holds_a_seat_and_who_is_connected(self):
        """selvarn-replay takes seat 2 of the page's room: the page says so once and its Nett
        menu shows the seat's holder, connected; it leaves, and once it is no longer heard the
        page says so once and shows it; it comes back (the same device) and plays its seat: said
        once, shown. The page's log is the plain run's of the room's entries."""
        browser = self.open()
        link, seed = self.page_opens_a_room(browser, 2)
        names = ["2", "Ada", "Bo"]
        reference = Reference(names, seed)
        self.play(browser, reference, names[:2])
        screen = self.replay("--room", link, "--seats", "2", name="Bo", stay=True)
        joined = "Bo har tatt plass 2."
        self.wait_said(browser, joined)
        browser.until("document.getElementById('mnuRoomSeat2').textContent ==="
                      " 'Spiller 2: Bo, tilkoblet'")
        self.assertEqual(self.seat_item(browser, 1), ["Spiller 1: Ada", True, True])
        self.assertEqual(self.seat_item(browser, 2), ["Spiller 2: Bo, tilkoblet", False, False])
        screen.leave()
        self.finished(screen)
        gone = "Bo er ikke lenger tilkoblet."
        self.wait_said(browser, gone)
        self.assertFalse(self.room(browser, "seats()[2].connected"))
        self.assertEqual(self.seat_item(browser, 2)[:2],
                         ["Spiller 2: Bo, ikke tilkoblet – frigi plassen", False])
        back = self.replay("--room", link, "--seats", "2", name="Bo", keys=screen.keys,
                           entries=names[2:], stay=True)
        here = "Bo er tilkoblet."
        self.wait_said(browser, here)
        self.wait_for_log(browser, reference.log())
        self.assertEqual(self.seat_item(browser, 2), ["Spiller 2: Bo, tilkoblet", False, False])
        browser.idle()
        back.leave()
        self.assertEqual(self.finished(back), page.run_replay(names, seed))
        self.assert_said_once(browser, [joined, gone, here])

    def test_the_opener_frees_a_seat_whose_device_is_gone(self):
        """selvarn-replay takes seat 2 of the page's room and goes; once it is no longer heard the
        page, the room's opener, may free its seat from the Nett menu (as no other screen may):
        the seat is free on every screen, and the page takes it and plays it. The page's log and
        that of selvarn-replay watching are the plain run's of the room's entries."""
        browser = self.open()
        link, seed = self.page_opens_a_room(browser, 2)
        screen = self.replay("--room", link, "--seats", "2", name="Bo", stay=True)
        self.wait_said(browser, "Bo har tatt plass 2.")
        self.assertEqual(self.seat_item(browser, 2)[2], False)  # connected: not to be freed
        names = ["2", "Ada"]
        reference = Reference(names + ["Cy"], seed)
        self.play(browser, reference, names)
        screen.leave()
        self.finished(screen)
        self.wait_said(browser, "Bo er ikke lenger tilkoblet.")
        self.assertEqual(self.seat_item(browser, 2),
                         ["Spiller 2: Bo, ikke tilkoblet – frigi plassen", False, True])
        browser.chord(Keys.ALT, "n")
        browser.keys("2")
        freed = "Bo har forlatt plass 2. Plassen er ledig."
        self.wait_said(browser, freed)
        self.assertEqual(self.room(browser, "seats()[2].holder"), "")
        self.assertEqual(self.seat_item(browser, 2), ["Spiller 2", False, True])
        self.take_seat(browser, 2, "Cy")
        self.play(browser, reference, ["Cy"], start=len(names))
        self.assertEqual(self.room(browser, "entries()"), names + ["Cy"])
        self.assertEqual(self.watched(link, 3), page.run_replay(names + ["Cy"], seed))
        self.assert_said_once(browser, [freed, "Cy har tatt plass 2."])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
