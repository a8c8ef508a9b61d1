#!/usr/bin/python3
"""GENA subscribers of one event URL, for the tests.

flood EVENT_URL EVENTS ADDRESS:COUNT[:SECONDS]...
    COUNT SUBSCRIBEs from each ADDRESS in turn (leases of SECONDS, 300 when
    not given), each on a connection of its own, with its callback on its
    own ADDRESS (one listener on every address). Prints one JSON line: the
    status and SID each subscription got, by address, in order. Then it
    listens and writes one line per NOTIFY to EVENTS ("notify SID SEQ
    NAMES"), until it is stopped.
renew EVENT_URL SID SECONDS
    Prints the status a renewal gets.
"""

import http.client
import http.server
import json
import socketserver
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET

PROPERTY = "{urn:schemas-upnp-org:event-1-0}property"


def subscribe(target, source, headers):
    connection = http.client.HTTPConnection(target.hostname, target.port, timeout=30,
                                            source_address=(source, 0))
    try:
        connection.request("SUBSCRIBE", target.path, headers=headers)
        reply = connection.getresponse()
        reply.read()
        return reply.status, reply.headers.get("SID", "")
    finally:
        connection.close()


def flood(url, events, specs):
    lock = threading.Lock()
    out = open(events, "a", encoding="utf-8")

    class Listener(http.server.BaseHTTPRequestHandler):
        def do_NOTIFY(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
            names = []
            try:
                for prop in ET.fromstring(body).findall(PROPERTY):
                    names.extend(variable.tag for variable in prop)
            except ET.ParseError:
                names.append("?")
            with lock:
                out.write("notify\t%s\t%s\t%s\n" % (self.headers.get("SID", ""),
                                                    self.headers.get("SEQ", ""),
                                                    ",".join(names)))
                out.flush()

        def log_message(self, *args):
            pass

    class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
        daemon_threads = True
        request_queue_size = 128

    server = Server(("", 0), Listener)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    target = urllib.parse.urlsplit(url)
    given = {}
    for spec in specs:
        parts = spec.split(":")
        address, count = parts[0], int(parts[1])
        seconds = parts[2] if len(parts) > 2 else "300"
        callback = "<http://%s:%d/>" % (address, server.server_address[1])
        headers = {"CALLBACK": callback, "NT": "upnp:event", "TIMEOUT": "Second-" + seconds,
                   "Content-Length": "0"}
        given.setdefault(address, [])
        for _ in range(count):
            given[address].append(subscribe(target, address, headers))
    print(json.dumps(given), flush=True)
    while True:
        time.sleep(3600)


def renew(url, sid, seconds):
    target = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(target.hostname, target.port, timeout=30)
    connection.request("SUBSCRIBE", target.path, headers={
        "SID": sid, "TIMEOUT": "Second-" + seconds, "Content-Length": "0"})
    print(connection.getresponse().status, flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "flood":
        flood(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == "renew":
        renew(sys.argv[2], sys.argv[3], sys.argv[4])
