#!/usr/bin/python3
"""How dvp-host collects a reply, against a scripted peer on TCP: a reply ends
at LF or at its expected length, arrives in pieces, or stops short; what came
is handed to the driver with the number of characters received."""
import socket
import threading
import time
import unittest

from e2e_support import HostTestCase, configure_from_argv


def ascii_frame(message):
    lrc = (-sum(message)) & 0xFF
    return b":" + (bytes(message) + bytes([lrc])).hex().upper().encode() + b"\r\n"


READ_D0_REPLY = ascii_frame([0x01, 0x03, 0x02, 0x00, 0x07])  # D0 = 7


class ScriptedPeer:
    """Answers every request by calling answer(connection) on its own thread."""

    def __init__(self, answer):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.answer = answer
        self.requests = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            with connection:
                received = b""
                while True:
                    chunk = connection.recv(256)
                    if not chunk:
                        break
                    received += chunk
                    while b"\n" in received:
                        _, received = received.split(b"\n", 1)
                        self.requests += 1
                        self.answer(connection)

    def close(self):
        self.server.close()


def in_pieces(connection):
    for start in range(0, len(READ_D0_REPLY), 4):
        connection.sendall(READ_D0_REPLY[start:start + 4])
        time.sleep(0.03)


class ReplyCollectionTest(HostTestCase):
    CASES = [  # how the peer answers, what dvp-host prints for read D0, exit status
        ("whole", lambda c: c.sendall(READ_D0_REPLY), "D0 = 7\n", 0),
        ("in pieces", in_pieces, "D0 = 7\n", 0),
        ("junk after LF", lambda c: c.sendall(READ_D0_REPLY + b":0103"), "D0 = 7\n", 0),
        ("stops short", lambda c: c.sendall(READ_D0_REPLY[:9]), "D0 failed: wrong length (71)\n", 1),
        ("silent", lambda c: None, "D0 failed: no reply (41)\n", 1),
        ("bad checksum", lambda c: c.sendall(READ_D0_REPLY[:11] + b"00\r\n"),
         "D0 failed: bad checksum (11)\n", 1),
    ]

    def test_replies_as_they_come(self):
        for name, answer, printed, status in self.CASES:
            with self.subTest(peer=name):
                peer = ScriptedPeer(answer)
                try:
                    out = self.assertHost(["--tcp", f"127.0.0.1:{peer.port}", "--timeout", "400",
                                           "--retries", "1", "read", "D0"], status=status)
                finally:
                    peer.close()
                self.assertEqual(out, printed)
                self.assertEqual(peer.requests, 1 if status == 0 else 2)  # one resend


if __name__ == "__main__":
    unittest.main(argv=configure_from_argv())
