#!/usr/bin/env python3
"""Runs every benchmark of a release build and prints each figure beside its
goal, as a Markdown report: the machine, then one row per measure.

    run_bench.py BUILD_DIR [ROW...]

ROW names the rows to run (exchange, store, rebuild, host, sim, paced, dead_station, line,
lost_reply, first_passes, serve;
all of them when none is named): a row is a function of its own in ROWS.
BUILD_DIR holds libdvpdriver.so, dvp-host, dvp-sim and bench/. Instructions
are counted with valgrind (callgrind) and system calls with strace when they
are installed; a figure that cannot be taken is shown as "n/a".
"""
import datetime
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REQUEST_CHARS, REPLY_CHARS = 17, 51  # a read of 10 words
BITS_PER_CHAR = 10                    # as dvp-sim paces a line


# --smoke: every measure once and briefly, to see that each still runs; its
# figures mean nothing.
SMOKE = False


class Build:
    def __init__(self, directory):
        self.dir = os.path.abspath(directory)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)


# --- Google Benchmark binaries ----------------------------------------------

def google_benchmarks(build, binary, pattern=".", repetitions=3):
    """name -> the fastest repetition's record (times in its time_unit): the
    machine's other load only ever slows a run down."""
    brief = ["--benchmark_min_time=0.001"] if SMOKE else []
    done = subprocess.run([build.path("bench", binary), "--benchmark_format=json",
                           f"--benchmark_filter={pattern}",
                           f"--benchmark_repetitions={1 if SMOKE else repetitions}", *brief],
                          capture_output=True, text=True, check=True)
    fastest = {}
    for b in json.loads(done.stdout)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        if name not in fastest or b["real_time"] < fastest[name]["real_time"]:
            fastest[name] = b
    return fastest


def in_ns(record):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[record["time_unit"]]
    return record["real_time"] * scale


def exchange_instructions(build, exchanges=20000):
    """Instructions per exchange inside CountedExchanges, or None without valgrind."""
    if not shutil.which("valgrind"):
        return None
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=*CountedExchanges*",
                        f"--callgrind-out-file={out}",
                        build.path("bench", "dvp-count-exchange"), str(exchanges)],
                       capture_output=True, check=True)
        with open(out) as f:
            totals = re.search(r"^totals: (\d+)", f.read(), re.M)
    return int(totals.group(1)) / exchanges


# --- processes of the end-to-end part -----------------------------------------

class Server:
    """A listening process that names its port on its first line of output."""

    def __init__(self, command, port_pattern, stderr=subprocess.DEVNULL):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=stderr,
                                        text=True)
        line = self.process.stdout.readline()
        found = re.search(port_pattern, line)
        if not found:
            self.process.kill()
            raise RuntimeError(f"{command[0]} did not start: {line}")
        self.port = int(found.group(1))

    def stop(self):
        self.process.terminate()
        try:
            return self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.communicate()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def pingpong_server(build):
    return Server([build.path("bench", "dvp-pingpong"), "serve", "0"], r"port (\d+)")


def sim(build, *options, command_prefix=()):
    return Server([*command_prefix, build.path("dvp-sim"), "--tcp", "127.0.0.1:0", *options],
                  r"listening on [^ ]+:(\d+),", stderr=subprocess.PIPE)


def pingpong_client(build, port, exchanges, clients=1):
    """Seconds per exchange over all clients together."""
    done = subprocess.run([build.path("bench", "dvp-pingpong"), "client", str(port),
                           str(exchanges), str(clients)],
                          capture_output=True, text=True, check=True)
    found = re.search(r"exchanges (\d+) seconds ([\d.]+)", done.stdout)
    return float(found.group(2)) / int(found.group(1))


def poll(build, port, variables, passes, *options):
    """dvp-host poll back to back: (wall seconds, the JSON record of each pass)."""
    command = [build.path("dvp-host"), "--tcp", f"127.0.0.1:{port}", *options, "poll",
               *variables, "--interval", "0", "--cycles", str(passes), "--json"]
    began = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True, timeout=600)
    wall = time.monotonic() - began
    records = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    if len(records) != passes:
        raise RuntimeError(f"dvp-host poll gave {len(records)} of {passes} passes: "
                           + done.stderr)
    return wall, records


