#!/usr/bin/python3
"""An RAOP sender for the AirTunes receiver's tests, on loopback.

Speaks RTSP to the receiver (OPTIONS, ANNOUNCE, SETUP, RECORD,
SET_PARAMETER, TEARDOWN), encrypts the stream's AES key with the public
half of the receiver's key file, and sends a 1 kHz stereo sine as
uncompressed ALAC frames in AES-CBC over RTP/UDP.

PulseAudio's RAOP sink cannot stand in for it: the receiving library
takes only encrypted ALAC over UDP, and that sink sends either no stream
key or one wrapped with a fixed public key instead of the receiver's own.

Usage: RaopSender.py PORT KEYFILE SECONDS [--volume V] [--title T]
       [--artist A] [--album L] (--title again: a later metadata) [--cover FILE] [--dacp-id ID]
       [--active-remote R] [--hold SECONDS] [--pcm OUT] [--password P]
--password answers the receiver's digest challenge.
--pcm writes the samples sent (16-bit little-endian, interleaved) to OUT.
Prints "sent N" with the frames sent, then each RTSP status as "METHOD S".
"""

import argparse
import base64
import hashlib
import math
import os
import socket
import struct
import sys
import time

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

FRAMES = 352
RATE = 44100


def b64(data):
    return base64.b64encode(data).decode().rstrip("=")


class Rtsp:
    def __init__(self, port, headers, password=None):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=15)
        self.cseq = 0
        self.headers = headers
        self.session = None
        self.buffer = b""
        self.password = password
        self.challenge = None

    def authorization(self, method, uri):
        """The digest answer to the last challenge."""
        fields = dict(part.strip().split("=", 1) for part in
                      self.challenge.split(" ", 1)[1].split(","))
        realm = fields["realm"].strip('"')
        nonce = fields["nonce"].strip('"')
        md5 = lambda text: hashlib.md5(text.encode()).hexdigest()
        answer = md5(md5("iTunes:%s:%s" % (realm, self.password)) + ":" + nonce + ":" +
                     md5("%s:%s" % (method, uri)))
        return ('Digest username="iTunes", realm="%s", nonce="%s", uri="%s", response="%s"'
                % (realm, nonce, uri, answer))

    def request(self, method, uri, body=b"", headers=None):
        status, answer = self.send(method, uri, body, headers)
        if status == 401 and self.password is not None and "www-authenticate" in answer:
            self.challenge = answer["www-authenticate"]
            status, answer = self.send(method, uri, body, headers)
        return status, answer

    def send(self, method, uri, body, headers):
        self.cseq += 1
        lines = ["%s %s RTSP/1.0" % (method, uri), "CSeq: %d" % self.cseq]
        lines += ["%s: %s" % kv for kv in self.headers.items()]
        if self.session:
            lines.append("Session: %s" % self.session)
        for key, value in (headers or {}).items():
            lines.append("%s: %s" % (key, value))
        if self.challenge:
            lines.append("Authorization: " + self.authorization(method, uri))
        lines.append("Content-Length: %d" % len(body))
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        while b"\r\n\r\n" not in self.buffer:
            part = self.sock.recv(65536)
            if not part:
                raise RuntimeError("connection closed after " + method)
            self.buffer += part
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        head = head.decode("latin-1").split("\r\n")
        status = int(head[0].split()[1])
        answer = {}
        for line in head[1:]:
            key, _, value = line.partition(":")
            answer[key.strip().lower()] = value.strip()
        length = int(answer.get("content-length", "0"))
        while len(self.buffer) < length:
            self.buffer += self.sock.recv(65536)
        self.buffer = self.buffer[length:]
        print(method, status, flush=True)
        return status, answer


