#!/usr/bin/python3
"""What dvp-host prints around the values: a page of named variables, CSV
rows and JSON objects with their times, the frame log beside dvp-sim's, a
closed output pipe, and the poll table on a terminal (a tmux pane)."""
import datetime
import os
import re
import shlex
import subprocess
import tempfile
import time
import unittest

import e2e_support
from e2e_support import HostTestCase, Sim, configure_from_argv, json_lines, run_host

ISO_TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")
LOG_LINE = re.compile(r"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (\S+) (->|<-|no reply|discarded)(?: (.*))?")

PAGE = """\
# the pump
speed = D200/f32
count=D0    # ticks
D10:2
flags = M0:3
"""


def page_file(text):
    page = tempfile.NamedTemporaryFile("w", suffix=".page", delete=False)
    page.write(text)
    page.close()
    return page.name


def parse_time(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(
        tzinfo=datetime.timezone.utc)


class PageTest(HostTestCase):
    def setUp(self):
        self.page = page_file(PAGE)
        self.addCleanup(os.unlink, self.page)

    def test_read_and_poll_name_the_page_variables(self):
        with Sim("--set", "D200=0", "--set", "D201=16480", "--set", "D0=7", "--set", "M1=1") as sim:
            out = self.assertHost([*sim.link(), "--page", self.page, "read", "D11"])
            self.assertEqual(out, "speed = 3.5\ncount = 7\nD10 = 0\nD11 = 0\nflags[0] = 0\n"
                                  "flags[1] = 1\nflags[2] = 0\nD11 = 0\n")
            passes = json_lines(self.assertHost([*sim.link(), "--json", "--page", self.page,
                                                 "poll", "--interval", "0", "--cycles", "2"]))
        for p in passes:
            self.assertEqual([(v["variable"], v.get("label")) for v in p["variables"]],
                             [("D200/f32", "speed"), ("D0", "count"), ("D10:2", None),
                              ("M0:3", "flags")])
            self.assertEqual(p["variables"][0]["values"], [{"name": "D200", "value": 3.5}])

    def test_bad_lines_are_named_by_file_and_line(self):
        cases = [("speed = D200/f32\nspeed = D0\n", ":2: the name \"speed\" is given twice"),
                 ("\n# nothing yet\nD10000\n", ":3: \"D10000\": D runs from D0 to D9999"),
                 ("my speed = D0\n", ":1: bad name \"my speed\""),
                 ("# only comments\n", "no variables on the page")]
        for text, words in cases:
            with self.subTest(text=text):
                path = page_file(text)
                self.addCleanup(os.unlink, path)
                code, _, err = run_host("--tcp", "127.0.0.1:1", "--page", path, "read")
                self.assertEqual(code, 2)
                self.assertIn(path + words if words.startswith(":") else words, err)
        code, _, err = run_host("--tcp", "127.0.0.1:1", "--page", "/nonexistent.page", "read")
        self.assertEqual(code, 2)
        self.assertIn('--page "/nonexistent.page"', err)


class TimeAndCsvTest(HostTestCase):
    def test_csv_has_a_header_and_one_row_per_read_or_pass(self):
        page = page_file(PAGE)
        self.addCleanup(os.unlink, page)
        header = "time,speed,count,D10,D11,flags[0],flags[1],flags[2]"
        with Sim("--set", "D200=0", "--set", "D201=16480", "--set", "D0=7", "--set", "M1=1",
                 "--set", "D11=65535") as sim:
            before = datetime.datetime.now(datetime.timezone.utc)
            read = self.assertHost([*sim.link(), "--csv", "--page", page, "read"]).splitlines()
            polled = self.assertHost([*sim.link(), "--csv", "--hex", "--page", page, "poll",
                                      "D300", "--interval", "100", "--cycles", "3"]).splitlines()
            after = datetime.datetime.now(datetime.timezone.utc)
        self.assertEqual(read[0], header)
        self.assertEqual(len(read), 2)
        time_text, *values = read[1].split(",")
        self.assertRegex(time_text, ISO_TIME)
        self.assertTrue(before - datetime.timedelta(seconds=1) <= parse_time(time_text) <= after)
        self.assertEqual(values, ["3.5", "7", "0", "65535", "0", "1", "0"])
        self.assertEqual(polled[0], header + ",D300")
        rows = [row.split(",") for row in polled[1:]]
        self.assertEqual(len(rows), 3)
        self.assertEqual({tuple(row[1:]) for row in rows},
                         {("3.5", "0x0007", "0x0000", "0xFFFF", "0", "1", "0", "0x0000")})
        times = [parse_time(row[0]) for row in rows]
        self.assertEqual(times, sorted(times))
        self.assertGreaterEqual((times[2] - times[0]).total_seconds(), 0.15)  # 100 ms apart

    def test_failed_elements_leave_their_cells_empty(self):
        with Sim("--drop", "1") as sim:
            code, out, _ = run_host(*sim.link(), "--timeout", "50", "--retries", "0", "--csv",
                                    "read", "D0:2", "M0")
        self.assertEqual(code, 1)
        lines = out.splitlines()
        self.assertEqual(lines[0], "time,D0,D1,M0")
        self.assertRegex(lines[1], ISO_TIME.pattern + ",,,$")

    def test_every_json_object_carries_its_time(self):
        with Sim() as sim:
            before = datetime.datetime.now(datetime.timezone.utc)
            objects = (json_lines(self.assertHost([*sim.link(), "--json", "write", "D0=1"]))
                       + json_lines(self.assertHost([*sim.link(), "--json", "read", "D0", "M0"]))
                       + json_lines(self.assertHost([*sim.link(), "--json", "poll", "D0",
                                                     "--interval", "0", "--cycles", "2"])))
            after = datetime.datetime.now(datetime.timezone.utc)
        self.assertEqual([o["command"] for o in objects], ["write", "read", "read", "poll", "poll"])
        for o in objects:
            self.assertRegex(o["time"], ISO_TIME)
            self.assertTrue(before - datetime.timedelta(seconds=1) <= parse_time(o["time"]) <= after)

    def test_csv_and_json_are_refused_where_they_do_not_apply(self):
        for arguments, words in [(["--csv", "--json", "read", "D0"], "exclude"),
                                 (["--csv", "write", "D0=1"], "read and poll only")]:
            with self.subTest(arguments=arguments):
                code, _, err = run_host("--tcp", "127.0.0.1:1", *arguments)
                self.assertEqual(code, 2)
                self.assertIn(words, err)


class FrameLogTest(HostTestCase):
    def test_the_host_logs_the_frames_the_simulator_sees(self):
        with Sim() as sim:
            code, out, err = run_host(*sim.link(), "--log", "write", "D5=1234", "Y0=1")
            self.assertEqual(code, 0, out + err)
            code, out, err2 = run_host(*sim.link(), "--log", "read", "D5", "CV200")
            self.assertEqual(code, 0, out + err2)
            sim_log = sim.stop()
        host_lines = [LOG_LINE.fullmatch(line) for line in (err + err2).splitlines()]
        self.assertTrue(all(host_lines), err + err2)
        self.assertEqual({m.group(2) for m in host_lines}, {f"127.0.0.1:{sim.port}"})
        sent = [m.group(4) for m in host_lines if m.group(3) == "->"]
        received = [m.group(4) for m in host_lines if m.group(3) == "<-"]
        self.assertEqual(len(sent), 4)
        self.assertTrue(all(frame.startswith(":") and frame.endswith("\\r\\n") for frame in sent))
        self.assertTrue(sent[0].startswith(":0110100500010204D2"), sent[0])  # D5 = 1234
        # Both tools write the same line shape, so the frames compare as text.
        sim_lines = [LOG_LINE.fullmatch(line) for line in sim_log.splitlines()]
        self.assertTrue(all(sim_lines), sim_log)
        self.assertEqual([m.group(4) for m in sim_lines if m.group(3) == "<-"], sent)
        self.assertEqual([m.group(4) for m in sim_lines if m.group(3) == "->"], received)

    def test_a_missing_reply_is_logged(self):
        with Sim("--drop", "1") as sim:
            _, _, err = run_host(*sim.link(), "--log", "--timeout", "50", "--retries", "1",
                                 "read", "D0")
        events = [LOG_LINE.fullmatch(line).group(3) for line in err.splitlines()
                  if LOG_LINE.fullmatch(line)]
        self.assertEqual(events, ["->", "no reply", "->", "no reply"])

    def test_a_late_reply_is_logged_as_discarded(self):
        # The reply comes after the time-out but well within the settle.
        with Sim("--delay", "150") as sim:
            _, _, err = run_host(*sim.link(), "--log", "--timeout", "50", "--settle", "600",
                                 "--retries", "0", "read", "D0")
            sim_log = sim.stop()
        host = [LOG_LINE.fullmatch(line) for line in err.splitlines() if LOG_LINE.fullmatch(line)]
        self.assertEqual([m.group(3) for m in host], ["->", "no reply", "discarded"], err)
        replies = [m.group(4) for m in map(LOG_LINE.fullmatch, sim_log.splitlines())
                   if m and m.group(3) == "->"]
        self.assertEqual([host[2].group(4)], replies)


class ClosedPipeTest(HostTestCase):
    def test_a_reader_that_stops_early_ends_the_host_quietly(self):
        with Sim("--animate") as sim:
            for arguments in (["poll", "D0:4", "--interval", "10"],
                              ["--json", "poll", "D0", "--interval", "10"],
                              ["--csv", "poll", "D0", "--interval", "10"],
                              ["read", "D0:2000", "D0:2000", "D0:2000", "D0:2000"]):
                with self.subTest(arguments=arguments):
                    shell = (f"{shlex.quote(e2e_support.HOST)} {' '.join(sim.link())} "
                             f"{' '.join(arguments)} | head -n 2 >/dev/null; "
                             "echo ${PIPESTATUS[0]}")
                    done = subprocess.run(["bash", "-c", shell], capture_output=True, text=True,
                                          timeout=60)
                    self.assertEqual(done.stdout, "0\n")
                    self.assertEqual(done.stderr, "")


class TerminalViewTest(HostTestCase):
    ROWS, COLUMNS = 30, 100

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.server, *arguments], capture_output=True,
                              text=True, check=True, timeout=10).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "view").rstrip("\n").split("\n")

    def history(self):
        return int(self.tmux("display-message", "-p", "-t", "view", "#{history_size}"))

    def wait_for_pass(self, after):
        """The screen once its header shows a pass later than `after`."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            lines = self.screen()
            found = re.match(r"pass (\d+)  scan", lines[0])
            if found and int(found.group(1)) > after:
                return int(found.group(1)), lines
            time.sleep(0.05)
        self.fail("no new pass on the screen:\n" + "\n".join(self.screen()))

    def test_a_page_taller_than_the_screen_keeps_its_header_and_never_scrolls(self):
        self.server = f"dvp-view-{os.getpid()}"
        # 40 variables of 2 elements: 80 table lines, and one line wider than
        # the screen, which takes two rows.
        page = page_file("".join(f"v{n} = D{2 * n}:2\n" for n in range(40))
                         + "a_very_long_name_" + "x" * 100 + " = D100\n")
        self.addCleanup(os.unlink, page)
        with Sim("--animate") as sim:
            command = (f"{shlex.quote(e2e_support.HOST)} {' '.join(sim.link())} --page {page} poll "
                       "--interval 50; sleep 30")
            self.tmux("new-session", "-d", "-s", "view", "-x", str(self.COLUMNS),
                      "-y", str(self.ROWS), command)
            self.addCleanup(subprocess.run, ["tmux", "-L", self.server, "kill-server"],
                            capture_output=True)
            shown, lines = self.wait_for_pass(0)
            history = self.history()
            for _ in range(5):
                shown, lines = self.wait_for_pass(shown)
                self.assertEqual(len(lines), self.ROWS - 1)  # the cursor's row stays free
                self.assertEqual(lines[1:4], [f"v0[0] = {lines[1].split(' = ')[1]}",
                                              "v0[1] = 0", f"v1[0] = {lines[3].split(' = ')[1]}"])
                self.assertEqual(lines[-1], f"… {81 - (self.ROWS - 3)} more")
                self.assertEqual(self.history(), history)  # nothing scrolled off the top

            self.tmux("resize-window", "-t", "view", "-x", "60", "-y", "12")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                shown, lines = self.wait_for_pass(shown)
                if lines[-1] == f"… {81 - 9} more":
                    break
            self.assertEqual(lines[-1], f"… {81 - 9} more")  # 12 rows: header, 9 lines, "more"
            self.assertRegex(lines[0], r"^pass \d+  scan")
            self.assertEqual(len(lines), 11)

            self.tmux("resize-window", "-t", "view", "-x", "100", "-y", "100")
            while time.monotonic() < deadline + 20:
                shown, lines = self.wait_for_pass(shown)
                if len(lines) == 83:
                    break
            # Everything fits: the header, 81 lines and the long one in two rows.
            self.assertEqual(len(lines), 83)
            self.assertTrue(lines[-2].startswith("a_very_long_name_"))


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
