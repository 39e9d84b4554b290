#!/usr/bin/python3
"""dvp-host against a scripted PLC whose every value is unique to the reply
that carried it, on lines whose stations and links come and go in ways a
time-out does not show: a gateway that answers exception 0B (its target
failed to respond) for a dead station after its own wait, a device server
that closes the connection after every reply, a station slow only on its
large block and one that never answers it."""
import re
import shutil
import threading
import time
import unittest

from e2e_support import configure_from_argv, run_host
from host_line_faults import LineCase, passes_of, wrong_in_passes
from unique_plc import TcpLine, UniquePlc


class GatewayPlc(UniquePlc):
    """Station 1 answers; for station 2 the gateway answers 0B after 500 ms."""

    def __init__(self, **faults):
        super().__init__(station=(1, 2), **faults)
        self.dead_requests = 0

    def answer(self, send, request, connection_opened):
        if int(request[1:3], 16) != 2:
            super().answer(send, request, connection_opened)
            return
        with self.lock:
            self.dead_requests += 1
        function = int(request[3:5], 16)
        threading.Timer(0.5, send, args=(self.frame([2, function | 0x80, 0x0B]),)).start()


class SlowLargeBlockPlc(UniquePlc):
    """Reads of more than 50 registers are answered after late_s (None: never),
    others at once."""

    def __init__(self, late_s):
        super().__init__()
        self.late_s = late_s
        self.large_requests = 0

    def answer(self, send, request, connection_opened):
        if int(request[9:13], 16) <= 50:
            super().answer(send, request, connection_opened)
            return
        with self.lock:
            self.large_requests += 1
        if self.late_s is not None:
            threading.Timer(self.late_s, send, args=(self.reply(request),)).start()


class StationsTest(LineCase):
    def test_a_station_the_gateway_calls_absent_goes_off_scan(self):
        plc = GatewayPlc()
        line = TcpLine(plc)
        self.addCleanup(line.close)
        started = time.monotonic()
        code, out, err = run_host(*line.link(), "--json", "poll", "D0:4@1", "D0:4@2",
                                  "--interval", "0", "--cycles", "20")
        took_s = time.monotonic() - started
        passes = passes_of(out)
        self.assertEqual(len(passes), 20, err)
        wrong, good = wrong_in_passes(plc, passes)
        self.assertEqual((wrong, good), ([], 20 * 4))
        # Off scan after its first job, probed after a second and two: not
        # asked in every pass, and its 500 ms not paid in every pass.
        self.assertLessEqual(plc.dead_requests, 3)
        self.assertGreater(passes[-1]["offScan"], 0)
        self.assertLess(took_s, 10 * 0.5)

    def test_a_device_server_that_closes_after_every_reply(self):
        plc = UniquePlc()
        line = TcpLine(plc, close_after_reply=True)
        self.addCleanup(line.close)
        started = time.monotonic()
        code, out, err = run_host(*line.link(), "--json", "poll", "D0:4", "D100:4",
                                  "--interval", "0", "--cycles", "10")
        took_s = time.monotonic() - started
        passes = passes_of(out)
        self.assertEqual(code, 0, err)
        self.assertEqual(len(passes), 10)
        wrong, good = wrong_in_passes(plc, passes)
        self.assertEqual((wrong, good), ([], 10 * 8))
        # Opened again at once after each reply, the pass going on: no
        # back-off, each block read once.
        self.assertEqual(plc.requests, 20)
        self.assertLess(took_s, 5)

    def test_a_station_slow_only_on_its_large_block(self):
        plc = SlowLargeBlockPlc(late_s=3.2)
        line = TcpLine(plc)
        self.addCleanup(line.close)
        code, out, err = run_host(*line.link(), "--timeout", "1000", "--max-wait", "5000",
                                  "--retries", "1", "--block", "100", "--json", "poll",
                                  "D0:4", "D100:4", "D200:100", "--interval", "0",
                                  "--cycles", "3")
        passes = passes_of(out)
        self.assertEqual(len(passes), 3, err)
        wrong, good = wrong_in_passes(plc, passes)
        self.assertEqual(wrong, [])
        read = [[v["ok"] for v in p["variables"]] for p in passes]
        # The first pass learns the large block's pace from its late replies,
        # heard after its last try; the station stays on scan, its small
        # blocks read in every pass, the large one from then on.
        self.assertEqual(read, [[True, True, False], [True, True, True], [True, True, True]],
                         err)
        self.assertEqual(plc.large_requests, 2 + 2)
        late = re.search(r"station 1 answers its 100-register reads after (\d+\.\d) s", err)
        self.assertIsNotNone(late, err)
        self.assertAlmostEqual(float(late.group(1)), plc.late_s, delta=0.25)

    def test_a_station_that_never_answers_its_large_block_is_probed_with_a_small_one(self):
        # On a serial line: a TCP connection on which no station answers any
        # more is opened anew, its stations probed at once.
        if not shutil.which("socat"):
            self.skipTest("socat makes the serial line")
        plc = SlowLargeBlockPlc(late_s=None)
        link = self.start("pty", plc)
        code, out, err = run_host(*link, "--timeout", "300", "--max-wait", "600",
                                  "--retries", "1", "--offline-retry", "500", "--block", "100",
                                  "--json", "poll", "D0:100", "D200:4", "D300:4",
                                  "--interval", "0", "--cycles", "8")
        passes = passes_of(out)
        self.assertEqual(len(passes), 8, err)
        wrong, good = wrong_in_passes(plc, passes)
        self.assertEqual(wrong, [])
        # Off scan after each failed job of D0:100; the pass after sends
        # nothing, the next waits for the probe half a second later, which
        # goes with D200, answered: the small blocks come back on every
        # probe, and the large block is sent only on scan, two tries each.
        read = [[v["ok"] for v in p["variables"]] for p in passes]
        off, back = [False, False, False], [False, True, True]
        self.assertEqual(read, [off, off, back, off, off, back, off, off], err)
        self.assertEqual(plc.large_requests, 3 * 2)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
