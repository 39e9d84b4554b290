#!/usr/bin/python3
"""pymodbus's TCP client (Debian's python3-pymodbus) against dvp-host serve in
front of dvp-sim: every function code, writes checked in the simulator's own
memory, each exception, 32 clients at once, pipelined requests, a client that
leaves mid-transaction and frames that close their client.

Usage: serve_pymodbus_client.py PATH_TO_DVP_HOST PATH_TO_DVP_SIM
"""
import logging
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

from pymodbus.client import ModbusTcpClient

from serve_support import (C200, D0, D4096, M0, M1536, X0, Y0, read_answer, request, start_serve,
                           start_sim, wait_until)

HOST = SIM = None
PAGE = ["D0:40", "M0:16", "X0:8", "CV200:2", "D0:4@2", "Y0:8"]


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = start_sim(SIM, "--stations", "1,2", "--set", "D0=1234", "--set", "2:D0=99",
                            "--set", "X1=1", "--set", "CV200=100000", "--set", "M1536=1",
                            "--set", "D4096=7", "--set", "M3=1")
        cls.link = ["--tcp", f"127.0.0.1:{cls.sim.port}"]
        cls.serve = start_serve(HOST, cls.link, "--timeout", "300", *PAGE)
        cls.client = cls.connect()

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.status = cls.serve.stop()
        cls.sim.stop()

    @classmethod
    def connect(cls):
        client = ModbusTcpClient("127.0.0.1", port=cls.serve.port, timeout=5)
        assert client.connect()
        return client

    def sim_read(self, *variables):
        """What the PLC holds, read past the server by dvp-host read."""
        done = subprocess.run([HOST, *self.link, "read", *variables], capture_output=True,
                              text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return dict(line.split(" = ") for line in done.stdout.split("\n") if " = " in line)

    def good(self, answer):
        self.assertFalse(answer.isError(), answer)
        return answer

    def test_every_read_function(self):
        c = self.client
        self.assertEqual(self.good(c.read_holding_registers(D0, 3, slave=1)).registers,
                         [1234, 0, 0])
        self.assertEqual(self.good(c.read_coils(M0, 8, slave=1)).bits[:4],
                         [False, False, False, True])
        self.assertEqual(self.good(c.read_discrete_inputs(X0, 8, slave=1)).bits[:2],
                         [False, True])
        # A 32-bit counter is two registers, high word first: 100000 = 0x000186A0.
        self.assertEqual(self.good(c.read_holding_registers(C200, 2, slave=1)).registers,
                         [0x0001, 0x86A0])
        self.assertEqual(self.good(c.read_holding_registers(D0, 1, slave=2)).registers, [99])
        # Units 0 and 255 are the default station.
        for unit in (0, 255):
            self.assertEqual(self.good(c.read_holding_registers(D0, 1, slave=unit)).registers,
                             [1234])
        # Outside the page: learned into the read list, answered after its first read.
        self.assertEqual(self.good(c.read_holding_registers(D4096, 1, slave=1)).registers, [7])
        self.assertEqual(self.good(c.read_coils(M1536, 1, slave=1)).bits[0], True)

    def test_writes_reach_the_plc_before_they_are_answered(self):
        c = self.client
        self.good(c.write_coil(Y0 + 2, True, slave=1))
        self.good(c.write_register(D0 + 10, 0xBEEF, slave=1))
        self.good(c.write_coils(M0 + 8, [True, False, True, True], slave=1))
        self.good(c.write_registers(D0 + 20, [1, 2, 3], slave=1))
        self.good(c.write_registers(C200 + 1, [0x0002, 0x0003], slave=1))
        self.good(c.write_register(D0 + 1, 55, slave=2))
        held = self.sim_read("Y2", "D10/hex", "M8:4", "D20:3", "CV201")
        self.assertEqual(held, {"Y2": "1", "D10": "0xBEEF", "M8": "1", "M9": "0", "M10": "1",
                                "M11": "1", "D20": "1", "D21": "2", "D22": "3",
                                "CV201": str(0x00020003)})
        self.assertEqual(self.sim_read("--station", "2", "D1"), {"D1": "55"})
        # And the image has them: read back through the server.
        self.assertEqual(self.good(c.read_holding_registers(D0 + 20, 3, slave=1)).registers,
                         [1, 2, 3])
        self.assertEqual(self.good(c.read_holding_registers(C200 + 1, 2, slave=1)).registers,
                         [2, 3])

    def test_each_exception(self):
        c = self.client
        cases = [
            ("input registers", lambda: c.read_input_registers(0, 1, slave=1), 0x01),
            ("past D4095", lambda: c.read_holding_registers(D0 + 4095, 2, slave=1), 0x02),
            ("no device", lambda: c.read_holding_registers(0x2000, 1, slave=1), 0x02),
            ("126 registers", lambda: c.read_holding_registers(D0, 126, slave=1), 0x03),
            ("half a counter", lambda: c.read_holding_registers(C200, 1, slave=1), 0x03),
            ("an input written", lambda: c.write_coil(X0, True, slave=1), 0x02),
            ("unit 250", lambda: c.read_holding_registers(D0, 1, slave=250), 0x0A),
            ("a station nobody answers for", lambda: c.read_holding_registers(D0, 1, slave=9),
             0x0B),
            ("a write to it", lambda: c.write_register(D0, 1, slave=9), 0x0B),
        ]
        for what, call, code in cases:
            with self.subTest(what):
                answer = call()
                self.assertTrue(answer.isError(), answer)
                self.assertEqual(answer.exception_code, code)
        # What pymodbus will not send.
        self.assertEqual(request(self.serve.port, bytes([0x05, 0x05, 0x00, 0x12, 0x34]))[2],
                         bytes([0x85, 0x03]))
        self.assertEqual(request(self.serve.port, bytes([0x2B, 0x0E, 0x01, 0x00]))[2],
                         bytes([0xAB, 0x01]))

    def test_32_clients_at_once(self):
        failures = []

        def poll(index):
            client = self.connect()
            try:
                for _ in range(40):
                    answer = client.read_holding_registers(D0, 10, slave=1 + index % 2)
                    expected = 1234 if index % 2 == 0 else 99
                    if answer.isError() or answer.registers[0] != expected:
                        failures.append((index, answer))
            finally:
                client.close()

        threads = [threading.Thread(target=poll, args=(i,)) for i in range(32)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(60)
        self.assertEqual(failures, [])

    def test_pipelined_requests_are_answered_in_order_with_their_ids(self):
        with socket.create_connection(("127.0.0.1", self.serve.port), timeout=5) as connection:
            # Reads answered from the image and a write that waits for the PLC, interleaved.
            pdus = []
            for i in range(20):
                if i % 5 == 4:
                    pdus.append(struct.pack(">BHH", 0x06, D0 + 30, i))
                else:
                    pdus.append(struct.pack(">BHH", 0x03, D0, 2))
            connection.sendall(b"".join(struct.pack(">HHHB", 1000 + i, 0, len(pdu) + 1, 1) + pdu
                                        for i, pdu in enumerate(pdus)))
            for i, pdu in enumerate(pdus):
                transaction, unit, answer = read_answer(connection)
                self.assertEqual((transaction, unit), (1000 + i, 1))
                self.assertEqual(answer[0], pdu[0], answer)
        self.assertEqual(self.sim_read("D30"), {"D30": "19"})

    def test_a_client_that_leaves_mid_transaction(self):
        with socket.create_connection(("127.0.0.1", self.serve.port), timeout=5) as connection:
            pdu = struct.pack(">BHHB", 0x10, D0 + 35, 1, 2) + struct.pack(">H", 4321)
            connection.sendall(struct.pack(">HHHB", 7, 0, len(pdu) + 1, 1) + pdu)
        # The write goes on; the others are served as before.
        self.assertTrue(wait_until(lambda: self.sim_read("D35") == {"D35": "4321"}))
        self.assertEqual(self.good(self.client.read_holding_registers(D0, 1, slave=1)).registers,
                         [1234])

    def test_frames_that_are_not_modbus_tcp_close_their_client(self):
        cases = [
            ("length over 260 bytes", struct.pack(">HHHB", 1, 0, 300, 1) + b"\x03"),
            ("length leaving no function", struct.pack(">HHHB", 1, 0, 1, 1)),
            ("another protocol", struct.pack(">HHHB", 1, 5, 6, 1) + b"\x03\x10\x00\x00\x01"),
        ]
        for what, frame in cases:
            with self.subTest(what):
                with socket.create_connection(("127.0.0.1", self.serve.port),
                                              timeout=5) as connection:
                    connection.sendall(frame)
                    self.assertEqual(connection.recv(64), b"")
        self.assertIn("over 260", self.serve.stderr())
        self.assertEqual(self.good(self.client.read_holding_registers(D0, 1, slave=1)).registers,
                         [1234])


class NoLearnTest(unittest.TestCase):
    def test_a_read_outside_the_page_is_refused(self):
        sim = start_sim(SIM, "--set", "D500=5")
        serve = start_serve(HOST, ["--tcp", f"127.0.0.1:{sim.port}"], "--no-learn", "D0:10")
        try:
            client = ModbusTcpClient("127.0.0.1", port=serve.port, timeout=5)
            client.connect()
            self.assertFalse(client.read_holding_registers(D0, 10, slave=1).isError())
            answer = client.read_holding_registers(D0 + 500, 1, slave=1)
            self.assertEqual(answer.exception_code, 0x02)
            client.close()
        finally:
            self.assertEqual(serve.stop(), 0, serve.stderr())
            sim.stop()


if __name__ == "__main__":
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    HOST, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