def csv_pass_seconds(build, port, variables, few, many):
    """Seconds per pass of dvp-host poll --csv back to back, start-up taken out
    as in poll_rate: the loop with the cheapest output, one row per pass."""
    def wall(passes):
        command = [build.path("dvp-host"), "--tcp", f"127.0.0.1:{port}", "poll", *variables,
                   "--interval", "0", "--cycles", str(passes), "--csv"]
        began = time.monotonic()
        done = subprocess.run(command, capture_output=True, text=True, timeout=600)
        if len(done.stdout.splitlines()) != passes + 1:
            raise RuntimeError("dvp-host poll --csv: " + done.stderr)
        return time.monotonic() - began
    return (wall(many) - wall(few)) / (many - few)


def exchanges_of(records):
    """Exchanges of all passes: the host counts them from its start."""
    return records[-1]["good"] + records[-1]["failed"]


def poll_rate(build, port, variables, few, many, *options):
    """Seconds per pass and exchanges per pass, start-up taken out by the
    difference of a short and a long run."""
    wall_few, records_few = poll(build, port, variables, few, *options)
    wall_many, records_many = poll(build, port, variables, many, *options)
    passes = many - few
    exchanges = exchanges_of(records_many) - exchanges_of(records_few)
    return (wall_many - wall_few) / passes, exchanges / passes, records_many


def fastest(measure, runs=3):
    """The fastest of a few runs (a time, or a tuple led by one), for the
    same reason as above."""
    return min((measure() for _ in range(1 if SMOKE else runs)),
               key=lambda r: r[0] if isinstance(r, tuple) else r)


class Spread:
    """Figures of runs repeated under the same conditions: their median and
    their range, which says how far the machine's load moved them."""

    def __init__(self, values):
        self.values = sorted(values)
        self.median = statistics.median(self.values)
        self.low, self.high = self.values[0], self.values[-1]

    def text(self, show=lambda v: f"{v:.2f}"):
        return (f"{show(self.median)} (median of {len(self.values)}, "
                f"{show(self.low)}–{show(self.high)})")


def interleaved(measures, rounds=5):
    """name -> the figures of `rounds` runs of each measure, taken in turns
    (the order reversed every other round), so that a change in the
    machine's load meets every measure alike."""
    names = list(measures)
    figures = {name: [] for name in names}
    for r in range(1 if SMOKE else rounds):
        for name in (names if r % 2 == 0 else reversed(names)):
            figures[name].append(measures[name]())
    return figures


def ratios(numerators, denominators):
    """The ratio of each round's figures: runs side by side share their load."""
    return Spread([n / d for n, d in zip(numerators, denominators)])


def words_page(blocks):
    """Blocks of 10 D words, too far apart to merge."""
    return [f"D{100 * b}:10" for b in range(blocks)]


def syscalls_per_exchange(build, exchanges=2000):
    """System calls dvp-sim makes per exchange with one client, or None without strace."""
    if not shutil.which("strace"):
        return None
    with tempfile.TemporaryDirectory() as scratch, sim(build) as server:
        counts = os.path.join(scratch, "strace.txt")
        pingpong_client(build, server.port, 100)  # the start-up is not counted
        tracer = subprocess.Popen(["strace", "-f", "-c", "-o", counts,
                                   "-p", str(server.process.pid)], stderr=subprocess.DEVNULL)
        time.sleep(0.5)  # strace attaches
        pingpong_client(build, server.port, exchanges)
        tracer.send_signal(signal.SIGINT)  # detaches and writes the counts
        tracer.wait(timeout=30)
        with open(counts) as f:
            total = re.search(r"^[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?total$", f.read(),
                              re.M)
    return int(total.group(1)) / exchanges if total else None


# --- the report --------------------------------------------------------------

