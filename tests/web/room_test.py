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


class RoomPageTest(unittest.TestCase):
    def setUp(self):
        self.server = RoomServer()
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

    def replay(self, *arguments, entries=()):
        """The native selvarn-replay as a room's client, its keys in a folder of its own, the
        entries on its standard input: the process (its output read by a thread into .out)."""
        keys = tempfile.mkdtemp(prefix="selvarn-replay-keys-")
        self.addCleanup(shutil.rmtree, keys, ignore_errors=True)
        process = subprocess.Popen(
            [page.REPLAY, *arguments, "--keys", keys, "--name", "Replay"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        process.stdin.write("".join(entry + "\n" for entry in entries).encode("utf-8"))
        process.stdin.close()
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
        browser.until("selvarn.logText() === %s" % json.dumps(expected))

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


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
