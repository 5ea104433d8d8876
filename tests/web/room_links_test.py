"""One room's link for every kind of screen: a room the native screens open is joined by the page
with the link's WebSocket part alone, and a room the page opens is joined by selvarn-replay with
the link's native part alone; on a cluster the page goes on at another node when its own is
lost; and a page served over https plays over wss:// with a certificate it trusts the standard
way, and refuses a plain ws:// link with the reason.

Run by CTest in the web build as room_test.py is (SELVARN_ENGINE, SELVARN_PAGE,
SELVARN_ROOM_SERVER), with SELVARN_ROOM_CLUSTER naming scripts/room-cluster,
SELVARN_ROOM_CLUSTER_STORE its folder and SELVARN_ROOM_CLUSTER_PORT its base port (each engine
its own).
"""

import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest

from selenium.webdriver.common.keys import Keys

import page
from page import Reference
import room_test
from rooms import RoomServer

# A game of two seats: the player count, the two names and the Enter of the year's start.
ENTRIES = ["2", "Anna", "Bo", ""]
SEED = 4711
SECONDS = 240
CLUSTER = os.environ.get("SELVARN_ROOM_CLUSTER", "")
CLUSTER_STORE = os.environ.get("SELVARN_ROOM_CLUSTER_STORE", "")
CLUSTER_PORT = int(os.environ.get("SELVARN_ROOM_CLUSTER_PORT", "17400"))


def fragment(room, nats="", ws=""):
    """A link's fragment with the parts given, in the link's order."""
    return "v=1&room=%s%s%s" % (room, "&nats=" + nats if nats else "",
                                "&ws=" + ws if ws else "")


def parts(link):
    """The fields of a link's fragment."""
    return dict(part.split("=", 1) for part in link.split("#", 1)[1].split("&"))


