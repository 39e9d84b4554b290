#!/usr/bin/python3
"""What dvp-host prints around the values: a page of named variables, CSV
rows and JSON objects with their times, the frame log beside dvp-sim's, a
closed output pipe, and the poll table on a terminal (a tmux pane)."""
import csv
import datetime
import os
import re
import shlex
import signal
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
                 ("# only comments\n", "no variables on the page"),
                 ("speed D200\n", ':1: bad variable "speed D200"'),
                 ("speed D200\n", "a page line is VAR or NAME = VAR, as in speed = D200/f32")]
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
        header = "time,started,status,speed,count,D10,D11,flags[0],flags[1],flags[2]"
        with Sim("--set", "D200=0", "--set", "D201=16480", "--set", "D0=7", "--set", "M1=1",
                 "--set", "D11=65535") as sim:
            before = datetime.datetime.now(datetime.timezone.utc)
            read = self.assertHost([*sim.link(), "--csv", "--page", page, "read"]).splitlines()
            polled = self.assertHost([*sim.link(), "--csv", "--hex", "--page", page, "poll",
                                      "D300", "--interval", "100", "--cycles", "3"]).splitlines()
            after = datetime.datetime.now(datetime.timezone.utc)
        self.assertEqual(read[0], header)
        self.assertEqual(len(read), 2)
        time_text, started, status, *values = read[1].split(",")
        self.assertRegex(time_text, ISO_TIME)
        self.assertTrue(before - datetime.timedelta(seconds=1) <= parse_time(started)
                        <= parse_time(time_text) <= after)
        self.assertEqual(status, "ok")
        self.assertEqual(values, ["3.5", "7", "0", "65535", "0", "1", "0"])
        self.assertEqual(polled[0], header + ",D300")
        rows = [row.split(",") for row in polled[1:]]
        self.assertEqual(len(rows), 3)
        self.assertEqual({tuple(row[2:]) for row in rows},
                         {("ok", "3.5", "0x0007", "0x0000", "0xFFFF", "0", "1", "0", "0x0000")})
        times = [parse_time(row[0]) for row in rows]
        self.assertEqual(times, sorted(times))
        self.assertGreaterEqual((times[2] - times[0]).total_seconds(), 0.15)  # 100 ms apart
        # Each pass starts after the one before it ended.
        for row, earlier in zip(rows[1:], rows):
            self.assertLessEqual(parse_time(earlier[0]), parse_time(row[1]))
            self.assertLessEqual(parse_time(row[1]), parse_time(row[0]))

    def test_csv_appended_to_a_log_keeps_one_header(self):
        with tempfile.NamedTemporaryFile("w+", suffix=".csv") as log, Sim("--set", "D0=7") as sim:
            for arguments in (["poll", "D0", "M0", "--interval", "0", "--cycles", "2"],
                              ["poll", "D0", "M0", "--interval", "0", "--cycles", "1"],
                              ["read", "D0", "M0"]):
                command = [e2e_support.HOST, *sim.link(), "--csv", *arguments]
                done = subprocess.run(" ".join(map(shlex.quote, command)) + " >> " + log.name,
                                      shell=True, timeout=60)
                self.assertEqual(done.returncode, 0)
            log.seek(0)
            rows = list(csv.DictReader(log))
        self.assertEqual(len(rows), 4)
        for row in rows:
            self.assertRegex(row["time"], ISO_TIME)
            self.assertEqual((row["status"], row["D0"], row["M0"]), ("ok", "7", "0"))

    def test_failed_elements_leave_their_cells_empty(self):
        with Sim("--drop", "1") as sim:
            code, out, _ = run_host(*sim.link(), "--timeout", "50", "--retries", "0", "--csv",
                                    "read", "D0:2", "M0")
        self.assertEqual(code, 1)
        lines = out.splitlines()
        self.assertEqual(lines[0], "time,started,status,D0,D1,M0")
        self.assertRegex(lines[1], f"^{ISO_TIME.pattern},{ISO_TIME.pattern},partial: 1,,,$")

    def test_a_table_of_other_columns_takes_no_rows_and_a_missing_line_end_is_mended(self):
        with tempfile.NamedTemporaryFile("w+", suffix=".csv") as log, Sim("--set", "D0=7") as sim:
            def append(*arguments):
                command = [e2e_support.HOST, *sim.link(), "--csv", *arguments]
                return subprocess.run(" ".join(map(shlex.quote, command)) + " >> " + log.name,
                                      shell=True, timeout=60, capture_output=True, text=True)
            log.write("time,started,status,D0,M0")  # no line end
            log.flush()
            self.assertEqual(append("read", "D0", "M0").returncode, 0)
            for arguments in (["read", "D0", "M1"], ["poll", "D0", "--cycles", "1"]):
                with self.subTest(arguments=arguments):
                    refused = append(*arguments)
                    self.assertEqual(refused.returncode, 2)
                    self.assertIn("the output holds a table of other columns", refused.stderr)
            log.seek(0)
            lines = log.read().splitlines()
        self.assertEqual(len(lines), 2)
        self.assertEqual(lines[0], "time,started,status,D0,M0")
        self.assertRegex(lines[1], f"^{ISO_TIME.pattern},{ISO_TIME.pattern},ok,7,0$")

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

    def test_read_merges_a_page_into_the_blocks_of_a_poll_pass(self):
        # Eight variables, one frame each before, in four blocks: D0 to D6,
        # D100 (too far to join them), the M points and station 2's register;
        # a poll pass sends the same four frames.
        page = page_file("a = D0\nb = D1:2\nc = D5/f32\nd = M0\ne = M1:7\nf = D100\n"
                         "g = D0@2\nh = M8:8\n")
        self.addCleanup(os.unlink, page)
        with Sim("--stations", "1,2", "--set", "D1=11", "--set", "2:D0=22", "--set", "M9=1") as sim:
            code, out, err = run_host(*sim.link(), "--log", "--page", page, "read")
            self.assertEqual(code, 0, err)
            _, polled, poll_log = run_host(*sim.link(), "--log", "--json", "--page", page,
                                           "poll", "--cycles", "1")
        sent = [m.group(4) for m in map(LOG_LINE.fullmatch, err.splitlines()) if m.group(3) == "->"]
        self.assertEqual(len(sent), 4, err)
        self.assertEqual(sent, [m.group(4) for m in map(LOG_LINE.fullmatch, poll_log.splitlines())
                                if m.group(3) == "->"])
        values = {line.split(" = ")[0]: line.split(" = ")[1] for line in out.splitlines()}
        self.assertEqual(values, {"a": "0", "b[0]": "11", "b[1]": "0", "c": "0", "d": "0",
                                  **{f"e[{i}]": "0" for i in range(7)}, "f": "0", "g": "22",
                                  **{f"h[{i}]": "1" if i == 1 else "0" for i in range(8)}})
        # The poll pass shows the same values, element by element.
        shown = [str(e["value"]) for v in json_lines(polled)[0]["variables"] for e in v["values"]]
        self.assertEqual(shown, list(values.values()))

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


