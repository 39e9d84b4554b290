"""A station that stops answering goes off scan and comes back: dvp-host
against one simulator per station behind a router that sends each request
to its station's simulator, so that one station can be killed and started
again while the link stays up."""
import re
import socket
import threading
import time
import unittest

from e2e_support import (HostTestCase, RunningHost, ScriptedPeer, Sim, configure_from_argv,
                         free_port, json_lines)


class StationRouter:
    """A peer that passes each request to the simulator of its station and
    the reply back; a station whose simulator is gone stays silent."""

    def __init__(self, ports):
        self.ports = ports  # station -> TCP port of its simulator
        self.requests = {station: 0 for station in ports}
        self.lock = threading.Lock()
        self.peer = ScriptedPeer(self.answer)

    def answer(self, connection, request):
        station = int(request[1:3], 16)
        with self.lock:
            self.requests[station] += 1
        try:
            with socket.create_connection(("127.0.0.1", self.ports[station]), timeout=1) as sim:
                sim.sendall(request)
                reply = b""
                while not reply.endswith(b"\n"):
                    chunk = sim.recv(256)
                    if not chunk:
                        return
                    reply += chunk
        except OSError:
            return
        connection.sendall(reply)

    def sent_to(self, station):
        with self.lock:
            return self.requests[station]

    def link(self):
        return self.peer.link()

    def close(self):
        self.peer.close()


def variable(record, name):
    return next(v for v in record["variables"] if v["variable"] == name)


class OfflineStationTest(HostTestCase):
    def test_a_killed_station_goes_off_scan_and_is_back_from_its_first_reply(self):
        ports = {1: free_port(), 2: free_port()}
        first = Sim("--stations", "1", "--set", "D0=11", port=ports[1])
        second = Sim("--stations", "2", "--set", "D0=22", port=ports[2])
        router = StationRouter(ports)
        try:
            with RunningHost(*router.link(), "--timeout", "200", "--offline-retry", "400",
                             "--offline-max", "800", "--json", "poll", "D0@1", "D0@2",
                             "--interval", "50") as host:
                both = host.wait_for(lambda p: "pass" in p and all(v["ok"] for v in p["variables"]))
                self.assertIsNotNone(both, host.seen)

                second.stop()
                offline = host.wait_for(
                    lambda p: "pass" in p and variable(p, "D0@2").get("fault") == "offline")
                self.assertIsNotNone(offline, host.seen)
                self.assertTrue(variable(offline, "D0@1")["ok"])
                self.assertEqual(variable(offline, "D0@2")["error"], "offline (no reply)")
                self.assertIn("nextProbe", variable(offline, "D0@2"))

                # Off scan, the station gets only its probes, far fewer than
                # the passes: on scan it would get a request and its retries
                # in each of them.
                sent_before = router.sent_to(2)
                passes = [host.wait_for(lambda p: "pass" in p) for _ in range(12)]
                self.assertNotIn(None, passes, host.seen)
                self.assertTrue(all(variable(p, "D0@1")["ok"] for p in passes), passes)
                self.assertLess(router.sent_to(2) - sent_before, len(passes) // 2)

                second = Sim("--stations", "2", "--set", "D0=23", port=ports[2])
                back = host.wait_for(lambda p: "pass" in p and variable(p, "D0@2")["ok"])
                self.assertIsNotNone(back, host.seen)
                self.assertEqual(variable(back, "D0@2")["values"][0]["value"], 23)
        finally:
            router.close()
            first.stop()
            second.stop()

    def test_a_poll_of_stations_all_off_scan_waits_for_the_next_probe(self):
        with Sim("--stations", "1") as sim:
            with RunningHost(*sim.link(), "--timeout", "100", "--retries", "0",
                             "--offline-retry", "300", "--offline-max", "300", "--json",
                             "poll", "D0@2", "--interval", "0") as host:
                time.sleep(1.5)
                host.stop()
                host.wait_for(lambda line: False, timeout=0.1)
            log = sim.stop()
        passes = [line for line in host.seen if "pass" in line]
        # Without the wait, a pass that sends nothing comes round again at once.
        self.assertGreater(len(passes), 1)
        self.assertLess(len(passes), 15, len(passes))
        # Every pass that sends nothing is followed by one that probes.
        self.assertLessEqual(abs(len(re.findall(r"<- :02", log)) - len(passes) / 2), 1, log)

    def test_read_and_write_report_a_station_off_scan_without_asking_it(self):
        with Sim("--stations", "1") as sim:
            link = [*sim.link(), "--timeout", "200", "--retries", "1"]
            out = self.assertHost([*link, "read", "D0@2", "M0@2", "D0@1"], status=1)
            lines = out.splitlines()
            self.assertEqual(lines[0], "D0@2 failed: no reply (41)")
            self.assertRegex(lines[1], r"^M0@2 failed: offline \(no reply\), next probe at "
                                       r"\d\d:\d\d:\d\d\.\d\d\d$")
            self.assertEqual(lines[2], "D0@1 = 0")
            written = json_lines(self.assertHost([*link, "--json", "write", "D0@2=1", "D1@2=2"],
                                                 status=1))
            log = sim.stop()
        self.assertEqual([w["error"] for w in written], ["no reply (41)", "offline (no reply)"])
        # Station 2 heard the first try and its one resend of each command,
        # and the probe that is the unanswered write's read-back.
        self.assertEqual(len(re.findall(r"<- :02", log)), 5, log)

    def test_an_offline_retry_of_zero_asks_the_station_every_time(self):
        with Sim("--stations", "1") as sim:
            out = self.assertHost([*sim.link(), "--timeout", "100", "--retries", "0",
                                   "--offline-retry", "0", "read", "D0@2", "D10@2"], status=1)
        self.assertEqual(out, "D0@2 failed: no reply (41)\nD10@2 failed: no reply (41)\n")


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
