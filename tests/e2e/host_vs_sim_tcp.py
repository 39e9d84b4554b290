#!/usr/bin/python3
"""dvp-host against dvp-sim over TCP: every device type read, written and
polled, the split ranges, 32-bit counters, several stations, the binary
frame variant."""
import re
import unittest

from e2e_support import (HostTestCase, Sim, configure_from_argv, json_lines, run_host,
                         values_of)

START_VALUES = ["X17=1", "Y5=1", "M100=1", "S3=1", "T5=1", "C5=1", "D100=1234", "TV5=77",
                "CV5=88", "CV200=100000", "CV255=7", "D4095=41", "D4096=42", "M1535=1",
                "M1536=1"]

# One variable or more of every device, split ranges and 32-bit counters
# among them, and what they hold with START_VALUES.
EVERY_DEVICE = ["X16:2", "Y5", "M99:2", "S3", "T5", "C5", "D100", "TV5", "CV5", "CV200",
                "CV254:2", "D4094:4", "M1534:4"]
EVERY_DEVICE_VALUES = {
    "X16": "0", "X17": "1", "Y5": "1", "M99": "0", "M100": "1", "S3": "1", "T5": "1",
    "C5": "1", "D100": "1234", "TV5": "77", "CV5": "88", "CV200": "100000", "CV254": "0",
    "CV255": "7", "D4094": "0", "D4095": "41", "D4096": "42", "D4097": "0", "M1534": "0",
    "M1535": "1", "M1536": "1", "M1537": "0"}

# Devices that take no writes: the inputs.
NOT_WRITTEN = {"X"}


def set_options(values):
    options = []
    for value in values:
        options += ["--set", value]
    return options


class ReadTest(HostTestCase):
    def test_every_device_reads_as_the_plc_numbers_it(self):
        with Sim(*set_options(START_VALUES)) as sim:
            out = self.assertHost([*sim.link(), "read", *EVERY_DEVICE])
        self.assertEqual(values_of(out), EVERY_DEVICE_VALUES)

    def test_ranges_across_the_address_segments_and_long_reads(self):
        with Sim("--set", "D4090=1", "--set", "D4099=9", "--set", "M1528=1",
                 "--set", "M1543=1") as sim:
            out = self.assertHost([*sim.link(), "--block", "4", "read", "D4090:10", "M1528:16",
                                   "D0:100"])
        values = values_of(out)
        self.assertEqual(len(values), 126)
        self.assertEqual([values[f"D{n}"] for n in range(4090, 4100)],
                         ["1"] + ["0"] * 8 + ["9"])
        self.assertEqual([values[f"M{n}"] for n in range(1528, 1544)],
                         ["1"] + ["0"] * 14 + ["1"])

    def test_hex_signed_and_json(self):
        with Sim("--set", "D0=65535", "--set", "CV200=4294967294") as sim:
            self.assertEqual(values_of(self.assertHost([*sim.link(), "--hex", "read", "D0",
                                                        "CV200"])),
                             {"D0": "0xFFFF", "CV200": "0xFFFFFFFE"})
            self.assertEqual(values_of(self.assertHost([*sim.link(), "--signed", "read", "D0",
                                                        "CV200"])),
                             {"D0": "-1", "CV200": "-2"})
            objects = json_lines(self.assertHost([*sim.link(), "--json", "read", "D0:2"]))
        for o in objects:
            del o["time"]  # host_output checks the times
        self.assertEqual(objects, [{"command": "read", "variable": "D0:2", "ok": True,
                                    "values": [{"name": "D0", "value": 65535},
                                               {"name": "D1", "value": 0}]}])


