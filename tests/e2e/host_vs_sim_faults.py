#!/usr/bin/python3
"""dvp-host against a faulty dvp-sim: lost and corrupt replies recovered by
retries, failures that outlast them reported in words with their code, a
dead station that leaves the others served, and a peer that falls silent,
whose values a poll no longer shows as good."""
import unittest

from e2e_support import (HostTestCase, ScriptedPeer, Sim, ascii_frame, configure_from_argv,
                         json_lines, values_of)

FAST = ["--timeout", "400"]  # short, with room for a loaded machine


class RecoveredFaultsTest(HostTestCase):
    CASES = [  # fault options of the simulator, what its log shows of them
        (["--drop", "0.2", "--seed", "3"], "request dropped"),
        (["--corrupt", "0.2", "--seed", "4"], "(corrupted)"),
        (["--exception", "0.2", "--seed", "5"], "-> :018"),  # function code with bit 7 set
    ]

    def test_retries_recover_every_read_and_write(self):
        names = [f"D{n}" for n in range(0, 40, 2)]
        for faults, logged in self.CASES:
            with self.subTest(faults=faults), Sim("--set", "D10=1234", *faults) as sim:
                link = [*sim.link(), *FAST, "--retries", "8"]
                self.assertEqual(self.assertHost([*link, "write", "D20=77", "M3=1"]),
                                 "D20 = 77 ok\nM3 = 1 ok\n")
                values = values_of(self.assertHost([*link, "read", *names, "M0:8"]))
                self.assertEqual(len(values), len(names) + 8)
                self.assertEqual((values["D10"], values["D20"], values["M3"]),
                                 ("1234", "77", "1"))
                passes = json_lines(self.assertHost([*link, "--json", "poll", "D10", "M3",
                                                     "--interval", "0", "--cycles", "3"]))
                self.assertEqual(len(passes), 3)
                self.assertTrue(all(v["ok"] for p in passes for v in p["variables"]))
                self.assertIn(logged, sim.stop())


class GivenUpTest(HostTestCase):
    # A write that got no good reply may have been taken (status 4), and the
    # read that would tell fails alike; the PLC's exception is a refusal.
    UNKNOWN = "unknown: {}; the PLC may have taken it; reading it back failed: {}"
    CASES = [  # fault options, what dvp-host says once the retries are used up, of a write
        (["--drop", "1"], "no reply (41)",
         (4, UNKNOWN.format("no reply (41)", "offline (no reply)"))),
        (["--corrupt", "1"], "bad checksum (11)",
         (4, UNKNOWN.format("bad checksum (11)", "bad checksum (11)"))),
        (["--exception", "1"], "PLC exception 04 (device failure) (71)",
         (1, "failed: PLC exception 04 (device failure) (71)")),
    ]

    def test_failures_are_reported_in_words_with_their_code(self):
        for faults, words, (write_status, write_words) in self.CASES:
            with self.subTest(faults=faults), Sim(*faults) as sim:
                link = [*sim.link(), *FAST, "--retries", "1"]
                self.assertEqual(self.assertHost([*link, "read", "D0:2"], status=1),
                                 f"D0:2 failed: {words}\n")
                self.assertEqual(self.assertHost([*link, "write", "D0=1"], status=write_status),
                                 f"D0 {write_words}\n")
                status = json_lines(self.assertHost([*link, "--json", "read", "M0"], status=1))
                self.assertEqual(status[0]["status"], int(words.rsplit("(", 1)[1].rstrip(")")))

    def test_a_dead_station_fails_alone(self):
        with Sim("--stations", "1,2", "--set", "D0=11", "--set", "2:D0=22") as sim:
            link = [*sim.link(), *FAST, "--retries", "1"]
            out = self.assertHost([*link, "read", "D0@1", "D0@3", "D0@2"], status=1)
            self.assertEqual(out, "D0@1 = 11\nD0@3 failed: no reply (41)\nD0@2 = 22\n")
            # Unanswered, the write may have been taken; its read-back waits for a probe.
            out = self.assertHost([*link, "write", "D5@3=1", "D5@2=2"], status=4)
            self.assertEqual(out, "D5@3 unknown: no reply (41); the PLC may have taken it; reading "
                                  "it back failed: offline (no reply)\nD5@2 = 2 ok\n")
            passes = json_lines(self.assertHost([*link, "--json", "poll", "D0@1", "D0@3",
                                                 "D0@2", "--interval", "0", "--cycles", "5"],
                                                status=1))
        self.assertEqual(len(passes), 5)
        for p in passes[1:]:
            by_name = {v["variable"]: v for v in p["variables"]}
            self.assertEqual(by_name["D0@1"]["values"][0]["value"], 11)
            self.assertEqual(by_name["D0@2"]["values"][0]["value"], 22)
            self.assertEqual((by_name["D0@3"]["ok"], by_name["D0@3"]["status"]), (False, 41))


