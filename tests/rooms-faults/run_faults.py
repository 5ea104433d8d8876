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
CLUSTER = os.path.join(ROOT, "scripts", "room-cluster")
BASE_PORT = 14400
NODE_IPS = ["10.77.0.1", "10.77.0.2", "10.77.0.3"]
STEADY_IP = "10.77.0.11"   # the screens of seats 1 to 3
FAULTED_IP = "10.77.0.12"  # the screen of seat 4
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
                      "steady": STEADY_IP, "faulted": FAULTED_IP}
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


def prompt_line(seat=None, at_least=0):
    """An event 'prompt K seat S ...' of a screen's own prompt."""
    def test(line):
        return (len(line) >= 4 and line[0] == "prompt" and int(line[1]) >= at_least and
                (seat is None or int(line[3]) == seat))
    return test


def counted_line(at_least, seat_not=None):
    """An event 'counted K seat S ...': the faulted screen has counted entry K, whose next prompt
    is not seat_not's."""
    def test(line):
        return (len(line) >= 4 and line[0] == "counted" and int(line[1]) >= at_least and
                (seat_not is None or (int(line[1]) + 1) % 4 + 1 != seat_not))
    return test


def now_ms():
    return int(time.time() * 1000)


def verify(reports, replay, entries, fault_ends):
    """Holds the screens' logs and the acknowledgements against the replayed stream; returns the
    figures."""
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


def read_room(network, cluster, bots, folder, room):
    replay_file = os.path.join(folder, "replay-%s.json" % room)
    result = run(*network.exec("steady", bots, "read", "--servers", cluster.servers(), "--room",
                               room, "--report", replay_file), check=False)
    if result.returncode != 0:
        raise Failed("replaying the room: " + result.stderr.strip())
    with open(replay_file) as f:
        return json.load(f)


def game(network, cluster, bots, folder, entries, fault, deadline=300):
    """One whole game with FAULT(steady, faulted) in it; returns the figures."""
    room = "f%x" % (now_ms() % (1 << 40))
    steady = Bots(network, "steady", bots, cluster, room, "1,2,3", entries, folder, deadline)
    faulted = Bots(network, "faulted", bots, cluster, room, "4", entries, folder, deadline)
    try:
        fault_ends, notes = fault(steady, faulted)
        reports = [steady.finish(deadline), faulted.finish(deadline)]
    finally:
        for b in (steady, faulted):
            if b.process.poll() is None:
                b.process.kill()
    for r in reports:
        if not r["finished"]:
            raise Failed("a screen did not reach the last entry")
    replay = read_room(network, cluster, bots, folder, room)
    figures = verify(reports, replay, entries, fault_ends)
    figures["notes"] = notes
    figures["slow_p99_ms"] = reports[1]["latency_ms"]["p99"]
    return figures


# The faults. Each is given the cluster and returns fault(steady, faulted) -> (ends, notes).

def leader_kill(cluster, network):
    def fault(steady, faulted):
        ends = []
        steady.wait_for(prompt_line(at_least=20), 120)
        first = cluster.wait("stream leader", cluster.leader)
        os.kill(cluster.pid(first), signal.SIGKILL)
        ends.append(now_ms())
        others = [n for n in (1, 2, 3) if n != first]
        # The game goes on under a leader elected among the two others.
        cluster.wait("new leader", lambda: cluster.leader(others) in others)
        steady.wait_for(prompt_line(at_least=60), 120)
        cluster.start(first)
        cluster.wait("node %d current" % first, lambda: cluster.current(first))
        steady.wait_for(prompt_line(at_least=90), 120)
        leader = cluster.wait("stream leader", cluster.leader)
        os.kill(cluster.pid(leader), signal.SIGKILL)
        ends.append(now_ms())
        steady.wait_for(prompt_line(at_least=130), 120)
        cluster.start(leader)
        cluster.wait("node %d current" % leader, lambda: cluster.current(leader))
        return ends, "killed n%d (leader), then n%d (leader after n%d rejoined)" % (
            first, leader, first)
    return fault, 170


