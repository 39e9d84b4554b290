#!/usr/bin/python3
"""dvp-sim under clients that misbehave: one that sends without ever reading
is dropped before its replies cost the simulator its memory, clients
beyond --max-clients or the descriptor limit wait without the simulator
spinning, and one that has sent nothing for --idle-drop gives way to one
that waits; a well-behaved client is served all along."""
import re
import resource
import socket
import subprocess
import threading
import time
import unittest

from e2e_support import HostTestCase, Sim, configure_from_argv, values_of

READ_D0_100 = b":01031000006488\r\n"  # D0:100, a reply of 411 characters


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / 100  # utime + stime in clock ticks


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as status_file:
        status = status_file.read()
    return int(re.search(r"VmHWM:\s+(\d+) kB", status).group(1)) / 1024


def never_reading(port, seconds):
    """Sends requests as fast as it can for seconds, reading nothing; True
    when the simulator dropped the connection."""
    with socket.create_connection(("127.0.0.1", port)) as client:
        client.settimeout(1)
        burst = READ_D0_100 * 256
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                client.sendall(burst)
            except socket.timeout:
                continue  # the simulator reads no more just now
            except OSError:
                return True
    return False


class NeverReadingClientTest(HostTestCase):
    def test_a_client_that_never_reads_is_dropped_and_the_others_served(self):
        # No frame log: a pipe nobody reads meanwhile would fill and stall it.
        with Sim("--set", "D7=77", log=False) as sim:
            dropped = []
            hog = threading.Thread(target=lambda: dropped.append(never_reading(sim.port, 20)))
            hog.start()
            time.sleep(0.5)
            # A time-out for a loaded machine: the hog keeps the simulator busy.
            self.assertEqual(values_of(self.assertHost([*sim.link(), "--timeout", "3000",
                                                        "read", "D7"])), {"D7": "77"})
            hog.join()
            peak = peak_rss_mb(sim.process.pid)
        self.assertEqual(dropped, [True])
        self.assertLess(peak, 150)  # unbounded, it grew by hundreds of MB in seconds


def open_idle(port, count):
    """count connections that send nothing; those the listening queue has no
    room for fail, which is fine."""
    idle = []
    for _ in range(count):
        connection = socket.socket()
        connection.settimeout(0.2)
        try:
            connection.connect(("127.0.0.1", port))
        except OSError:
            pass
        idle.append(connection)
    return idle


class ServedClient:
    """A client of its own that asks for D7 every 50 ms and counts good answers."""

    def __init__(self, port):
        self.connection = socket.create_connection(("127.0.0.1", port), timeout=2)
        self.answers = 0
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            self.connection.sendall(b":010310070001E4\r\n")  # D7
            reply = b""
            try:
                while not reply.endswith(b"\n"):
                    reply += self.connection.recv(64)
            except OSError:
                return
            if reply == b":010302004DAD\r\n":  # D7 = 77
                self.answers += 1
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join(timeout=5)
        self.connection.close()


class ClientLimitTest(HostTestCase):
    CASES = [  # simulator options, descriptor limit
        (["--max-clients", "4"], None),
        (["--max-clients", "1000"], 48),
    ]

    def test_clients_beyond_the_limit_wait_without_a_spin(self):
        for options, descriptors in self.CASES:
            with self.subTest(options=options, descriptors=descriptors):
                if descriptors:
                    limit = lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                       (descriptors, descriptors))
                else:
                    limit = None
                with Sim("--set", "D7=77", *options, log=False, preexec_fn=limit) as sim:
                    served = ServedClient(sim.port)
                    idle = open_idle(sim.port, 80)
                    before = served.answers
                    spent = cpu_seconds(sim.process.pid)
                    time.sleep(2)
                    spent = cpu_seconds(sim.process.pid) - spent
                    self.assertGreater(served.answers, before)
                    served.stop()
                    for connection in idle:
                        connection.close()
                    # Room again: a new client is served, once the listening
                    # queue has given up the closed ones (the time-out is also
                    # how long dvp-host waits to connect).
                    self.assertEqual(values_of(self.assertHost([*sim.link(), "--timeout", "10000",
                                                                "read", "D7"])), {"D7": "77"})
                # A spinning simulator spends about the whole 2 s.
                self.assertLess(spent, 1.0)


class IdleClientTest(HostTestCase):
    def test_a_silent_client_gives_way_to_one_waiting_and_only_then(self):
        with Sim("--set", "D7=77", "--max-clients", "2", "--idle-drop", "1", log=False) as sim:
            served = ServedClient(sim.port)
            silent = socket.create_connection(("127.0.0.1", sim.port), timeout=2)
            # Past the idle time, but nobody waits: the silent client stays.
            time.sleep(1.5)
            silent.sendall(b":010310070001E4\r\n")
            self.assertEqual(silent.recv(64), b":010302004DAD\r\n")
            started = time.monotonic()
            self.assertEqual(values_of(self.assertHost([*sim.link(), "--timeout", "5000",
                                                        "read", "D7"])), {"D7": "77"})
            waited = time.monotonic() - started
            self.assertEqual(silent.recv(64), b"")  # dropped to let the host in
            silent.close()
            before = served.answers
            time.sleep(0.3)
            self.assertGreater(served.answers, before)
            served.stop()
        # Once the silent client had been quiet for a second.
        self.assertGreater(waited, 0.8)
        self.assertLess(waited, 4)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
