#!/usr/bin/python3
# Answers that nginx does not give, for the HTTP client's tests. Serves on
# 127.0.0.1 and a free port, which it prints as "PORT <n>".
import json
import re
import select
import socketserver
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SIZE = 1 << 20
CUT_AT = 300000
STALL_AT = 24000


def body(start, end):
    return bytes((i * 7 + (i >> 10)) % 251 for i in range(start, end))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    cuts = {}
    lock = threading.Lock()
    range416 = {}

    def log_message(self, *args):
        pass

    def ranged(self, extra_headers=(), cut=None):
        start = 0
        match = re.match(r"bytes=(\d+)-", self.headers.get("Range", ""))
        if match:
            start = int(match.group(1))
        self.send_response(206 if match else 200)
        self.send_header("Content-Length", str(SIZE - start))
        if match:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, SIZE - 1, SIZE))
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        end = SIZE if cut is None else min(SIZE, max(cut, start + 1))
        self.wfile.write(body(start, end))
        if cut is not None and end < SIZE:
            self.close_connection = True

    counts = {}

    def hold(self):
        # Sends nothing until the client goes away.
        self.close_connection = True
        try:
            while True:
                ready, _, _ = select.select([self.connection], [], [], 1)
                if ready and not self.connection.recv(4096):
                    return
        except OSError:
            return

    def counted(self):
        path = self.path.split("?")[0]
        with Handler.lock:
            Handler.counts[path] = Handler.counts.get(path, 0) + 1
            return path, Handler.counts[path]

    late = {}

    def late_answer(self, name):
        with Handler.lock:
            return Handler.late.setdefault(name, threading.Event())

    def do_HEAD(self):
        if self.path.startswith("/late/"):
            # Answered once the test asks for /release/ of the same name.
            path, _ = self.counted()
            self.late_answer(path[len("/late/"):]).wait(600)
            self.send_response(200)
            self.send_header("Content-Type", "video/mp2t")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if not self.path.startswith("/hold/"):
            self.send_error(501)
            return
        self.counted()
        self.hold()

    def do_GET(self):
        path, seen = self.counted()
        if path.startswith("/hold/"):
            # Taken, and never answered.
            self.hold()
        elif path.startswith("/release/"):
            self.late_answer(path[len("/release/"):]).set()
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path.startswith("/count/"):
            with Handler.lock:
                answer = str(Handler.counts.get("/" + path[len("/count/"):], 0)).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
        elif path == "/range416":
            # Refuses the first open-ended probe from byte 0, then serves whole.
            key = self.headers.get("X-Test", "")
            with Handler.lock:
                first = key not in Handler.range416
                Handler.range416[key] = True
            if first and self.headers.get("Range") == "bytes=0-":
                self.send_response(416)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.ranged()
        elif path.startswith("/cut/"):
            # Each connection delivers at most CUT_AT more bytes, then drops.
            times = int(path.split("/")[2])
            with Handler.lock:
                done = Handler.cuts.get(path, 0)
                Handler.cuts[path] = done + 1
            if done >= times:
                self.ranged()
                return
            start = 0
            match = re.match(r"bytes=(\d+)-", self.headers.get("Range", ""))
            if match:
                start = int(match.group(1))
            self.ranged(cut=start + CUT_AT)
        elif path.startswith("/stall/"):
            # The first connection drops after CUT_AT bytes, the next ones
            # right after their header, then it serves.
            times = int(path.split("/")[2])
            with Handler.lock:
                done = Handler.cuts.get(path, 0)
                Handler.cuts[path] = done + 1
            if done == 0:
                self.ranged(cut=CUT_AT)
            elif done <= times:
                self.send_response(206)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.close_connection = True
            else:
                self.ranged()
        elif path == "/setcookie":
            self.send_response(200)
            self.send_header("Set-Cookie", "session=s3cr3t-set; Path=/")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
        elif path.startswith("/stalled/") or path.startswith("/dropped/"):
            # The first connection brings STALL_AT bytes of SIZE, then stalls
            # or drops; the later ones are taken and never answered.
            if seen > 1:
                self.hold()
                return
            self.send_response(200)
            self.send_header("Content-Length", str(SIZE))
            self.end_headers()
            self.wfile.write(body(0, STALL_AT))
            self.wfile.flush()
            if path.startswith("/stalled/"):
                self.hold()
            self.close_connection = True
        elif path == "/noranges":
            self.send_response(200)
            self.send_header("Content-Length", str(SIZE))
            self.send_header("Accept-Ranges", "none")
            self.end_headers()
            self.wfile.write(body(0, SIZE))
        elif path == "/upnp":
            self.ranged(extra_headers=[("Server", "Linux/5 UPnP/1.0 Portable SDK for UPnP devices/1.6")])
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            data = body(0, 100000)
            for i in range(0, len(data), 30000):
                piece = data[i:i + 30000]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/echo":
            self.echo()
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def do_POST(self):
        self.echo()

    def echo(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        answer = json.dumps({
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": data,
        }).encode()
        self.send_response(201 if self.command == "POST" else 200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)


class IcyHandler(socketserver.StreamRequestHandler):
    """An internet-radio answer: "ICY 200 OK" instead of an HTTP status line."""

    def handle(self):
        while self.rfile.readline() not in (b"\r\n", b"\n", b""):
            pass
        self.wfile.write(b"ICY 200 OK\r\nicy-name: test radio\r\ncontent-type: audio/mpeg\r\n\r\n")
        self.wfile.write(b"radio" * 1000)


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "http"
    if mode == "icy":
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), IcyHandler)
    else:
        server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
