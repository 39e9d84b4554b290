#!/usr/bin/python3
"""An independent Modbus ASCII client (pymodbus) reads and writes dvp-sim over TCP.

Usage: pymodbus_client_vs_sim.py PATH_TO_DVP_SIM
Exits 0 when every check holds, 1 otherwise.
"""
import re
import subprocess
import sys

from pymodbus.client import ModbusTcpClient
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.register_read_message import ReadHoldingRegistersRequest

D0, M0, M1536, Y0, X0, C200 = 0x1000, 0x0800, 0xB000, 0x0500, 0x0400, 0x0EC8
D4096 = 0x9000


class ReadCounters32Request(ReadHoldingRegistersRequest):
    """Function 0x03 on the 32-bit counters: the quantity counts counters of 4 bytes."""

    def get_response_pdu_size(self):
        return 1 + 1 + 4 * self.count


def start_sim(sim):
    process = subprocess.Popen(
        [sim, "--tcp", "127.0.0.1:0", "--stations", "1,2", "--set", "D0=1234",
         "--set", "2:D0=99", "--set", "X1=1", "--set", "CV200=300"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    found = re.search(r"listening on [^ ]+:(\d+),", line)
    if not found:
        process.kill()
        raise RuntimeError("dvp-sim did not start: " + line + process.stderr.read())
    return process, int(found.group(1))


def run_checks(client):
    failures = []

    def check(what, actual, expected):
        if actual != expected:
            failures.append(f"{what}: got {actual!r}, expected {expected!r}")

    def registers(address, count, slave=1):
        reply = client.read_holding_registers(address, count, slave=slave)
        return None if reply.isError() else reply.registers

    def coils(address, count):
        reply = client.read_coils(address, count, slave=1)
        return None if reply.isError() else reply.bits[:count]

    def exception_code(reply):
        return getattr(reply, "exception_code", None) if reply.isError() else None

    check("D0 start value", registers(D0, 1), [1234])
    check("D0 of station 2", registers(D0, 1, slave=2), [99])

    check("write D100..D102", client.write_registers(D0 + 100, [1, 2, 0xFFFF], slave=1).isError(), False)
    check("read D100..D102", registers(D0 + 100, 3), [1, 2, 0xFFFF])
    check("write D4095", client.write_register(D0 + 4095, 7, slave=1).isError(), False)
    check("write D4096", client.write_register(D4096, 8, slave=1).isError(), False)
    check("read D4095", registers(D0 + 4095, 1), [7])
    check("read D4096", registers(D4096, 1), [8])
    check("station 2 untouched", registers(D0 + 100, 1, slave=2), [0])

    pattern = [True, False, True, True, False, False, False, True, True, False]
    check("write M0..M9", client.write_coils(M0, pattern, slave=1).isError(), False)
    check("read M0..M9", coils(M0, 10), pattern)
    check("write M1536", client.write_coil(M1536, True, slave=1).isError(), False)
    check("read M1536", coils(M1536, 1), [True])
    check("write Y5", client.write_coil(Y0 + 5, True, slave=1).isError(), False)
    check("read Y0..Y7", coils(Y0, 8), [False] * 5 + [True, False, False])

    inputs = client.read_discrete_inputs(X0, 8, slave=1)
    check("read X0..X7", None if inputs.isError() else inputs.bits[:8], [False, True] + [False] * 6)

    # A 32-bit counter is written as two registers, the low 16 bits first,
    # and read as 4 bytes, most significant first.
    check("read C200", client.execute(ReadCounters32Request(C200, 1, 1)).registers, [0, 300])
    check("write C201", client.write_registers(C200 + 1, [0x5678, 0x1234], slave=1).isError(), False)
    check("read C200..C201", client.execute(ReadCounters32Request(C200, 2, 1)).registers,
          [0, 300, 0x1234, 0x5678])

    check("D4095..D4096 in one request",
          exception_code(client.read_holding_registers(D0 + 4095, 2, slave=1)), 2)
    check("X by read coils", exception_code(client.read_coils(X0, 8, slave=1)), 2)
    check("coils past M1535", exception_code(client.read_coils(M0 + 1528, 16, slave=1)), 2)
    check("D0 still readable after exceptions", registers(D0, 1), [1234])
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    process, port = start_sim(sys.argv[1])
    try:
        client = ModbusTcpClient("127.0.0.1", port=port, framer=ModbusAsciiFramer, timeout=3)
        if not client.connect():
            print("cannot connect to dvp-sim on port", port)
            return 1
        try:
            failures = run_checks(client)
        finally:
            client.close()
    finally:
        process.terminate()
        process.wait(timeout=10)
    for failure in failures:
        print("FAIL", failure)
    print("ok" if not failures else f"{len(failures)} check(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
