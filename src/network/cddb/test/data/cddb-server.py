#!/usr/bin/python3
"""A CDDB line-protocol server for the tests and the benchmark.

Usage: cddb-server.py CONFIG.json LOG READY [PORT]
CONFIG: {"greeting": 200 or 201,
         "queries": {"<disc id>": {"status": 200|202|210|211,
                                   "matches": [["rock", "0a0b0c0d", "A / B"], ...]}},
         "entries": {"rock 0a0b0c0d": "<xmcd text, lines joined by \\n>"},
         "hostile": "" | "endless-line" | "endless-read"}
LOG gets one line a connection ("connect") and one a command, as received.
READY is written once the socket listens. Listens on 127.0.0.1 (port 8880).
"""

import json
import socket
import socketserver
import sys
import threading

config = json.load(open(sys.argv[1]))
log_path = sys.argv[2]
ready_path = sys.argv[3]
port = int(sys.argv[4]) if len(sys.argv) > 4 else 8880
log_lock = threading.Lock()


def log(text):
    with log_lock, open(log_path, "a") as f:
        f.write(text + "\n")


class Handler(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text.encode("utf-8", "surrogateescape"))
        self.wfile.flush()

    def handle(self):
        log("connect")
        hostile = config.get("hostile", "")
        self.send("%d pemtar-test CDDBP server v1.0 ready\r\n" % config.get("greeting", 200))
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        while True:
            # A client that sends its line end in a segment of its own waits
            # for our acknowledgement of the first (Nagle); give it at once.
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            # One client ends its commands with a full stop, the other not.
            if line.endswith("."):
                line = line[:-1]
            log(line)
            words = line.split()
            if not words:
                continue
            if words[0] == "quit":
                self.send("230 bye\r\n")
                return
            if words[0] == "proto":
                self.send("201 OK, CDDB protocol level now: %s\r\n" % words[1])
            elif words[:2] == ["cddb", "hello"]:
                self.send("200 hello and welcome\r\n")
            elif words[:2] == ["cddb", "query"]:
                answer = config["queries"].get(words[2], {"status": 202})
                status = answer["status"]
                if hostile == "endless-line":
                    self.send("200 rock ")
                    while True:
                        self.send("x" * 4096)
                if status == 200:
                    cat, discid, title = answer["matches"][0]
                    self.send("200 %s %s %s\r\n" % (cat, discid, title))
                elif status in (210, 211):
                    text = "%d Found matches, list follows (until terminating `.')\r\n" % status
                    for cat, discid, title in answer["matches"]:
                        text += "%s %s %s\r\n" % (cat, discid, title)
                    self.send(text + ".\r\n")
                else:
                    self.send("202 No match found\r\n")
            elif words[:2] == ["cddb", "read"]:
                key = "%s %s" % (words[2], words[3])
                if hostile == "endless-read":
                    self.send("210 %s CD database entry follows\r\n" % key)
                    while True:
                        self.send("TTITLE0=" + "y" * 4096 + "\r\n")
                entry = config["entries"].get(key)
                if entry is None:
                    self.send("401 %s No such CD entry in database\r\n" % key)
                    continue
                body = "\r\n".join(entry.split("\n"))
                self.send("210 %s CD database entry follows (until terminating `.')\r\n%s\r\n.\r\n"
                          % (key, body))
            else:
                self.send("500 Unrecognized command\r\n")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


server = Server(("127.0.0.1", port), Handler)
open(ready_path, "w").close()
try:
    server.serve_forever()
except (KeyboardInterrupt, BrokenPipeError):
    pass
