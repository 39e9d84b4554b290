#!/usr/bin/python3
"""dvp-host serve with a faulty line behind it, judged by what its Modbus TCP
clients are given as good: a scripted PLC whose every register value is
unique to the reply that carried it (tests/e2e/unique_plc.py) behind an
echoing adapter, a repeater, late replies and replies from another station;
and dvp-sim losing requests, answering late and echoing. No value may be
served as good that the PLC did not send for that register.

Usage: serve_line_faults.py PATH_TO_DVP_HOST PATH_TO_DVP_SIM
"""
import logging
import sys
import threading
import time
import unittest

from pymodbus.client import ModbusTcpClient

from serve_support import D0, M0, start_serve, start_sim
from unique_plc import TcpLine, UniquePlc

HOST = SIM = None
CLIENTS = 8
RUN_S = 6
READS = [(D0, 10), (D0 + 10, 10), (D0 + 20, 12)]


def hammer(port, units, judge):
    """CLIENTS clients reading READS for RUN_S; (good answers, exceptions, wrong values)."""
    counts = {"good": 0, "exceptions": 0, "wrong": []}
    lock = threading.Lock()

    def client_loop(index):
        client = ModbusTcpClient("127.0.0.1", port=port, timeout=10)
        client.connect()
        deadline = time.monotonic() + RUN_S
        step = index
        while time.monotonic() < deadline:
            address, count = READS[step % len(READS)]
            unit = units[step % len(units)]
            step += 1
            answer = client.read_holding_registers(address, count, slave=unit)
            with lock:
                if answer.isError():
                    counts["exceptions"] += 1
                    continue
                counts["good"] += 1
                for i, value in enumerate(answer.registers):
                    if not judge(unit, address + i, value):
                        counts["wrong"].append((unit, hex(address + i), value))
        client.close()

    threads = [threading.Thread(target=client_loop, args=(i,)) for i in range(CLIENTS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(RUN_S + 60)
    return counts


class UniqueValuesTest(unittest.TestCase):
    LINES = [
        ("an echoing adapter", dict(echo=True)),
        ("a repeater sending each reply twice", dict(copy_ms=(0, 10))),
        ("replies late by up to 400 ms", dict(delay_ms=(0, 400))),
        ("station 2 late or foreign", dict(station=(1, 2), flaky=(0.1, 900))),
    ]

    def test_no_wrong_value_is_served_as_good(self):
        for what, faults in self.LINES:
            with self.subTest(what):
                plc = UniquePlc(seed=len(what), **faults)
                line = TcpLine(plc)
                self.addCleanup(line.close)
                stations = plc.stations
                page = [f"D0:32@{station}" for station in stations]
                serve = start_serve(HOST, line.link(), "--timeout", "300", *page)
                try:
                    counts = hammer(serve.port, stations,
                                    lambda unit, address, value: plc.word_sent(address, value,
                                                                               unit))
                finally:
                    self.assertEqual(serve.stop(), 0, serve.stderr())
                print(f"{what}: {counts['good']} good answers, {counts['exceptions']} "
                      f"exceptions, {len(counts['wrong'])} wrong values, {plc.requests} "
                      f"requests on the line", file=sys.stderr)
                self.assertEqual(counts["wrong"], [])
                self.assertGreater(counts["good"], 100)


class WriteFaultsTest(unittest.TestCase):
    def serve(self, plc, *options):
        line = TcpLine(plc)
        self.addCleanup(line.close)
        serve = start_serve(HOST, line.link(), "--timeout", "300", *options, "D0:8")
        self.addCleanup(serve.stop)
        client = ModbusTcpClient("127.0.0.1", port=serve.port, timeout=10)
        client.connect()
        self.addCleanup(client.close)
        return serve, client

    def test_a_write_of_coils_failing_part_way_names_what_was_written(self):
        plc = UniquePlc(exception=lambda address: 0x02 if address == M0 + 2 else None)
        serve, client = self.serve(plc)
        answer = client.write_coils(M0, [True, True, True, True], slave=1)
        self.assertEqual(answer.exception_code, 0x02, answer)
        self.assertIn("M0-M1@1 written, M2-M3@1 failed: PLC exception 02", serve.stderr())
        self.assertEqual({a: v for a, v in plc.memory.items() if a >= M0}, {M0: 1, M0 + 1: 1})

    def test_a_dead_station_is_answered_after_its_first_try(self):
        # Four tries of 300 ms with a settle each would take 2.4 s and more. A
        # server each: one dead station's job ahead on the line delays the next.
        for what, call in (("a read", lambda c: c.read_holding_registers(D0, 1, slave=7)),
                           ("a write", lambda c: c.write_register(D0, 5, slave=8))):
            with self.subTest(what):
                _, client = self.serve(UniquePlc(), "--retries", "3")
                began = time.monotonic()
                answer = call(client)
                took = time.monotonic() - began
                self.assertEqual(answer.exception_code, 0x0B, answer)
                self.assertLess(took, 1.5)


class SimFaultsTest(unittest.TestCase):
    def test_drops_late_replies_and_an_echo(self):
        values = [f"D{i}={1000 + i}" for i in range(32)]
        sim = start_sim(SIM, "--drop", "0.1", "--late", "0.1:600", "--echo", "--seed", "3",
                        *[option for value in values for option in ("--set", value)])
        serve = start_serve(HOST, ["--tcp", f"127.0.0.1:{sim.port}"], "--timeout", "300",
                            "D0:32")
        try:
            counts = hammer(serve.port, [1],
                            lambda unit, address, value: value == 1000 + address - D0)
        finally:
            self.assertEqual(serve.stop(), 0, serve.stderr())
            sim.stop()
        print(f"dvp-sim with drops, late replies and an echo: {counts['good']} good answers, "
              f"{counts['exceptions']} exceptions, {len(counts['wrong'])} wrong values",
              file=sys.stderr)
        self.assertEqual(counts["wrong"], [])
        self.assertGreater(counts["good"], 100)


if __name__ == "__main__":
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    HOST, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