class WriteOutcomeTest(HostTestCase):
    """A write whose confirmation never came may have been taken: it is
    unknown, not failed, and a read once the station answers says what the
    PLC holds."""

    FAST = ["--timeout", "200", "--retries", "0", "--offline-retry", "300"]

    def test_a_late_confirmation_is_unknown_and_the_read_back_shows_it_taken(self):
        with Sim("--delay", "400") as sim:
            code, out, _ = run_host(*sim.link(), *self.FAST, "--settle", "600", "--max-wait",
                                    "1000", "write", "D400=1234")
            self.assertEqual(code, 0, out)
            self.assertRegex(out, r"^D400 unknown: late reply \(0\.\d s after the request; "
                                  r"--timeout 200\) \(41\); the PLC may have taken it; it reads "
                                  r"back 1234, as written\n$")
            code, out, _ = run_host(*sim.link(), *self.FAST, "--settle", "600", "--max-wait",
                                    "1000", "--json", "write", "D401=77")
        self.assertEqual(code, 0, out)
        written = json_lines(out)[0]
        self.assertEqual((written["ok"], written["outcome"], written["fault"]),
                         (False, "unknown", "late-reply"))
        self.assertEqual(written["readBack"], [{"name": "D401", "value": 77}])
        self.assertTrue(written["readBackAsWritten"])

    def test_a_write_into_a_hang_is_unknown_and_the_plc_may_hold_it_after(self):
        with Sim() as sim:
            sim.process.send_signal(signal.SIGSTOP)
            try:
                code, out, _ = run_host(*sim.link(), *self.FAST, "--settle", "100", "write",
                                        "D400=1234")
            finally:
                sim.process.send_signal(signal.SIGCONT)
            self.assertEqual(code, 4, out)
            self.assertRegex(out, r"^D400 unknown: no reply \(41\); the PLC may have taken it; "
                                  r"reading it back failed: (offline|no reply)")
            # The request waited in the stopped peer's socket: it was taken.
            self.assertEqual(self.assertHost([*sim.link(), "read", "D400"]), "D400 = 1234\n")
        # The PLC's exception is a refusal: failed, as before.
        with Sim("--exception", "1") as sim:
            code, out, _ = run_host(*sim.link(), *self.FAST, "write", "D400=1234")
        self.assertEqual(code, 1, out)
        self.assertIn("D400 failed: PLC exception 04", out)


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


