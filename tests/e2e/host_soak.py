#!/usr/bin/python3
"""A bounded soak: dvp-host polls two faulty simulators (lost requests,
corrupt replies, exception replies, one of them slow, with replies around
the time-out) while the test writes new values into them all along. Every
value a poll shows as good must be one the simulator held during that pass,
of that very variable and element. Prints the counts."""
import datetime
import socket
import threading
import time
import unittest

from e2e_support import HostTestCase, RunningHost, Sim, ascii_frame, configure_from_argv

SOAK_S = 25
WRITE_EVERY_S = 0.25
FAULTS = ["--drop", "0.01", "--corrupt", "0.01", "--exception", "0.01"]
# D100:2, D200:2, D300, D400:3; the first two of the same shape, so that a
# reply to one could pass for the other's. Element j of variable i holds
# i * 10000 + j * 1000 + version: a value names the variable, the element
# and the write it came from.
SHAPES = {1: 2, 2: 2, 3: 1, 4: 3}


def value_of(variable, element, version):
    return variable * 10000 + element * 1000 + version


class Writer:
    """Writes a new version of every variable every WRITE_EVERY_S over a
    connection of its own, resending until the simulator echoes the write, and
    notes when each version was sent and acknowledged.

    The echo of a write names only its start and quantity, so that a late
    echo of one version could pass for the next one's while the next is still
    queued. Odd and even versions therefore write ranges that differ (the
    even ones start a register lower): once a version's own echo has come,
    the simulator has executed every copy of the version before it, since it
    answers a connection's requests in order."""

    def __init__(self, port, timeout_s):
        self.connection = socket.create_connection(("127.0.0.1", port))
        self.timeout_s = timeout_s
        self.held = {variable: [] for variable in SHAPES}  # [version, first sent, acknowledged]
        self.running = True
        for variable in SHAPES:
            self.write(variable, 0)
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        self.thread.start()

    def run(self):
        version = 0
        while self.running:
            time.sleep(WRITE_EVERY_S)
            version += 1
            for variable in SHAPES:
                self.write(variable, version)

    def write(self, variable, version):
        values = [value_of(variable, j, version) for j in range(SHAPES[variable])]
        address = 0x1000 + 100 * variable  # D0 is at 0x1000
        if version % 2 == 0:
            address, values = address - 1, [0] + values
        count = len(values)
        words = b"".join(value.to_bytes(2, "big") for value in values)
        head = [0x01, 0x10, address >> 8, address & 0xFF, 0, count]
        frame = ascii_frame(head + [2 * count, *words])
        echo = ascii_frame(head)
        sent = time.time()
        while self.running:
            self.connection.sendall(frame)
            if self.reply() == echo:
                self.held[variable].append([version, sent, time.time()])
                return
            # Lost, refused or corrupt: let a late reply come and go first.
            time.sleep(self.timeout_s)
            self.connection.settimeout(0.001)
            try:
                while self.connection.recv(4096):
                    pass
            except OSError:
                pass

    def reply(self):
        self.connection.settimeout(self.timeout_s)
        received = b""
        try:
            while not received.endswith(b"\n"):
                chunk = self.connection.recv(256)
                if not chunk:
                    break
                received += chunk
        except OSError:
            pass
        return received

    def held_between(self, variable, version, start, end):
        """Whether the simulator may have held version from start to end."""
        writes = self.held[variable]
        for k, (held, sent, _) in enumerate(writes):
            if held == version:
                replaced = writes[k + 1][2] if k + 1 < len(writes) else float("inf")
                return sent <= end and replaced >= start
        return False

    def stop(self):
        self.running = False
        self.thread.join(timeout=10)
        self.connection.close()


def seconds(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp()


class SoakTest(HostTestCase):
    # Simulator options, then dvp-host's timing options, one host each. The
    # settle times leave room for a machine loaded by other tests: a reply later than the
    # time-out and the settle time together would pass for the next one of
    # its shape, which Modbus ASCII cannot tell.
    LINES = [
        ([], [["--timeout", "50", "--settle", "600"]] * 8),
        (["--delay", "100"], [["--timeout", "80", "--settle", "600"],
                              ["--timeout", "100", "--settle", "600"], ["--timeout", "130"]]),
    ]
    # Every station stays on scan, so that every exchange counted went over
    # the line.
    POLL = ["--retries", "2", "--offline-retry", "0", "--json", "poll", "D100:2", "D200:2",
            "D300", "D400:3", "--interval", "0"]
    CLOCK_SLACK_S = 0.005  # the host's times have milliseconds

    def check_pass(self, line, since, writer):
        """Good values of one pass: (number checked, the wrong ones)."""
        until = seconds(line["time"])
        checked, wrong = 0, []
        for variable, shown in zip(SHAPES, line["variables"]):
            if not shown["ok"]:
                continue
            for element, entry in enumerate(shown["values"]):
                value = int(entry["value"])
                version = value % 1000
                checked += 1
                if value != value_of(variable, element, version) or not writer.held_between(
                        variable, version, since - self.CLOCK_SLACK_S, until + self.CLOCK_SLACK_S):
                    wrong.append((entry["name"], value, line["pass"]))
        return checked, wrong, until

    def test_no_wrong_value_is_shown_as_good(self):
        sims, writers, hosts = [], [], []
        try:
            for options, host_timings in self.LINES:
                sim = Sim(*FAULTS, "--seed", str(len(sims) + 1), *options, log=False)
                sims.append(sim)
                writers.append(Writer(sim.port, 0.4))
            started = time.time()
            for sim, writer, (_, host_timings) in zip(sims, writers, self.LINES):
                writer.start()
                for timing in host_timings:
                    hosts.append((RunningHost(*sim.link(), *timing, *self.POLL), writer))
            time.sleep(SOAK_S)
            for host, _ in hosts:
                host.stop()
            for writer in writers:
                writer.stop()
        finally:
            for host, _ in hosts:
                host.stop()
            for sim in sims:
                sim.stop()

        exchanges = good = checked = 0
        wrong = []
        for host, writer in hosts:
            host.wait_for(lambda line: False, timeout=0.1)  # collect what is left
            passes = [line for line in host.seen if "pass" in line]
            self.assertTrue(passes, "a poll printed no pass")
            exchanges += passes[-1]["good"] + passes[-1]["failed"]
            good += passes[-1]["good"]
            since = started
            for line in passes:
                values, mistaken, since = self.check_pass(line, since, writer)
                checked += values
                wrong += mistaken
        print(f"\nsoak: {exchanges} exchanges ({good} accepted), {checked} values shown as good "
              f"and checked, {len(wrong)} wrong", flush=True)
        self.assertGreater(checked, 100)
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
