"""A scripted PLC for the line tests: every register value it sends is unique
to the reply that carries it, so a value shown for the wrong request is
caught; and the faults of real lines between it and the host: an adapter
that echoes requests, a repeater that sends replies twice, replies late by a
random time, a gateway that stops answering on its connection, exceptions,
replies without CR LF, bytes outside frames, a clipped echo, another master
on the line. It speaks Modbus ASCII on TCP or on the PLC end of a pty pair;
given a baud, either line keeps the pace of a serial line of that rate."""
import os
import random
import select
import threading
import time

from e2e_support import LoopbackListener, ascii_frame

D0 = 0x1000  # where D0 lives
VALUES_PER_REPLY = 128  # no block is longer: a value's low 7 bits are its place


class UniquePlc:
    """One station's memory and every reply sent, with the faults asked for.

    echo: the request is sent back ahead of each reply; copy_ms: each reply
    is sent again after a random time in that range (ms); delay_ms: each reply
    waits a random time in that range (ms) first; exception: a function
    (address -> code or None) giving an exception reply instead; ending: what
    ends a reply instead of CR LF; silent_after: replies on a connection
    before it falls silent for good; revive_s: how long after falling silent
    a new connection is answered again; flaky: (share, late_ms): that share of
    the replies of the last station come late_ms late, as many again carry
    another station's number. lead: bytes ahead of every reply (a transceiver
    turning round); trail: (bytes, ms) after every reply; clip_echo: the echo
    is cut to its first half; other_master: (share, requests_seen): that share
    of the requests find another master's exchange of the same shape on the
    line, come at once, its request only if requests_seen; drop: that share
    of the replies is lost on the way; first_echo: what the line makes of
    the first echo (a function of its bytes). Points written read back as
    written, others at random."""

    def __init__(self, station=1, echo=False, copy_ms=None, delay_ms=None, exception=None,
                 ending=b"\r\n", silent_after=None, revive_s=0.0, flaky=None, seed=1,
                 lead=b"", trail=None, clip_echo=False, other_master=None, drop=0.0,
                 first_echo=None):
        self.stations = station if isinstance(station, tuple) else (station,)
        self.echo = echo
        self.copy_ms = copy_ms
        self.delay_ms = delay_ms
        self.exception = exception
        self.ending = ending
        self.silent_after = silent_after
        self.revive_s = revive_s
        self.random = random.Random(seed)
        self.lock = threading.Lock()
        self.serial = 0
        self.words = {}  # register address -> values sent for it, in order
        self.bits = {}  # coil or input address -> bits sent for it, in order
        self.memory = {}  # written: address -> value
        self.requests = 0
        self.silent_since = None
        self.flaky = flaky
        self.lead = lead
        self.trail = trail
        self.clip_echo = clip_echo
        self.other_master = other_master
        self.other_requests = 0
        self.drop = drop
        self.first_echo = first_echo

    # -- the PLC ---------------------------------------------------------

    def reply(self, request, counted=True):
        """The reply frame to one request frame, or None for no reply; counted: a
        request of the host."""
        message = bytes.fromhex(request[1:-4].decode())
        station, function = message[0], message[1]
        if station not in self.stations:
            return None
        address = int.from_bytes(message[2:4], "big")
        with self.lock:
            self.requests += 1 if counted else 0
            self.serial += 1
            serial = self.serial
            code = self.exception(address) if self.exception else None
            if code is not None:
                return self.frame([station, function | 0x80, code])
            if function == 0x03:
                count = int.from_bytes(message[4:6], "big")
                values = [(serial * VALUES_PER_REPLY + i) & 0xFFFF for i in range(count)]
                for i, value in enumerate(values):
                    self.words.setdefault((station, address + i), []).append(value)
                data = b"".join(v.to_bytes(2, "big") for v in values)
                return self.frame([station, function, len(data), *data])
            if function in (0x01, 0x02):
                count = int.from_bytes(message[4:6], "big")
                bits = [self.memory.get(address + i, self.random.randint(0, 1))
                        for i in range(count)]
                for i, bit in enumerate(bits):
                    self.bits.setdefault(address + i, []).append(bit)
                data = bytearray((count + 7) // 8)
                for i, bit in enumerate(bits):
                    data[i // 8] |= bit << (i % 8)
                return self.frame([station, function, len(data), *data])
            if function == 0x05:
                self.memory[address] = 1 if message[4] == 0xFF else 0
                return request
            if function == 0x10:
                count = int.from_bytes(message[4:6], "big")
                for i in range(count):
                    self.memory[address + i] = int.from_bytes(message[7 + 2 * i:9 + 2 * i], "big")
                return self.frame(list(message[:6]))
        return self.frame([station, function | 0x80, 0x01])

    def foreign(self, reply):
        message = bytes.fromhex(reply[1:-4].decode())
        return self.frame([message[0] + 1, *message[1:-1]])

    def frame(self, message):
        return ascii_frame(message)[:-2] + self.ending

    # -- the line between it and the host --------------------------------

    def answer(self, send, request, connection_opened):
        """Sends what the line makes of the request: send(bytes) puts bytes on it."""
        if self.silent(connection_opened):
            return
        if self.echo:
            echo = request[:len(request) // 2] if self.clip_echo else request
            if self.first_echo:
                echo, self.first_echo = self.first_echo(echo), None
            send(echo)
        reply = self.reply(request)
        if reply is None or (self.drop and self.random.random() < self.drop):
            return
        if self.other_master and self.random.random() < self.other_master[0]:
            send(self.other_exchange(request), paced=False)
        delay_ms = self.delay_ms
        if self.flaky and int(request[1:3], 16) == self.stations[-1]:
            share, late_ms = self.flaky
            draw = self.random.random()
            if draw < share:
                delay_ms = (late_ms, late_ms)
            elif draw < 2 * share:
                reply = self.foreign(reply)
        if delay_ms:
            delay = self.random.uniform(*delay_ms) / 1000
            threading.Timer(delay, send, args=(self.lead + reply,)).start()
            return
        send(self.lead + reply)
        if self.trail:
            data, after_ms = self.trail
            threading.Timer(after_ms / 1000, send, args=(data,)).start()
        if self.copy_ms:
            gap = self.random.uniform(*self.copy_ms) / 1000
            threading.Timer(gap, send, args=(reply,)).start()

    def other_exchange(self, request):
        """Another master's read of the same size elsewhere, and its reply."""
        message = bytes.fromhex(request[1:-4].decode())
        with self.lock:
            self.other_requests += 1
        other = ascii_frame([message[0], message[1], 0x17, 0x70, *message[4:6]])  # D2000
        exchange = self.reply(other, counted=False)
        return other + exchange if self.other_master[1] else exchange

    def silent(self, connection_opened):
        with self.lock:
            if self.silent_after is None:
                return False
            if self.silent_since is not None:
                revived = connection_opened >= self.silent_since + self.revive_s
                if not revived:
                    return True
                self.silent_after, self.silent_since = None, None
                return False
            if self.requests >= self.silent_after:
                self.silent_since = time.monotonic()
                return True
            return False

    # -- what the host may show ------------------------------------------

    def word_sent(self, register, value, station=1):
        with self.lock:
            return value in self.words.get((station, register), [])

    def last_bit(self, address):
        with self.lock:
            sent = self.bits.get(address)
            return sent[-1] if sent else None


def split_frames(buffer):
    """Complete frames (ending at LF) off the front of buffer, and the rest."""
    frames = []
    while b"\n" in buffer:
        frame, buffer = buffer.split(b"\n", 1)
        frames.append(frame + b"\n")
    return frames, buffer


class Pace:
    """When the frames on a serial line of baud (None: no line) have been carried:
    a request from the moment it came, what is sent after what went before."""

    def __init__(self, baud):
        self.baud = baud
        self.free_at = 0.0

    def wire_s(self, data):
        return len(data) * 10 / self.baud if self.baud else 0.0

    def carried(self, request):
        self.free_at = max(self.free_at, time.monotonic()) + self.wire_s(request)

    def wait_to_send(self, data):
        done = max(time.monotonic(), self.free_at) + self.wire_s(data)
        self.free_at = done
        time.sleep(max(0.0, done - time.monotonic()))


class TcpLine:
    """The PLC behind a TCP port, one connection at a time, as a device server;
    close_after_reply: the server closes each connection once it has answered a
    request, as some device servers do."""

    def __init__(self, plc, baud=None, close_after_reply=False):
        self.plc = plc
        self.baud = baud
        self.close_after_reply = close_after_reply
        self.connections = 0
        self.listener = LoopbackListener(self.serve)
        self.port = self.listener.port

    def serve(self, connection):
        opened = time.monotonic()
        self.connections += 1
        lock = threading.Lock()
        pace = Pace(self.baud)

        def send(data, paced=True):
            with lock:
                if paced:
                    pace.wait_to_send(data)
                try:
                    connection.sendall(data)
                except OSError:
                    pass

        with connection:
            received = b""
            while True:
                try:
                    chunk = connection.recv(4096)
                except OSError:
                    break
                if not chunk:
                    break
                frames, received = split_frames(received + chunk)
                for request in frames:
                    with lock:
                        pace.carried(request)
                    self.plc.answer(send, request, opened)
                if frames and self.close_after_reply:
                    break

    def link(self):
        return ["--tcp", f"127.0.0.1:{self.port}"]

    def close(self):
        self.listener.close()


class PtyLine:
    """The PLC on the PLC end of a pty pair (see e2e_support.PtyPair). A pty
    carries bytes at once: with baud, each frame leaves once a serial line of
    that rate would have carried it, after the request it answers."""

    def __init__(self, plc, device, baud=None):
        self.plc = plc
        self.fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        self.lock = threading.Lock()
        self.running = True
        self.pace = Pace(baud)
        threading.Thread(target=self.serve, daemon=True).start()

    def send(self, data, paced=True):
        with self.lock:
            if paced:
                self.pace.wait_to_send(data)
            try:
                os.write(self.fd, data)
            except OSError:
                pass

    def serve(self):
        received = b""
        opened = time.monotonic()
        while self.running:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                return
            frames, received = split_frames(received + chunk)
            for request in frames:
                with self.lock:
                    self.pace.carried(request)
                self.plc.answer(self.send, request, opened)

    def close(self):
        self.running = False
        time.sleep(0.2)
        os.close(self.fd)
