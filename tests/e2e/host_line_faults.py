#!/usr/bin/python3
"""dvp-host on the lines of real installations, against a scripted PLC whose
every value is unique to the reply that carried it: an RS-485 adapter that
echoes each request (TCP and pty), a repeater that sends every reply twice,
replies late by up to three time-outs, a device server that stops answering
on its connection, slow serial lines, exceptions and replies without CR LF.
No value may be shown as good that the PLC did not send for it."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import e2e_support
from e2e_support import (HostTestCase, PtyPair, RunningHost, Sim, configure_from_argv,
                         json_lines, run_host, values_of)
from unique_plc import PtyLine, TcpLine, UniquePlc

S0 = 0x0000  # where S0 lives
M0 = 0x0800
Y0 = 0x0500
D0 = 0x1000


def word_address(name):
    found = re.fullmatch(r"D(\d+)(?:@\d+)?", name)
    return D0 + int(found.group(1)) if found else None


def station_of(name):
    found = re.search(r"@(\d+)$", name)
    return int(found.group(1)) if found else 1


def bit_address(name):
    found = re.fullmatch(r"([SM])(\d+)", name)
    if not found:
        return None
    return (S0 if found.group(1) == "S" else M0) + int(found.group(2))


def wrong_in_output(plc, out):
    """Values of `read` output that the PLC's last reply for them did not carry."""
    wrong = []
    for name, value in values_of(out).items():
        if word_address(name) is not None:
            if not plc.word_sent(word_address(name), int(value)):
                wrong.append(name)
        elif bit_address(name) is not None and plc.last_bit(bit_address(name)) != int(value):
            wrong.append(name)
    return wrong


def wrong_in_passes(plc, passes):
    """Good values of JSON poll passes that no reply for their register carried, and the
    count of good values."""
    wrong, good = [], 0
    for p in passes:
        for variable in p["variables"]:
            if not variable["ok"]:
                continue
            for element in variable["values"]:
                good += 1
                name = element["name"]
                if not plc.word_sent(word_address(name), element["value"], station_of(name)):
                    wrong.append((p["pass"], element["name"], element["value"]))
    return wrong, good


def passes_of(out):
    return [line for line in json_lines(out) if "pass" in line]


