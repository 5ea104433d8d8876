#!/usr/bin/env python3
"""Rooms under faults: whole games of headless bots on the three-node room cluster, each with one
fault in the middle, and afterwards every screen's log held against the room's stream replayed
from its first message.

Every host is a network namespace this run makes (named selvarn-<run>-...): the three nodes, the
screens of seats 1 to 3, and the screen of seat 4, whose link the partition and the slow link
change. They meet on a bridge inside a namespace of their own, so nothing of this machine's
network is touched; all of it is removed at the end, also when a test fails.

For each fault it checks: every entry the server acknowledged is in the stream at the sequence it
was acknowledged with; no entry is in the stream twice (by its message id, the body's SHA-256)
and none counted twice; every screen's log equals the replayed stream's; the game reached its
last entry. It reports the entries acknowledged and the time from the fault's end to the game
going on (the first entry acknowledged after it shown on every screen).

Usage: run_faults.py --bots SELVARN-ROOM-BOTS [--faults NAME,...] [--repeat N] [--table FILE]
  faults: leader-kill, pause, partition, slow-link, restart, truncate, full-room,
          idle-purge (default: all)
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE_SCREEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_screen.py")
CLUSTER = os.path.join(ROOT, "scripts", "room-cluster")
BASE_PORT = 14400
NODE_IPS = ["10.77.0.1", "10.77.0.2", "10.77.0.3"]
STEADY_IP = "10.77.0.11"   # the screens of seats 1 to 3
FAULTED_IP = "10.77.0.12"  # the screen of seat 4
PAGE_IP = "10.77.0.13"     # the page in Chromium
# Longer than the nodes' longest election timeout in this version (9 s).
PAUSE_S = 12
PARTITION_S = 30
# The messages a room may hold in the full room's test (20 000 on a real server).
FULL_ROOM = 50


def run(*command, check=True, **kw):
    return subprocess.run(command, check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **kw)


class Failed(Exception):
    pass


class Network:
    """The namespaces of one run: net (the bridge), n1..n3, steady, faulted."""

    def __init__(self, tag):
        self.tag = tag
        self.net = "selvarn-%s-net" % tag
        self.hosts = {"n1": NODE_IPS[0], "n2": NODE_IPS[1], "n3": NODE_IPS[2],
                      "steady": STEADY_IP, "faulted": FAULTED_IP, "page": PAGE_IP}
        self.made = []
        self.vde = None

    def ns(self, host):
        return "selvarn-%s-%s" % (self.tag, host)

    def up(self):
        self.add(self.net)
        run("ip", "-n", self.net, "link", "add", "br0", "type", "bridge")
        run("ip", "-n", self.net, "link", "set", "br0", "up")
        run("ip", "-n", self.net, "link", "set", "lo", "up")
        for index, (host, address) in enumerate(self.hosts.items()):
            ns = self.ns(host)
            self.add(ns)
            outside = "v%d" % index
            run("ip", "link", "add", outside, "netns", self.net, "type", "veth", "peer", "name",
                "eth0", "netns", ns)
            run("ip", "-n", self.net, "link", "set", outside, "master", "br0")
            run("ip", "-n", self.net, "link", "set", outside, "up")
            run("ip", "-n", ns, "addr", "add", address + "/24", "dev", "eth0")
            run("ip", "-n", ns, "link", "set", "eth0", "up")
            run("ip", "-n", ns, "link", "set", "lo", "up")
        # Every host knows every other's hardware address: no ARP on the slow link.
        macs = {}
        for host in self.hosts:
            out = run("ip", "-n", self.ns(host), "-j", "link", "show", "eth0").stdout
            macs[host] = json.loads(out)[0]["address"]
        for host in self.hosts:
            for other, address in self.hosts.items():
                if other != host:
                    run("ip", "-n", self.ns(host), "neigh", "replace", address, "lladdr",
                        macs[other], "dev", "eth0", "nud", "permanent")

    def add(self, ns):
        run("ip", "netns", "add", ns)
        self.made.append(ns)

    def exec(self, host, *command):
        return ["ip", "netns", "exec", self.ns(host)] + list(command)

    def partition(self, host):
        rules = ("table inet selvarn_partition {\n"
                 " chain input { type filter hook input priority 0; policy drop;"
                 " iif lo accept; }\n"
                 " chain output { type filter hook output priority 0; policy drop;"
                 " oif lo accept; }\n}\n")
        subprocess.run(self.exec(host, "nft", "-f", "-"), input=rules, text=True, check=True)

    def heal(self, host):
        run(*self.exec(host, "nft", "delete", "table", "inet", "selvarn_partition"))

    def slow(self, host, folder, delay, jitter, loss):
        """The host's link through a VDE hub and wirefilter: delay and jitter in both
        directions, and loss."""
        index = list(self.hosts).index(host)
        outside = "v%d" % index
        net = ["ip", "-n", self.net]
        subprocess.run(net + ["tuntap", "add", "tA", "mode", "tap"], check=True)
        subprocess.run(net + ["tuntap", "add", "tB", "mode", "tap"], check=True)
        subprocess.run(net + ["link", "add", "br1", "type", "bridge"], check=True)
        subprocess.run(net + ["link", "set", outside, "nomaster"], check=True)
        subprocess.run(net + ["link", "set", outside, "master", "br1"], check=True)
        subprocess.run(net + ["link", "set", "tA", "master", "br1"], check=True)
        subprocess.run(net + ["link", "set", "tB", "master", "br0"], check=True)
        for link in ("tA", "tB", "br1"):
            subprocess.run(net + ["link", "set", link, "up"], check=True)
        sock = os.path.join(folder, "vde")
        log = os.path.join(folder, "vde.log")
        with open(log, "w") as out:
            subprocess.run(["ip", "netns", "exec", self.net, "vde_switch", "--daemon", "--hub",
                            "--tap", "tA", "--sock", sock, "--pidfile",
                            os.path.join(folder, "vde.pid")],
                           stdin=subprocess.DEVNULL, stdout=out, stderr=out, check=True)
        wlog = os.path.join(folder, "wirefilter.log")
        with open(wlog, "w") as out:
            subprocess.run(["ip", "netns", "exec", self.net, "setsid", "-f", "sh", "-c",
                            "sleep infinity | wirefilter -v %s:tap://tB -d %d+%d -l %g"
                            % (sock, delay, jitter, loss)],
                           stdin=subprocess.DEVNULL, stdout=out, stderr=out, check=True)
        self.vde = folder

    def down(self):
        # Every process left in a namespace of this run (the nodes, the bots, the hub and the
        # filter), then the namespaces, whose links go with them.
        for ns in reversed(self.made):
            pids = run("ip", "netns", "pids", ns, check=False).stdout.split()
            for pid in pids:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass
        for ns in reversed(self.made):
            for attempt in range(100):
                if not run("ip", "netns", "pids", ns, check=False).stdout.split():
                    break
                time.sleep(0.05)
            run("ip", "netns", "delete", ns, check=False)
        self.made = []


class Cluster:
    def __init__(self, network, store):
        self.network = network
        self.store = store

    def command(self, action, *extra):
        result = run(CLUSTER, action, "--store", self.store, "--base-port", str(BASE_PORT),
                     "--hosts", ",".join(NODE_IPS), "--netns", "selvarn-%s-n" % self.network.tag,
                     *extra, check=False)
        if result.returncode != 0:
            raise Failed("room-cluster %s: %s" % (action, result.stderr.strip()))
        return result.stdout

    def start(self, node=None, per_room=None):
        return self.command("start", *(["--node", str(node)] if node else []),
                            *(["--max-per-room", str(per_room)] if per_room else []))

    def stop(self, node=None):
        return self.command("stop", *(["--node", str(node)] if node else []))

    def pid(self, node):
        with open(os.path.join(self.store, "n%d" % node, "pid")) as f:
            return int(f.read().strip())

    def addresses(self):
        """The nodes' addresses as a room's link names them (HOST:PORT,...)."""
        return ",".join("%s:%d" % (ip, BASE_PORT + 10 * i) for i, ip in enumerate(NODE_IPS))

    def websockets(self):
        """The nodes' WebSocket addresses, as a room's link names them for the page."""
        return ",".join("ws://%s:%d" % (ip, BASE_PORT + 10 * i + 1)
                        for i, ip in enumerate(NODE_IPS))

    def servers(self):
        return ",".join("nats://%s:%d" % (ip, BASE_PORT + 10 * i) for i, ip in enumerate(NODE_IPS))

    def http(self, node, path):
        url = "http://%s:%d%s" % (NODE_IPS[node - 1], BASE_PORT + 10 * (node - 1) + 3, path)
        code = "import sys,urllib.request;sys.stdout.write(urllib.request.urlopen(%r,timeout=2)" \
               ".read().decode())" % url
        result = run(*self.network.exec("n%d" % node, sys.executable, "-c", code), check=False)
        return result.stdout if result.returncode == 0 else None

    def stream(self, node):
        """(leader, messages) of the stream as NODE tells it, or None."""
        text = self.http(node, "/jsz?acc=ROOMS&streams=true")
        if not text:
            return None
        for account in json.loads(text).get("account_details") or []:
            for stream in account.get("stream_detail") or []:
                if stream["name"] == "SELVARN":
                    return ((stream.get("cluster") or {}).get("leader"),
                            stream["state"]["messages"])
        return None

    def meta_leader(self):
        """The cluster's metadata leader as every node tells it, or None."""
        leaders = set()
        for node in (1, 2, 3):
            text = self.http(node, "/jsz")
            if not text:
                return None
            leaders.add((json.loads(text).get("meta_cluster") or {}).get("leader"))
        return leaders.pop() if len(leaders) == 1 else None

    def leader(self, alive=(1, 2, 3)):
        for node in alive:
            state = self.stream(node)
            if state and state[0]:
                return int(state[0][1:])
        return None

    def wait(self, what, test, limit_s=60):
        """Until test() gives something, polling; at most limit_s."""
        end = time.monotonic() + limit_s
        while time.monotonic() < end:
            value = test()
            if value:
                return value
            time.sleep(0.1)
        raise Failed("no %s within %d s" % (what, limit_s))

    def current(self, node):
        """NODE holds the stream up to date: it leads it, or its leader says so."""
        leader = self.leader([n for n in (1, 2, 3) if n != node] + [node])
        if not leader:
            return False
        if leader == node:
            return True
        text = self.http(leader, "/jsz?acc=ROOMS&streams=true")
        if not text:
            return False
        for account in json.loads(text).get("account_details") or []:
            for stream in account.get("stream_detail") or []:
                if stream["name"] == "SELVARN":
                    for replica in (stream.get("cluster") or {}).get("replicas") or []:
                        if replica["name"] == "n%d" % node:
                            return replica.get("current", False)
        return False


