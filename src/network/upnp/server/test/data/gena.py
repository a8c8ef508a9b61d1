#!/usr/bin/python3
"""A GENA subscriber: listens on ADDRESS, subscribes to EVENT_URL with its
own callback URL and prints one tab-separated line per evented variable of
each NOTIFY it receives ("event SEQ NAME VALUE"), for SECONDS.
Usage: gena.py ADDRESS EVENT_URL SECONDS"""

import http.client
import http.server
import socketserver
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET

address, url, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])


class Listener(http.server.BaseHTTPRequestHandler):
    def do_NOTIFY(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send_response(200)
        self.end_headers()
        root = ET.fromstring(body)
        for prop in root.findall("{urn:schemas-upnp-org:event-1-0}property"):
            for variable in prop:
                print("event\t%s\t%s\t%s" % (self.headers.get("SEQ", ""), variable.tag,
                                             variable.text or ""), flush=True)

    def log_message(self, *args):
        pass


# TCPServer: HTTPServer would look its own name up first, with no resolver
# on the link.
server = socketserver.TCPServer((address, 0), Listener)
threading.Thread(target=server.serve_forever, daemon=True).start()
target = urllib.parse.urlsplit(url)
connection = http.client.HTTPConnection(target.hostname, target.port, timeout=10)
connection.request("SUBSCRIBE", target.path, headers={
    "CALLBACK": "<http://%s:%d/>" % (address, server.server_address[1]), "NT": "upnp:event",
    "TIMEOUT": "Second-300", "Content-Length": "0"})
reply = connection.getresponse()
print("subscribed\t%s\t%s" % (reply.status, reply.headers.get("SID", "")), flush=True)
time.sleep(seconds)
server.shutdown()