class LineCase(HostTestCase):
    """Each test runs on TCP and, where socat is there, on a pty pair."""

    def lines(self):
        yield "tcp"
        if shutil.which("socat"):
            yield "pty"

    def start(self, kind, plc):
        if kind == "tcp":
            line = TcpLine(plc)
            self.addCleanup(line.close)
            return line.link()
        directory = tempfile.mkdtemp(prefix="dvp-line-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        pair = PtyPair(directory)
        self.addCleanup(pair.stop)
        line = PtyLine(plc, pair.plc_end, baud=115200)
        self.addCleanup(line.close)
        return ["--serial", pair.host_end, "--baud", "115200"]


class EchoTest(LineCase):
    READ = ["read", "S768:16", "S800:20", "S1000:24", "D0:4", "D100:8"]

    def test_reads_and_writes_through_an_echoing_adapter(self):
        for kind in self.lines():
            plain_requests = None
            for echo in (False, True):
                with self.subTest(line=kind, echo=echo):
                    plc = UniquePlc(echo=echo)
                    link = self.start(kind, plc)
                    out = self.assertHost([*link, *self.READ])
                    self.assertEqual(wrong_in_output(plc, out), [], out)
                    # As many exchanges as on a plain line, where each has one.
                    plain_requests = plain_requests or plc.requests
                    self.assertEqual(plc.requests, plain_requests)
                    # A write of one point is answered with its own request:
                    # first on the line, it is preceded by one read that
                    # tells whether the line echoes.
                    plc.requests = 0
                    out = self.assertHost([*link, "write", "Y0=1", "D10=3,4", "M5=0"])
                    self.assertEqual(out, "Y0 = 1 ok\nD10 = 3 ok\nD11 = 4 ok\nM5 = 0 ok\n")
                    self.assertEqual(plc.memory, {Y0: 1, D0 + 10: 3, D0 + 11: 4, M0 + 5: 0})
                    self.assertEqual(plc.requests, 4)

    def test_a_silent_plc_behind_an_echoing_adapter_is_no_reply(self):
        plc = UniquePlc(echo=True, station=9)
        link = self.start("tcp", plc)
        out = self.assertHost([*link, "--timeout", "200", "--retries", "0", "read", "D0",
                               "--log"], status=1)
        self.assertEqual(out, "D0 failed: no reply (41)\n")
        code, out, _ = run_host(*link, "--timeout", "200", "--retries", "0", "write", "Y0=1")
        self.assertEqual((code, out), (4, "Y0 unknown: no reply (41); the PLC may have taken it; "
                                          "reading it back failed: no reply (41)\n"))

    def test_an_echo_not_looked_for_is_named(self):
        plc = UniquePlc(echo=True)
        link = self.start("tcp", plc)
        code, out, err = run_host(*link, "--timeout", "200", "--retries", "0", "--echo", "off",
                                  "read", "D0:2")
        self.assertEqual((code, out), (1, "D0:2 failed: echo of the request (71)\n"), err)

    def test_the_log_shows_the_echo_as_such(self):
        plc = UniquePlc(echo=True)
        link = self.start("tcp", plc)
        _, _, err = run_host(*link, "--log", "read", "D0")
        events = [line.split(" ")[3] for line in err.splitlines()]
        self.assertEqual(events, ["->", "echo", "<-"], err)


class CopyTest(LineCase):
    def test_a_repeater_sending_every_reply_twice(self):
        polls = [["poll", "D0:96"], ["poll", "D0:3", "D50:3", "D200:3"]]
        for kind in self.lines():
            for variables in polls:
                with self.subTest(line=kind, poll=variables[1:]):
                    plc = UniquePlc(copy_ms=(0, 10), seed=len(variables))
                    link = self.start(kind, plc)
                    out = self.assertHost([*link, "--json", *variables, "--interval", "0",
                                           "--cycles", "30"])
                    passes = passes_of(out)
                    self.assertEqual(len(passes), 30)
                    wrong, good = wrong_in_passes(plc, passes)
                    self.assertEqual(wrong, [])
                    self.assertEqual(good, 30 * (96 if len(variables) == 2 else 9))
                    self.assertEqual(plc.requests, 30 * 3)  # one exchange a block



class LateReplyTest(LineCase):
    def test_replies_late_by_up_to_three_time_outs(self):
        # At the default settle and retries; time-out and run shortened.
        plc = UniquePlc(delay_ms=(0, 3 * 200), seed=7)
        link = self.start("tcp", plc)
        with RunningHost(*link, "--timeout", "200", "--json", "poll", "D0:2", "D100:3",
                         "D200:4", "--interval", "0") as host:
            host.wait_for(lambda line: False, timeout=20)
        wrong, good = wrong_in_passes(plc, [line for line in host.seen if "pass" in line])
        self.assertEqual(wrong, [])
        self.assertGreater(good, 100)

    def test_the_wait_grows_and_says_so(self):
        plc = UniquePlc(delay_ms=(350, 350))
        link = self.start("tcp", plc)
        code, out, err = run_host(*link, "--timeout", "300", "read", "D0:2", "D100:2", "D200:2")
        self.assertEqual(code, 0, out + err)
        self.assertEqual(wrong_in_output(plc, out), [])
        self.assertEqual(re.findall(r"station 1 answers after 0\.[34] s; waiting up to 0\.[56] s "
                                    r"for it", err), [err.strip().split("dvp-host: ")[-1]], err)

    def test_a_reply_later_than_the_longest_wait_is_named(self):
        plc = UniquePlc(delay_ms=(350, 350))
        link = self.start("tcp", plc)
        code, out, _ = run_host(*link, "--timeout", "300", "--max-wait", "300", "--retries", "0",
                                "read", "D0:2")
        self.assertEqual(code, 1)
        self.assertRegex(out, r"^D0:2 failed: late reply \(0\.[34] s after the request; "
                              r"--timeout 300\) \(41\)\n$")


class FlakyStationTest(LineCase):
    def test_a_station_whose_replies_are_now_and_then_late_or_foreign(self):
        # A tenth of station 2's replies come 1.5 time-outs late, as many
        # carry station 3's number: one resend or a longer wait mends each.
        plc = UniquePlc(station=(1, 2), flaky=(0.05, 300), seed=5)
        link = self.start("tcp", plc)
        _, out, _ = run_host(*link, "--timeout", "200", "--json", "poll", "D0:2@1", "D0:2@2",
                             "--interval", "0", "--cycles", "60")
        passes = passes_of(out)
        self.assertEqual(len(passes), 60)
        wrong, _ = wrong_in_passes(plc, passes)
        self.assertEqual(wrong, [])
        failed = [p["pass"] for p in passes if not all(v["ok"] for v in p["variables"])]
        self.assertLessEqual(len(failed), 2, failed)


class SilentGatewayTest(LineCase):
    def test_a_connection_nobody_answers_on_is_opened_anew(self):
        # Answers 6 requests, then nothing on that connection nor on any
        # opened within 5 s; then a new connection is answered again.
        plc = UniquePlc(silent_after=6, revive_s=5)
        link = self.start("tcp", plc)
        with RunningHost(*link, "--timeout", "200", "--json", "poll", "D0:2",
                         "--interval", "100") as host:
            self.assertIsNotNone(host.wait_for(lambda l: "pass" in l and l["variables"][0]["ok"]))
            lost = host.wait_for(lambda l: l.get("event") == "link lost", timeout=10)
            self.assertIsNotNone(lost, host.seen)
            self.assertEqual(lost["reason"], "no reply from any station")
            good = host.wait_for(lambda l: "pass" in l and l["variables"][0]["ok"], timeout=15)
            self.assertIsNotNone(good, host.seen)
        wrong, _ = wrong_in_passes(plc, [l for l in host.seen if "pass" in l])
        self.assertEqual(wrong, [])


class SlowLineTest(HostTestCase):
    def test_the_time_frames_take_on_the_line_is_waited_for(self):
        for baud in (1200, 300):
            with self.subTest(baud=baud):
                with Sim("--line-rate", str(baud), "--set", "D99=99", log=False) as sim:
                    code, out, err = run_host(*sim.link(), "--line-rate", str(baud), "read",
                                              "D0:100", timeout=90)
                self.assertEqual(code, 0, out + err)
                self.assertEqual(values_of(out)["D99"], "99")


class ExceptionTest(HostTestCase):
    CASES = [  # code, words, tries
        (0x01, "PLC exception 01 (illegal function)", 1),
        (0x02, "PLC exception 02 (illegal data address)", 1),
        (0x03, "PLC exception 03 (illegal data value)", 1),
        (0x04, "PLC exception 04 (device failure)", 3),
        (0x06, "PLC exception 06 (device busy)", 3),
        (0x07, "PLC exception 07 (negative acknowledge)", 3),
        (0x08, "PLC exception 08 (memory parity error)", 3),
        (0x09, "PLC exception 09 (unknown)", 3),
        (0x0A, "PLC exception 0A (gateway path unavailable)", 1),
        (0x0B, "PLC exception 0B (gateway target failed to respond)", 1),
        (0x7F, "PLC exception 7F (unknown)", 3),
    ]

    def test_exceptions_in_words_and_final_where_they_are_final(self):
        for code, words, tries in self.CASES:
            with self.subTest(code=code):
                plc = UniquePlc(exception=lambda address, code=code:
                                code if address == D0 + 100 else None)
                line = TcpLine(plc)
                try:
                    out = self.assertHost([*line.link(), "--retries", "2", "read", "D100",
                                           "D0"], status=1)
                finally:
                    line.close()
                # The station answered: it stays on scan, D0 is read.
                self.assertEqual(out, f"D100 failed: {words} (71)\n"
                                      f"D0 = {plc.words[(1, D0)][-1]}\n")
                self.assertEqual(plc.requests, tries + 1)


class ReplyEndTest(HostTestCase):
    def test_a_reply_that_does_not_end_in_cr_lf_says_so(self):
        for ending in (b"\n", b"\r"):
            with self.subTest(ending=ending):
                plc = UniquePlc(ending=ending)
                line = TcpLine(plc)
                try:
                    out = self.assertHost([*line.link(), "--timeout", "200", "--retries", "0",
                                           "read", "D0"], status=1)
                finally:
                    line.close()
                self.assertRegex(out, r"^D0 failed: reply ends without CR LF \(\d+\)\n$")

    @unittest.skipUnless(shutil.which("socat"), "socat is not installed")
    def test_a_serial_device_that_goes_away_says_so(self):
        directory = tempfile.mkdtemp(prefix="dvp-line-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        pair = PtyPair(directory)
        host = subprocess.Popen([e2e_support.HOST, "--serial", pair.host_end, "--timeout", "200", "--json",
                                 "poll", "D0", "--interval", "100"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        time.sleep(0.5)
        pair.stop()
        try:
            for line in host.stdout:
                if '"link lost"' in line:
                    self.assertIn('"reason":"the serial device went away"', line)
                    break
            else:
                self.fail("no link lost")
        finally:
            host.kill()
            host.communicate()


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
