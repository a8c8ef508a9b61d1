#!/usr/bin/python3
"""A sleeping server for the wake-on-access tests.

Usage: waker.py MAC LOG READY PORT [FOLDER | forward:TARGET]
Listens on UDP port 9 and logs every datagram as "<length> <hex>". Only the
102-byte magic packet of MAC (six 0xFF, then MAC sixteen times) wakes it:
then it logs "woken" and starts its service on PORT: an HTTP server of
FOLDER, a relay of each connection to 127.0.0.1:TARGET (a server that only
listens on loopback), or without either a TCP listener that accepts and
closes. READY is written once UDP port 9 is bound.
"""

import functools
import http.server
import socket
import sys
import threading

mac = bytes.fromhex(sys.argv[1].replace(":", ""))
log_path, ready_path, port = sys.argv[2], sys.argv[3], int(sys.argv[4])
magic = b"\xff" * 6 + mac * 16


folder = sys.argv[5] if len(sys.argv) > 5 else None


def pump(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(connection, target):
    upstream = socket.create_connection(("127.0.0.1", target))
    threading.Thread(target=pump, args=(connection, upstream), daemon=True).start()
    pump(upstream, connection)


def serve():
    if folder is not None and folder.startswith("forward:"):
        target = int(folder[len("forward:"):])
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("0.0.0.0", port))
        listener.listen(16)
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=relay, args=(connection, target), daemon=True).start()
    if folder is not None:
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
        http.server.ThreadingHTTPServer(("0.0.0.0", port), handler).serve_forever()
        return
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("0.0.0.0", port))
    listener.listen(16)
    while True:
        connection, _ = listener.accept()
        connection.close()


udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
udp.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
udp.bind(("0.0.0.0", 9))
open(ready_path, "w").close()
woken = False
while True:
    data, _ = udp.recvfrom(2048)
    with open(log_path, "a") as log:
        log.write("%d %s\n" % (len(data), data.hex()))
        if data == magic and not woken:
            woken = True
            log.write("woken\n")
            threading.Thread(target=serve, daemon=True).start()
