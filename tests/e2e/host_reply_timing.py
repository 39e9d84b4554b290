#!/usr/bin/python3
"""How dvp-host collects and checks a reply, against scripted peers on TCP and
a slow dvp-sim: a reply ends at LF or at its expected length, arrives in
pieces, or stops short; a reply that comes after its time-out is discarded
with everything else the line brings before it is quiet again; a reply meant
for someone else is refused and said in words; a peer that never stops
sending costs no more than the time-outs and settle times."""
import time
import unittest

from e2e_support import (HostTestCase, ScriptedPeer, Sim, ascii_frame, configure_from_argv,
                         json_lines, run_host)


READ_D0_REPLY = ascii_frame([0x01, 0x03, 0x02, 0x00, 0x07])  # D0 = 7


def in_pieces(connection, request):
    for start in range(0, len(READ_D0_REPLY), 4):
        connection.sendall(READ_D0_REPLY[start:start + 4])
        time.sleep(0.03)


class ReplyCollectionTest(HostTestCase):
    CASES = [  # how the peer answers, what dvp-host prints for read D0, exit status
        ("whole", lambda c, r: c.sendall(READ_D0_REPLY), "D0 = 7\n", 0),
        ("in pieces", in_pieces, "D0 = 7\n", 0),
        ("junk after LF", lambda c, r: c.sendall(READ_D0_REPLY + b":0103"), "D0 = 7\n", 0),
        ("stops short", lambda c, r: c.sendall(READ_D0_REPLY[:9]),
         "D0 failed: incomplete reply (71)\n", 1),
        ("silent", lambda c, r: None, "D0 failed: no reply (41)\n", 1),
        ("bad checksum", lambda c, r: c.sendall(READ_D0_REPLY[:11] + b"00\r\n"),
         "D0 failed: bad checksum (11)\n", 1),
    ]

    def test_replies_as_they_come(self):
        for name, answer, printed, status in self.CASES:
            with self.subTest(peer=name):
                peer = ScriptedPeer(answer)
                try:
                    out = self.assertHost([*peer.link(), "--timeout", "400", "--retries", "1",
                                           "read", "D0"], status=status)
                finally:
                    peer.close()
                self.assertEqual(out, printed)
                self.assertEqual(peer.requests, 1 if status == 0 else 2)  # one resend


def replying(reply):
    return lambda connection, request: connection.sendall(reply)


# Replies to "read D0:2" (19 characters expected) that are not its answer:
# each is refused, and the words say why.
FOREIGN_REPLIES = [
    ("another station", ascii_frame([0x03, 0x03, 0x04, 0, 11, 0, 12]),
     "reply from station 3 (11)"),
    ("station 0", ascii_frame([0x00, 0x03, 0x04, 0, 11, 0, 12]),
     "reply from station 0 (11)"),
    ("function 04 for 03", ascii_frame([0x01, 0x04, 0x04, 0, 11, 0, 12]),
     "wrong function 04 (11)"),
    ("byte count 2 for 4 bytes", ascii_frame([0x01, 0x03, 0x02, 0, 11, 0, 12]),
     "wrong byte count (11)"),
    (": and 4 MB of 0 without LF", b":" + b"0" * (4 << 20), "reply ends without CR LF (11)"),
    # Bytes outside a frame are no reply at all, however many.
    ("NUL bytes", bytes(4096), "no reply (41)"),
    ("exception 02", ascii_frame([0x01, 0x83, 0x02]),
     "PLC exception 02 (illegal data address) (71)"),
    ("bad checksum", ascii_frame([0x01, 0x03, 0x04, 0, 11, 0, 12])[:-4] + b"00\r\n",
     "bad checksum (11)"),
]


class ReplyCheckTest(HostTestCase):
    def test_replies_meant_for_someone_else_are_refused_in_words(self):
        for name, reply, words in FOREIGN_REPLIES:
            with self.subTest(reply=name):
                peer = ScriptedPeer(replying(reply))
                try:
                    link = [*peer.link(), "--timeout", "300", "--retries", "1"]
                    out = self.assertHost([*link, "read", "D0:2"], status=1)
                    self.assertEqual(out, f"D0:2 failed: {words}\n")
                    failed = json_lines(self.assertHost([*link, "--json", "read", "D0:2"],
                                                        status=1))[0]
                finally:
                    peer.close()
                self.assertEqual((failed["ok"], failed["error"]), (False, words))
                self.assertEqual(failed["status"], int(words.rsplit("(", 1)[1].rstrip(")")))