# A commissioning page: every device kind and value type, both D and M
# segment boundaries, on three stations and a fourth that never answers.
PLANT_PAGE = """\
# commissioning page: three stations and one that never answers
pump_run = Y0@1
pump_fault = X0@1
inputs = X10:8@1
outputs = Y20:4@1
alarms = M0:8@1
seg_m = M1535:2@1
step = S0:4@1
timer_done = T0@1
counter_done = C0@1
timer = TV0@1
counter = CV0@1
big_counter = CV200@1
speed = D200/f32@1
setpoint = D202/f32@1
torque = D204/i16@1
flow = D206/u16@1
status = D208/hex@1
energy = D210/i32@1
hours = D212/u32@1
seg_d = D4095:2@1
level = D0@2
level_hi = D1@2
temps = D10:4/i16@2
press = D20/f32@2
valve = Y0:4@2
limit = X0:2@2
mode = M100@2
run_hours = D30/u32@2
cycles = CV201@2
batch = D40@2
recipe = D41/hex@2
heater = Y10@2
fan = Y11@2
door = X5@2
ramp = TV1@2
lot = CV1@2
spare_w = D50:2@2
d_hi = D9999@2
m_hi = M4095@2
s_hi = S1023@2
tank = D0@3
tank_f = D2/f32@3
mixer = Y0@3
mixer_fb = X0@3
dose = D10:3@3
err = M50:4@3
alarm_w = D20/hex@3
time_s = D30/i32@3
tw = TV10@3
cw = CV10@3
ts = T10@3
cs = C10@3
seq = S10@3
pid_out = D40/f32@3
remote = D0@4
remote_flag = M0@4
remote_speed = D10/f32@4
remote_inputs = X0:4@4
"""


# The live view's rows: the link, what the line does now, the last pass, then the stations.
PASS_ROW = 2
BODY_ROW = 3


def page_elements(text):
    """The element names a page's output shows: NAME, or NAME[i] of several."""
    names = []
    for line in text.splitlines():
        if "=" not in line or line.startswith("#"):
            continue
        name, variable = (part.strip() for part in line.split("=", 1))
        count = re.search(r":(\d+)", variable)
        count = int(count.group(1)) if count else 1
        names += [name] if count == 1 else [f"{name}[{i}]" for i in range(count)]
    return names


