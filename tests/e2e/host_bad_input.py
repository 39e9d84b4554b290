#!/usr/bin/python3
"""dvp-host refuses bad command lines with a sentence naming the bad argument
and exit status 2, before it opens anything; a link it cannot open gives exit
status 3."""
import socket
import tempfile
import unittest

from e2e_support import HostTestCase, Sim, configure_from_argv, run_host


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class BadInputTest(HostTestCase):
    USAGE_ERRORS = [  # arguments after the link, a part of the message
        (["read", "Q5"], 'unknown device "Q"'),
        (["read", "X8"], '"X8": X numbers are octal'),
        (["read", "Y400"], '"Y400"'),
        (["read", "D10000"], '"D10000": D runs from D0 to D9999'),
        (["read", "CV256"], '"CV256"'),
        (["read", "M4096"], '"M4096": M runs from M0 to M4095'),
        (["read", "D9995:10"], '"D9995:10"'),
        (["read", "D0@300"], '"D0@300": the station'),
        (["read"], "at least one variable"),
        (["fetch", "D0"], 'unknown command "fetch"'),
        (["write", "X0=1"], '"X0=1": inputs cannot be written'),
        (["write", "D0=65536"], '"65536" does not fit 16 bits'),
        (["write", "M0=2"], "0 or 1"),
        (["write", "D0"], 'bad write "D0"'),
        (["--station", "x", "read", "D0"], '--station "x"'),
        (["--block", "500", "read", "D0"], '--block "500"'),
        (["--retries", "-1", "read", "D0"], '--retries "-1"'),
        (["--timeout", "0", "read", "D0"], '--timeout "0"'),
        (["--cycles", "2", "read", "D0"], "poll only"),
        (["--frobnicate", "read", "D0"], "frobnicate"),
        (["--baudrate", "9600", "read", "D0"], "unknown option --baudrate: did you mean --baud?"),
        (["--interva", "5", "poll", "D0"], "did you mean --interval?"),
        (["write", "D100=1.5"], '"1.5" is not a whole number: D100 takes whole numbers; write '
                                'D100/f32=1.5'),
        (["write", "D200/f32=3,5"], "write D200/f32=3.5, or D200:2/f32=3,5 for 2 values"),
    ]

    def test_usage_errors_send_nothing(self):
        with Sim() as sim:
            for arguments, words in self.USAGE_ERRORS:
                with self.subTest(arguments=arguments):
                    code, out, err = run_host(*sim.link(), *arguments)
                    self.assertEqual((code, out), (2, ""))
                    self.assertIn(words, err)
            log = sim.stop()
        self.assertNotIn("<-", log)

    def test_link_and_driver_that_cannot_be_opened(self):
        port = free_port()
        code, out, err = run_host("--tcp", f"127.0.0.1:{port}", "read", "D0")
        self.assertEqual((code, out), (3, ""))
        self.assertIn(f"cannot connect to 127.0.0.1:{port}: Connection refused", err)
        code, _, err = run_host("--serial", "/nonexistent/tty", "read", "D0")
        self.assertEqual(code, 3)
        self.assertIn("cannot open /nonexistent/tty", err)
        with tempfile.NamedTemporaryFile() as file:
            for path, words in [(file.name, "not a serial port but a file"),
                                ("/dev/null", "not a serial port")]:
                code, _, err = run_host("--serial", path, "read", "D0")
                self.assertEqual((code, err), (3, f"dvp-host: cannot open {path}: {words}\n"))
        code, _, err = run_host("--tcp", f"127.0.0.1:{port}", "--driver", "/nonexistent/lib.so",
                                "read", "D0")
        self.assertEqual(code, 3)
        self.assertIn('--driver "/nonexistent/lib.so": cannot load it', err)

    def test_help_names_every_option(self):
        out = self.assertHost(["--help"])
        for option in ["--tcp", "--serial", "--baud", "--parity", "--data-bits", "--stop-bits",
                       "--timeout", "--station", "--block", "--retries", "--binary", "--driver",
                       "--hex", "--signed", "--json", "--interval", "--cycles", "read", "write",
                       "poll", "Exit status", "--flow", "--word-order", "--log", "--csv",
                       "--page", "/f32"]:
            self.assertIn(option, out)
        self.assertNotRegex(out, r":502\b")  # the Modbus/TCP port, which this tool does not speak

    def test_both_tools_give_their_version_and_the_same_sentences(self):
        import subprocess
        import e2e_support

        def sim(*arguments):
            done = subprocess.run([e2e_support.SIM, *arguments], capture_output=True, text=True,
                                  timeout=30)
            return done.returncode, done.stdout, done.stderr

        self.assertRegex(self.assertHost(["--version"]), r"^dvp-host \d+\.\d+\.\d+\n$")
        code, out, _ = sim("--version")
        self.assertEqual(code, 0)
        self.assertRegex(out, r"^dvp-sim \d+\.\d+\.\d+\n$")
        for host_arguments, sim_arguments, words in [
                (["--baud", "x", "read", "D0"], ["--baud", "x"], '--baud "x": expected a number'),
                (["--parity", "Q", "read", "D0"], ["--parity", "Q"], '--parity "Q": expected N, E or O'),
                (["--flow", "rts", "read", "D0"], ["--flow", "rts"], '--flow "rts": expected none'),
                (["read", "X8"], ["--set", "X8=1"], '"X8": X numbers are octal, X0 to X377'),
                (["write", "D0=70000"], ["--set", "D0=70000"],
                 '"70000" does not fit 16 bits (-32768 to 65535)')]:
            with self.subTest(words=words):
                code, _, err = run_host("--serial", "/dev/null", *host_arguments)
                self.assertEqual(code, 2)
                self.assertIn(words, err)
                code, _, err = sim(*sim_arguments)
                self.assertEqual(code, 2)
                self.assertIn(words, err)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