class Bots:
    """One selvarn-room-bots play process in a host's namespace; its event lines are read as they
    come."""

    def __init__(self, network, host, bots, cluster, room, seats, entries, folder, deadline):
        self.report = os.path.join(folder, "%s.json" % host)
        self.events = open(os.path.join(folder, "%s.events" % host), "w")
        self.lines = []
        self.cond = threading.Condition()
        command = network.exec(host, bots, "play", "--servers", cluster.servers(), "--room", room,
                               "--players", "4", "--seats", seats, "--entries", str(entries),
                               "--deadline-s", str(deadline), "--report", self.report,
                               "--events")
        self.errors = open(os.path.join(folder, "%s.err" % host), "w")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.errors,
                                        text=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.events.write(line)
            self.events.flush()
            with self.cond:
                self.lines.append(line.split())
                self.cond.notify_all()

    def wait_for(self, test, limit_s):
        """Until an event line passes test; returns it."""
        end = time.monotonic() + limit_s
        seen = 0
        with self.cond:
            while True:
                while seen < len(self.lines):
                    line = self.lines[seen]
                    seen += 1
                    if test(line):
                        return line
                left = end - time.monotonic()
                if left <= 0 or self.process.poll() is not None and seen == len(self.lines):
                    raise Failed("the bots never reached the fault's moment")
                self.cond.wait(min(left, 0.5))

    def finish(self, limit_s):
        try:
            self.process.wait(limit_s)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failed("the bots did not finish")
        self.reader.join(5)
        if self.process.returncode != 0:
            self.errors.flush()
            with open(self.errors.name) as f:
                raise Failed("the bots ended with status %d: %s"
                             % (self.process.returncode, f.read()[-2000:]))
        with open(self.report) as f:
            return json.load(f)


