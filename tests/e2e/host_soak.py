#!/usr/bin/python3
"""A bounded soak: dvp-host polls faulty simulators (lost requests, corrupt
replies, exception replies; one of them slow, with replies around the
time-out; one echoing every request, one sending every reply twice, one
with replies late by up to three times the time-out, one whose every reply
comes again up to 200 ms later, one behind a line that adds a byte before
every reply and a NUL after it, one shared with another master) while the test writes
new values into them all along. Every value a poll shows as good must be
one the simulator held during that pass, of that very variable and element.
Prints the counts of every line."""
import datetime
import random
import socket
import threading
import time
import unittest

from e2e_support import (HostTestCase, LoopbackListener, RunningHost, Sim, ascii_frame,
                         configure_from_argv)

SOAK_S = 25
WRITE_EVERY_S = 0.25
FAULTS = ["--drop", "0.01", "--corrupt", "0.01", "--exception", "0.01"]


class Words:
    """D100:2, D200:2, D300, D400:3; the first two of the same shape, so that a
    reply to one could pass for the other's. Element j of variable i holds
    i * 10000 + j * 1000 + version: a value names the variable, the element
    and the write it came from."""

    def __init__(self, number, count):
        self.number, self.count = number, count
        self.name = f"D{100 * number}" + (f":{count}" if count > 1 else "")

    def value(self, element, version):
        return self.number * 10000 + element * 1000 + version

    def write(self, version, shifted):
        """The request writing version and its reply; shifted, it starts a register lower."""
        values = [self.value(j, version) for j in range(self.count)]
        address = 0x1000 + 100 * self.number  # D0 is at 0x1000
        if shifted:
            address, values = address - 1, [0] + values
        words = b"".join(value.to_bytes(2, "big") for value in values)
        head = [0x01, 0x10, address >> 8, address & 0xFF, 0, len(values)]
        return ascii_frame(head + [2 * len(values), *words]), ascii_frame(head)

    def version_of(self, values):
        """The version the values were written by, or None when they are no version's."""
        version = values[0] % 1000
        if values != [self.value(j, version) for j in range(self.count)]:
            return None
        return version


class Points:
    """S768:24: three 8-point groups at 0x0300, a read whose echo has the length
    and the byte count of its reply. The points hold the version in their
    first 16 and a check of it in their last 8, so that no other pattern (an
    echo's, another version's) passes for one."""
    name = "S768:24"

    @staticmethod
    def pattern(version):
        return version | ((version * 37 + 0x5A) & 0xFF) << 16

    def write(self, version, shifted):
        pattern, address, count = self.pattern(version), 0x0300, 24
        if shifted:
            pattern, address, count = pattern << 1, address - 1, count + 1
        groups = (count + 7) // 8
        head = [0x01, 0x0F, address >> 8, address & 0xFF, 0, count]
        data = list(pattern.to_bytes(groups, "little"))
        return ascii_frame(head + [groups, *data]), ascii_frame(head)

    def version_of(self, values):
        pattern = sum(value << j for j, value in enumerate(values))
        version = pattern & 0xFFFF
        return version if pattern == self.pattern(version) else None


VARIABLES = [Words(1, 2), Words(2, 2), Words(3, 1), Words(4, 3), Points()]