def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            found = re.search(r"^model name\s*:\s*(.+)$", f.read(), re.M)
            model = found.group(1) if found else model
    except OSError:
        pass
    load = os.getloadavg()[0]
    return (f"{os.cpu_count()} CPUs (nproc {len(os.sched_getaffinity(0))}), {model}, "
            f"{platform.system()} {platform.release()}, load average {load:.1f} at the start")


def progress(what):
    print(f"== {what}", file=sys.stderr, flush=True)


def ratio(value, digits=2):
    return f"{value:.{digits}f}×"


# --- the rows ------------------------------------------------------------------
# Each row function takes the build and a Report, and adds its rows (measure,
# measured, goal, met) and any lines for after the table. ROWS runs them in order.

class Report:
    def __init__(self):
        self.rows = []
        self.details = []
        self.shared = {}  # figures one row leaves for a later one

    def row(self, measure, measured, goal, met):
        self.rows.append((measure, measured, goal, met))


def exchange_row(build, report):
    progress("exchange through the exports")
    exchange = google_benchmarks(build, "dvp_bench_exchange")["ExchangeThroughExports"]
    ns = in_ns(exchange)
    allocations = exchange["allocs_per_exchange"]
    instructions = exchange_instructions(build)
    shown = "n/a" if instructions is None else f"{instructions:,.0f}"
    report.row("one exchange through the exports (`ComCommunication`, reply, `DataCom`), "
               "10 D words, single-station",
               f"{ns:.0f} ns, {shown} instructions, {allocations:.1f} heap allocations",
               "≤ 150 ns, ≤ 1,500 instructions, 0 allocations in steady state",
               ns <= 150 and instructions is not None and instructions <= 1500
               and allocations == 0)


def store_row(build, report):
    progress("station store")
    store = google_benchmarks(build, "dvp_bench_image", "ReadStoredWords")
    exported = google_benchmarks(build, "dvp_bench_register_data")

    def by_size(records):
        return {int(name.split("/")[1]): b for name, b in records.items()}

    def slower_and_sizes(records):
        sized = by_size(records)
        times = ", ".join(f"10^{len(str(n)) - 1}: {in_ns(b):.0f} ns" for n, b in sorted(sized.items()))
        return in_ns(sized[1000000]) / in_ns(sized[1000]), times

    slower, sizes = slower_and_sizes(exported)
    store_slower, store_sizes = slower_and_sizes(store)
    heap = max(b["heap_bytes_per_element"] for b in store.values())
    report.row("multi-station store: `GetRegisterData` of 10 words at random stored elements, "
               "10^6 elements vs 10^3",
               f"{ratio(slower, 1)} slower through the export ({sizes}); the store's own fetch "
               f"{ratio(store_slower, 1)} ({store_sizes}); up to {heap:.1f} heap bytes per "
               "stored element",
               "≤ 2×; ≤ 8 bytes per stored element", slower <= 2 and heap <= 8)


def rebuild_ms(build, items, stations, benchmark="RebuildReadList"):
    """One run of a rebuild benchmark at one size: its mean time in ms."""
    pattern = f"^{benchmark}/items:{items}/stations:{stations}/"
    record = google_benchmarks(build, "dvp_bench_rebuild", pattern, repetitions=1)
    return next(iter(record.values()))["real_time"]


