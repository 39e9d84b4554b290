"""Shared pieces of the tests of dvp-host serve: a dvp-sim and a dvp-host
serve in front of it, each on a free loopback port, and raw Modbus TCP
frames for what no client library sends."""
import os
import re
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

D0, D4096, M0, M1536, Y0, X0, C200 = 0x1000, 0x9000, 0x0800, 0xB000, 0x0500, 0x0400, 0x0EC8


class Process:
    """A tool whose standard error is collected as it comes."""

    def __init__(self, arguments, ready):
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        self.err_lines = []
        self.out_lines = []
        self.lock = threading.Lock()
        self.found = None
        self.ready = threading.Event()
        self.pattern = re.compile(ready)
        threading.Thread(target=self._collect, args=(self.process.stderr, self.err_lines),
                         daemon=True).start()
        threading.Thread(target=self._collect, args=(self.process.stdout, self.out_lines),
                         daemon=True).start()
        if not self.ready.wait(60):
            self.process.kill()
            raise RuntimeError(f"{arguments[0]} did not start: {self.stderr()}{self.stdout()}")

    def _collect(self, stream, lines):
        for line in stream:
            with self.lock:
                lines.append(line)
            found = self.pattern.search(line)
            if found and not self.ready.is_set():
                self.found = found
                self.ready.set()

    def stderr(self):
        with self.lock:
            return "".join(self.err_lines)

    def stdout(self):
        with self.lock:
            return "".join(self.out_lines)

    def stop(self):
        """SIGTERM, then the exit status."""
        if self.process.poll() is None:
            self.process.terminate()
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        time.sleep(0.05)  # the readers take the last lines
        self.process.stdout.close()
        self.process.stderr.close()
        return status


def start_sim(sim, *options):
    """dvp-sim on a free port; its port as .port."""
    process = Process([sim, "--tcp", "127.0.0.1:0", *options], r"listening on [^ ]+:(\d+),")
    process.port = int(process.found.group(1))
    return process


def start_serve(host, link, *options):
    """dvp-host serve in front of link (a list of dvp-host options); its port as .port."""
    process = Process([host, *link, "serve", "--listen", "127.0.0.1:0", "--status-every", "0",
                       *options], r"serving Modbus TCP on [^ ]+:(\d+)")
    process.port = int(process.found.group(1))
    return process


def request(port, pdu, unit=1, transaction=1, timeout=5):
    """One raw request; the answer's (transaction, unit, PDU), or None when closed."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        connection.sendall(struct.pack(">HHHB", transaction, 0, len(pdu) + 1, unit) + pdu)
        return read_answer(connection)


def read_answer(connection):
    header = receive(connection, 7)
    if header is None:
        return None
    transaction, _, length, unit = struct.unpack(">HHHB", header)
    return transaction, unit, receive(connection, length - 1)


def receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def wait_until(check, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.05)
    return check()