class LateReplyTest(HostTestCase):
    VALUES = ["--set", "D0=11", "--set", "D1=12", "--set", "D100=101", "--set", "D101=102"]

    def test_a_reply_after_its_time_out_never_answers_the_next_request(self):
        with Sim(*self.VALUES, "--delay", "350") as sim:
            # The station stays on scan: every request goes out to meet a
            # late reply, and is not waited for longer than its time-out.
            link = [*sim.link(), "--timeout", "300", "--max-wait", "300", "--retries", "2",
                    "--offline-retry", "0"]
            out = self.assertHost([*link, "read", "D0:2", "D100:2"], status=1)
            self.assertRegex(out, r"^D0:2 failed: late reply \(0\.[34] s after the request; "
                                  r"--timeout 300\) \(41\)\nD100:2 failed: late reply")
            passes = json_lines(self.assertHost([*link, "--json", "poll", "D0:2", "D100:2",
                                                 "--interval", "0", "--cycles", "3"], status=1))
        self.assertEqual(len(passes), 3)
        self.assertEqual([v["ok"] for p in passes for v in p["variables"]], [False] * 6)

    def test_a_reply_within_its_time_out_is_read(self):
        with Sim(*self.VALUES, "--delay", "100") as sim:
            out = self.assertHost([*sim.link(), "--timeout", "300", "read", "D0:2", "D100:2"])
        self.assertEqual(out, "D0 = 11\nD1 = 12\nD100 = 101\nD101 = 102\n")


class TricklingLateReplyTest(HostTestCase):
    def test_a_late_reply_trickling_in_is_never_taken_for_a_resends(self):
        # The first request is answered after its 300 ms time-out, with D0 = 9
        # in four pieces from 350 ms to 800 ms, and the peer answers nothing
        # else meanwhile: the first resend, sent after a short gap, finds only
        # those pieces by the end of its wait, and its own reply comes after
        # them. Told by their byte counts, neither the late reply nor the
        # first resend's is taken for the second resend's.
        late = ascii_frame([0x01, 0x03, 0x02, 0x00, 0x09])
        pieces = [late[i:i + 4] for i in range(0, len(late), 4)]
        self.assertEqual(len(pieces), 4)

        def answer(connection, request):
            if peer.requests > 1:
                # As many registers as asked for, D0 = 7 first.
                quantity = int(request[9:13], 16)
                connection.sendall(ascii_frame([0x01, 0x03, 2 * quantity, 0, 7,
                                                *[0] * (2 * quantity - 2)]))
                return
            time.sleep(0.35)
            for piece in pieces:
                connection.sendall(piece)
                time.sleep(0.15)

        peer = ScriptedPeer(answer)
        try:
            out = self.assertHost([*peer.link(), "--timeout", "300", "--settle", "400",
                                   "--retries", "2", "read", "D0"])
        finally:
            peer.close()
        self.assertEqual(out, "D0 = 7\n")
        self.assertEqual(peer.requests, 3)


class BabblingPeerTest(HostTestCase):
    def test_a_peer_that_never_stops_sending_costs_only_the_time_outs(self):
        # Two tries of at most 300 ms waiting and 2 x 300 ms settling; the
        # bound leaves room for a loaded machine, not for a drain without end.
        for babble in (b"7" * 65536, b"\r\n" * 32768):
            with self.subTest(babble=babble[:2]):
                peer = ScriptedPeer(lambda connection, request: None, babble=babble)
                try:
                    started = time.monotonic()
                    code, out, err = run_host(*peer.link(), "--timeout", "300", "--retries", "1",
                                              "--log", "read", "D0", timeout=30)
                    elapsed = time.monotonic() - started
                finally:
                    peer.close()
                self.assertEqual(code, 1, out + err[:2000])
                self.assertTrue(out.startswith("D0 failed: "), out)
                self.assertLess(elapsed, 8, out)
                # What was thrown away is counted, not kept: the log shows
                # only its start.
                discarded = [line for line in err.splitlines() if " discarded " in line]
                self.assertTrue(discarded, err[:2000])
                self.assertLess(max(len(line) for line in err.splitlines()), 400, err[:2000])
                self.assertRegex(discarded[-1], r" discarded \d{5,} bytes, the first: ")


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
