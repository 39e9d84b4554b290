#!/usr/bin/python3
"""dvp-host against a faulty dvp-sim: lost and corrupt replies recovered by
retries, failures that outlast them reported in words with their code, and a
dead station that leaves the others served."""
import unittest

from e2e_support import HostTestCase, Sim, configure_from_argv, json_lines, values_of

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
                                 "D20 ok\nM3 ok\n")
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
    CASES = [  # fault options, what dvp-host says once the retries are used up
        (["--drop", "1"], "no reply (41)"),
        (["--corrupt", "1"], "bad checksum (11)"),
        (["--exception", "1"], "PLC exception 04 (device failure) (71)"),
    ]

    def test_failures_are_reported_in_words_with_their_code(self):
        for faults, words in self.CASES:
            with self.subTest(faults=faults), Sim(*faults) as sim:
                link = [*sim.link(), *FAST, "--retries", "1"]
                self.assertEqual(self.assertHost([*link, "read", "D0:2"], status=1),
                                 f"D0:2 failed: {words}\n")
                self.assertEqual(self.assertHost([*link, "write", "D0=1"], status=1),
                                 f"D0 failed: {words}\n")
                status = json_lines(self.assertHost([*link, "--json", "read", "M0"], status=1))
                self.assertEqual(status[0]["status"], int(words.rsplit("(", 1)[1].rstrip(")")))

    def test_a_dead_station_fails_alone(self):
        with Sim("--stations", "1,2", "--set", "D0=11", "--set", "2:D0=22") as sim:
            link = [*sim.link(), *FAST, "--retries", "1"]
            out = self.assertHost([*link, "read", "D0@1", "D0@3", "D0@2"], status=1)
            self.assertEqual(out, "D0@1 = 11\nD0@3 failed: no reply (41)\nD0@2 = 22\n")
            out = self.assertHost([*link, "write", "D5@3=1", "D5@2=2"], status=1)
            self.assertEqual(out, "D5@3 failed: no reply (41)\nD5@2 ok\n")
            passes = json_lines(self.assertHost([*link, "--json", "poll", "D0@1", "D0@3",
                                                 "D0@2", "--interval", "0", "--cycles", "3"],
                                                status=1))
        self.assertEqual(len(passes), 3)
        for p in passes[1:]:
            by_name = {v["variable"]: v for v in p["variables"]}
            self.assertEqual(by_name["D0@1"]["values"][0]["value"], 11)
            self.assertEqual(by_name["D0@2"]["values"][0]["value"], 22)
            self.assertEqual((by_name["D0@3"]["ok"], by_name["D0@3"]["status"]), (False, 41))


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