def rebuild_row(build, report):
    progress("read-list rebuild")
    rebuild = google_benchmarks(build, "dvp_bench_rebuild", "^RebuildReadList/")
    by_args = {}
    for name, b in rebuild.items():
        found = re.search(r"items:(\d+)/stations:(\d+)", name)
        by_args[(int(found.group(1)), int(found.group(2)))] = b
    largest = {s: by_args[(100000, s)]["real_time"] for s in (1, 8, 247)}
    wait = max(b["comm_wait_max_ms"] for b in by_args.values())
    turns = interleaved({
        (kind, s): lambda kind=kind, s=s: rebuild_ms(build, 100000, s, kind)
        for kind in ("RebuildReadList", "RebuildReadListAlone") for s in (1, 247)})
    per_station = ratios(turns[("RebuildReadList", 247)], turns[("RebuildReadList", 1)])
    alone = ratios(turns[("RebuildReadListAlone", 247)], turns[("RebuildReadListAlone", 1)])
    report.row("`ReCreatReadVarList` of 10^5 items over 247 stations",
               f"{largest[247]:.0f} ms (1 station: {largest[1]:.0f} ms, 8: {largest[8]:.0f} ms); "
               f"{per_station.text(ratio)} the 1-station rebuild, run by run (with no "
               f"communication thread, whose frames the old list holds: {alone.text(ratio)}); "
               f"the communication "
               f"thread waited up to {wait:.1f} ms in one call (at 10^5 items over 247 "
               f"stations: {by_args[(100000, 247)]['comm_wait_max_ms']:.1f} ms)",
               "≤ 50 ms whatever the number of stations, ≤ 1.5× the 1-station rebuild; the "
               "communication thread never waits more than 1 ms for a rebuild",
               max(largest.values()) <= 50 and per_station.median <= 1.5 and wait <= 1)

    report.details.append("Rebuild (ms) and the communication thread's longest wait (ms), "
                          "by items and stations:\n")
    report.details.append("| items | 1 station | 8 stations | 247 stations |")
    report.details.append("|---|---|---|---|")
    for items in (1000, 10000, 100000):
        cells = [f"{by_args[(items, s)]['real_time']:.2f} / "
                 f"{by_args[(items, s)]['comm_wait_max_ms']:.2f}" for s in (1, 8, 247)]
        report.details.append(f"| {items} | " + " | ".join(cells) + " |")
    report.details.append("")


def host_row(build, report):
    """dvp-host and dvp-sim back to back against the raw ping-pong, each
    round's figures beside that round's raw exchange."""
    progress("dvp-host back to back")
    page = words_page(100)
    few, many = 5, 105
    with pingpong_server(build) as raw_server, sim(build) as sim_server:
        turns = interleaved({
            "raw": lambda: pingpong_client(build, raw_server.port, 20000),
            "json": lambda: poll_rate(build, sim_server.port, page, few, many),
            "csv": lambda: csv_pass_seconds(build, sim_server.port, page, few, many),
            "on raw": lambda: poll_rate(build, raw_server.port, page, few, many),
        })
    raw = turns["raw"]
    frames = [frames for _, frames, _ in turns["json"]]
    # The host's own scan times count whole milliseconds; half of one is
    # what truncation takes off a pass on average.
    own_scans = [statistics.mean(r["scanMs"] for r in records[1:]) / 1000 + 0.0005
                 for _, _, records in turns["json"]]
    wall = ratios([r * f for r, f in zip(raw, frames)], [p for p, _, _ in turns["json"]])
    csv = ratios([r * f for r, f in zip(raw, frames)], turns["csv"])
    scans = ratios([r * f for r, f in zip(raw, frames)], own_scans)
    on_raw = ratios([r * f for r, (_, f, _) in zip(raw, turns["on raw"])],
                    [p for p, _, _ in turns["on raw"]])
    output = google_benchmarks(build, "dvp_bench_pass_output")
    report.shared["host frames"] = statistics.median(frames)
    report.row("`dvp-host poll` against `dvp-sim` over loopback TCP, back to back "
               "(`--interval 0`), 10-word reads (a page of 100 blocks)",
               f"{wall.text(ratio)} (wall, `--json`), {csv.text(ratio)} (wall, `--csv`) and "
               f"{scans.text(ratio)} (own scan times) of a raw two-process socket ping-pong of "
               f"the same 17/51 bytes run beside it "
               f"({Spread(raw).text(lambda v: f'{v * 1e6:.1f} µs')} per exchange); against the "
               f"ping-pong server {on_raw.text(ratio)} (`--json`); the main thread formats "
               f"a pass in {in_ns(output['PassAsJson']) / 1e3:.0f} µs as JSON, "
               f"{in_ns(output['PassAsCsv']) / 1e3:.0f} µs as CSV",
               "≥ 0.8× wall", wall.median >= 0.8)