def alac_frame(samples):
    """One uncompressed ALAC frame of stereo 16-bit samples."""
    bits = []

    def put(value, count):
        for i in range(count - 1, -1, -1):
            bits.append((value >> i) & 1)

    put(1, 3)  # stereo
    put(0, 4)
    put(0, 12)
    put(1, 1)  # the sample count follows
    put(0, 2)
    put(1, 1)  # not compressed
    put(len(samples) // 2, 32)
    for sample in samples:
        put(sample & 0xFFFF, 16)
    put(7, 3)  # end
    while len(bits) % 8:
        bits.append(0)
    out = bytearray()
    for i in range(0, len(bits), 8):
        byte = 0
        for bit in bits[i:i + 8]:
            byte = (byte << 1) | bit
        out.append(byte)
    return bytes(out)


def dmap(items):
    body = b""
    for tag, value in items:
        data = value.encode()
        body += tag.encode() + struct.pack(">I", len(data)) + data
    return b"mlit" + struct.pack(">I", len(body)) + body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("keyfile")
    parser.add_argument("seconds", type=float)
    parser.add_argument("--volume")
    parser.add_argument("--title", action="append", default=[])
    parser.add_argument("--artist", default="")
    parser.add_argument("--album", default="")
    parser.add_argument("--cover")
    parser.add_argument("--dacp-id")
    parser.add_argument("--active-remote")
    parser.add_argument("--hold", type=float, default=0.0)
    parser.add_argument("--pcm")
    parser.add_argument("--password")
    args = parser.parse_args()

    with open(args.keyfile, "rb") as f:
        public = serialization.load_pem_private_key(f.read(), None).public_key()
    aeskey = os.urandom(16)
    aesiv = os.urandom(16)
    wrapped = public.encrypt(aeskey, padding.OAEP(mgf=padding.MGF1(hashes.SHA1()),
                                                  algorithm=hashes.SHA1(), label=None))

    headers = {"User-Agent": "iTunes/11.0 (test)", "Client-Instance": "56B29BB6CB904862"}
    if args.dacp_id:
        headers["DACP-ID"] = args.dacp_id
    if args.active_remote:
        headers["Active-Remote"] = args.active_remote
    rtsp = Rtsp(args.port, headers, args.password)
    uri = "rtsp://127.0.0.1/3413821438"
    status, _ = rtsp.request("OPTIONS", "*")
    if status != 200:
        sys.exit(1)
    sdp = ("v=0\r\no=iTunes 3413821438 0 IN IP4 127.0.0.1\r\ns=iTunes\r\nc=IN IP4 127.0.0.1\r\n"
           "t=0 0\r\nm=audio 0 RTP/AVP 96\r\na=rtpmap:96 AppleLossless\r\n"
           "a=fmtp:96 352 0 16 40 10 14 2 255 0 0 44100\r\n"
           "a=rsaaeskey:%s\r\na=aesiv:%s\r\n" % (b64(wrapped), b64(aesiv)))
    rtsp.request("ANNOUNCE", uri, sdp.encode(), {"Content-Type": "application/sdp"})

    control = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    control.bind(("127.0.0.1", 0))
    timing = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    timing.bind(("127.0.0.1", 0))
    status, answer = rtsp.request(
        "SETUP", uri, b"",
        {"Transport": "RTP/AVP/UDP;unicast;interleaved=0-1;mode=record;control_port=%d;"
                      "timing_port=%d" % (control.getsockname()[1], timing.getsockname()[1])})
    if status != 200:
        sys.exit(1)
    rtsp.session = answer.get("session", "1").split(";")[0]
    server_port = int(answer["transport"].split("server_port=")[1].split(";")[0])
    rtsp.request("RECORD", uri, b"", {"Range": "npt=0-", "RTP-Info": "seq=0;rtptime=0"})

    def parameters(titles):
        if args.volume is not None and titles and titles[0][0] == 0:
            rtsp.request("SET_PARAMETER", uri, ("volume: %s\r\n" % args.volume).encode(),
                         {"Content-Type": "text/parameters"})
        # Each title its own metadata; the artist of the second and later ones
        # gets a "2" so that the test sees them arrive.
        for i, title in titles:
            if title is None:
                continue
            artist = args.artist + ("2" if i else "")
            rtsp.request("SET_PARAMETER", uri,
                         dmap([("minm", title), ("asar", artist), ("asal", args.album)]),
                         {"Content-Type": "application/x-dmap-tagged", "RTP-Info": "rtptime=0"})
        if args.cover and titles and titles[0][0] == 0:
            with open(args.cover, "rb") as f:
                rtsp.request("SET_PARAMETER", uri, f.read(), {"Content-Type": "image/jpeg",
                                                              "RTP-Info": "rtptime=0"})

    audio = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    pcm = open(args.pcm, "wb") if args.pcm else None
    count = int(args.seconds * RATE / FRAMES)
    start = time.monotonic()
    phase = 0
    for n in range(count):
        samples = []
        for i in range(FRAMES):
            value = int(16000 * math.sin(2 * math.pi * 1000 * (phase + i) / RATE))
            samples += [value, value]
        phase += FRAMES
        if pcm:
            pcm.write(struct.pack("<%dh" % len(samples), *samples))
        payload = alac_frame(samples)
        whole = len(payload) // 16 * 16
        encryptor = Cipher(algorithms.AES(aeskey), modes.CBC(aesiv)).encryptor()
        payload = encryptor.update(payload[:whole]) + encryptor.finalize() + payload[whole:]
        header = struct.pack(">BBHII", 0x80, 0xE0 if n == 0 else 0x60, n & 0xFFFF,
                             (n * FRAMES) & 0xFFFFFFFF, 0x12345678)
        audio.sendto(header + payload, ("127.0.0.1", server_port))
        # As senders do, the parameters come once the stream runs.
        # A later metadata a while after the first: the receiver takes only
        # the last of those that came between two packets.
        if n == 10:
            parameters([(0, args.title[0])] if args.title else [(0, None)])
        if n == 40 and len(args.title) > 1:
            parameters(list(enumerate(args.title))[1:])
        if n % 25 == 0 and n > 0:
            rtsp.request("SET_PARAMETER", uri,
                         ("progress: 0/%d/%d\r\n" % (n * FRAMES, int(args.seconds * RATE))).encode(),
                         {"Content-Type": "text/parameters"})
        # Paced near real time, a little ahead.
        ahead = start + (n + 1) * FRAMES / RATE * 0.9 - time.monotonic()
        if ahead > 0:
            time.sleep(ahead)
    if pcm:
        pcm.close()
    print("sent", count, flush=True)
    time.sleep(args.hold)
    rtsp.request("TEARDOWN", uri)


if __name__ == "__main__":
    main()