class TmuxViewCase(HostTestCase):
    """The live view in a tmux pane of its own."""

    def setUp(self):
        self.server = f"dvp-view-{os.getpid()}"
        self.page = page_file(PLANT_PAGE)
        self.addCleanup(os.unlink, self.page)
        self.addCleanup(subprocess.run, ["tmux", "-L", self.server, "kill-server"],
                        capture_output=True)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.server, *arguments], capture_output=True,
                              text=True, check=True, timeout=10).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "view").split("\n")[:-1]

    def history(self):
        return int(self.tmux("display-message", "-p", "-t", "view", "#{history_size}"))

    def wait_for(self, found, what):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            lines = self.screen()
            if found(lines):
                return lines
            time.sleep(0.05)
        self.fail(f"no {what} on the screen:\n" + "\n".join(self.screen()))

    def wait_for_pass(self, after):
        def later(lines):
            found = re.match(r"pass (\d+) ended", lines[PASS_ROW])
            return found and int(found.group(1)) > after
        lines = self.wait_for(later, f"pass after {after}")
        return int(re.match(r"pass (\d+)", lines[PASS_ROW]).group(1)), lines

    def start(self, sim, rows, columns, *more):
        command = (f"{shlex.quote(e2e_support.HOST)} {' '.join(sim.link())} --timeout 200 "
                   f"--retries 0 --offline-retry 60000 --offline-max 60000 --page {self.page} poll "
                   f"--interval 100 {' '.join(more)}; echo exited $?; sleep 30")
        self.tmux("new-session", "-d", "-s", "view", "-x", str(columns), "-y", str(rows), command)

    def pages(self):
        """Every page's lines, turning them with Space; back on the first at the end."""
        shown = [self.screen()]
        count = int(re.search(r"page \d+/(\d+)", shown[0][-1]).group(1)) if "page " in shown[0][-1] else 1
        for number in range(2, count + 1):
            self.tmux("send-keys", "-t", "view", "Space")
            shown.append(self.wait_for(lambda lines: f"page {number}/{count}" in lines[-1],
                                       f"page {number}"))
        if count > 1:
            self.tmux("send-keys", "-t", "view", "Space")
            self.wait_for(lambda lines: f"page 1/{count}" in lines[-1], "page 1 again")
        return shown



class TerminalViewTest(TmuxViewCase):
    """The whole page on every size, paged."""

    def test_every_element_is_on_a_page_at_each_size_and_nothing_scrolls(self):
        names = page_elements(PLANT_PAGE)
        self.assertEqual((PLANT_PAGE.count(" = "), len(names)), (58, 96))
        with Sim("--stations", "1,2,3", log=False) as sim:
            for rows, columns, most_pages in [(24, 80, 4), (30, 100, 3), (50, 200, 1)]:
                with self.subTest(rows=rows, columns=columns):
                    self.start(sim, rows, columns)
                    self.wait_for_pass(1)
                    pages = self.pages()
                    self.assertLessEqual(len(pages), most_pages)
                    text = "\n".join("\n".join(page) for page in pages)
                    for page in pages:
                        self.assertEqual(len(page), rows)
                        self.assertTrue(page[0].startswith(f"127.0.0.1:{sim.port}  link up since"))
                        self.assertRegex(page[PASS_ROW], r"^pass \d+ ended [\d:.]+  exchanges so far: "
                                                  r"good \d+ failed \d+ off scan \d+")
                    missing = [n for n in names
                               if not re.search(r"(^|  )" + re.escape(n) + r" +\S", text, re.M)]
                    self.assertEqual(missing, [])
                    self.assertIn("station 1  on scan  variables this pass: 20 good, 0 failed",
                                  text)
                    self.assertIn("station 3  on scan  variables this pass: 14 good, 0 failed",
                                  text)
                    self.assertRegex(text, r"station 4  off scan, next probe \d\d:\d\d:\d\d  "
                                           r"variables this pass: 0 good, 4 failed")
                    self.assertEqual(self.history(), 0)
                    self.tmux("kill-session", "-t", "view")

    def test_a_poll_of_n_passes_leaves_the_last_on_the_screen(self):
        with Sim("--stations", "1,2,3", log=False) as sim:
            self.start(sim, 24, 80, "--cycles", "2")
            lines = self.wait_for(lambda lines: "exited 1" in lines, "exit")
        self.assertRegex(lines[lines.index("exited 1") - 2], r"^remote_speed failed: offline")

    def test_rows_stay_across_a_failing_pass_and_the_keys_work(self):
        sim = Sim("--stations", "1,2,3", log=False)
        self.addCleanup(sim.stop)
        self.start(sim, 24, 80)
        shown, before = self.wait_for_pass(1)
        self.assertIn("page 1/", before[-1])
        sim.stop()  # the link goes: the pass ends, what it left unread fails
        after = self.wait_for(lambda lines: "LINK LOST" in lines[0], "lost link")
        after = self.wait_for(lambda lines: re.search(r"pump_run +0 link lost", "\n".join(lines)),
                              "failed value")
        def cells(lines):
            return [(row, m.start(), m.group(1)) for row, line in enumerate(lines[BODY_ROW:-1])
                    if not line.startswith("station ")
                    for m in re.finditer(r"(?:^|(?<=  ))([a-z_]+(?:\[\d\])?) ", line)]
        self.assertEqual(cells(after), cells(before))
        self.assertRegex("\n".join(after), r"pump_run +0 link lost")  # the last good value

        self.tmux("send-keys", "-t", "view", "j")
        self.wait_for(lambda lines: "page 2/" in lines[-1], "page 2")
        self.tmux("send-keys", "-t", "view", "k")
        self.wait_for(lambda lines: "page 1/" in lines[-1], "page 1")
        self.tmux("send-keys", "-t", "view", "NPage")
        self.wait_for(lambda lines: "page 2/" in lines[-1], "page 2 by PgDn")
        self.tmux("send-keys", "-t", "view", "PPage")
        self.wait_for(lambda lines: "page 1/" in lines[-1], "page 1 by PgUp")
        self.tmux("send-keys", "-t", "view", "t")
        self.wait_for(lambda lines: "t: no trends" in lines[-1], "trends")
        self.tmux("send-keys", "-t", "view", "q")
        # The screen as it was before the view, and the status of a lost link.
        lines = self.wait_for(lambda lines: "exited" in "\n".join(lines), "exit")
        self.assertEqual([line for line in lines if line], ["exited 1"])
        self.assertEqual(self.history(), 0)


