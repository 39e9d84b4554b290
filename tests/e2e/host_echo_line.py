"""A line whose adapter echoes every request before the reply, as two-wire
RS-485 adapters do: what dvp-host shows as read or written must come from
the PLC's own reply, never from the echo of its request."""
import unittest

from e2e_support import HostTestCase, Sim, configure_from_argv, run_host, values_of

LINK = ["--timeout", "300", "--retries", "1", "--offline-retry", "0"]
# Three 8-point groups from S768 on: the one read whose echo has the length
# and even the byte count of its reply.
READS = ["S768:24", "S800:20", "S1000:24", "D0:1"]


class EchoingLineTest(HostTestCase):
    def test_values_shown_are_the_plcs_own(self):
        points = {"S770", "S801", "S1001"}
        with Sim("--echo", *[f"--set={point}=1" for point in points], "--set", "D0=77") as sim:
            for variable in READS:
                with self.subTest(variable=variable):
                    code, out, err = run_host(*sim.link(), *LINK, "read", variable)
                    self.assertIn(code, (0, 1), err)
                    expected = {name: "77" if name == "D0" else "1" if name in points else "0"
                                for name in values_of(out)}
                    self.assertEqual(values_of(out), expected, out)

    def test_a_request_the_plc_never_got_is_never_done(self):
        # Every request is lost after its echo: nothing may pass for a reply
        # but a single-coil write's echo, which is its reply byte for byte.
        with Sim("--echo", "--drop", "1") as sim:
            # A write never confirmed is unknown (4), not done.
            for command, status in ((["write", "D220=5"], 4), (["write", "D0=1,2"], 4),
                                    (["read", *READS], 1)):
                with self.subTest(command=command):
                    code, out, err = run_host(*sim.link(), *LINK, *command)
                    self.assertEqual(code, status, out + err)
                    self.assertEqual(values_of(out), {}, out)
                    self.assertNotIn(" ok", out)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