class Screen:
    """One selvarn-replay room client in a host's namespace: its log (standard output) goes to a
    file, its lines on standard error (how each message was judged, the server's
    acknowledgements, the room's notices) are read as they come, each with the time it came."""

    def __init__(self, network, host, replay, label, arguments, folder, typed=""):
        self.label = label
        self.out = os.path.join(folder, "%s.log" % label)
        self.record = os.path.join(folder, "%s.entries" % label)
        self.errors = open(os.path.join(folder, "%s.err" % label), "w")
        self.judged = []  # (sequence, verdict, ms)
        self.acks = []    # (sequence, message id, ms)
        self.read_back = set()  # the sequences of its own messages it read back
        self.cond = threading.Condition()
        with open(self.out, "wb") as out:
            self.process = subprocess.Popen(
                network.exec(host, replay, *arguments, "--keys", os.path.join(folder, "keys-" +
                                                                              label),
                             "--record", self.record),
                stdin=subprocess.PIPE, stdout=out, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        # Standard input stays open: the run ends at the entry asked for (--until).
        self.write(typed)

    def write(self, text):
        if text and not self.process.stdin.closed:
            try:
                self.process.stdin.write(text.encode())
                self.process.stdin.flush()
            except (BrokenPipeError, ValueError):  # the screen has ended (its last entry)
                pass

    def read(self):
        for raw in self.process.stderr:
            line = raw.decode(errors="replace")
            self.errors.write(line)
            self.errors.flush()
            words = line.split()
            with self.cond:
                if len(words) >= 3 and words[0] == "room:" and words[1].startswith("#"):
                    sequence = int(words[1][1:])
                    if words[2] == "acknowledged" and len(words) == 4:
                        self.acks.append((sequence, words[3], now_ms()))
                    elif words[2:] == ["read", "back"]:
                        self.read_back.add(sequence)
                    else:
                        self.judged.append((sequence, words[2], now_ms()))
                self.cond.notify_all()

    def counted(self):
        with self.cond:
            return sum(1 for j in self.judged if j[1] == "counted")

    def wait_counted(self, count, limit_s):
        """Until this screen has counted COUNT messages of the room."""
        end = time.monotonic() + limit_s
        with self.cond:
            while sum(1 for j in self.judged if j[1] == "counted") < count:
                left = end - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise Failed("%s never counted %d messages (%d%s)" % (
                        self.label, count, sum(1 for j in self.judged if j[1] == "counted"),
                        "" if left <= 0 else "; it has ended, status %s: at its last entry"
                        " (0) the fault wants a longer game" % self.process.returncode))
                self.cond.wait(min(left, 0.5))

    def tail(self, size=4000):
        with open(self.out, "rb") as f:
            f.seek(max(0, os.path.getsize(self.out) - size))
            return f.read().decode(errors="replace")

    def finish(self, limit_s):
        try:
            self.process.wait(limit_s)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failed("%s did not reach the last entry" % self.label)
        self.reader.join(5)
        self.process.stdin.close()
        if self.process.returncode != 0:
            with open(self.errors.name) as f:
                raise Failed("%s ended with status %d: %s" % (
                    self.label, self.process.returncode, f.read()[-2000:]))

    def log(self, opener=False):
        with open(self.out, "rb") as f:
            text = f.read()
        # The opener's first line is the room's link.
        return text.split(b"\n", 1)[1] if opener else text

    def entries(self):
        with open(self.record, "rb") as f:
            return f.read()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class PageScreen:
    """The page in Debian's Chromium, headless, in the page host's namespace (page_screen.py),
    given the room's link with every node's WebSocket address: it watches the game."""

    def __init__(self, network, page, link, websockets, folder):
        self.label = "page"
        self.folder = folder
        self.reads = []  # (sequence, ms)
        self.said = {}
        self.cond = threading.Condition()
        fragment = link.split("#", 1)[1] + "&ws=" + websockets
        self.errors = open(os.path.join(folder, "page.err"), "w")
        self.process = subprocess.Popen(
            network.exec("page", "/usr/bin/python3", PAGE_SCREEN, page, fragment),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.errors, text=True,
            env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            kind, _, rest = line.rstrip("\n").partition(" ")
            with self.cond:
                if kind == "read":
                    sequence, ms = rest.split()
                    self.reads.append((int(sequence), int(ms)))
                else:
                    self.said[kind] = rest
                self.cond.notify_all()

    def wait_read(self, sequence, limit_s):
        end = time.monotonic() + limit_s
        with self.cond:
            while not any(read >= sequence for read, _ms in self.reads):
                left = end - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise Failed("the page never read the room: %s" % open(
                        self.errors.name).read()[-1000:])
                self.cond.wait(min(left, 0.5))

    def seen_ms(self, sequence):
        with self.cond:
            times = [ms for read, ms in self.reads if read >= sequence]
        if not times:
            raise Failed("the page never read message %d" % sequence)
        return times[0]

    def finish(self, last_sequence, limit_s=400):
        """Tells the page where the room ends; its entries and its log once it has played them
        out."""
        self.process.stdin.write("end %d\n" % last_sequence)
        self.process.stdin.flush()
        try:
            self.process.wait(limit_s)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failed("the page did not play the room out")
        self.reader.join(5)
        if self.process.returncode != 0 or "log" not in self.said:
            self.errors.flush()
            with open(self.errors.name) as f:
                raise Failed("the page ended with status %d: %s"
                             % (self.process.returncode, f.read()[-2000:]))
        errors = json.loads(self.said["errors"])
        if errors:
            raise Failed("the page's errors: %s" % errors)
        log = json.loads(self.said["log"])
        with open(os.path.join(self.folder, "page.log"), "w") as f:
            f.write(log)
        return int(self.said["entries"]), log

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def now_ms():
    return int(time.time() * 1000)


class Game:
    """A room of four seats on the cluster: the opener's screen (seats 1 to 3, the computer's,
    on the steady host; it types the number of players and its names), seat 4's screen (played
    from standard input, on the faulted host: its lines given one at a time, so the game goes on
    as far as the test lets it), a watching screen on each
    host, and, where a page is given, the page in Chromium on a host of its own. Every screen
    ends at entry ENTRIES."""

    def __init__(self, network, cluster, replay, folder, entries, seed, page=None):
        self.network = network
        self.cluster = cluster
        self.replay = replay
        self.folder = folder
        self.entries = entries
        self.seed = seed
        until = ["--until", str(entries)]
        self.opener = Screen(network, "steady", replay, "opener", [
            "--open", cluster.addresses(), "--players", "4", "--seed", str(seed), "--name", "Anna",
            "--computer", "1,2,3", *until], folder, "4\nAnna\nBert\nCato\n")
        self.link = self.wait_link()
        self.seat4 = Screen(network, "faulted", replay, "seat4", [
            "--room", self.link, "--name", "Dora", "--seats", "4", *until], folder, "Dora\n")
        self.given = 1
        self.watchers = [
            Screen(network, host, replay, "watch-" + host, ["--room", self.link, "--watch", *until],
                   folder) for host in ("steady", "faulted")]
        self.screens = [self.opener, self.seat4] + self.watchers
        self.page = PageScreen(network, page, self.link, cluster.websockets(), folder) \
            if page else None
        # The game goes on while the opener has counted fewer messages than this: seat 4's screen
        # is given its next line when it has none left to send. Past it the game stops at seat
        # 4's next prompt.
        self.budget = 0
        self.done = False
        self.pacer = threading.Thread(target=self.pace, daemon=True)
        self.pacer.start()
        if self.page:
            # The page is in the game before any fault: it has read the room's opening.
            self.page.wait_read(1, 180)

    def waiting(self):
        """The lines given to seat 4's screen that it has not sent yet."""
        with self.seat4.cond:
            sent = len(self.seat4.read_back) - 1  # less its claim of the seat
        return max(0, self.given - max(sent, 0))

    def give(self):
        """Seat 4's next line: "0" (on to the next) at every prompt but its name."""
        self.given += 1
        self.seat4.write("0\n")
        with open(os.path.join(self.folder, "seat4.given"), "a") as f:
            f.write("%d %d %d\n" % (now_ms(), self.given, len(self.seat4.read_back)))

    def pace(self):
        while not self.done:
            if self.opener.counted() < self.budget and self.waiting() == 0:
                self.give()
            with self.seat4.cond:
                self.seat4.cond.wait(0.05)

    def wait_link(self):
        end = time.monotonic() + 60
        while time.monotonic() < end:
            with open(self.opener.out, "rb") as f:
                first = f.read()
            if b"\n" in first:
                return first.split(b"\n", 1)[0].decode()
            if self.opener.process.poll() is not None:
                break
            time.sleep(0.05)
        raise Failed("the room was not opened: %s" % open(self.opener.errors.name).read()[-500:])

    def go_on(self, more, limit_s=180):
        """Until every replay screen has counted MORE messages beyond what the opener had."""
        target = self.opener.counted() + more
        self.budget = target
        for screen in self.screens:
            screen.wait_counted(target, limit_s)

    def running(self, more=20):
        """Lets the game go on MORE messages without waiting: a fault then strikes mid-game."""
        self.budget = self.opener.counted() + more

    def stopped_at_seat4(self, limit_s=120):
        """Until the game waits at seat 4's prompt with no line given: every screen has counted
        the same messages and seat 4's screen shows its own turn."""
        self.budget = 0
        end = time.monotonic() + limit_s
        while True:
            counts = {screen.counted() for screen in self.screens}
            if len(counts) == 1 and self.waiting() == 0 and seat_shown(self.seat4) == 4:
                return
            if time.monotonic() > end:
                raise Failed("the game never stopped at seat 4's prompt")
            with self.seat4.cond:
                self.seat4.cond.wait(0.05)

    def finish(self, limit_s=300):
        self.budget = float("inf")
        for screen in self.screens:
            screen.finish(limit_s)

    def kill(self):
        self.done = True
        for screen in self.screens + ([self.page] if self.page else []):
            screen.kill()


def replayed(network, cluster, replay, folder, link, entries, label="replayed"):
    """The room read afresh by selvarn-replay from its first message: the screen, once it has
    ended. A screen that cannot follow the room when it joins says so and ends (status 6), as a
    player is told and tries again: so does this, at most three times, each try written down."""
    for attempt in range(3):
        name = label if attempt == 0 else "%s-%d" % (label, attempt + 1)
        screen = Screen(network, "steady", replay, name, ["--room", link, "--watch", "--until",
                                                          str(entries)], folder)
        try:
            screen.finish(120)
            return screen
        except Failed as e:
            if screen.process.returncode != 6 or attempt == 2:
                raise
            JOIN_RETRIES.append("%s: %s" % (name, str(e).strip().splitlines()[-1]))
            # A new consumer needs the cluster's metadata leader, which a node resumed after a
            # pause can cost the cluster for a while: the next try once there is one.
            cluster.wait("metadata leader", cluster.meta_leader, 120)


# The fresh replays that could not follow the room at their first try (reported).
JOIN_RETRIES = []


def verify(game, bots, fault_ends):
    """Holds every screen's log and the acknowledgements against the room as selvarn-replay reads
    it afresh, and the raw stream; returns the figures."""
    final = replayed(game.network, game.cluster, game.replay, game.folder, game.link, game.entries)
    log = final.log()
    entries = final.entries()
    if entries.count(b"\n") != game.entries:
        raise Failed("the replayed room has %d entries of %d" % (entries.count(b"\n"),
                                                                 game.entries))
    judged = [(j[0], j[1]) for j in final.judged]
    for screen in game.screens:
        if screen.log(opener=screen is game.opener) != log:
            raise Failed("%s's log differs from the replayed room's" % screen.label)
        if screen.entries() != entries:
            raise Failed("%s's entries differ from the replayed room's" % screen.label)
        # Each screen judged the messages it read as the replay does (up to where it ended).
        mine = [(j[0], j[1]) for j in screen.judged]
        if mine != judged[:len(mine)]:
            raise Failed("%s judged the room's messages otherwise" % screen.label)
    # The raw stream: every acknowledged message at the sequence it was acknowledged with, no
    # message id twice.
    stream = read_room(game.network, game.cluster, bots, game.folder,
                       room_id(game.link))["rooms"][0]["messages"]
    by_sequence = {m[0]: m for m in stream}
    ids = [m[2] for m in stream]
    duplicates = len(ids) - len(set(ids))
    acks = sorted((a[2], a[0], a[1]) for s in game.screens for a in s.acks)
    lost = sum(1 for _ms, sequence, ident in acks
               if sequence not in by_sequence or by_sequence[sequence][2] != ident)
    if lost:
        raise Failed("%d acknowledged messages lost" % lost)
    if duplicates:
        raise Failed("%d messages in the stream twice" % duplicates)
    # The replay ends at the game's last entry; the stream may hold a message or two sent after
    # it before the screens ended.
    if [m[0] for m in stream][:len(judged)] != [j[0] for j in judged]:
        raise Failed("the replay did not judge the stream's messages in order")
    if game.page is not None:
        # The page reads the room to its end: its log is the room's replayed to as many
        # entries as it counted.
        page_entries, page_log = game.page.finish(stream[-1][0])
        if page_entries < game.entries:
            raise Failed("the page counted %d entries of %d" % (page_entries, game.entries))
        room = final if page_entries == game.entries else replayed(
            game.network, game.cluster, game.replay, game.folder, game.link, page_entries,
            "replayed-page")
        # What the page shows of the log (its last lines, as the page keeps them) after those
        # entries, as the plain run of them says.
        plain = subprocess.run([game.replay, "--seed", str(game.seed), "--log"],
                               input=room.entries(), stdout=subprocess.PIPE, check=True)
        shown = json.loads(plain.stdout.decode().rstrip("\n").rsplit("\n", 1)[-1])
        if page_log != shown:
            raise Failed("the page's log differs from the replayed room's")
    # Time to go on after each fault: the first message acknowledged after its end, counted on
    # every screen.
    go_on = []
    slowest = []
    for end in fault_ends:
        after = [sequence for ms, sequence, _ident in acks if ms >= end]
        if not after:
            raise Failed("nothing acknowledged after the fault")
        seen = []
        for screen in game.screens:
            times = [ms for sequence, _verdict, ms in screen.judged if sequence == after[0]]
            if not times:
                raise Failed("%s never read message %d" % (screen.label, after[0]))
            seen.append((times[0], screen.label))
        if game.page is not None:
            seen.append((game.page.seen_ms(after[0]), "page"))
        go_on.append(max(seen)[0] - end)
        # Which screen was the last to read it, and when the server acknowledged it.
        slowest.append("#%d acknowledged after %d ms, last read by the %s" % (
            after[0], min(ms for ms, sequence, _ident in acks if sequence == after[0]) - end,
            max(seen)[1]))
    # How late the room's messages came to seat 4's screen (the one on the faulted host): from
    # the server's acknowledgement to that screen's reading it.
    acked_at = {}
    for ms, sequence, _ident in acks:
        acked_at.setdefault(sequence, ms)
    late = sorted(ms - acked_at[sequence] for sequence, _verdict, ms in game.seat4.judged
                  if sequence in acked_at)
    p99 = late[min(len(late) - 1, len(late) * 99 // 100)] if late else None
    return {"acknowledged": len({a[2] for a in acks}), "acks": len(acks), "lost": lost,
            "seat4_p99_ms": p99,
            "duplicated": duplicates, "go_on_ms": go_on, "went_on": slowest,
            "entries": game.entries,
            "messages": len(stream)}


def room_id(link):
    for field in link.split("#", 1)[1].split("&"):
        if field.startswith("room="):
            return field[5:]
    raise Failed("no room in the link %s" % link)


def read_room(network, cluster, bots, folder, room):
    replay_file = os.path.join(folder, "replay-%s.json" % room)
    result = run(*network.exec("steady", bots, "read", "--servers", cluster.servers(), "--room",
                               room, "--report", replay_file), check=False)
    if result.returncode != 0:
        raise Failed("reading the room's stream: " + result.stderr.strip())
    with open(replay_file) as f:
        return json.load(f)


def play(network, cluster, tools, folder, entries, fault, seed):
    """One whole game with FAULT(game) in it; returns the figures."""
    game = Game(network, cluster, tools.replay, folder, entries, seed, tools.page)
    try:
        fault_ends, notes = fault(game)
        game.finish()
        del JOIN_RETRIES[:]
        figures = verify(game, tools.bots, fault_ends)
    finally:
        game.kill()
    if JOIN_RETRIES:
        notes += "; the fresh replay joined again: " + " | ".join(JOIN_RETRIES)
    figures["notes"] = notes
    return figures


# The faults. Each is given the cluster and the network and returns (fault(game) -> (ends,
# notes), the game's entries).

def leader_kill(cluster, network):
    def fault(game):
        ends = []
        game.go_on(40)
        first = cluster.wait("stream leader", cluster.leader)
        game.running()
        os.kill(cluster.pid(first), signal.SIGKILL)
        ends.append(now_ms())
        others = [n for n in (1, 2, 3) if n != first]
        # The game goes on under a leader elected among the two others.
        cluster.wait("new leader", lambda: cluster.leader(others) in others)
        game.go_on(40)
        cluster.start(first)
        cluster.wait("node %d current" % first, lambda: cluster.current(first))
        game.go_on(20)
        leader = cluster.wait("stream leader", cluster.leader)
        game.running()
        os.kill(cluster.pid(leader), signal.SIGKILL)
        ends.append(now_ms())
        game.go_on(40)
        cluster.start(leader)
        cluster.wait("node %d current" % leader, lambda: cluster.current(leader))
        return ends, "killed n%d (leader), then n%d (leader after n%d rejoined)" % (
            first, leader, first)
    return fault, 400


def pause(cluster, network):
    def fault(game):
        game.go_on(40)
        leader = cluster.wait("stream leader", cluster.leader)
        pid = cluster.pid(leader)
        game.running()
        os.kill(pid, signal.SIGSTOP)
        try:
            time.sleep(PAUSE_S)  # the fault's own length
        finally:
            os.kill(pid, signal.SIGCONT)
        end = now_ms()
        game.go_on(40)
        cluster.wait("node %d current" % leader, lambda: cluster.current(leader))
        return [end], "n%d (leader) stopped %d s" % (leader, PAUSE_S)
    return fault, 300


def seat_shown(screen):
    """The seat whose turn the screen's log shows last ("..., spiller K")."""
    text = screen.tail()
    at = text.rfind(", spiller ")
    return int(text[at + 10]) if at >= 0 and text[at + 10:at + 11].isdigit() else None


def partition(cluster, network):
    def fault(game):
        ends = []
        notes = []
        # At seat 4's own prompt: the game stopped there, waiting for it; its line is typed
        # while it is cut off.
        game.go_on(30)
        game.stopped_at_seat4()
        network.partition("faulted")
        try:
            game.give()
            notes.append("at its own prompt (typed meanwhile)")
            time.sleep(PARTITION_S)
        finally:
            network.heal("faulted")
        ends.append(now_ms())
        # At another's: right after seat 4's line went out, while the computer plays the others.
        game.go_on(30)
        game.stopped_at_seat4()
        game.give()
        end = time.monotonic() + 60
        while game.waiting() or seat_shown(game.seat4) == 4:
            if time.monotonic() > end:
                raise Failed("seat 4's line did not go out")
            with game.seat4.cond:
                game.seat4.cond.wait(0.01)
        network.partition("faulted")
        try:
            notes.append("at seat %s's" % seat_shown(game.seat4))
            time.sleep(PARTITION_S)
        finally:
            network.heal("faulted")
        ends.append(now_ms())
        game.go_on(30)
        return ends, "seat 4's host cut off %d s %s" % (PARTITION_S, ", then ".join(notes))
    return fault, 400


def slow_link(cluster, network):
    def fault(game):
        game.go_on(60, 600)
        return [], "seat 4's host's link 150 ms +- 50 ms, 5 % loss, the whole game"
    return fault, 200


def restart(cluster, network):
    def fault(game):
        game.go_on(40)
        game.running()
        cluster.stop()
        # The fault ends when the operator starts the cluster again (the script returns once
        # the stream has a leader, by which time the game may have gone on).
        end = now_ms()
        cluster.start()
        game.go_on(40)
        return [end], "all three stopped and started on their stores"
    return fault, 300


# Where the truncated node's stream blocks are cut, one after another in each game: at half,
# one byte short of the end (a record cut in its checksum) and to nothing.
CUTS = [("half", lambda size: size // 2), ("one byte short", lambda size: size - 1),
        ("to nothing", lambda size: 0)]


def truncate(cluster, network):
    def fault(game):
        ends = []
        said_all = []
        for how, cut_at in CUTS:
            game.go_on(40)
            leader = cluster.wait("stream leader", cluster.leader)
            node = 1 + leader % 3  # a follower
            game.running()
            cluster.stop(node)
            stream = os.path.join(cluster.store, "n%d" % node, "jetstream", "jetstream",
                                  "ROOMS", "streams", "SELVARN")
            blocks = os.path.join(stream, "msgs")
            cut = []
            for name in sorted(os.listdir(blocks)):
                if name.endswith(".blk"):
                    path = os.path.join(blocks, name)
                    size = os.path.getsize(path)
                    os.truncate(path, cut_at(size))
                    cut.append("%s %d -> %d bytes" % (name, size, cut_at(size)))
            log = os.path.join(cluster.store, "n%d" % node, "server.log")
            before = os.path.getsize(log)
            notes = []
            try:
                cluster.start(node)
            except Failed as e:
                # What an operator does with a node that will not start on its copy: the copy
                # goes, the node starts without it and takes the room again from the leader.
                notes.append("it did not start (%s); its copy of the stream removed, started "
                             "again" % e)
                cluster.stop(node)
                shutil.rmtree(stream)
                cluster.start(node)
            ends.append(now_ms())
            cluster.wait("node %d current" % node, lambda: cluster.current(node))
            game.go_on(40)
            with open(log) as f:
                f.seek(before)
                said = [line.split("] ", 1)[-1].strip() for line in f
                        if "SELVARN" in line and ("WRN" in line or "ERR" in line)]
            notes.append("it said: %s" % (" | ".join(said[-3:]) or "nothing"))
            said_all.append("n%d's blocks cut %s (%s); %s" % (
                node, how, ", ".join(cut) or "no block", "; ".join(notes)))
        return ends, " || ".join(said_all)
    # Later in the game seat 4's turns come 150 to 170 messages apart, and each cut waits for
    # two of them (a cluster slow to start again may let the game past a third): 700 entries
    # were once used up before the last cut's game went on.
    return fault, 1400


def verify_bots(reports, replay, entries, fault_ends):
    """The bots' games (the full room, the idle purge): holds the screens' logs and the
    acknowledgements against the replayed stream; returns the figures."""
    messages = replay["rooms"][0]["messages"]
    by_sequence = {m[0]: m for m in messages}
    ids = [m[2] for m in messages]
    duplicates = len(ids) - len(set(ids))
    for m in messages:
        if m[2] != m[3]:
            raise Failed("message %d: its id is not its body's SHA-256" % m[0])
    # The replayed game: an entry counts at its place only.
    counted = []
    for m in messages:
        if m[1] == len(counted):
            counted.append([m[0], m[1], m[2]])
    if len(counted) != entries:
        raise Failed("the replayed room has %d entries of %d" % (len(counted), entries))
    prompts = [c[1] for c in counted]
    if len(set(prompts)) != len(prompts):
        raise Failed("an entry counted twice")
    acked = 0
    lost = 0
    for report in reports:
        room = report["rooms"][0]
        for ack_id, sequence, _duplicate, _ms in room["acks"]:
            acked += 1
            held = by_sequence.get(sequence)
            if not held or held[2] != ack_id:
                lost += 1
        for screen in room["screens"]:
            log = [[c[0], c[1], c[2]] for c in screen["log"]]
            if log != counted:
                raise Failed("seat %d's log differs from the stream's" % screen["seat"])
    if lost:
        raise Failed("%d acknowledged entries lost" % lost)
    if duplicates:
        raise Failed("%d entries in the stream twice" % duplicates)
    # Time to go on after each fault: the first entry acknowledged after its end, shown on every
    # screen.
    received = {}
    for report in reports:
        for screen in report["rooms"][0]["screens"]:
            for c in screen["log"]:
                received.setdefault(c[2], []).append(c[3])
    acks = sorted((a[3], a[0]) for r in reports for a in r["rooms"][0]["acks"])
    go_on = []
    for end in fault_ends:
        after = [ident for ms, ident in acks if ms >= end]
        if not after:
            raise Failed("nothing acknowledged after the fault")
        go_on.append(max(received[after[0]]) - end)
    unique_acks = len({a[0] for r in reports for a in r["rooms"][0]["acks"]})
    return {"acknowledged": unique_acks, "acks": acked, "lost": lost, "duplicated": duplicates,
            "go_on_ms": go_on}


def full_room(network, cluster, bots, folder):
    """A room that may hold FULL_ROOM messages, played by four seats that want more: the entry
    beyond is refused and the players are told; what the room holds stays, acknowledged, on every
    screen."""
    room = "f%x" % (now_ms() % (1 << 40))
    players = Bots(network, "steady", bots, cluster, room, "1,2,3,4", FULL_ROOM + 30, folder, 120)
    report = players.finish(150)
    if not report["finished"] or not report["rooms"][0]["full"]:
        raise Failed("the full room was not told so")
    players.wait_for(lambda line: line[:2] == ["full", "room"], 5)
    replay = read_room(network, cluster, bots, folder, room)
    figures = verify_bots([report], replay, FULL_ROOM, [])
    if figures["acknowledged"] != FULL_ROOM:
        raise Failed("%d entries acknowledged in a room of %d"
                     % (figures["acknowledged"], FULL_ROOM))
    refused = sum(report["rooms"][0]["errors"].values())
    figures["notes"] = "a room of %d messages: entry %d refused (%s), %d refusals in all" % (
        FULL_ROOM, FULL_ROOM + 1, ", ".join(sorted(report["rooms"][0]["errors"])), refused)
    figures["slow_p99_ms"] = report["latency_ms"]["p99"]
    return figures


def idle_purge(network, cluster, bots, folder):
    """Two rooms played one after the other; the operator's script purges the rooms last written
    to before a time between them: the first is emptied, the second keeps every entry."""
    rooms = []
    for index in range(2):
        room = "p%d%x" % (index, now_ms() % (1 << 40))
        players = Bots(network, "steady", bots, cluster, room, "1,2,3,4", 12, folder, 60)
        report = players.finish(90)
        if not report["finished"]:
            raise Failed("room %s was not played out" % room)
        replay = read_room(network, cluster, bots, folder, room)
        verify_bots([report], replay, 12, [])
        rooms.append((room, report, replay["rooms"][0]["messages"]))
    # Between the first room's last message and the second's first, by the server's clock.
    cut_ns = (rooms[0][2][-1][4] + rooms[1][2][0][4]) // 2
    cut = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(cut_ns // 10**9)) + \
        ".%06dZ" % (cut_ns % 10**9 // 1000)
    result = run(*network.exec("n1", os.path.join(ROOT, "scripts", "room-admin"), "--server",
                               "%s:%d" % (NODE_IPS[0], BASE_PORT), "--password-file",
                               os.path.join(cluster.store, "operator-password"), "purge-idle",
                               "--before", cut), check=False)
    if result.returncode != 0 or "1 idle rooms purged" not in result.stdout:
        raise Failed("the purge: %s %s" % (result.stdout.strip(), result.stderr.strip()))
    first = read_room(network, cluster, bots, folder, rooms[0][0])["rooms"][0]["messages"]
    second = read_room(network, cluster, bots, folder, rooms[1][0])
    if first:
        raise Failed("the idle room kept %d messages" % len(first))
    figures = verify_bots([rooms[1][1]], second, 12, [])
    if second["rooms"][0]["messages"] != rooms[1][2]:
        raise Failed("the room in use changed")
    figures["notes"] = "rooms before %s purged: the idle one emptied, the other kept its %d" % (
        cut, len(rooms[1][2]))
    figures["slow_p99_ms"] = rooms[1][1]["latency_ms"]["p99"]
    return figures


FAULTS = {"leader-kill": leader_kill, "pause": pause, "partition": partition,
          "slow-link": slow_link, "restart": restart, "truncate": truncate,
          "full-room": None, "idle-purge": None}


# Each fault's game has a seed of its own, the same every run.
SEEDS = {"leader-kill": 7101, "pause": 7102, "partition": 7103, "slow-link": 7104,
         "restart": 7105, "truncate": 7106}


def one(name, tools, table):
    bots = tools.bots
    tag = "%x" % (os.getpid() % 0xFFFF) + name[:2]
    network = Network(tag)
    folder = tempfile.mkdtemp(prefix="selvarn-faults-")
    try:
        network.up()
        cluster = Cluster(network, os.path.join(folder, "cluster"))
        if name == "full-room":
            cluster.start(per_room=FULL_ROOM)
            figures = full_room(network, cluster, bots, folder)
        elif name == "idle-purge":
            cluster.start()
            figures = idle_purge(network, cluster, bots, folder)
        else:
            cluster.start()
            if name == "slow-link":
                network.slow("faulted", folder, 150, 50, 5)
            fault, entries = FAULTS[name](cluster, network)
            figures = play(network, cluster, tools, folder, entries, fault, SEEDS[name])
        if name == "truncate":
            counts = cluster.wait("every node's copy", lambda: (lambda c: c if len(set(c)) == 1
                                  else None)([(cluster.stream(n) or (None, -1))[1]
                                              for n in (1, 2, 3)]))
            figures["notes"] += "; afterwards every node holds %d messages" % counts[0]
        row = {"fault": name, **figures}
        table.append(row)
        print("PASS %s: %s" % (name, json.dumps(row)), flush=True)
        return True
    except Exception as e:  # every failure of one fault is reported, and the next one runs
        detail = e.stderr if isinstance(e, subprocess.CalledProcessError) else ""
        print("FAIL %s: %s %s (files in %s)" % (name, e, detail or "", folder), flush=True)
        folder = None
        return False
    finally:
        network.down()
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bots", required=True,
                        help="selvarn-room-bots: the full room's and the purge's players, and the"
                        " raw reading of a room's stream")
    parser.add_argument("--replay", required=True,
                        help="selvarn-replay: the screens of every fault's game")
    parser.add_argument("--page", help="the built page (index.html): one screen of every game")
    parser.add_argument("--faults", default=",".join(FAULTS))
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--table")
    args = parser.parse_args()
    tools = argparse.Namespace(bots=os.path.abspath(args.bots),
                               replay=os.path.abspath(args.replay),
                               page=args.page and os.path.abspath(args.page))
    if tools.page and not os.path.exists(tools.page):
        print("run_faults: no page at %s (scripts/web --build builds it)" % tools.page,
              file=sys.stderr)
        return 1
    if os.geteuid() != 0:
        print("run_faults: the namespaces need root", file=sys.stderr)
        return 1
    for tool in ("ip", "nft", "nats-server", "vde_switch", "wirefilter"):
        if not shutil.which(tool):
            print("run_faults: %s is missing (scripts/install-deps test installs it)" % tool,
                  file=sys.stderr)
            return 1
    table = []
    good = bad = 0
    for round_ in range(args.repeat):
        for name in args.faults.split(","):
            if name not in FAULTS:
                print("run_faults: no fault %s" % name, file=sys.stderr)
                return 2
            if one(name, tools, table):
                good += 1
            else:
                bad += 1
    if args.table:
        with open(args.table, "w") as f:
            json.dump(table, f, indent=1)
    print("%d passed, %d failed" % (good, bad))
    return 0 if bad == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