def sim_row(build, report):
    progress("dvp-sim and a minimal client")
    with pingpong_server(build) as server:
        raw = fastest(lambda: pingpong_client(build, server.port, 20000))
    with sim(build) as server:
        sim_one = fastest(lambda: pingpong_client(build, server.port, 20000))
        sim_eight = fastest(lambda: pingpong_client(build, server.port, 5000, clients=8))
    calls = syscalls_per_exchange(build)
    calls_shown = "n/a" if calls is None else f"{calls:.1f}"
    report.row("`dvp-sim` answering a minimal C client",
               f"{ratio(raw / sim_one)} of the raw ping-pong; {calls_shown} system calls per "
               f"exchange; 8 clients {ratio(sim_one / sim_eight, 1)} one client's exchange rate",
               "≥ 0.9×", raw / sim_one >= 0.9)


def paced_pass(build, baud, few, many, page):
    """(a pass against the wire time of its frames, spare elements included,
    frames per pass)."""
    with sim(build, "--line-rate", str(baud)) as server:
        pass_s, frames, _ = poll_rate(build, server.port, page, few, many)
        logged = subprocess.run([build.path("dvp-host"), "--tcp", f"127.0.0.1:{server.port}",
                                 "--log", "poll", *page, "--interval", "0", "--cycles",
                                 str(many)], capture_output=True, text=True, timeout=600)
    wire_s = logged_characters(logged.stderr) / many * BITS_PER_CHAR / baud
    return pass_s / wire_s, frames


def paced_row(build, report):
    progress("paced passes")
    page = words_page(8)
    turns = interleaved({115200: lambda: paced_pass(build, 115200, 3, 23, page),
                         9600: lambda: paced_pass(build, 9600, 1, 5, page)})
    paced = {baud: Spread([r for r, _ in runs]) for baud, runs in turns.items()}
    report.row("poll pass against `dvp-sim --line-rate 115200` / 9600",
               f"{paced[115200].text(lambda v: ratio(v, 3))} / "
               f"{paced[9600].text(lambda v: ratio(v, 3))} of the wire time of the characters sent "
               "and received",
               "≤ 1.02× at both", max(p.median for p in paced.values()) <= 1.02)

    per_pass = max(frames for _, frames in turns[115200])
    host_frames = report.shared.get("host frames")
    shown = "n/a" if host_frames is None else f"{host_frames:.2f}"
    report.row("frames per pass",
               f"{per_pass:.2f} frames for 8 blocks ({100 * (per_pass / 8 - 1):+.1f} % "
               f"frames); {shown} for 100 blocks",
               "exactly one read of every block per pass",
               abs(per_pass - 8) < 1e-9 and host_frames is not None
               and abs(host_frames - 100) < 1e-9)


def dead_station_row(build, report):
    progress("a dead station")
    # One dead station of five, on a line paced at 9600 baud. Off scan, the
    # station costs a time-out and a settle per probe; the 30 passes at 200 ms
    # (some 9 s) hold the probes of its first back-off steps.
    live = [f"D0:10@{s}" for s in (1, 2, 3, 4)]
    dead_ratios = {}
    for timeout, passes in ((1000, 3), (200, 30)):
        with sim(build, "--stations", "1,2,3,4", "--line-rate", "9600") as server:
            options = ("--timeout", str(timeout))
            _, with_dead = poll(build, server.port, live + ["D0:10@5"], passes, *options)
            _, without = poll(build, server.port, live, 4, *options)
        dead_ms = statistics.mean(r["scanMs"] for r in with_dead[1:])
        live_ms = statistics.mean(r["scanMs"] for r in without[1:])
        dead_ratios[timeout] = dead_ms / live_ms
    report.row("one dead station of five, `--timeout 1000` (200), line paced at 9600 baud",
               f"{ratio(dead_ratios[1000], 2)} ({ratio(dead_ratios[200], 2)}) the pass time "
               "without it, from the second pass on (passes 2-3 and 2-30)",
               "≤ 1.1× from the second pass on", max(dead_ratios.values()) <= 1.1)


