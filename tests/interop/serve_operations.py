#!/usr/bin/python3
"""dvp-host serve as an operator runs it: more than 64 clients at once, idle
clients giving way to one that waits (and only then), the status line in
text and JSON, --log with the clients' requests among the line's frames,
and SIGINT and SIGTERM ending it cleanly.

Usage: serve_operations.py PATH_TO_DVP_HOST PATH_TO_DVP_SIM
"""
import json
import shutil
import signal
import socket
import struct
import sys
import tempfile
import time
import unittest

from serve_support import D0, Process, read_answer, start_serve, start_sim, wait_until
from e2e_support import PtyPair  # serve_support puts tests/e2e on the path

HOST = SIM = None
READ_D0 = struct.pack(">BHH", 0x03, D0, 1)


def send_read(connection, transaction):
    connection.sendall(struct.pack(">HHHB", transaction, 0, len(READ_D0) + 1, 1) + READ_D0)


class OperationsTest(unittest.TestCase):
    def setUp(self):
        self.sim = start_sim(SIM, "--set", "D0=321")
        self.link = ["--tcp", f"127.0.0.1:{self.sim.port}"]
        self.addCleanup(self.sim.stop)

    def serve(self, *options):
        serve = start_serve(HOST, self.link, "D0:4", *options)
        self.addCleanup(serve.stop)
        return serve

    def connect(self, serve):
        connection = socket.create_connection(("127.0.0.1", serve.port), timeout=10)
        self.addCleanup(connection.close)
        return connection

    def test_over_a_serial_line(self):
        directory = tempfile.mkdtemp(prefix="dvp-serve-serial-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        line = PtyPair(directory)
        self.addCleanup(line.stop)
        # A pty keeps no pace: the simulator keeps its line's, as a PLC's port would.
        plc = Process([SIM, "--serial", line.plc_end, "--baud", "115200", "--line-rate", "115200",
                       "--set", "D0=321"],
                      r"answering on")
        self.addCleanup(plc.stop)
        serve = start_serve(HOST, ["--serial", line.host_end, "--baud", "115200"], "D0:4")
        self.addCleanup(serve.stop)
        connection = self.connect(serve)
        send_read(connection, 1)
        self.assertEqual(read_answer(connection), (1, 1, bytes([0x03, 2, 0x01, 0x41])))
        write = struct.pack(">BHH", 0x06, D0 + 1, 9)
        connection.sendall(struct.pack(">HHHB", 2, 0, len(write) + 1, 1) + write)
        self.assertEqual(read_answer(connection), (2, 1, write))
        read = struct.pack(">BHH", 0x03, D0 + 1, 1)
        connection.sendall(struct.pack(">HHHB", 3, 0, len(read) + 1, 1) + read)
        self.assertEqual(read_answer(connection), (3, 1, bytes([0x03, 2, 0x00, 0x09])))

    def test_more_than_64_clients_at_once(self):
        serve = self.serve()
        connections = [self.connect(serve) for _ in range(80)]
        for i, connection in enumerate(connections):
            send_read(connection, i)
        for i, connection in enumerate(connections):
            self.assertEqual(read_answer(connection), (i, 1, bytes([0x03, 2, 0x01, 0x41])))

    def test_a_client_that_never_reads_its_answers_is_closed(self):
        serve = self.serve()
        hostile = self.connect(serve)
        hostile.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        pdu = struct.pack(">BHH", 0x03, D0, 4)
        burst = b"".join(struct.pack(">HHHB", i, 0, len(pdu) + 1, 1) + pdu for i in range(1000))
        closed = False
        deadline = time.monotonic() + 20
        hostile.settimeout(1)
        while not closed and time.monotonic() < deadline:
            try:
                hostile.sendall(burst)
            except socket.timeout:
                pass  # its own buffers are full: the server reads no more of it
            except OSError:
                closed = True
            closed = closed or "leaves its answers unread" in serve.stderr()
        self.assertTrue(closed, serve.stderr())
        # The others are served meanwhile and after.
        other = self.connect(serve)
        send_read(other, 5)
        self.assertEqual(read_answer(other)[0], 5)

    def test_an_idle_client_gives_way_only_to_one_that_waits(self):
        serve = self.serve("--max-clients", "2", "--idle-drop", "1")
        first, second = self.connect(serve), self.connect(serve)
        for connection in (first, second):
            send_read(connection, 1)
            self.assertIsNotNone(read_answer(connection))
        time.sleep(1.5)  # both idle past --idle-drop, and nobody waits: both stay
        send_read(first, 2)
        self.assertEqual(read_answer(first)[0], 2)
        third = self.connect(serve)
        send_read(third, 3)
        began = time.monotonic()
        self.assertEqual(read_answer(third)[0], 3)
        self.assertLess(time.monotonic() - began, 5)
        self.assertIn("dropped: silent for", serve.stderr())
        # The one silent longest went: the second.
        send_read(second, 4)
        self.assertIsNone(read_answer(second))

    def test_the_status_line_in_text_and_json(self):
        def text(line):
            return " 1 clients, " in line and " from the image, " in line and "link up" in line

        def json_object(line):
            record = json.loads(line)
            return record["clients"] == 1 and record["linkUp"] and "requestsPerSecond" in record

        for options, check in (([], text), (["--json"], json_object)):
            with self.subTest(options=options):
                # The later --status-every wins.
                serve = self.serve("--status-every", "1", *options)
                connection = self.connect(serve)
                send_read(connection, 1)
                read_answer(connection)
                self.assertTrue(wait_until(lambda: any(check(line) for line in
                                                       serve.stdout().splitlines()), 5),
                                serve.stdout())

    def test_log_shows_client_requests_among_line_frames(self):
        serve = self.serve("--log")
        connection = self.connect(serve)
        send_read(connection, 9)
        self.assertIsNotNone(read_answer(connection))
        self.assertTrue(wait_until(lambda: "-> [11 bytes] 00 09 00 00 00 05 01 03 02 01 41" in serve.stderr()))
        log = serve.stderr()
        self.assertIn("<- [12 bytes] 00 09 00 00 00 06 01 03 10 00 00 01", log)
        self.assertRegex(log, r"127\.0\.0\.1:\d+ -> :010310000004")

    def test_sigint_and_sigterm_end_it_cleanly(self):
        for sent in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sent.name):
                serve = start_serve(HOST, self.link, "D0:4")
                connection = socket.create_connection(("127.0.0.1", serve.port), timeout=10)
                send_read(connection, 1)
                read_answer(connection)
                serve.process.send_signal(sent)
                self.assertEqual(serve.process.wait(timeout=10), 0)
                self.assertTrue(wait_until(lambda: "stopped" in serve.stderr(), 2),
                                serve.stderr())
                connection.close()
                serve.stop()


if __name__ == "__main__":
    HOST, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