class WriteTest(HostTestCase):
    CASES = [  # write, its variable, what reading it back gives (and the write echoes)
        ("Y0=1", "Y0", {"Y0": "1"}),
        ("Y16:3=1,0,1", "Y16:3", {"Y16": "1", "Y17": "0", "Y20": "1"}),
        ("M1534=1,1,0,1", "M1534:4", {"M1534": "1", "M1535": "1", "M1536": "0", "M1537": "1"}),
        ("S1023=1", "S1023", {"S1023": "1"}),
        ("T255=1", "T255", {"T255": "1"}),
        ("C0=1", "C0", {"C0": "1"}),
        ("D4094=1,2,3,4", "D4094:4", {"D4094": "1", "D4095": "2", "D4096": "3", "D4097": "4"}),
        ("D9999=-1", "D9999", {"D9999": "65535"}),
        ("TV0=0x7FFF", "TV0", {"TV0": "32767"}),
        ("CV199=500", "CV199", {"CV199": "500"}),
        ("CV200=100000,4294967295", "CV200:2", {"CV200": "100000", "CV201": "4294967295"}),
    ]

    def test_written_values_read_back(self):
        with Sim() as sim:
            for write, name, expected in self.CASES:
                with self.subTest(write=write):
                    # Each element echoed as it was written, as reading it gives it.
                    self.assertEqual(self.assertHost([*sim.link(), "write", write]),
                                     "".join(f"{e} = {v} ok\n" for e, v in expected.items()))
                    self.assertEqual(values_of(self.assertHost([*sim.link(), "read",
                                                                *expected])), expected)

    def test_long_writes_go_in_blocks(self):
        values = ",".join(str(n) for n in range(1, 41))
        with Sim() as sim:
            self.assertHost([*sim.link(), "--block", "8", "write", f"D200={values}"])
            read = values_of(self.assertHost([*sim.link(), "read", "D200:40"]))
        self.assertEqual([read[f"D{200 + n}"] for n in range(40)],
                         [str(n) for n in range(1, 41)])


class PollTest(HostTestCase):
    def test_each_pass_prints_every_variable(self):
        with Sim(*set_options(START_VALUES)) as sim:
            passes = json_lines(self.assertHost([*sim.link(), "--json", "poll", *EVERY_DEVICE,
                                                 "--interval", "20", "--cycles", "3"]))
            text = self.assertHost([*sim.link(), "poll", "D100", "--interval", "0",
                                    "--cycles", "2"])
        self.assertEqual([p["pass"] for p in passes], [1, 2, 3])
        for p in passes:
            self.assertEqual(p["failed"], 0)
            self.assertEqual([v["variable"] for v in p["variables"]], EVERY_DEVICE)
            values = {e["name"]: str(e["value"]) for v in p["variables"] for e in v["values"]}
            self.assertEqual(values, EVERY_DEVICE_VALUES)
        self.assertEqual(text.count("pass "), 2)
        self.assertEqual(text.count("D100 = 1234"), 2)

    def test_a_pass_reads_every_block_once_failed_blocks_included(self):
        # Station 2 does not answer: its block fails in the first pass and is
        # off scan in the others (the probe is far off), never sent twice a pass.
        blocks = ["D0@1", "D0@2", "D100@1"]
        with Sim("--stations", "1", "--set", "D0=5", "--set", "D100=6") as sim:
            passes = json_lines(self.assertHost(
                [*sim.link(), "--timeout", "200", "--retries", "1", "--offline-retry", "60000",
                 "--offline-max", "60000", "--json", "poll", *blocks, "--interval", "0",
                 "--cycles", "3"], status=1))
            log = sim.stop()
        # Each read by its station and address: how much it asks for varies,
        # spare registers telling its reply from those of the reads before.
        requests = [line.split("<- ")[1][:9] for line in log.splitlines() if "<- " in line]
        d0, d100, dead = ":01031000", ":01031064", ":02031000"
        self.assertEqual(requests, [d0, d100, dead, dead] + [d0, d100] * 2, log)
        # Off scan, nothing was sent: not a failed exchange.
        self.assertEqual([(p["good"], p["failed"], p["offScan"]) for p in passes],
                         [(2, 2, 0), (4, 2, 2), (6, 2, 4)])
        for p in passes:
            self.assertEqual([v["ok"] for v in p["variables"]], [True, False, True])

    def test_poll_follows_changing_values(self):
        with Sim("--animate") as sim:
            passes = json_lines(self.assertHost([*sim.link(), "--json", "poll", "D0",
                                                 "--interval", "300", "--cycles", "3"]))
        counts = [p["variables"][0]["values"][0]["value"] for p in passes]
        self.assertEqual(counts, sorted(counts))
        self.assertGreater(counts[-1], counts[0])


