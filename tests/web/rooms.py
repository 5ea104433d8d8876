"""A room server for the page's room tests: the game's own scripts/room-server (Debian's
nats-server with JetStream and its WebSocket listener), on the loopback address, on ports of the
range SELVARN_ROOM_PORTS gives (the first free pair), with a store of its own that ends with it.
"""

import atexit
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading

SCRIPT = os.environ.get("SELVARN_ROOM_SERVER", "")
PORTS = os.environ.get("SELVARN_ROOM_PORTS", "14300-14399")
START_SECONDS = 60


def free_port_pair(taken):
    """Two ports of the range next to each other that nothing listens on, none of them taken."""
    first, last = (int(part) for part in PORTS.split("-"))
    for port in range(first, last, 2):
        if port in taken:
            continue
        try:
            for candidate in (port, port + 1):
                with socket.socket() as probe:
                    probe.bind(("127.0.0.1", candidate))
        except OSError:
            continue
        return port, port + 1
    raise RuntimeError("no free ports in %s" % PORTS)


def closed_port():
    """A port of the range where no server answers, kept so until the socket returned is closed:
    the socket holds it without listening, so a connection to it is refused and no other test
    can start a server on it meanwhile. (socket, port)."""
    first, last = (int(part) for part in PORTS.split("-"))
    for port in range(first, last + 1):
        holder = socket.socket()
        try:
            holder.bind(("127.0.0.1", port))
        except OSError:
            holder.close()
            continue
        return holder, port
    raise RuntimeError("no free port in %s" % PORTS)


class RoomServer:
    """scripts/room-server until stop(); start() again brings it back on the same ports and
    store, with the rooms it kept. max_per_room: the messages a room may hold (the server's
    default when None)."""

    def __init__(self, tls=None, max_per_room=None):
        # tls: (certificate, key) for a WebSocket listener with TLS (wss://).
        self.tls = tls
        self.given = None  # the addresses the script says to give the players
        self.max_per_room = max_per_room
        self.store = tempfile.mkdtemp(prefix="selvarn-rooms-")
        atexit.register(shutil.rmtree, self.store, ignore_errors=True)
        self.process = None
        self.started = False
        self.tried = set()
        self.port = self.ws_port = None
        self.holders = []
        self.start()

    @property
    def ws(self):
        return "%s://127.0.0.1:%d" % ("wss" if self.tls else "ws", self.ws_port)

    def start(self):
        while True:
            if self.port is None:
                self.port, self.ws_port = free_port_pair(self.tried)
                self.tried.add(self.port)
                try:
                    self.hold_ports()
                except OSError:  # taken since it was probed
                    self.release_ports()
                    self.port = self.ws_port = None
                    continue
            if self.launch():
                self.started = True
                return
            if self.started:
                raise RuntimeError("the room server did not start again on its ports")
            self.release_ports()
            self.port = self.ws_port = None

    def hold_ports(self):
        """Keeps the server's ports from the other tests, also while it is stopped: a socket
        bound to each before the server listens (reusing the address, as nats-server does, and
        never listening) makes another test's probe of the port fail, and lets this server bind
        it, again and again."""
        for port in (self.port, self.ws_port):
            holder = socket.socket()
            holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            holder.bind(("127.0.0.1", port))
            self.holders.append(holder)

    def release_ports(self):
        for holder in self.holders:
            holder.close()
        self.holders = []

    def launch(self):
        """Starts the script and waits for the line that says where it listens (bounded), or its
        end: whether it started."""
        limit = [] if self.max_per_room is None else ["--max-per-room", str(self.max_per_room)]
        self.process = subprocess.Popen(
            [SCRIPT, "--port", str(self.port), "--ws-port", str(self.ws_port),
             "--store", self.store, *limit,
             *(["--tls-cert", self.tls[0], "--tls-key", self.tls[1]] if self.tls else [])],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
        ready = threading.Event()
        lines = []

        def watch():
            for line in self.process.stdout:
                lines.append(line)
                if line.startswith("room server: address"):
                    self.given = line[len("room server: address "):].split(" (")[0]
                    ready.set()
            ready.set()
        threading.Thread(target=watch, daemon=True).start()
        ready.wait(START_SECONDS)
        if self.process.poll() is None and any(
                line.startswith("room server: address") for line in lines):
            return True
        self.stop()
        return False

    def stop(self):
        """Stops the script (it stops its server cleanly) and waits for its end."""
        if self.process is None:
            return
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=60)
        self.process.stdout.close()
        self.process.stderr.close()
        self.process = None

    @property
    def address(self):
        """The address of the window and selvarn-replay."""
        return "127.0.0.1:%d" % self.port

    def snapshot(self, folder):
        """A copy of the stopped server's store in folder, as its disk holds it now."""
        assert self.process is None, "the server must be stopped"
        shutil.copytree(self.store, folder, symlinks=True)

    def restore(self, folder):
        """The stopped server's store as the snapshot in folder held it: what was written since
        is lost, as a power cut loses what the system had not written out."""
        assert self.process is None, "the server must be stopped"
        shutil.rmtree(self.store)
        shutil.copytree(folder, self.store, symlinks=True)

    def close(self):
        self.stop()
        self.release_ports()
        shutil.rmtree(self.store, ignore_errors=True)
