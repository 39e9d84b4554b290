"""Shared pieces of the end-to-end tests: a dvp-sim of its own per test on a
free loopback port, and dvp-host runs whose output is read back."""
import json
import os
import queue
import re
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

HOST = None
SIM = None
RUN_TIMEOUT_S = 60


def configure_from_argv():
    """The test scripts are run as SCRIPT DVP_HOST DVP_SIM; unittest gets the rest."""
    global HOST, SIM
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_DVP_HOST PATH_TO_DVP_SIM [unittest options]")
    HOST, SIM = sys.argv[1], sys.argv[2]
    return [sys.argv[0]] + sys.argv[3:]


class Sim:
    """dvp-sim on a TCP port (0: it picks a free one and names it), or on a serial device."""

    def __init__(self, *options, serial=None, port=0, log=True, preexec_fn=None):
        self.log = None
        link = ["--serial", serial] if serial else ["--tcp", f"127.0.0.1:{port}"]
        if serial:
            # A pty keeps no pace: the simulator keeps its line's, as the
            # serial port of a PLC would.
            baud = options[options.index("--baud") + 1] if "--baud" in options else "9600"
            link += ["--line-rate", baud]
        logging = ["--log"] if log else []
        self.process = subprocess.Popen([SIM, *link, *logging, *options], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, preexec_fn=preexec_fn)
        line = self.process.stdout.readline()
        if serial:
            self.port = None
            if "answering on" not in line:
                self._fail(line)
            return
        found = re.search(r"listening on [^ ]+:(\d+),", line)
        if not found:
            self._fail(line)
        self.port = int(found.group(1))

    def _fail(self, line):
        self.process.kill()
        raise RuntimeError("dvp-sim did not start: " + line + self.process.stderr.read())

    def link(self):
        return ["--tcp", f"127.0.0.1:{self.port}"]

    def stop(self):
        """Stops the simulator and returns its frame log."""
        if self.log is not None:
            return self.log
        self.process.terminate()
        try:
            _, log = self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, log = self.process.communicate()
        self.log = log
        return log

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def run_host(*arguments, timeout=RUN_TIMEOUT_S):
    """dvp-host with arguments: (exit status, standard output, standard error)."""
    done = subprocess.run([HOST, *arguments], capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def ascii_frame(message):
    """A Modbus ASCII frame of the message bytes, its LRC added."""
    lrc = (-sum(message)) & 0xFF
    return b":" + (bytes(message) + bytes([lrc])).hex().upper().encode() + b"\r\n"


class LoopbackListener:
    """A TCP port on the loopback whose connections go, one after another, to
    connected(connection) on a thread of the listener's own."""

    def __init__(self, connected):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.connected = connected
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.connected(connection)

    def close(self):
        self.server.close()


class ScriptedPeer:
    """Answers every request by calling answer(connection, request) on its own thread;
    with babble, it also sends without pause from the moment a host connects."""

    def __init__(self, answer, babble=None):
        self.answer = answer
        self.babble = babble
        self.requests = 0
        self.listener = LoopbackListener(self.serve)
        self.port = self.listener.port

    def serve(self, connection):
        if self.babble:
            threading.Thread(target=self.send_forever, args=(connection,), daemon=True).start()
        with connection:
            received = b""
            while True:
                try:
                    chunk = connection.recv(256)
                except OSError:
                    break
                if not chunk:
                    break
                received += chunk
                while b"\n" in received:
                    request, received = received.split(b"\n", 1)
                    self.requests += 1
                    self.answer(connection, request + b"\n")

    def send_forever(self, connection):
        try:
            while True:
                connection.sendall(self.babble)
        except OSError:
            pass

    def link(self):
        return ["--tcp", f"127.0.0.1:{self.port}"]

    def close(self):
        self.listener.close()


class PtyPair:
    """Two pseudo terminals joined by socat as a serial line, host_end and plc_end, the
    links to them in directory."""

    def __init__(self, directory):
        self.host_end = os.path.join(directory, "host")
        self.plc_end = os.path.join(directory, "plc")
        self.socat = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={self.host_end}", f"pty,raw,echo=0,link={self.plc_end}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not (os.path.exists(self.host_end) and os.path.exists(self.plc_end)):
            if time.monotonic() > deadline or self.socat.poll() is not None:
                self.stop()
                raise AssertionError("socat made no pty pair")
            time.sleep(0.05)

    def stop(self):
        """The line goes away, as a USB adapter pulled out."""
        self.socat.terminate()
        self.socat.wait(timeout=10)


def free_port():
    """A loopback port nobody listens on just now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class RunningHost:
    """dvp-host running on (a poll), its JSON lines collected as they come."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([HOST, *arguments], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.seen = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.strip():
                self.lines.put(json.loads(line))
        self.lines.put(None)

    def wait_for(self, wanted, timeout=20):
        """The first object from now on for which wanted(object) holds, or None."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line is None:
                return None
            self.seen.append(line)
            if wanted(line):
                return line

    def stop(self):
        """Interrupts the host as Ctrl-C does; its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            status = self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        self.reader.join(timeout=5)
        self.process.stdout.close()
        self.process.stderr.close()
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def values_of(output):
    """NAME = VALUE lines as a dict; other lines are left out."""
    values = {}
    for line in output.splitlines():
        found = re.fullmatch(r"(\S+) = (\S+)", line)
        if found:
            values[found.group(1)] = found.group(2)
    return values


def json_lines(output):
    return [json.loads(line) for line in output.splitlines() if line.strip()]


class HostTestCase(unittest.TestCase):
    def assertHost(self, arguments, status=0):
        """Runs dvp-host, checks its exit status, returns its standard output."""
        code, out, err = run_host(*arguments)
        self.assertEqual(code, status, f"dvp-host {' '.join(arguments)}\n{out}{err}")
        return out