def line_exchange_ms(build, rate, faults, few, many):
    """Milliseconds per exchange of a poll of 10 blocks against dvp-sim with faults."""
    page = words_page(10)
    pace = ["--line-rate", str(rate)] if rate else []
    # Blocks that read alike would each be looked behind for a copy.
    values = [option for b in range(10) for option in ("--set", f"D{100 * b}={b + 1}")]
    with sim(build, *pace, *faults, *values) as server:
        pass_s, frames, _ = fastest(lambda: poll_rate(build, server.port, page, few, many, *pace))
    return 1000 * pass_s / frames


def line_row(build, report):
    progress("echoing and repeating lines")
    # An echo costs its own time on the line; a line that repeats replies
    # costs the quiet time awaited after each reply, so that its copy cannot
    # pass for the next reply.
    lines = {"plain": [], "echo": ["--echo"], "copies": ["--duplicate", "1"]}
    ms = {(rate, name): line_exchange_ms(build, rate, faults, few, many)
          for rate, few, many in ((0, 5, 45), (9600, 1, 4)) for name, faults in lines.items()}

    def shown(rate):
        plain = ms[(rate, "plain")]
        return (f"{plain:.2f} ms plain, echo {ms[(rate, 'echo')] - plain:+.2f} ms, "
                f"copies {ms[(rate, 'copies')] - plain:+.2f} ms")
    extra = max(ms[(rate, "copies")] - ms[(rate, "plain")] for rate in (0, 9600))
    report.row("an exchange of `dvp-host poll` (10-word reads) on a line that echoes requests "
               "(`dvp-sim --echo`) or sends every reply twice (`--duplicate 1`), loopback / "
               "paced at 9600 baud",
               f"{shown(0)} / {shown(9600)}",
               "copies: ≤ 40 ms more an exchange", extra <= 40)


def lost_reply_row(build, report):
    progress("lost replies")
    # Three blocks alike on a line paced at 9600 baud, without losses and
    # with 2 % of the requests lost, one run each. The model pays each loss
    # one time-out and nothing more: the exchanges of the lossy run at the
    # lossless pace, plus a time-out per failed exchange.
    page = ["D0:4", "D100:4", "D2000:4"]
    timeout_ms, passes = 200, 4 if SMOKE else 100
    options = ("--line-rate", "9600", "--timeout", str(timeout_ms))
    with sim(build, "--line-rate", "9600") as server:
        wall_plain, plain = poll(build, server.port, page, passes, *options)
    with sim(build, "--line-rate", "9600", "--drop", "0.02", "--seed", "3") as server:
        wall_lossy, lossy = poll(build, server.port, page, passes, *options)
    exchange_s = wall_plain / exchanges_of(plain)
    losses = lossy[-1]["failed"]
    model_s = exchanges_of(lossy) * exchange_s + losses * timeout_ms / 1000
    share = model_s / wall_lossy
    report.row("`dvp-host poll` of three 4-register blocks, line paced at 9600 baud, 2 % of the "
               "requests lost (`--timeout 200`): exchanges per second against a model paying "
               "one time-out per loss",
               f"{ratio(share, 2)} of the model ({exchanges_of(lossy)} exchanges, {losses} lost, "
               f"{wall_lossy:.1f} s; {exchanges_of(plain) / wall_plain:.1f} exchanges/s "
               "without losses)",
               "≥ 0.9× the model", share >= 0.9)


def logged_characters(log):
    """Characters of the frames a dvp-host --log sent and received."""
    frames = re.findall(r" (?:->|<-) (\S+)$", log, re.M)
    return sum(len(frame.replace("\\r", "\r").replace("\\n", "\n")) for frame in frames)


