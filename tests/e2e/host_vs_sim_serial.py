#!/usr/bin/python3
"""dvp-host and dvp-sim on the two ends of a socat pty pair, through Qt
SerialPort at the PLC's factory setting 9600 7E1. Ptys keep 8 bits without
parity whatever is asked, so nothing here relies on parity; they carry bytes
at once, so the simulator keeps the line's pace, as a PLC's UART would."""
import shutil
import tempfile
import unittest

from e2e_support import (HostTestCase, PtyPair, Sim, configure_from_argv, json_lines, run_host,
                         values_of)


@unittest.skipUnless(shutil.which("socat"), "socat is not installed")
class SerialLineTest(HostTestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="dvp-serial-")
        self.addCleanup(shutil.rmtree, self.directory, ignore_errors=True)
        line = PtyPair(self.directory)
        self.addCleanup(line.stop)
        self.host_end, self.plc_end = line.host_end, line.plc_end

    def test_read_write_and_poll_over_the_line(self):
        with Sim("--line-rate", "9600", "--stations", "1,2", "--set", "D100=1234", "--set", "X7=1",
                 "--set", "CV200=70000", serial=self.plc_end):
            link = ["--serial", self.host_end, "--baud", "9600", "--parity", "E",
                    "--data-bits", "7", "--stop-bits", "1"]
            self.assertEqual(values_of(self.assertHost([*link, "read", "D100:2", "X7",
                                                        "CV200"])),
                             {"D100": "1234", "D101": "0", "X7": "1", "CV200": "70000"})
            self.assertEqual(self.assertHost([*link, "write", "D101=5,6", "M9=1", "D0@2=3"]),
                             "D101@1 = 5 ok\nD102@1 = 6 ok\nM9@1 = 1 ok\nD0@2 = 3 ok\n")
            passes = json_lines(self.assertHost([*link, "--json", "poll", "D101:2", "M9",
                                                 "D0@2", "--interval", "0", "--cycles", "2"]))
        self.assertEqual(len(passes), 2)
        values = [element["value"] for v in passes[-1]["variables"] for element in v["values"]]
        self.assertEqual(values, [5, 6, 1, 3])

    def test_flow_control_and_a_quiet_standard_error(self):
        # The communication thread is one Qt started, so Qt's serial port has
        # no socket notifier to warn about; ptys take any flow control.
        with Sim("--line-rate", "9600", "--set", "D0=7", "--flow", "software",
                 serial=self.plc_end):
            for flow in ("none", "hardware", "software"):
                with self.subTest(flow=flow):
                    code, out, err = run_host("--serial", self.host_end, "--flow", flow,
                                              "read", "D0")
                    self.assertEqual((code, out, err), (0, "D0 = 7\n", ""))


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
