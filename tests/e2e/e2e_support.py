"""Shared pieces of the end-to-end tests: a dvp-sim of its own per test on a
free loopback port, and dvp-host runs whose output is read back."""
import json
import re
import subprocess
import sys
import unittest

HOST = None
SIM = None
RUN_TIMEOUT_S = 60


def configure_from_argv():
    """The test scripts are run as SCRIPT DVP_HOST DVP_SIM; unittest gets the rest."""
    global HOST, SIM
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} PATH_TO_DVP_HOST PATH_TO_DVP_SIM [unittest options]")
    HOST, SIM = sys.argv[1], sys.argv[2]
    return [sys.argv[0]] + sys.argv[3:]


class Sim:
    """dvp-sim on TCP port 0 (it picks a free one and names it), or on a serial device."""

    def __init__(self, *options, serial=None):
        self.log = None
        link = ["--serial", serial] if serial else ["--tcp", "127.0.0.1:0"]
        self.process = subprocess.Popen([SIM, *link, "--log", *options], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if serial:
            self.port = None
            if "answering on" not in line:
                self._fail(line)
            return
        found = re.search(r"listening on [^ ]+:(\d+),", line)
        if not found:
            self._fail(line)
        self.port = int(found.group(1))

    def _fail(self, line):
        self.process.kill()
        raise RuntimeError("dvp-sim did not start: " + line + self.process.stderr.read())

    def link(self):
        return ["--tcp", f"127.0.0.1:{self.port}"]

    def stop(self):
        """Stops the simulator and returns its frame log."""
        if self.log is not None:
            return self.log
        self.process.terminate()
        try:
            _, log = self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, log = self.process.communicate()
        self.log = log
        return log

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def run_host(*arguments, timeout=RUN_TIMEOUT_S):
    """dvp-host with arguments: (exit status, standard output, standard error)."""
    done = subprocess.run([HOST, *arguments], capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def values_of(output):
    """NAME = VALUE lines as a dict; other lines are left out."""
    values = {}
    for line in output.splitlines():
        found = re.fullmatch(r"(\S+) = (\S+)", line)
        if found:
            values[found.group(1)] = found.group(2)
    return values


def json_lines(output):
    return [json.loads(line) for line in output.splitlines() if line.strip()]


class HostTestCase(unittest.TestCase):
    def assertHost(self, arguments, status=0):
        """Runs dvp-host, checks its exit status, returns its standard output."""
        code, out, err = run_host(*arguments)
        self.assertEqual(code, status, f"dvp-host {' '.join(arguments)}\n{out}{err}")
        return out