def first_passes(build, port, page, passes, *options):
    """The first passes of a dvp-host poll against the wire time of every
    character it sent and received in them."""
    command = [build.path("dvp-host"), "--tcp", f"127.0.0.1:{port}", *options, "--log",
               "--json", "poll", *page, "--interval", "0", "--cycles", str(passes)]
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    records = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    if len(records) != passes or exchanges_of(records) != passes * len(page):
        raise RuntimeError(f"dvp-host poll: {done.stdout} {done.stderr}")
    pass_s = sum(record["scanMs"] for record in records) / 1000
    return pass_s / (logged_characters(done.stderr) * BITS_PER_CHAR / 115200)


def first_passes_row(build, report):
    progress("the first passes over blocks alike")
    # Blank memory: the three blocks are answered alike, each reply equal to
    # one of the last 100 ms, which may be its copy until a reply behind one
    # could no longer come.
    page = ["D0:4", "D100:4", "D2000:4"]
    runs = 1 if SMOKE else 7
    with sim(build, "--line-rate", "115200") as server:
        paced = Spread([first_passes(build, server.port, page, 3, "--line-rate", "115200")
                        for _ in range(runs)])
        unpaced = Spread([first_passes(build, server.port, page, 3) for _ in range(runs)])
    report.row("the first three passes of `dvp-host --line-rate 115200 poll D0:4 D100:4 D2000:4` "
               "against `dvp-sim --line-rate 115200`, blank memory",
               f"{paced.text(lambda v: ratio(v, 3))} of the wire time of the characters sent and "
               f"received; without `--line-rate` {unpaced.text(lambda v: ratio(v, 3))}",
               "≤ 1.05×", paced.median <= 1.05)


def modbus_load(build, port, clients, seconds, blocks):
    """dvp-modbus-load: {requests, errors, seconds, median_us, p99_us}."""
    done = subprocess.run([build.path("bench", "dvp-modbus-load"), str(port), str(clients),
                           str(seconds), *[f"{address}:{count}" for address, count in blocks]],
                          capture_output=True, text=True, check=True, timeout=seconds + 60)
    words = done.stdout.split()
    return {key: float(value) for key, value in zip(words[::2], words[1::2])}


def line_requests(log, since, until):
    """Requests the simulator took between two local times, from its --log."""
    count = 0
    for line in log.splitlines():
        if " <- :" not in line:
            continue
        when = datetime.datetime.strptime(line[:23], "%Y-%m-%d %H:%M:%S.%f")
        count += since <= when < until
    return count


def windowed(measure):
    """measure() with the local times it ran between."""
    since = datetime.datetime.now()
    figures = measure()
    return figures, since, datetime.datetime.now()


