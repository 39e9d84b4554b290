#!/usr/bin/python3
"""dvp-host against an independent Modbus ASCII server (Debian's pymodbus)
standing in for two PLC stations over TCP: reads, writes across the address
segments, several stations and a poll, checked in the server's own memory.

Usage: pymodbus_server_for_host.py PATH_TO_DVP_HOST
Exits 0 when every check holds, 1 otherwise.
"""
import asyncio
import json
import logging
import socket
import subprocess
import sys
import threading
import time

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.server import StartAsyncTcpServer

# Where the PLC keeps its devices in the Modbus address space.
D0, D4096, M0, Y0, X0 = 0x1000, 0x9000, 0x0800, 0x0500, 0x0400
COILS, DISCRETE_INPUTS, HOLDING_REGISTERS = 1, 2, 3


def station():
    # zero_mode: without it this pymodbus shifts every address by one.
    return ModbusSlaveContext(
        di=ModbusSequentialDataBlock(0, [False] * 0x10000),
        co=ModbusSequentialDataBlock(0, [False] * 0x10000),
        hr=ModbusSequentialDataBlock(0, [0] * 0x10000),
        ir=ModbusSequentialDataBlock(0, [0] * 0x10000),
        zero_mode=True)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def serve(context, port):
    threading.Thread(daemon=True, target=lambda: asyncio.run(StartAsyncTcpServer(
        context=context, framer=ModbusAsciiFramer, address=("127.0.0.1", port)))).start()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("the pymodbus server did not start")


def main():
    host = sys.argv[1]
    # The server logs every closed connection as an error; dvp-host closes one per run.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    stations = {1: station(), 2: station()}
    # single=False with a map of stations: otherwise every unit id gets one memory.
    context = ModbusServerContext(slaves=stations, single=False)
    one, two = stations[1], stations[2]
    one.setValues(HOLDING_REGISTERS, D0, [1234, 5, 65535])
    two.setValues(HOLDING_REGISTERS, D0, [99])
    one.setValues(COILS, M0 + 5, [True])
    one.setValues(COILS, Y0 + 3, [True])
    one.setValues(DISCRETE_INPUTS, X0 + 0o17, [True])
    port = free_port()
    serve(context, port)
    link = ["--tcp", f"127.0.0.1:{port}", "--timeout", "2000"]
    failures = []

    def check(what, actual, expected):
        if actual != expected:
            failures.append(f"{what}: got {actual!r}, expected {expected!r}")

    def run(*arguments):
        done = subprocess.run([host, *link, *arguments], capture_output=True, text=True,
                              timeout=60)
        if done.returncode != 0:
            failures.append(f"dvp-host {' '.join(arguments)} exited {done.returncode}: "
                            f"{done.stdout}{done.stderr}")
        return done.stdout

    check("read", run("read", "D0:3", "M4:2", "Y3", "X17"),
          "D0 = 1234\nD1 = 5\nD2 = 65535\nM4 = 0\nM5 = 1\nY3 = 1\nX17 = 1\n")
    check("read of two stations", run("read", "D0@2", "D0@1"), "D0@2 = 99\nD0@1 = 1234\n")

    check("write", run("write", "D10=7,8", "D4095=1,2", "M1=1", "Y0=1", "D20@2=6"),
          "D10@1 = 7 ok\nD11@1 = 8 ok\nD4095@1 = 1 ok\nD4096@1 = 2 ok\nM1@1 = 1 ok\n"
          "Y0@1 = 1 ok\nD20@2 = 6 ok\n")
    check("D10, D11 in the server", one.getValues(HOLDING_REGISTERS, D0 + 10, 2), [7, 8])
    check("D4095 in the lower segment", one.getValues(HOLDING_REGISTERS, D0 + 4095, 1), [1])
    check("D4096 in the upper segment", one.getValues(HOLDING_REGISTERS, D4096, 1), [2])
    check("M1 coil", one.getValues(COILS, M0 + 1, 1), [True])
    check("Y0 coil", one.getValues(COILS, Y0, 1), [True])
    check("D20 of station 2 only", (one.getValues(HOLDING_REGISTERS, D0 + 20, 1),
                                    two.getValues(HOLDING_REGISTERS, D0 + 20, 1)), ([0], [6]))

    one.setValues(HOLDING_REGISTERS, D0 + 10, [321])
    passes = [json.loads(line) for line in
              run("--json", "poll", "D10:2", "M0:8", "--interval", "0", "--cycles", "2")
              .splitlines()]
    check("passes", [p["pass"] for p in passes], [1, 2])
    for p in passes:
        check("polled values", [[e["value"] for e in v["values"]] for v in p["variables"]],
              [[321, 8], [0, 1, 0, 0, 0, 1, 0, 0]])

    # Typed values: each written, found in the server's registers in the word
    # order asked for, and read back; (variable, value, registers low word first).
    typed = [("D40/i32", "-2", [0xFFFE, 0xFFFF]),
             ("D40/i32", "-2147483648", [0, 0x8000]),
             ("D40/u32", "4294967295", [0xFFFF, 0xFFFF]),
             ("D40/u32", "305419896", [0x5678, 0x1234]),
             ("D40/f32", "3.5", [0, 0x4060]),
             ("D40/f32", "-0.1", [0xCCCD, 0xBDCC])]
    for order in ("low", "high"):
        for variable, value, registers in typed:
            what = f"{variable}={value} --word-order {order}"
            run("--word-order", order, "write", f"{variable}={value}")
            expected = registers if order == "low" else registers[::-1]
            check(what + " in the server", one.getValues(HOLDING_REGISTERS, D0 + 40, 2), expected)
            check(what + " read back", run("--word-order", order, "read", variable),
                  f"D40 = {value}\n")
    one.setValues(HOLDING_REGISTERS, D0 + 50, [0x0000, 0x4060, 0x4060, 0x0000])
    check("floats set in the server, both orders",
          (run("read", "D50/f32"), run("--word-order", "high", "read", "D52/f32")),
          ("D50 = 3.5\n", "D52 = 3.5\n"))

    for failure in failures:
        print("FAIL", failure)
    print("pymodbus server vs dvp-host:", "ok" if not failures else f"{len(failures)} failures")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
