#!/usr/bin/python3
"""dvp-host against a scripted PLC whose every value is unique to the reply
that carried it, on lines that add bytes outside the frames (a transceiver's
glitch before each reply, a NUL after it, an echo clipped in half) and on a
line another master also drives. Every block is read in one exchange, and no
value is shown as good that the PLC did not send for it."""
import time
import unittest

from e2e_support import HostTestCase, configure_from_argv, json_lines, run_host
from host_line_faults import LineCase, passes_of, wrong_in_passes
from unique_plc import TcpLine, UniquePlc

POLL = ["poll", "D0:4", "D100:8", "D200:2", "--interval", "0", "--cycles", "10"]
BLOCKS = 3


class FramingTest(LineCase):
    def test_bytes_outside_the_frames_cost_no_exchange(self):
        lines = [
            ("a byte before every reply", dict(lead=b"\x00")),
            ("a NUL 2 ms after every reply", dict(trail=(b"\x00", 2))),
            ("an echo clipped in half", dict(echo=True, clip_echo=True)),
        ]
        for kind in self.lines():
            for name, faults in lines:
                with self.subTest(line=kind, faults=name):
                    plc = UniquePlc(**faults)
                    link = self.start(kind, plc)
                    started = time.monotonic()
                    out = self.assertHost([*link, "--json", *POLL])
                    took_s = time.monotonic() - started
                    passes = passes_of(out)
                    wrong, good = wrong_in_passes(plc, passes)
                    self.assertEqual((len(passes), wrong, good), (10, [], 10 * 14))
                    self.assertEqual(plc.requests, 10 * BLOCKS)
                    # No settle after a refused reply, no wait for a reply
                    # that had come: 30 exchanges of a few milliseconds each.
                    self.assertLess(took_s, 5, out)


class TwoMastersTest(HostTestCase):
    def test_another_masters_exchanges_are_not_taken_and_said_once(self):
        for requests_seen in (True, False):
            with self.subTest(requests_seen=requests_seen):
                plc = UniquePlc(other_master=(0.5, requests_seen))
                line = TcpLine(plc, baud=9600)
                self.addCleanup(line.close)
                code, out, err = run_host(*line.link(), "--line-rate", "9600", "--json", *POLL)
                self.assertEqual(code, 0, err)
                wrong, good = wrong_in_passes(plc, passes_of(out))
                self.assertEqual((wrong, good), ([], 10 * 14))
                self.assertEqual(plc.requests, 10 * BLOCKS)
                self.assertGreater(plc.other_requests, 0)
                said = err.count("another master on this line")
                self.assertEqual(said, 1 if requests_seen else 0, err)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