def pause(cluster, network):
    def fault(steady, faulted):
        steady.wait_for(prompt_line(at_least=20), 120)
        leader = cluster.wait("stream leader", cluster.leader)
        pid = cluster.pid(leader)
        os.kill(pid, signal.SIGSTOP)
        try:
            time.sleep(PAUSE_S)  # the fault's own length
        finally:
            os.kill(pid, signal.SIGCONT)
        end = now_ms()
        steady.wait_for(prompt_line(at_least=60), 120)
        cluster.wait("node %d current" % leader, lambda: cluster.current(leader))
        return [end], "n%d (leader) stopped %d s" % (leader, PAUSE_S)
    return fault, 100


def partition(cluster, network):
    def fault(steady, faulted):
        ends = []
        faulted.wait_for(prompt_line(seat=4, at_least=15), 120)
        network.partition("faulted")
        try:
            time.sleep(PARTITION_S)
        finally:
            network.heal("faulted")
        ends.append(now_ms())
        # Then during another seat's prompt: right after seat 4's entry came back to its screen.
        faulted.wait_for(counted_line(at_least=40, seat_not=4), 120)
        network.partition("faulted")
        try:
            time.sleep(PARTITION_S)
        finally:
            network.heal("faulted")
        ends.append(now_ms())
        return ends, "seat 4 cut off %d s at its prompt, then %d s at another's" % (
            PARTITION_S, PARTITION_S)
    return fault, 80


def slow_link(cluster, network):
    def fault(steady, faulted):
        faulted.wait_for(prompt_line(seat=4, at_least=40), 300)
        return [], "seat 4's link 150 ms +- 50 ms, 5 % loss, the whole game"
    return fault, 60


def restart(cluster, network):
    def fault(steady, faulted):
        steady.wait_for(prompt_line(at_least=20), 120)
        cluster.stop()
        # The fault ends when the operator starts the cluster again (the script returns once
        # the stream has a leader, by which time the game may have gone on).
        end = now_ms()
        cluster.start()
        steady.wait_for(prompt_line(at_least=50), 120)
        return [end], "all three stopped and started on their stores"
    return fault, 80


def truncate(cluster, network):
    def fault(steady, faulted):
        steady.wait_for(prompt_line(at_least=30), 120)
        leader = cluster.wait("stream leader", cluster.leader)
        node = 1 + leader % 3  # a follower
        cluster.stop(node)
        blocks = os.path.join(cluster.store, "n%d" % node, "jetstream", "jetstream", "ROOMS",
                              "streams", "SELVARN", "msgs")
        cut = []
        for name in sorted(os.listdir(blocks)):
            if name.endswith(".blk"):
                path = os.path.join(blocks, name)
                size = os.path.getsize(path)
                os.truncate(path, size // 2)
                cut.append("%s %d -> %d bytes" % (name, size, size // 2))
        cluster.start(node)
        end = now_ms()
        cluster.wait("node %d current" % node, lambda: cluster.current(node))
        steady.wait_for(prompt_line(at_least=60), 120)
        log = open(os.path.join(cluster.store, "n%d" % node, "server.log")).read()
        said = [line.split("] ", 1)[-1] for line in log.splitlines()
                if "SELVARN" in line and ("WRN" in line or "ERR" in line)]
        # The truncated node must hold the room again once the game is over: counted below.
        return [end], "n%d's %s; it said: %s" % (node, ", ".join(cut) or "no block",
                                                 " | ".join(said[-3:]) or "nothing")
    return fault, 90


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
    figures = verify([report], replay, FULL_ROOM, [])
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
        verify([report], replay, 12, [])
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
    figures = verify([rooms[1][1]], second, 12, [])
    if second["rooms"][0]["messages"] != rooms[1][2]:
        raise Failed("the room in use changed")
    figures["notes"] = "rooms before %s purged: the idle one emptied, the other kept its %d" % (
        cut, len(rooms[1][2]))
    figures["slow_p99_ms"] = rooms[1][1]["latency_ms"]["p99"]
    return figures


FAULTS = {"leader-kill": leader_kill, "pause": pause, "partition": partition,
          "slow-link": slow_link, "restart": restart, "truncate": truncate,
          "full-room": None, "idle-purge": None}


def one(name, bots, table):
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
            figures = game(network, cluster, bots, folder, entries, fault)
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
    parser.add_argument("--bots", required=True, help="the selvarn-room-bots program")
    parser.add_argument("--faults", default=",".join(FAULTS))
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--table")
    args = parser.parse_args()
    bots = os.path.abspath(args.bots)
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
            if one(name, bots, table):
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