class LiveTimelineTest(TmuxViewCase):
    """The view while the line works, at each size: values as they come, a
    hang, and the peer gone and back."""

    TIMEOUT_MS = 500

    def start_live(self, sim, rows, columns):
        command = (f"{shlex.quote(e2e_support.HOST)} {' '.join(sim.link())} "
                   f"--timeout {self.TIMEOUT_MS} --page {self.page} poll --interval 200; sleep 30")
        self.tmux("new-session", "-d", "-s", "view", "-x", str(columns), "-y", str(rows), command)

    def seconds_until(self, found, what, limit):
        """Seconds until the screen shows it; fails after limit."""
        began = time.monotonic()
        while time.monotonic() - began < limit:
            lines = self.screen()
            if found(lines):
                return time.monotonic() - began, lines
            time.sleep(0.02)
        self.fail(f"no {what} within {limit} s:\n" + "\n".join(self.screen()))

    def test_values_come_before_a_dead_station_a_hang_shows_and_the_peer_comes_back(self):
        for rows, columns in [(24, 80), (30, 100), (50, 200)]:
            with self.subTest(rows=rows, columns=columns):
                sim = Sim("--stations", "1,2,3", log=False)
                port = sim.port
                self.addCleanup(lambda: sim.stop())
                self.start_live(sim, rows, columns)
                # Station 4 costs 4 tries of 500 ms and their settles: the first
                # pass ends after some 5 s, station 1's values come at once.
                _, lines = self.seconds_until(
                    lambda lines: re.search(r"(^|  )pump_run +[01]( |$)", "\n".join(lines), re.M),
                    "first value", 20)
                self.assertTrue(lines[PASS_ROW].startswith("reading the first pass"),
                                "\n".join(lines))
                self.wait_for_pass(2)

                sim.process.send_signal(signal.SIGSTOP)
                try:
                    took, lines = self.seconds_until(
                        lambda lines: re.search(r"no reply for|not answering", "\n".join(lines)),
                        "hang", 10)
                finally:
                    sim.process.send_signal(signal.SIGCONT)
                # The request out when the peer stopped waits TIMEOUT_MS at most.
                self.assertLess(took, self.TIMEOUT_MS / 1000 + 1, "\n".join(lines))
                self.assertIn("link up", lines[0])

                sim.stop()
                self.wait_for(lambda lines: "LINK LOST" in lines[0]
                              and re.search(r"station 1  link lost", "\n".join(lines)), "lost link")
                time.sleep(2)
                sim = Sim("--stations", "1,2,3", log=False, port=port)
                took, lines = self.seconds_until(
                    lambda lines: "link up" in lines[0]
                    and re.search(r"station 1  on scan", "\n".join(lines))
                    and re.search(r"(^|  )pump_run +[01]( |$)", "\n".join(lines), re.M),
                    "good values after the peer came back", 20)
                self.assertLess(took, 3, "\n".join(lines))
                self.tmux("kill-session", "-t", "view")
                sim.stop()


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