class FallingSilent:
    """Answers register reads with D[n] = 1000 + n, then stops answering
    with the connection kept up, as a device server whose PLC went off."""

    def __init__(self, answers):
        self.answers = answers

    def __call__(self, connection, request):
        if self.answers == 0:
            return
        self.answers -= 1
        message = bytes.fromhex(request[1:-4].decode())
        address = int.from_bytes(message[2:4], "big") - 0x1000  # D0 is at 0x1000
        count = int.from_bytes(message[4:6], "big")
        data = b"".join((1000 + address + i).to_bytes(2, "big") for i in range(count))
        connection.sendall(ascii_frame([message[0], 0x03, len(data), *data]))


class StalePassTest(HostTestCase):
    def test_values_a_pass_did_not_read_are_never_shown_as_good(self):
        # Three blocks, each read once a pass: two whole passes and the first
        # block of the third are answered, then the peer falls silent (and
        # the host opens the connection again, which ends the pass).
        peer = ScriptedPeer(FallingSilent(7))
        try:
            passes = [line for line in json_lines(self.assertHost(
                ["--tcp", f"127.0.0.1:{peer.port}", "--timeout", "200", "--retries", "0",
                 "--json", "poll", "D0", "D100", "D200", "--interval", "0", "--cycles", "5"],
                status=1)) if "pass" in line]
        finally:
            peer.close()
        self.assertEqual(len(passes), 5)
        good = {"D0": 1000, "D100": 1100, "D200": 1200}

        def shown_good(p):
            return {v["variable"]: v["values"][0]["value"] for v in p["variables"] if v["ok"]}

        for p in passes[:2]:
            self.assertEqual(shown_good(p), good)
        self.assertEqual(shown_good(passes[2]), {"D0": 1000})
        for p in passes[2:]:
            with self.subTest(pass_number=p["pass"]):
                failed = {v["variable"] for v in p["variables"]
                          if v.get("fault") in ("no-reply", "link-lost")}
                self.assertEqual(failed, set(good) - set(shown_good(p)))
                self.assertFalse(any(v.get("stale") for v in p["variables"]))

class RegisterPeer:
    """A station 1 of data registers: answers register reads and writes,
    keeps what it was written, and lets a test spoil a reply by its number."""

    def __init__(self, spoil=lambda n: None):
        self.registers = {}
        self.spoil = spoil  # request number -> None (answer), "silent" or "corrupt"
        self.requests_seen = 0  # requests received

    def __call__(self, connection, request):
        self.requests_seen += 1
        spoiled = self.spoil(self.requests_seen)
        if spoiled == "silent":  # switched off: nothing done, nothing said
            return
        message = bytes.fromhex(request[1:-4].decode())
        address = int.from_bytes(message[2:4], "big") - 0x1000  # D0 is at 0x1000
        count = int.from_bytes(message[4:6], "big")
        if message[1] == 0x10:
            for i in range(count):
                self.registers[address + i] = int.from_bytes(message[7 + 2 * i:9 + 2 * i], "big")
            answer = ascii_frame(message[:6])
        else:
            data = b"".join(self.registers.get(address + i, 1000 + address + i).to_bytes(2, "big")
                            for i in range(count))
            answer = ascii_frame([message[0], 0x03, len(data), *data])
        if spoiled == "corrupt":
            answer = answer[:-3] + (b"0" if answer[-3:-2] != b"0" else b"1") + answer[-2:]
        connection.sendall(answer)


class ServedPeerTest(HostTestCase):
    def run_against(self, peer, arguments, status):
        server = ScriptedPeer(peer)
        try:
            return self.assertHost(["--tcp", f"127.0.0.1:{server.port}", "--timeout", "300",
                                    *arguments], status=status)
        finally:
            server.close()

    def test_retries_are_resends_of_each_request(self):
        # Every other reply is corrupt: each request needs one resend, never
        # more, however many failures went before.
        peer = RegisterPeer(lambda n: "corrupt" if n % 2 else None)
        names = [f"D{n}" for n in range(6)]
        # One register a block: six requests.
        out = self.run_against(peer, ["--retries", "1", "--block", "1", "read", *names],
                               status=0)
        self.assertEqual(values_of(out), {name: str(1000 + n) for n, name in enumerate(names)})
        self.assertEqual(peer.requests_seen, 12)

    def test_a_write_cut_short_reports_every_variable_not_written(self):
        # Four registers a frame; the station stops answering at the third
        # frame of D0, half-way through its twelve values.
        peer = RegisterPeer(lambda n: "silent" if n >= 4 else None)
        out = self.run_against(
            peer, ["--block", "4", "--retries", "1", "--offline-retry", "0", "write", "D50=9",
                   "D0=" + ",".join(str(v) for v in range(1, 13)), "D100=5"], status=1)
        # The unanswered write may have been taken; the read that would tell is unanswered
        # too, and so much silence loses the link, which fails the rest unsent.
        lost = "link lost: no reply from any station"
        self.assertEqual(out, "D50 = 9 ok\nD0:12 unknown: no reply (41); the PLC may have taken "
                              f"it; reading it back failed: {lost}\nD100 failed: {lost}\n")
        self.assertEqual(peer.registers, {50: 9, **{n: n + 1 for n in range(8)}})


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