def serve_row(build, report):
    progress("dvp-host serve")
    if not os.path.exists(build.path("bench", "dvp-modbus-load")):
        report.row("`dvp-host serve`", "n/a: built without libmodbus", "", False)
        return
    seconds = 1 if SMOKE else 4
    page = words_page(4)
    blocks = [(0x1000 + 100 * b, 10) for b in range(4)]
    rate = ["--line-rate", "115200"]
    # The log goes to a file: a pipe read only at the end would fill and stall the line.
    with tempfile.TemporaryFile("w+") as log_file, \
            Server([build.path("dvp-sim"), "--tcp", "127.0.0.1:0", "--log", *rate],
                   r"listening on [^ ]+:(\d+),", stderr=log_file) as line:
        served = Server([build.path("dvp-host"), "--tcp", f"127.0.0.1:{line.port}", "serve",
                         *page, "--listen", "127.0.0.1:0", "--status-every", "0"],
                        r"serving Modbus TCP on [^ ]+:(\d+)", stderr=subprocess.STDOUT)
        time.sleep(0.5)  # the first scan
        one, one_since, one_until = windowed(lambda: modbus_load(build, served.port, 1, seconds,
                                                                 blocks))
        many, many_since, many_until = windowed(lambda: modbus_load(build, served.port, 32,
                                                                    seconds, blocks))
        served.stop()
        forwarder = Server([sys.executable, os.path.join(os.path.dirname(__file__),
                                                         "forwarding_gateway.py"),
                            str(line.port)], r"port (\d+)")
        forwarded, fwd_since, fwd_until = windowed(lambda: modbus_load(build, forwarder.port, 32,
                                                                       seconds, blocks))
        forwarder.stop()
        line.stop()
        log_file.seek(0)
        log = log_file.read()
    with Server([build.path("bench", "dvp-modbus-memory-server"), "0"], r"port (\d+)") as anchor:
        memory = modbus_load(build, anchor.port, 32, seconds, blocks)

    def frames_per_s(since, until):
        return line_requests(log, since, until) / (until - since).total_seconds()
    line_one = frames_per_s(one_since, one_until)
    line_many = frames_per_s(many_since, many_until)
    line_forwarded = frames_per_s(fwd_since, fwd_until)
    rps = {name: f["requests"] / f["seconds"]
           for name, f in (("one", one), ("many", many), ("forwarded", forwarded),
                           ("memory", memory))}
    change = abs(line_many - line_one) / line_one if line_one else 1
    report.row("`dvp-host serve` of 4 blocks over a line paced at 115200 baud: the line's "
               "frames per second with 1 and with 32 clients reading them back to back "
               "(from dvp-sim's log)",
               f"{line_one:.1f} / {line_many:.1f} frames/s ({100 * change:.1f} % apart)",
               "≤ 10 % apart", change <= 0.10)
    report.row("a read answered from the image, 32 clients at loopback",
               f"median {many['median_us'] / 1000:.3f} ms, p99 {many['p99_us'] / 1000:.3f} ms "
               f"({many['errors']:.0f} errors)",
               "median ≤ 1 ms", many["median_us"] <= 1000 and many["errors"] == 0)
    report.row("requests per second from the image, 32 clients, against a minimal libmodbus "
               "server answering from memory",
               f"{rps['many']:.0f} against {rps['memory']:.0f} "
               f"({ratio(rps['many'] / rps['memory'])}); 1 client {rps['one']:.0f}",
               "≥ 0.5×", rps["many"] >= 0.5 * rps["memory"])
    report.row("the same load through a forwarding model (every request sent on the line)",
               f"{rps['forwarded']:.0f} requests/s to the clients, {line_forwarded:.1f} frames/s "
               f"on the line; serve: {rps['many']:.0f} requests/s on {line_many:.1f} frames/s "
               f"({rps['many'] / max(rps['forwarded'], 1):.0f}× the answers)",
               "the line load a forwarding gateway costs", True)


ROWS = [exchange_row, store_row, rebuild_row, host_row, sim_row, paced_row, dead_station_row,
        line_row, lost_reply_row, first_passes_row, serve_row]


def run(build, names=()):
    report = Report()
    for row in ROWS:
        if not names or row.__name__.removesuffix("_row") in names:
            row(build, report)
    return report.rows, report.details


def print_report(began, rows, details):
    print(f"Benchmark report of {began}\n")
    print("| measure | now | goal | met |")
    print("|---|---|---|---|")
    for measure, measured, goal, met in rows:
        print(f"| {measure} | {measured} | {goal} | {'yes' if met else 'no'} |")
    print()
    for line in details:
        print(line)


def main():
    global SMOKE
    arguments = sys.argv[1:]
    SMOKE = arguments[:1] == ["--smoke"]
    arguments = arguments[SMOKE:]
    known = [row.__name__.removesuffix("_row") for row in ROWS]
    if not arguments or any(name not in known for name in arguments[1:]):
        sys.exit(f"usage: {sys.argv[0]} [--smoke] BUILD_DIR [{'|'.join(known)}...]")
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    began = f"{today} on {machine()}"
    rows, details = run(Build(arguments[0]), arguments[1:])
    smoke = " (a smoke run: the figures mean nothing)" if SMOKE else ""
    print_report(f"{began}, {os.getloadavg()[0]:.1f} at the end{smoke}", rows, details)


if __name__ == "__main__":
    main()
