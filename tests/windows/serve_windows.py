#!/usr/bin/python3
"""dvp-host serve for Windows under wine, in front of dvp-sim for Windows,
read and written by a Linux Modbus TCP client (pymodbus).

Usage: serve_windows.py DVP_HOST_SERVING DVP_SIM (wrappers that run the .exe
under wine until they are stopped)
"""
import logging
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "interop"))
from pymodbus.client import ModbusTcpClient  # noqa: E402

from serve_support import D0, M0, start_serve, start_sim  # noqa: E402

HOST = SIM = None


class ServeUnderWineTest(unittest.TestCase):
    def test_reads_writes_and_an_exception(self):
        sim = start_sim(SIM, "--set", "D0=1234", "--set", "M2=1")
        self.addCleanup(sim.stop)
        # Generous: wine processes start slowly on a busy machine.
        serve = start_serve(HOST, ["--tcp", f"127.0.0.1:{sim.port}"], "--timeout", "5000",
                            "D0:10", "M0:8")
        self.addCleanup(serve.stop)
        client = ModbusTcpClient("127.0.0.1", port=serve.port, timeout=20)
        self.assertTrue(client.connect())
        self.addCleanup(client.close)
        self.assertEqual(client.read_holding_registers(D0, 2, slave=1).registers, [1234, 0])
        self.assertEqual(client.read_coils(M0, 4, slave=1).bits[:4], [False, False, True, False])
        self.assertFalse(client.write_register(D0 + 5, 77, slave=1).isError())
        self.assertEqual(client.read_holding_registers(D0 + 5, 1, slave=1).registers, [77])
        self.assertEqual(client.read_input_registers(0, 1, slave=1).exception_code, 0x01)


if __name__ == "__main__":
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    HOST, SIM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
