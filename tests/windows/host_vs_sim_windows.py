#!/usr/bin/python3
"""dvp-host and dvp-sim for Windows under wine: over loopback TCP, and on two
COM ports of the wine prefix mapped to the ends of a socat pty pair (the
tools' Win32 serial port, read and written with time-outs). Ptys carry 8
bits without parity, and wine refuses other framings on them, so the line
runs 9600 8N1. Also the check of an unpacked Windows package."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_support  # noqa: E402
from e2e_support import HostTestCase, Sim, configure_from_argv, run_host, values_of  # noqa: E402

HOST_PORT = "COM21"
PLC_PORT = "COM22"
# Generous: wine processes start slowly on a busy machine, and the reply to
# the first frame waits for the simulator's reader thread.
TIMEOUT = ["--timeout", "5000"]


class TcpTest(HostTestCase):
    def test_read_and_write(self):
        with Sim("--set", "D100=1234", "--set", "M5=1") as sim:
            self.assertEqual(values_of(self.assertHost([*sim.link(), "read", "D100", "M5"])),
                             {"D100": "1234", "M5": "1"})
            self.assertEqual(self.assertHost([*sim.link(), "write", "D100=7"]), "D100 = 7 ok\n")
            self.assertEqual(values_of(self.assertHost([*sim.link(), "read", "D100"])),
                             {"D100": "7"})


@unittest.skipUnless(shutil.which("socat"), "socat is not installed")
class ComPortTest(HostTestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="dvp-com-")
        ends = {port: os.path.join(self.directory, port) for port in (HOST_PORT, PLC_PORT)}
        self.socat = subprocess.Popen(
            ["socat", f"pty,raw,echo=0,link={ends[HOST_PORT]}",
             f"pty,raw,echo=0,link={ends[PLC_PORT]}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not all(os.path.exists(end) for end in ends.values()):
            if time.monotonic() > deadline or self.socat.poll() is not None:
                self.fail("socat made no pty pair")
            time.sleep(0.05)
        # wine opens COMn through the prefix's dosdevices/comn.
        devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
        self.mapped = []
        for port, end in ends.items():
            mapping = os.path.join(devices, port.lower())
            if os.path.lexists(mapping):
                os.remove(mapping)
            os.symlink(os.path.realpath(end), mapping)
            self.mapped.append(mapping)

    def tearDown(self):
        for mapping in self.mapped:
            os.remove(mapping)
        self.socat.terminate()
        self.socat.wait(timeout=10)
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_read_and_write_over_the_line(self):
        line = ["--baud", "9600", "--parity", "N", "--data-bits", "8", "--stop-bits", "1"]
        with Sim(*line, "--set", "D100=1234", "--set", "X7=1", "--set", "CV200=70000",
                 serial=PLC_PORT):
            link = ["--serial", HOST_PORT, *TIMEOUT, *line]
            self.assertEqual(values_of(self.assertHost([*link, "read", "D100:2", "X7",
                                                        "CV200"])),
                             {"D100": "1234", "D101": "0", "X7": "1", "CV200": "70000"})
            self.assertEqual(self.assertHost([*link, "write", "D101=5,6", "M9=1"]),
                             "D101 = 5 ok\nD102 = 6 ok\nM9 = 1 ok\n")
            self.assertEqual(values_of(self.assertHost([*link, "read", "D101:2", "M9"])),
                             {"D101": "5", "D102": "6", "M9": "1"})

    def test_flow_control_of_both_kinds_is_taken(self):
        for flow in ("software", "hardware"):
            with self.subTest(flow=flow):
                line = ["--parity", "N", "--data-bits", "8", "--flow", flow]
                with Sim(*line, "--set", "D7=77", serial=PLC_PORT):
                    self.assertEqual(values_of(self.assertHost(["--serial", HOST_PORT, *TIMEOUT,
                                                                *line, "read", "D7"])),
                                     {"D7": "77"})

    def test_a_port_that_is_not_there_is_named(self):
        status, _, error = run_host("--serial", "COM29", "read", "D0")
        self.assertEqual(status, 3, error)
        self.assertIn("cannot open COM29", error)


def windows_host():
    """dvp-host.exe itself, out of the script that runs it under wine-run (which
    holds the output back, so that the program would see no console)."""
    with open(e2e_support.HOST) as script:
        return re.search(r"""['"]([^'"]+\.exe)['"]""", script.read()).group(1)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class ConsoleTest(HostTestCase):
    """dvp-host.exe in a console: wine's, on a tmux pane."""

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.server, *arguments], capture_output=True,
                              text=True, check=True, timeout=10).stdout

    def wait_for(self, found, what, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = self.tmux("capture-pane", "-p", "-t", "view")
            if found(text):
                return text
            time.sleep(0.2)
        self.fail(f"no {what} on the screen:\n" + text)

    def test_the_poll_view_draws_in_place_and_quits_on_q(self):
        self.server = f"dvp-wine-view-{os.getpid()}"
        self.addCleanup(subprocess.run, ["tmux", "-L", self.server, "kill-server"],
                        capture_output=True)
        with Sim("--animate") as sim:
            command = (f"wine {shlex.quote(windows_host())} {' '.join(sim.link())} {TIMEOUT[0]} "
                       f"{TIMEOUT[1]} poll D0:40 M0:8 --interval 100; echo exited $?; sleep 30")
            self.tmux("new-session", "-d", "-s", "view", "-x", "80", "-y", "24", command)
            text = self.wait_for(lambda text: re.search(r"^pass [2-9]\d* ended", text, re.M),
                                 "second pass")
            lines = text.split("\n")
            self.assertTrue(lines[0].startswith(f"127.0.0.1:{sim.port}  link up since"), text)
            self.assertIn("station 1  on scan  variables this pass: 2 good, 0 failed", text)
            # Neither escape sequences shown as text nor UTF-8 read as another code page.
            self.assertNotRegex(text, r"\[\d*[A-Z]|\[\?\d|\u00c2|\u00c3")
            self.assertIn("q: quit \u00b7 t: trends", text)
            self.assertEqual(self.tmux("display-message", "-p", "-t", "view",
                                       "#{history_size}").strip(), "0")
            self.tmux("send-keys", "-t", "view", "q")
            text = self.wait_for(lambda text: "exited 0" in text, "exit after q")
            # The view goes with it: a console that draws only what changes
            # would otherwise keep its last screen.
            self.assertNotIn("station 1", text)
            self.assertNotIn("q: quit", text)

    def test_help_gives_com_port_examples(self):
        out = self.assertHost(["--help"])
        self.assertIn("--serial COM3", out)
        self.assertIn("Device Manager, under Ports (COM & LPT)", out)
        self.assertNotIn("/dev/tty", out)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