class MultiStationTest(HostTestCase):
    def test_each_variable_goes_to_its_station(self):
        with Sim("--stations", "1,2", "--set", "D100=7", "--set", "2:D100=5") as sim:
            out = self.assertHost([*sim.link(), "read", "D100@2", "D100"])
            self.assertEqual(out, "D100@2 = 5\nD100@1 = 7\n")
            self.assertEqual(self.assertHost([*sim.link(), "write", "D200@2=9", "M0@2=1"]),
                             "D200@2 = 9 ok\nM0@2 = 1 ok\n")
            self.assertEqual(values_of(self.assertHost([*sim.link(), "read", "D200@1",
                                                        "D200@2", "M0@1", "M0@2"])),
                             {"D200@1": "0", "D200@2": "9", "M0@1": "0", "M0@2": "1"})
            passes = json_lines(self.assertHost([*sim.link(), "--json", "--station", "2",
                                                 "poll", "D100@1", "D100", "--interval", "0",
                                                 "--cycles", "2"]))
        for p in passes:
            self.assertEqual([v["values"][0] for v in p["variables"]],
                             [{"name": "D100@1", "value": 7}, {"name": "D100@2", "value": 5}])


class BinaryVariantTest(HostTestCase):
    def test_read_write_and_poll_in_the_binary_variant(self):
        with Sim("--set", "D100=1234", "--set", "M5=1") as sim:
            binary = [*sim.link(), "--binary"]
            self.assertEqual(values_of(self.assertHost([*binary, "read", "D100:2", "M4:2"])),
                             {"D100": "1234", "D101": "0", "M4": "0", "M5": "1"})
            self.assertEqual(self.assertHost([*binary, "write", "D300=1,2", "Y7=1"]),
                             "D300 = 1 ok\nD301 = 2 ok\nY7 = 1 ok\n")
            self.assertEqual(values_of(self.assertHost([*sim.link(), "read", "D300:2", "Y7"])),
                             {"D300": "1", "D301": "2", "Y7": "1"})
            passes = json_lines(self.assertHost([*binary, "--json", "poll", "D100", "M5",
                                                 "--interval", "0", "--cycles", "2"]))
            log = sim.stop()
        self.assertEqual([p["variables"][0]["values"][0]["value"] for p in passes], [1234, 1234])
        # The binary frames start with their length byte, 22 for a read.
        self.assertIn("<- [22 bytes] 16", log)


def devices_of_the_help():
    """(letters, first, last) of every device dvp-host's help names, numbers as ints."""
    status, out, _ = run_host("--help")
    assert status == 0, out
    part = out.split("Variables:")[1].split("Examples:")[0]
    found = re.finditer(r"\b([A-Z]+)(\d+)-\1(\d+)\b([^,.]*)", part)
    return [(m[1], int(m[2], 8 if "octal" in m[4] else 10), int(m[3], 8 if "octal" in m[4] else 10),
             "octal" in m[4]) for m in found]


def names_an_element_of(variable, device):
    letters, first, last, octal = device
    name = re.match(r"([A-Z]+)(\d+)", variable)
    return (name[1] == letters and first <= int(name[2], 8 if octal else 10) <= last)


class EveryDeviceTest(HostTestCase):
    """The lists above are written out: a device the host learns must join them."""

    def test_the_lists_hold_every_device_the_host_names(self):
        devices = devices_of_the_help()
        self.assertGreaterEqual(len(devices), 10)
        for device in devices:
            with self.subTest(device=device[0] + str(device[1])):
                self.assertTrue(any(names_an_element_of(v, device) for v in EVERY_DEVICE),
                                "not in EVERY_DEVICE, START_VALUES and EVERY_DEVICE_VALUES")
                self.assertTrue(device[0] in NOT_WRITTEN
                                or any(names_an_element_of(c[0], device) for c in WriteTest.CASES),
                                "neither in WriteTest.CASES nor in NOT_WRITTEN")


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
