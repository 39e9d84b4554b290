#!/usr/bin/python3
"""dvp-host when its link goes away: a poll reports the loss, opens the link
again with back-off and goes on with fresh values once the peer is back, on
TCP (the simulator stopped and started) and on a serial line (the socat pty
pair stopped and started); read and write end with the reason."""
import shutil
import socket
import tempfile
import time
import unittest

from e2e_support import (HostTestCase, PtyPair, RunningHost, ScriptedPeer, Sim, ascii_frame,
                         configure_from_argv, free_port, json_lines, run_host)

POLL = ["--json", "--timeout", "300", "poll", "D0", "--interval", "200"]


def value_of(line):
    variable = line["variables"][0]
    return variable["values"][0]["value"] if variable["ok"] else None


def is_pass(line):
    return "pass" in line


def event(name):
    return lambda line: line.get("event") == name


class LinkLossCase(HostTestCase):
    def assertPollSurvives(self, host, stop_peer, start_peer):
        """Stops the peer holding D0 = 11, starts one holding D0 = 22, and
        checks what the poll said in between."""
        self.assertIsNotNone(host.wait_for(lambda l: is_pass(l) and value_of(l) == 11))
        stop_peer()
        lost = host.wait_for(event("link lost"))
        self.assertIsNotNone(lost, host.seen)
        self.assertTrue(lost["reason"])
        time.sleep(1.5)  # at least one failed reopening
        start_peer()
        self.assertIsNotNone(host.wait_for(event("link restored"), timeout=30), host.seen)
        fresh = host.wait_for(is_pass)
        self.assertIsNotNone(fresh, host.seen)
        self.assertEqual(value_of(fresh), 22)
        after_loss = host.seen[host.seen.index(lost):]
        self.assertFalse([l for l in after_loss if is_pass(l) and value_of(l) == 11], after_loss)
        self.assertEqual(host.stop(), 1)  # a lost link is a failure of the poll


class TcpLinkLossTest(LinkLossCase):
    def test_a_poll_outlives_the_peer_stopped_and_started(self):
        port = free_port()
        peers = [Sim("--set", "D0=11", port=port)]
        try:
            with RunningHost("--tcp", f"127.0.0.1:{port}", *POLL) as host:
                self.assertPollSurvives(host, peers[0].stop,
                                        lambda: peers.append(Sim("--set", "D0=22", port=port)))
        finally:
            for peer in peers:
                peer.stop()


class CommandLinkLossTest(HostTestCase):
    def test_read_and_write_end_with_the_reason(self):
        # Reads one request and closes without a reply.
        peer = ScriptedPeer(lambda connection, request: connection.shutdown(socket.SHUT_RDWR))
        try:
            link = [*peer.link(), "--timeout", "300"]
            out = self.assertHost([*link, "read", "D0", "D1"], status=1)
            self.assertRegex(out, r"^D0 failed: link lost: \S.*\nD1 failed: link lost: \S.*\n$")
            out = self.assertHost([*link, "write", "D0=1"], status=1)
            self.assertRegex(out, r"^D0 failed: link lost: \S.*\n$")
            failed = json_lines(self.assertHost([*link, "--json", "read", "D0"], status=1))[0]
        finally:
            peer.close()
        self.assertEqual((failed["ok"], failed["fault"]), (False, "link-lost"))


class PassCutTest(HostTestCase):
    def test_a_loss_ends_the_pass_and_a_poll_of_n_passes_ends_with_the_link_down(self):
        # Three blocks a pass; the peer answers four requests with their number,
        # then goes away in the middle of the second pass and stays away.
        def answer(connection, request):
            if peer.requests >= 5:
                peer.close()
                connection.shutdown(socket.SHUT_RDWR)
                return
            message = bytes.fromhex(request[1:-4].decode())
            count = int.from_bytes(message[4:6], "big")
            connection.sendall(ascii_frame([message[0], 3, 2 * count,
                                            *[0, peer.requests] * count]))
        peer = ScriptedPeer(answer)
        try:
            code, out, err = run_host(*peer.link(), "--timeout", "300", "--json", "poll", "D0",
                                      "D100", "D200", "--interval", "0", "--cycles", "4",
                                      timeout=30)
        finally:
            peer.close()
        passes = [line for line in json_lines(out) if "pass" in line]
        self.assertEqual(code, 1)
        self.assertEqual([p["pass"] for p in passes], [1, 2, 3, 4], out)
        self.assertEqual([v["ok"] for v in passes[0]["variables"]], [True] * 3)
        cut = passes[1]
        self.assertEqual([v["ok"] for v in cut["variables"]], [True, False, False])
        self.assertEqual(cut["variables"][0]["values"][0]["value"], 4)  # read before the loss
        self.assertTrue(cut["linkLost"])
        # The passes of the reopens that failed read nothing.
        for p in passes[1:]:
            self.assertEqual([v.get("fault") for v in p["variables"][1:]], ["link-lost"] * 2)
        for p in passes[2:]:
            self.assertFalse(p["variables"][0]["ok"])
        for p in passes:
            self.assertLessEqual(p["started"], p["time"])
        self.assertLessEqual(passes[0]["time"], passes[1]["started"])
        self.assertIn("dvp-host: 4 passes done, the last with the link lost: ", err)


@unittest.skipUnless(shutil.which("socat"), "socat is not installed")
class SerialLinkLossTest(LinkLossCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="dvp-serial-")
        self.line = None
        self.sim = None

    def tearDown(self):
        self.stop_line()
        shutil.rmtree(self.directory, ignore_errors=True)

    def start_line(self, value):
        self.line = PtyPair(self.directory)
        # A pty carries bytes at once: the simulator keeps the line's pace.
        self.sim = Sim("--line-rate", "9600", "--set", f"D0={value}", serial=self.line.plc_end)

    def stop_line(self):
        """The pty pair goes away, as a USB adapter pulled out."""
        if self.line:
            self.line.stop()
            self.line = None
        if self.sim:
            self.sim.stop()
            self.sim = None

    def test_a_poll_outlives_the_line_removed_and_restored(self):
        self.start_line(11)
        with RunningHost("--serial", self.line.host_end, *POLL) as host:
            self.assertPollSurvives(host, self.stop_line, lambda: self.start_line(22))


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