class Writer:
    """Writes a new version of every variable every WRITE_EVERY_S over a
    connection of its own, resending until the simulator acknowledges the
    write, and notes when each version was sent and acknowledged.

    The reply to a write names only its start and quantity, so that a late
    reply to one version could pass for the next one's while the next is
    still queued. Odd and even versions therefore write ranges that differ
    (the even ones start an element lower): once a version's own reply has
    come, the simulator has executed every copy of the version before it,
    since it answers a connection's requests in order. Echoes, copies and
    other versions' late replies are passed over."""

    def __init__(self, port, timeout_s):
        self.connection = socket.create_connection(("127.0.0.1", port))
        self.timeout_s = timeout_s
        self.held = {variable.name: [] for variable in VARIABLES}  # [version, sent, acknowledged]
        self.running = True
        for variable in VARIABLES:
            self.write(variable, 0)
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        self.thread.start()

    def run(self):
        version = 0
        while self.running:
            time.sleep(WRITE_EVERY_S)
            version += 1
            for variable in VARIABLES:
                self.write(variable, version)

    def write(self, variable, version):
        frame, acknowledgement = variable.write(version, version % 2 == 0)
        sent = time.time()
        while self.running:
            self.connection.sendall(frame)
            if self.acknowledged(acknowledgement):
                self.held[variable.name].append([version, sent, time.time()])
                return

    def acknowledged(self, acknowledgement):
        """Whether the acknowledgement comes within the time-out."""
        deadline = time.monotonic() + self.timeout_s
        received = b""
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            self.connection.settimeout(left)
            try:
                chunk = self.connection.recv(4096)
            except OSError:
                return False
            if not chunk:
                return False
            received += chunk
            *frames, received = received.split(b"\n")
            if acknowledgement in (frame + b"\n" for frame in frames):
                return True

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


class LineInFront:
    """A TCP port in front of the simulator, with what a line adds to its
    replies: "noisy", a stray byte before each and a NUL 2 ms after it, as
    from a transceiver that glitches as it turns round; "two-master", before
    some of them another master's read of D2000:2 and the simulator's reply to
    it, of the shape of the replies to D100:2 and D200:2."""

    OTHER_REQUEST = ascii_frame([0x01, 0x03, 0x17, 0xD0, 0x00, 0x02])

    def __init__(self, sim_port, kind):
        self.sim_port, self.kind = sim_port, kind
        self.random = random.Random(7)
        self.listener = LoopbackListener(self.serve)
        self.port = self.listener.port

    def serve(self, client):
        sim = socket.create_connection(("127.0.0.1", self.sim_port))
        threading.Thread(target=self.pump, args=(client, sim, False), daemon=True).start()
        threading.Thread(target=self.pump, args=(sim, client, True), daemon=True).start()

    def other_exchange(self):
        """Another master's request and what the simulator answered it, if anything."""
        with socket.create_connection(("127.0.0.1", self.sim_port)) as other:
            other.sendall(self.OTHER_REQUEST)
            other.settimeout(0.2)
            received = b""
            try:
                while not received.endswith(b"\n"):
                    chunk = other.recv(4096)
                    if not chunk:
                        break
                    received += chunk
            except OSError:
                pass
        return self.OTHER_REQUEST + received

    def pump(self, source, sink, replies):
        pending = b""
        try:
            while True:
                chunk = source.recv(4096)
                if not chunk:
                    break
                if not replies:
                    sink.sendall(chunk)
                    continue
                *frames, pending = (pending + chunk).split(b"\n")
                for frame in frames:
                    if self.kind == "noisy":
                        sink.sendall(b"\x7f" + frame + b"\n")
                        time.sleep(0.002)
                        sink.sendall(b"\x00")
                    elif self.random.random() < 0.3:
                        sink.sendall(self.other_exchange() + frame + b"\n")
                    else:
                        sink.sendall(frame + b"\n")
        except OSError:
            pass
        for end in (source, sink):
            end.close()

    def link(self):
        return ["--tcp", f"127.0.0.1:{self.port}"]

    def close(self):
        self.listener.close()


