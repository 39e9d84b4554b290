#!/usr/bin/python3
"""mbpoll (Debian's mbpoll, a libmodbus master) against dvp-host serve in front
of dvp-sim: reads of each space, writes checked in the simulator's memory,
each exception as mbpoll words it, and 32 mbpoll processes at once.

mbpoll counts references from 1: reference 4097 is register 0x1000 (D0).

Usage: serve_mbpoll.py PATH_TO_DVP_HOST PATH_TO_DVP_SIM
"""
import re
import subprocess
import sys
import unittest

from serve_support import start_serve, start_sim

HOST = SIM = None


def values_of(output):
    return [int(value) for value in re.findall(r"^\[\d+\]:\s+(-?\d+)", output, re.MULTILINE)]


class MbpollTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = start_sim(SIM, "--stations", "1,2", "--set", "D0=1234", "--set", "D1=5",
                            "--set", "2:D0=99", "--set", "X2=1", "--set", "M1=1",
                            "--set", "CV200=70000")
        cls.link = ["--tcp", f"127.0.0.1:{cls.sim.port}"]
        cls.serve = start_serve(HOST, cls.link, "--timeout", "300", "D0:20", "M0:16", "X0:8",
                                "D0:2@2")

    @classmethod
    def tearDownClass(cls):
        cls.serve.stop()
        cls.sim.stop()

    def mbpoll(self, *arguments, status=0, write=()):
        done = subprocess.run(["mbpoll", "-m", "tcp", "-p", str(self.serve.port), "-1", "-q",
                               "-o", "3", *arguments, "127.0.0.1", *write],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, status, done.stdout + done.stderr)
        return done.stdout + done.stderr

    def sim_read(self, *variables):
        done = subprocess.run([HOST, *self.link, "read", *variables], capture_output=True,
                              text=True, timeout=30)
        return dict(line.split(" = ") for line in done.stdout.split("\n") if " = " in line)

    def test_reads_of_each_space(self):
        self.assertEqual(values_of(self.mbpoll("-a", "1", "-r", "4097", "-c", "2")), [1234, 5])
        self.assertEqual(values_of(self.mbpoll("-a", "2", "-r", "4097")), [99])
        self.assertEqual(values_of(self.mbpoll("-a", "1", "-t", "0", "-r", "2049", "-c", "4")),
                         [0, 1, 0, 0])
        self.assertEqual(values_of(self.mbpoll("-a", "1", "-t", "1", "-r", "1025", "-c", "4")),
                         [0, 0, 1, 0])
        # CV200 = 70000 = 0x00011170: two registers, high first; learned on the way.
        self.assertEqual(values_of(self.mbpoll("-a", "1", "-r", "3785", "-c", "2")), [1, 0x1170])

    def test_writes(self):
        self.assertIn("Written 2 references",
                      self.mbpoll("-a", "1", "-r", "4107", write=("65529", "8")))
        self.assertIn("Written 3 references",
                      self.mbpoll("-a", "1", "-t", "0", "-r", "2059", write=("1", "0", "1")))
        self.assertEqual(self.sim_read("D10/i16", "D11", "M10:3"),
                         {"D10": "-7", "D11": "8", "M10": "1", "M11": "0", "M12": "1"})
        self.assertEqual(values_of(self.mbpoll("-a", "1", "-r", "4107", "-c", "2")),
                         [65529, 8])

    def test_each_exception_in_mbpolls_words(self):
        cases = [
            (["-t", "3", "-r", "1"], "Illegal function"),
            (["-r", "8193"], "Illegal data address"),
            (["-r", "3785", "-c", "1"], "Illegal data value"),
            (["-a", "9", "-r", "4097"], "Target device failed to respond"),
        ]
        for arguments, words in cases:
            with self.subTest(words):
                self.assertIn(words, self.mbpoll(*arguments, status=1))

    def test_32_at_once(self):
        polls = [subprocess.Popen(["mbpoll", "-m", "tcp", "-p", str(self.serve.port), "-q",
                                   "-c", "10", "-l", "10", "-a", str(1 + i % 2), "-r", "4097",
                                   "-1", "127.0.0.1"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                 for i in range(32)]
        for i, poll in enumerate(polls):
            out, _ = poll.communicate(timeout=60)
            self.assertEqual(poll.returncode, 0, out)
            self.assertEqual(values_of(out)[0], 1234 if i % 2 == 0 else 99, out)


if __name__ == "__main__":
    HOST, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
