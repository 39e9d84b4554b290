#!/usr/bin/python3
"""dvp-sim's line faults over TCP keep the times they name: on an echoing
line the reply follows the echo at once, and a reply's copy comes within
its milliseconds, whether or not the client has acknowledged what came
before (a client that polls back to back acknowledges late)."""
import socket
import time
import unittest

from e2e_support import Sim, configure_from_argv

READ_D0 = b":010310000001EB\r\n"
EXCHANGES = 200


def frames_until(connection, received, count):
    """Reads until received holds count frames; the frames and what is left."""
    while received.count(b"\n") < count:
        received += connection.recv(256)
    *frames, left = received.split(b"\n", count)
    return frames, left


class TimedFaultsTest(unittest.TestCase):
    def test_an_echoed_reply_comes_at_once(self):
        with Sim("--echo", log=False) as sim:
            with socket.create_connection(("127.0.0.1", sim.port), timeout=2) as client:
                took = []
                for _ in range(EXCHANGES):
                    started = time.monotonic()
                    client.sendall(READ_D0)
                    frames, _ = frames_until(client, b"", 2)
                    took.append(time.monotonic() - started)
                    self.assertEqual(frames[0] + b"\n", READ_D0)
        # Held until acknowledged, nearly every reply came 40 ms late.
        self.assertLess(sorted(took)[EXCHANGES // 2], 0.02)

    def test_a_copy_comes_within_its_milliseconds(self):
        with Sim("--duplicate", "1:10", log=False) as sim:
            with socket.create_connection(("127.0.0.1", sim.port), timeout=2) as client:
                lags, left = [], b""
                for _ in range(EXCHANGES):
                    client.sendall(READ_D0)
                    _, left = frames_until(client, left, 1)
                    replied = time.monotonic()
                    client.settimeout(0.1)
                    try:
                        _, left = frames_until(client, left, 1)
                        lags.append(time.monotonic() - replied)
                    except socket.timeout:
                        lags.append(float("inf"))
                    client.settimeout(2)
        # Held until acknowledged, one copy in ten came 40 ms late or more.
        self.assertLess(sorted(lags)[EXCHANGES * 95 // 100], 0.03)


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