class RoomLinksTest(unittest.TestCase):
    # The page's room tests' ways of driving a page in a room.
    open = room_test.RoomPageTest.open
    call = room_test.RoomPageTest.call
    drain_errors = room_test.RoomPageTest.drain_errors
    open_room_dialog = room_test.RoomPageTest.open_room_dialog
    type_into_dialog = room_test.RoomPageTest.type_into_dialog
    take_seat = room_test.RoomPageTest.take_seat
    dialog_asks = room_test.RoomPageTest.dialog_asks
    wait_for_log = room_test.RoomPageTest.wait_for_log

    def replay(self, *arguments):
        """The native selvarn-replay as a room's client, its keys in a folder of its own, its
        standard input open for what the test types (write): the process, its output read into
        .out and .err."""
        keys = tempfile.mkdtemp(prefix="selvarn-replay-keys-")
        self.addCleanup(shutil.rmtree, keys, ignore_errors=True)
        process = subprocess.Popen([page.REPLAY, *arguments, "--keys", keys],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.out, process.err = [], []
        process.first_line = threading.Event()

        def read(stream, into, first=None):
            for line in stream:
                into.append(line.decode("utf-8"))
                if first:
                    first.set()
            if first:
                first.set()
        threads = [threading.Thread(target=read, args=(process.stdout, process.out,
                                                       process.first_line), daemon=True),
                   threading.Thread(target=read, args=(process.stderr, process.err),
                                    daemon=True)]
        for thread in threads:
            thread.start()

        def write(text):
            process.stdin.write(text.encode("utf-8"))
            process.stdin.flush()
        process.write = write

        def finish():
            if process.poll() is None:
                process.kill()
            process.wait(timeout=60)
            process.stdin.close()
            for thread in threads:
                thread.join(timeout=60)
        self.addCleanup(finish)
        process.finish = finish
        return process

    def type(self, browser, entry):
        browser.run("document.getElementById('Text2').focus()")
        browser.keys(*entry, Keys.ENTER)

    def open_room(self, browser, given, players="2", name="Anna"):
        """Opens a room from the page's Nett menu with the addresses given in its one question:
        the room's link."""
        self.open_room_dialog(browser, "o")
        self.type_into_dialog(browser, given)
        self.type_into_dialog(browser, players)
        self.type_into_dialog(browser, name)
        browser.until("!!selvarn.roomLink")
        link = browser.run("return selvarn.roomLink")
        browser.keys(Keys.ENTER)
        browser.until("!document.getElementById('RoomDialog').open")
        browser.until("selvarn.rooms.room().web.opened()")
        return link

    # --- The window's link joined by the page, the page's by the native screens ---

    def test_page_joins_by_the_web_part_of_a_native_link(self):
        """selvarn-replay opens a room with the addresses the room server says to give (as the
        window's Opprett rom… takes them): its link holds both; the page, given only the link's
        WebSocket part, takes seat 2 and plays the game with it."""
        server = RoomServer()
        self.addCleanup(server.close)
        self.assertEqual(server.given, "127.0.0.1:%d ws://127.0.0.1:%d"
                         % (server.port, server.ws_port))
        opener = self.replay("--open", server.given, "--players", "2", "--seed", str(SEED),
                             "--name", "Anna", "--seats", "1", "--until", str(len(ENTRIES)))
        self.assertTrue(opener.first_line.wait(SECONDS), "".join(opener.err))
        link = opener.out[0].strip()
        self.assertEqual(parts(link), {"v": "1", "room": parts(link)["room"],
                                       "nats": "127.0.0.1:%d" % server.port, "ws": server.ws})
        opener.write("2\nAnna\n")
        browser = self.open(url="file://" + os.path.abspath(page.PAGE) + "#" +
                            fragment(parts(link)["room"], ws=parts(link)["ws"]))
        reference = Reference(ENTRIES, SEED)
        self.wait_for_log(browser, reference.log(2))
        self.take_seat(browser, 2, "Bo")
        self.type(browser, "Bo")
        self.wait_for_log(browser, reference.log(3))
        self.type(browser, "")
        self.wait_for_log(browser, reference.log())
        self.assertEqual(opener.wait(timeout=SECONDS), 0, "".join(opener.err))
        opener.finish()
        self.assertEqual("".join(opener.out[1:]), page.run_replay(ENTRIES, SEED))

    def test_replay_joins_by_the_native_part_of_the_page_link(self):
        """The page opens a room with the addresses the room server says to give, in its one
        question: its link holds the server's address for the window and selvarn-replay too;
        selvarn-replay, given only that part, takes seat 2 and plays the game with the page."""
        server = RoomServer()
        self.addCleanup(server.close)
        browser = self.open()
        link = self.open_room(browser, server.given)
        room = parts(link)["room"]
        self.assertEqual(link.split("#", 1)[1],
                         fragment(room, "127.0.0.1:%d" % server.port, server.ws))
        seed = int(browser.run("return selvarn.rooms.room().web.seed()"), 16)
        reference = Reference(ENTRIES, seed)
        joiner = self.replay("--room", "selvarn:#" + fragment(room, nats=parts(link)["nats"]),
                             "--seats", "2", "--name", "Bo", "--until", str(len(ENTRIES)))
        browser.until("document.getElementById('mnuRoomSeat2').textContent"
                      ".startsWith('Spiller 2: Bo')")
        self.type(browser, "2")
        self.type(browser, "Anna")
        self.wait_for_log(browser, reference.log(2))
        joiner.write("Bo\n")
        self.wait_for_log(browser, reference.log(3))
        self.type(browser, "")
        self.wait_for_log(browser, reference.log())
        self.assertEqual(joiner.wait(timeout=SECONDS), 0, "".join(joiner.err))
        joiner.finish()
        self.assertEqual("".join(joiner.out), page.run_replay(ENTRIES, seed))

    # --- A cluster ---

    def cluster(self, *arguments):
        return subprocess.run([CLUSTER, *arguments, "--store", CLUSTER_STORE, "--base-port",
                               str(CLUSTER_PORT)], capture_output=True, text=True, timeout=SECONDS)

    def stop_cluster(self):
        """Stops the cluster; its folder goes once all its nodes have stopped."""
        stopped = self.cluster("stop")
        self.assertEqual(stopped.returncode, 0, stopped.stderr)
        shutil.rmtree(CLUSTER_STORE, ignore_errors=True)

    def test_page_goes_on_at_another_node(self):
        """On a three-node cluster, a room opened with the cluster's addresses as
        scripts/room-cluster prints them: the page joins by the link (every node's WebSocket
        listener), the node it is connected to stops, and the page goes on at another and plays
        the game to its end with selvarn-replay."""
        # A cluster an earlier run left (its folder names its nodes) stops first.
        self.assertEqual(self.cluster("stop").returncode, 0)
        shutil.rmtree(CLUSTER_STORE, ignore_errors=True)
        self.addCleanup(self.stop_cluster)
        started = self.cluster("start")
        self.assertEqual(started.returncode, 0, started.stderr)
        given = [line for line in started.stdout.splitlines()
                 if line.startswith("room cluster: give ")][0][len("room cluster: give "):]
        ports = [CLUSTER_PORT + 10 * k for k in range(3)]
        self.assertEqual(given, "%s %s" % (",".join("127.0.0.1:%d" % port for port in ports),
                                           ",".join("ws://127.0.0.1:%d" % (port + 1)
                                                    for port in ports)))
        opener = self.replay("--open", given, "--players", "2", "--seed", str(SEED),
                             "--name", "Anna", "--seats", "1", "--until", str(len(ENTRIES)))
        self.assertTrue(opener.first_line.wait(SECONDS), "".join(opener.err))
        link = opener.out[0].strip()
        self.assertEqual(parts(link)["ws"], given.split(" ")[1])
        opener.write("2\nAnna\n")
        browser = self.open(url="file://" + os.path.abspath(page.PAGE) + "#" +
                            link.split("#", 1)[1])
        reference = Reference(ENTRIES, SEED)
        self.wait_for_log(browser, reference.log(2))
        self.take_seat(browser, 2, "Bo")
        connected = "selvarn.rooms.room().link.connection.getServer()"
        before = browser.run("return " + connected)
        node = ports.index(int(before.rsplit(":", 1)[1]) - 1) + 1
        said = len(browser.run("return selvarn.roomSaid"))
        stopped = self.cluster("stop", "--node", str(node))
        self.assertEqual(stopped.returncode, 0, stopped.stderr)
        # The page says the server is lost and found again, and plays on at another node.
        browser.until("selvarn.roomSaid.slice(%d).includes(%s)"
                      % (said, repr("Forbindelsen til tjeneren er tilbake.")))
        self.assertIn("Forbindelsen til tjeneren er brutt. Det du skriver, sendes når den er "
                      "tilbake.", browser.run("return selvarn.roomSaid")[said:])
        self.type(browser, "Bo")
        self.wait_for_log(browser, reference.log(3))
        after = browser.run("return " + connected)
        self.assertNotEqual(after, before)
        self.assertIn(int(after.rsplit(":", 1)[1]) - 1, ports)
        print("%s: the page was on %s, then on %s" % (browser.engine_name, before, after),
              file=sys.stderr)
        self.type(browser, "")
        self.wait_for_log(browser, reference.log())
        self.assertEqual(opener.wait(timeout=SECONDS), 0, "".join(opener.err))
        opener.finish()
        self.assertEqual("".join(opener.out[1:]), page.run_replay(ENTRIES, SEED))
        # With that node still down, the page loaded afresh joins the room by the same link at
        # one of the others, and takes its seat back.
        browser.reload()
        self.wait_for_log(browser, reference.log())
        browser.until("document.getElementById('mnuRoomSeat2').getAttribute('aria-checked')"
                      " === 'true'")
        self.assertNotEqual(browser.run("return " + connected), before)
        self.drain_errors(browser, r"ws://127\.0\.0\.1:%d" % (ports[node - 1] + 1))

    # --- https and wss ---

    def authority(self):
        """A certificate authority of the test's own and a server certificate for 127.0.0.1 it
        signed, made in a temporary folder that goes with the test: (folder, CA, certificate,
        key)."""
        folder = tempfile.mkdtemp(prefix="selvarn-tls-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
        cert, key = os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")
        request = os.path.join(folder, "server.csr")
        extensions = os.path.join(folder, "server.ext")
        with open(extensions, "w", encoding="ascii") as file:
            file.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                       "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n")
        for command in (
                ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                 "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
                 "-subj", "/CN=Selvarn test authority",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                 # It vouches for this machine's loopback address and nothing else.
                 "-addext", "nameConstraints=critical,permitted;IP:127.0.0.1/255.255.255.255"],
                ["req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", key, "-out", request, "-subj", "/CN=127.0.0.1"],
                ["x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key,
                 "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", extensions]):
            subprocess.run(["openssl", *command], check=True, capture_output=True, timeout=60)
        return folder, ca, cert, key

    def trust(self, folder, ca):
        """Makes the engine about to start trust the authority as a user does: Chromium through
        the NSS database under its HOME, Firefox through its profile's, WebKitGTK through the
        system's."""
        if page.ENGINE == "chromium":
            database = os.path.join(os.environ["HOME"], ".pki", "nssdb")
        elif page.ENGINE == "firefox":
            database = os.path.join(folder, "firefox-profile")
            os.environ["SELVARN_FIREFOX_PROFILE"] = database
            self.addCleanup(os.environ.pop, "SELVARN_FIREFOX_PROFILE", None)
        else:
            self.trust_in_system(folder, ca)
            return
        os.makedirs(database, exist_ok=True)
        self.addCleanup(shutil.rmtree, database, ignore_errors=True)
        for command in (["-N", "--empty-password"],
                        ["-A", "-n", "Selvarn test authority", "-t", "C,,", "-i", ca]):
            subprocess.run(["certutil", "-d", "sql:" + database, *command], check=True,
                           capture_output=True, timeout=60)

    def trust_in_system(self, folder, ca):
        """WebKitGTK trusts the system's authorities (GnuTLS's, the bundle update-ca-certificates
        writes): in a mount namespace of the test's own (own-mounts), the bundle with the test's
        authority added is laid over the system's, for the test's processes alone."""
        if os.environ.get("SELVARN_OWN_MOUNTS") != "1":
            self.skipTest("WebKitGTK trusts only the system's authorities, and this test has no"
                          " mount namespace of its own to add its authority in")
        system = "/etc/ssl/certs/ca-certificates.crt"
        bundle = os.path.join(folder, "ca-certificates.crt")
        with open(system, "rb") as file:
            authorities = file.read()
        with open(ca, "rb") as file:
            authorities += b"\n" + file.read()
        with open(bundle, "wb") as file:
            file.write(authorities)
        subprocess.run(["mount", "--bind", bundle, system], check=True, capture_output=True,
                       timeout=60)
        self.addCleanup(subprocess.run, ["umount", system], capture_output=True, timeout=60)

    def https(self, cert, key):
        """The page's folder served over https on the loopback address: its address."""
        served = page.Server(os.path.dirname(os.path.abspath(page.PAGE)))
        self.addCleanup(served.stop)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        # The handshake in the request's own thread, not in the one that accepts.
        served.server.socket = context.wrap_socket(served.server.socket, server_side=True,
                                                   do_handshake_on_connect=False)
        return served.url.replace("http://", "https://") + "index.html"

    def test_a_game_over_wss(self):
        """The page served over https with a certificate of the test's own authority, which the
        browser trusts: it opens a room on a room server whose WebSocket listener has TLS
        (packaging/rooms/nats-server-tls.conf, the host's configuration), plays both seats over
        wss:// and selvarn-replay watches by the link's native part; a plain ws:// link is
        refused with the reason; and the page's policy still lets nothing but its WebSocket
        connections leave it."""
        folder, ca, cert, key = self.authority()
        self.trust(folder, ca)
        server = RoomServer(tls=(cert, key))
        self.addCleanup(server.close)
        self.assertEqual(server.given, "127.0.0.1:%d wss://127.0.0.1:%d"
                         % (server.port, server.ws_port))
        address = self.https(cert, key)
        browser = self.open(url=address)
        self.assertEqual(browser.run("return location.protocol"), "https:")
        # A room on a server the page cannot use from https: the reason, and no room.
        plain = "ws://127.0.0.1:%d" % server.ws_port
        self.open_room_dialog(browser, "b")
        self.type_into_dialog(browser, address + "#" + fragment(room_test.room_id(), ws=plain))
        browser.until("selvarn.roomSaid.length >= 1")
        browser.until("document.getElementById('RoomStatus').textContent !== ''")
        self.assertEqual(browser.run("return selvarn.roomSaid"), [browser.text("RoomStatus")])
        self.assertEqual(browser.text("RoomStatus"), "Siden er åpnet med https og kan bare "
                         "bruke en tjener på wss://, ikke %s." % plain)
        self.assertFalse(browser.run("return !!selvarn.rooms.room()"))
        # A game over wss://.
        link = self.open_room(browser, server.given)
        room = parts(link)["room"]
        self.assertEqual(link, address + "#" + fragment(room, "127.0.0.1:%d" % server.port,
                                                        server.ws))
        self.assertEqual(browser.run("return selvarn.rooms.room().link.connection.getServer()"),
                         "127.0.0.1:%d" % server.ws_port)
        seed = int(browser.run("return selvarn.rooms.room().web.seed()"), 16)
        reference = Reference(ENTRIES, seed)
        self.take_seat(browser, 2, "Bo")
        for k, entry in enumerate(ENTRIES, 1):
            self.type(browser, entry)
            self.wait_for_log(browser, reference.log(k))
        watcher = self.replay("--room", "selvarn:#" + fragment(room, nats=parts(link)["nats"]),
                              "--watch", "--until", str(len(ENTRIES)))
        self.assertEqual(watcher.wait(timeout=SECONDS), 0, "".join(watcher.err))
        watcher.finish()
        self.assertEqual("".join(watcher.out), page.run_replay(ENTRIES, seed))
        # Nothing but the WebSocket leaves the page, not even a request to its own origin.
        fetch = """fetch(%s).then(() => 'fetched', (error) => 'refused: ' + error.name)"""
        self.assertEqual(self.call(browser, fetch % repr(address.replace("index.html",
                                                                         "manifest.webmanifest"))),
                         "refused: TypeError")
        self.drain_errors(browser, "Content.Security.Policy|ws://127")
        # A link of two nodes, one of them plain: the page on https takes the wss:// one.
        browser.run("history.replaceState(null, '', arguments[0])",
                    "#" + fragment(room, ws=plain + "," + server.ws))
        browser.reload()
        self.wait_for_log(browser, reference.log())
        self.assertEqual(browser.run("return selvarn.rooms.room().link.servers"), [server.ws])
        self.assertEqual(browser.run("return selvarn.rooms.room().link.connection.getServer()"),
                         "127.0.0.1:%d" % server.ws_port)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
