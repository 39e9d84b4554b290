#!/usr/bin/python3
"""dvp-host's typed values against dvp-sim: 16- and 32-bit integers, hex and
floats written and read back in both word orders, with the registers they
land in read untyped to show which word went where."""
import unittest

from e2e_support import HostTestCase, Sim, configure_from_argv, json_lines, run_host, values_of

# variable, value written, value read back, D100 and D101 read untyped
# (low word order; high swaps the two registers of a pair)
CASES = [
    ("D100/i32", "-1", "-1", ("65535", "65535")),
    ("D100/i32", "-2147483648", "-2147483648", ("0", "32768")),
    ("D100/i32", "2147483647", "2147483647", ("65535", "32767")),
    ("D100/i32", "0x12345678", "305419896", ("22136", "4660")),
    ("D100/u32", "4294967295", "4294967295", ("65535", "65535")),
    ("D100/u32", "65536", "65536", ("0", "1")),
    ("D100/f32", "3.5", "3.5", ("0", "16480")),
    ("D100/f32", "-0.1", "-0.1", ("52429", "48588")),
    ("D100/f32", "1e+38", "1e+38", ("30361", "32406")),
    ("D100/f32", "-0", "-0", ("0", "32768")),
    ("D100/i16", "-32768", "-32768", ("32768", None)),
    ("D100/u16", "65535", "65535", ("65535", None)),
    ("D100/hex", "4660", "0x1234", ("4660", None)),
]


class TypedValueTest(HostTestCase):
    def test_values_written_read_back_in_both_word_orders(self):
        with Sim() as sim:
            for order in ("low", "high"):
                for variable, written, read, registers in CASES:
                    with self.subTest(order=order, variable=variable, value=written):
                        link = [*sim.link(), "--word-order", order]
                        self.assertHost([*sim.link(), "write", "D100=0,0"])
                        self.assertEqual(self.assertHost([*link, "write", f"{variable}={written}"]),
                                         f"D100 = {read} ok\n")
                        self.assertEqual(values_of(self.assertHost([*link, "read", variable])),
                                         {"D100": read})
                        raw = values_of(self.assertHost([*sim.link(), "read", "D100:2"]))
                        expected = registers
                        if order == "high" and registers[1] is not None:
                            expected = (registers[1], registers[0])
                        self.assertEqual(raw["D100"], expected[0])
                        if expected[1] is not None:
                            self.assertEqual(raw["D101"], expected[1])
                        else:
                            self.assertEqual(raw["D101"], "0")  # a single word stays single

    def test_several_values_take_consecutive_pairs(self):
        with Sim() as sim:
            self.assertEqual(self.assertHost([*sim.link(), "write", "D200:3/f32=1.5,-2,1e-3"]),
                             "D200 = 1.5 ok\nD202 = -2 ok\nD204 = 0.001 ok\n")
            self.assertEqual(values_of(self.assertHost([*sim.link(), "read", "D200:3/f32"])),
                             {"D200": "1.5", "D202": "-2", "D204": "0.001"})
            passes = json_lines(self.assertHost([*sim.link(), "--json", "poll", "D200:3/f32",
                                                 "D201/u16", "--interval", "0", "--cycles", "2"]))
        for p in passes:
            self.assertEqual(p["variables"][0]["variable"], "D200:3/f32")
            self.assertEqual([e["value"] for e in p["variables"][0]["values"]], [1.5, -2, 0.001])
            self.assertEqual(p["variables"][1]["values"], [{"name": "D201", "value": 16320}])

    def test_32_bit_counters_stay_32_bit_with_or_without_a_type(self):
        with Sim("--set", "CV200=4294967294") as sim:
            out = self.assertHost([*sim.link(), "--word-order", "high", "read", "CV200",
                                   "CV200/i32", "CV200/hex"])
            self.assertEqual(out, "CV200 = 4294967294\nCV200 = -2\nCV200 = 0xFFFFFFFE\n")

    def test_refused_values_name_their_type(self):
        with Sim() as sim:
            for argument, words in [("D0/i16=32768", "does not fit i16 (-32768 to 32767)"),
                                    ("D0/u32=-1", "does not fit u32"),
                                    ("D0/f32=1e39", "does not fit f32"),
                                    ("D9999/i32=1", "D0 to D9999"),
                                    ("M0/i32=1", "points take no value type")]:
                with self.subTest(argument=argument):
                    code, _, err = run_host(*sim.link(), "write", argument)
                    self.assertEqual(code, 2)
                    self.assertIn(words, err)
            log = sim.stop()
        self.assertNotIn("<-", log)  # nothing was sent


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
