#!/usr/bin/python3
"""dvp-host against a scripted PLC whose every value is unique to the reply
that carried it, on lines where a reply of the right shape may answer another
request: a repeater whose copies come 60 to 200 ms after each reply, with and
without lost replies; an echoing adapter whose echo of the read that tells
whether the line echoes came damaged. No value is shown as good that the PLC
did not send for it, a copy costs no exchange, and no write is confirmed that
the PLC did not take; a PLC whose exception to one request comes after the
host's time-out, ahead of the reply to the next request of the same station
and function. An exception that may answer an earlier request fails no block
or write that the PLC answered, and takes no station off scan."""
import unittest

from e2e_support import HostTestCase, configure_from_argv, run_host
from host_line_faults import passes_of, wrong_in_passes
from unique_plc import D0, TcpLine, UniquePlc

Y0 = 0x0500

# Blocks alike: the same byte count in every reply, as a pass over a page of
# equal blocks has.
POLL = ["poll", "D0:4", "D100:4", "D2000:4", "--interval", "0"]


# Three blocks alike and one of another size: a request alike goes out as
# asked three requests on, when its reply may be taken for a copy's.
POLL_MIXED = ["poll", "D0:4", "D100:4", "D2000:4", "D300:10", "--interval", "0"]


class LateCopyTest(HostTestCase):
    def test_copies_60_to_400_ms_late_are_never_taken(self):
        cases = [
            ("copies 60-200 ms late", dict(copy_ms=(60, 200)), POLL, 20),
            ("copies 60-200 ms late, 5 % lost", dict(copy_ms=(60, 200), drop=0.05), POLL, 10),
            ("copies 60-90 ms late, 5 % lost", dict(copy_ms=(60, 90), drop=0.05), POLL, 10),
            # The first copy on the line, later than a reply comes, where the
            # reply was lost.
            ("copies 250-400 ms late, 10 % lost, blocks of two sizes",
             dict(copy_ms=(250, 400), drop=0.10, seed=1), POLL_MIXED, 10),
        ]
        for name, faults, poll, cycles in cases:
            with self.subTest(line=name):
                plc = UniquePlc(**{"seed": 11, **faults})
                line = TcpLine(plc, baud=9600)
                self.addCleanup(line.close)
                code, out, err = run_host(*line.link(), "--line-rate", "9600", "--json", *poll,
                                          "--cycles", str(cycles))
                self.assertEqual(code, 0, err)
                passes = passes_of(out)
                wrong, good = wrong_in_passes(plc, passes)
                self.assertEqual(len(passes), cycles)
                self.assertEqual(wrong, [])
                # Every block is read in every pass; a lost reply is read again.
                words = sum(int(block.split(":")[1]) for block in poll[1:] if ":" in block)
                self.assertEqual(good, cycles * words)
                if not faults.get("drop"):
                    self.assertEqual(plc.requests, cycles * 3, err)


class LateExceptionPlc(UniquePlc):
    """Answers the first request for the address late with the exception code:
    only once a request for another address comes, just ahead of its reply.
    The late request is not taken; its resend is."""

    def __init__(self, late, code, **faults):
        super().__init__(**faults)
        self.late = late
        self.code = code
        self.held = None
        self.answered_late = False

    def answer(self, send, request, connection_opened):
        message = bytes.fromhex(request[1:-4].decode())
        address = int.from_bytes(message[2:4], "big")
        if address == self.late and not self.answered_late:
            self.answered_late = True
            with self.lock:
                self.requests += 1
            self.held = self.frame([message[0], message[1] | 0x80, self.code])
            return
        if self.held is not None and address != self.late:
            send(self.held)
            self.held = None
        super().answer(send, request, connection_opened)


class CopyAheadPlc(UniquePlc):
    """Behind a repeater whose copy of each reply comes just ahead of the next
    reply."""

    def __init__(self, **faults):
        super().__init__(**faults)
        self.last = b""

    def answer(self, send, request, connection_opened):
        def after_copy(reply, paced=True):
            send(self.last + reply, paced)
            self.last = reply

        super().answer(after_copy, request, connection_opened)


class LateExceptionTest(HostTestCase):
    def test_a_late_exception_fails_no_block_the_plc_answered(self):
        # Reads go apart by their byte counts, with no hold after a missed try:
        # the late exception comes in the exchange of the next block.
        for code in (0x02, 0x0B):
            with self.subTest(code=code):
                plc = LateExceptionPlc(D0, code)
                line = TcpLine(plc)
                self.addCleanup(line.close)
                out = self.assertHost([*line.link(), "--timeout", "200", "--retries", "1",
                                       "read", "D0", "D100", "D200"])
                shown = dict(line.split(" = ") for line in out.splitlines())
                self.assertEqual(list(shown), ["D0", "D100", "D200"])
                for name, value in shown.items():
                    self.assertTrue(plc.word_sent(D0 + int(name[1:]), int(value)), name)

    def test_a_copy_of_an_exception_fails_no_other_block(self):
        # Each reply 150 ms after its request: the copy of D100's exception
        # comes ahead of D2000's reply, too late to look like a copy by time.
        cycles = 6
        plc = CopyAheadPlc(delay_ms=(150, 150),
                           exception=lambda address: 0x02 if address == D0 + 100 else None)
        line = TcpLine(plc)
        self.addCleanup(line.close)
        code, out, err = run_host(*line.link(), "--timeout", "400", "--json", *POLL, "--cycles",
                                  str(cycles))
        self.assertEqual(code, 1, err)
        passes = passes_of(out)
        self.assertEqual(len(passes), cycles)
        failed = [(p["pass"], v["variable"]) for p in passes for v in p["variables"] if not v["ok"]]
        self.assertEqual(failed, [(p["pass"], "D100:4") for p in passes])
        self.assertEqual(wrong_in_passes(plc, passes), ([], cycles * 8))
        # The refused block is not resent: its exception is the PLC's answer.
        self.assertEqual(plc.requests, cycles * 3, err)


def clipped(echo):
    return echo[:len(echo) // 2]


def flipped(echo):
    """One hex digit of the station's changed: a frame of bad LRC."""
    return echo[:2] + (b"2" if echo[2:3] != b"2" else b"3") + echo[3:]


class DamagedEchoTest(HostTestCase):
    def test_a_write_is_confirmed_only_by_what_its_echo_cannot_be(self):
        refused = {"absent": dict(station=9),
                   "refusing": dict(exception=lambda address: 0x04 if address == Y0 else None)}
        for damage in (clipped, flipped):
            for name, station in refused.items():
                with self.subTest(echo=damage.__name__, station=name):
                    plc = UniquePlc(echo=True, first_echo=damage, **station)
                    line = TcpLine(plc)
                    self.addCleanup(line.close)
                    code, out, err = run_host(*line.link(), "--timeout", "200", "--retries", "1",
                                              "write", "Y0=1")
                    self.assertNotEqual(code, 0, out)
                    self.assertNotIn("ok", out)
                    self.assertNotIn(Y0, plc.memory)
            with self.subTest(echo=damage.__name__, station="taking it"):
                plc = UniquePlc(echo=True, first_echo=damage)
                line = TcpLine(plc)
                self.addCleanup(line.close)
                code, out, err = run_host(*line.link(), "--log", "write", "Y0=1")
                self.assertEqual((code, out), (0, "Y0 = 1 ok\n"), err)
                self.assertEqual(plc.memory, {Y0: 1})
                self.assertIn("write confirmed by reading it back", err)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
