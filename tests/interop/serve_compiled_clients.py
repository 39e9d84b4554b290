#!/usr/bin/python3
"""Runs a compiled Modbus TCP client (serve_libmodbus_client,
serve_qt_client) against dvp-host serve in front of dvp-sim with the values
the clients expect, and passes on its verdict.

Usage: serve_compiled_clients.py PATH_TO_DVP_HOST PATH_TO_DVP_SIM CLIENT
"""
import subprocess
import sys

from serve_support import start_serve, start_sim


def main():
    host, sim_path, client = sys.argv[1:4]
    # Each reply 50 ms late: a client that leaves right after a write leaves
    # before its answer.
    sim = start_sim(sim_path, "--delay", "50", "--stations", "1,2", "--set", "D0=1234",
                    "--set", "D1=5",
                    "--set", "M1=1", "--set", "X2=1", "--set", "CV200=70000", "--set", "2:D0=99")
    serve = start_serve(host, ["--tcp", f"127.0.0.1:{sim.port}"], "--timeout", "300",
                        "D0:50", "M0:32", "X0:8", "Y0:8", "CV200:2", "D0:10@2")
    try:
        done = subprocess.run([client, str(serve.port)], capture_output=True, text=True,
                              timeout=120)
        print(done.stdout, end="")
        print(done.stderr, end="", file=sys.stderr)
        status = done.returncode
    finally:
        if serve.stop() != 0:
            print("dvp-host serve did not end cleanly:\n" + serve.stderr(), file=sys.stderr)
            status = 1
        sim.stop()
    return status


if __name__ == "__main__":
    sys.exit(main())