def seconds(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp()


class SoakTest(HostTestCase):
    # A name, the simulator's options, then dvp-host's timing options, one
    # host each. The settle times of the first two leave room for a machine
    # loaded by other tests: a reply later than the time-out and the settle
    # time together would pass for the next one of its shape, which Modbus
    # ASCII cannot tell. The last three lines leave the host its defaults
    # but the time-out: it has to find out about them by itself.
    LINES = [
        ("faulty", [], [["--timeout", "50", "--settle", "600"]] * 8),
        ("slow", ["--delay", "100"], [["--timeout", "80", "--settle", "600"],
                                      ["--timeout", "100", "--settle", "600"],
                                      ["--timeout", "130"]]),
        ("echoing", ["--echo"], [["--timeout", "100"]] * 2),
        ("duplicating", ["--duplicate", "1"], [["--timeout", "100"]] * 2),
        ("late", ["--late", "1:150"], [["--timeout", "50"]] * 2),
        # Every reply again, up to 200 ms after it: told from the next reply
        # by its byte count, not by a quiet time.
        ("late-copy", ["--duplicate", "1:200"], [["--timeout", "100"]] * 2),
        ("noisy", [], [["--timeout", "100"]] * 2),
        # Another master's exchanges of the same shape as two of the reads
        # come by ahead of some replies.
        ("two-master", [], [["--timeout", "100"]] * 2),
    ]
    IN_FRONT = {"noisy", "two-master"}
    # Every station stays on scan, so that every exchange counted went over
    # the line.
    POLL = ["--retries", "2", "--offline-retry", "0", "--json", "poll",
            *(variable.name for variable in VARIABLES), "--interval", "0"]
    CLOCK_SLACK_S = 0.005  # the host's times have milliseconds

    def check_pass(self, line, since, writer):
        """Good values of one pass: (number checked, the wrong ones)."""
        until = seconds(line["time"])
        checked, wrong = 0, []
        for variable, shown in zip(VARIABLES, line["variables"]):
            if not shown["ok"]:
                continue
            values = [int(entry["value"]) for entry in shown["values"]]
            version = variable.version_of(values)
            checked += len(values)
            if version is None or not writer.held_between(
                    variable.name, version, since - self.CLOCK_SLACK_S,
                    until + self.CLOCK_SLACK_S):
                wrong += [(entry["name"], entry["value"], line["pass"])
                          for entry in shown["values"]]
        return checked, wrong, until

    def test_no_wrong_value_is_shown_as_good(self):
        sims, writers, hosts, in_front = [], [], [], []
        try:
            for _, options, _ in self.LINES:
                sim = Sim(*FAULTS, "--seed", str(len(sims) + 1), *options, log=False)
                sims.append(sim)
                writers.append(Writer(sim.port, 0.4))
            started = time.time()
            for sim, writer, (name, _, host_timings) in zip(sims, writers, self.LINES):
                writer.start()
                link = sim.link()
                if name in self.IN_FRONT:
                    in_front.append(LineInFront(sim.port, name))
                    link = in_front[-1].link()
                for timing in host_timings:
                    hosts.append((name, RunningHost(*link, *timing, *self.POLL), writer))
            time.sleep(SOAK_S)
            for _, host, _ in hosts:
                host.stop()
            for writer in writers:
                writer.stop()
        finally:
            for _, host, _ in hosts:
                host.stop()
            for sim in sims:
                sim.stop()
            for line in in_front:
                line.close()

        counts = {name: [0, 0, 0, []] for name, _, _ in self.LINES}  # exchanges, good, checked, wrong
        for name, host, writer in hosts:
            host.wait_for(lambda line: False, timeout=0.1)  # collect what is left
            passes = [line for line in host.seen if "pass" in line]
            self.assertTrue(passes, f"a poll of the {name} line printed no pass")
            count = counts[name]
            count[0] += passes[-1]["good"] + passes[-1]["failed"]
            count[1] += passes[-1]["good"]
            since = started
            for line in passes:
                values, mistaken, since = self.check_pass(line, since, writer)
                count[2] += values
                count[3] += mistaken
        print(flush=True)
        for name, (exchanges, good, checked, wrong) in counts.items():
            print(f"soak, {name} line: {exchanges} exchanges ({good} accepted), {checked} values "
                  f"shown as good and checked, {len(wrong)} wrong", flush=True)
        for name, (exchanges, good, checked, wrong) in counts.items():
            with self.subTest(line=name):
                self.assertEqual(wrong[:20], [])
                # Safe is not enough: a host that gives up on what the line
                # does to the traffic shows few values, or none.
                self.assertGreater(checked, 200)
                self.assertGreaterEqual(good, 0.75 * exchanges)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
