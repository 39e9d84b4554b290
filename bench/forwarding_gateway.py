#!/usr/bin/env python3
"""The forwarding model dvp-host serve is measured against: a Modbus TCP
server that sends every client request on the line as it came (Modbus
ASCII, one request at a time), and answers with what the line brought.

    forwarding_gateway.py LINE_PORT    listens on a free port; prints "port N"
"""
import asyncio
import sys


def ascii_frame(message):
    lrc = (-sum(message)) & 0xFF
    return b":" + (bytes(message) + bytes([lrc])).hex().upper().encode() + b"\r\n"


async def main():
    line_port = int(sys.argv[1])
    reader, writer = await asyncio.open_connection("127.0.0.1", line_port)
    line = asyncio.Lock()

    async def client(client_reader, client_writer):
        try:
            while True:
                header = await client_reader.readexactly(7)
                length = int.from_bytes(header[4:6], "big")
                pdu = await client_reader.readexactly(length - 1)
                async with line:
                    writer.write(ascii_frame(header[6:7] + pdu))
                    reply = await asyncio.wait_for(reader.readline(), 5)
                message = bytes.fromhex(reply[1:-4].decode())
                answer = message[1:]
                client_writer.write(header[:4] + (len(answer) + 1).to_bytes(2, "big")
                                    + header[6:7] + answer)
        except (asyncio.IncompleteReadError, ConnectionError, asyncio.TimeoutError, ValueError):
            client_writer.close()

    server = await asyncio.start_server(client, "127.0.0.1", 0)
    print(f"port {server.sockets[0].getsockname()[1]}", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
