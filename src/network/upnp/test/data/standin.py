# A media server stand-in on one address: it answers SSDP searches for
# itself, serves its description, and answers ContentDirectory Browse
# with an empty list, writing each ObjectID asked for to a file. The
# object "slow" is answered only after 30 seconds.
# Arguments: address port uuid friendly-name model-name log-file
import socket
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
import xml.etree.ElementTree as ET

address, port, uuid, name, model, log = sys.argv[1], int(sys.argv[2]), sys.argv[3], \
    sys.argv[4], sys.argv[5], sys.argv[6]
location = "http://%s:%d/description.xml" % (address, port)

DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0"><specVersion><major>1</major><minor>0</minor>
</specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>
<friendlyName>%s</friendlyName><manufacturer>Test</manufacturer><modelName>%s</modelName>
<UDN>uuid:%s</UDN><serviceList><service>
<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>
<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>
<SCPDURL>/cd.xml</SCPDURL><controlURL>/cd/control</controlURL><eventSubURL>/cd/event</eventSubURL>
</service></serviceList></device></root>""" % (name, model, uuid)

SCPD = """<?xml version="1.0"?>
<scpd xmlns="urn:schemas-upnp-org:service-1-0"><specVersion><major>1</major><minor>0</minor>
</specVersion><actionList/><serviceStateTable/></scpd>"""

ANSWER = """<?xml version="1.0"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"
 s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>
<u:BrowseResponse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1">
<Result>&lt;DIDL-Lite xmlns="urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/"&gt;&lt;/DIDL-Lite&gt;</Result>
<NumberReturned>0</NumberReturned><TotalMatches>0</TotalMatches><UpdateID>1</UpdateID>
</u:BrowseResponse></s:Body></s:Envelope>"""


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", kind="text/xml"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/description.xml":
            self.reply(200, DESCRIPTION.encode())
        elif self.path == "/cd.xml":
            self.reply(200, SCPD.encode())
        else:
            self.reply(404)

    def do_SUBSCRIBE(self):
        self.send_response(200)
        self.send_header("SID", "uuid:standin-subscription")
        self.send_header("TIMEOUT", "Second-1800")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_UNSUBSCRIBE(self):
        self.reply(200)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        found = ET.fromstring(body).find(".//ObjectID")
        object_id = found.text if found is not None and found.text else ""
        with open(log, "a") as out:
            out.write(object_id + "\n")
        if object_id == "slow":
            time.sleep(30)
        self.reply(200, ANSWER.encode(), 'text/xml; charset="utf-8"')


def ssdp():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    sock.bind(("", 1900))
    group = struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton(address))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, group)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
    sock.settimeout(1)
    while True:
        try:
            data, peer = sock.recvfrom(4096)
        except socket.timeout:
            # Announced again each second, for control points that
            # searched before this one listened.
            for kind in ["upnp:rootdevice", "urn:schemas-upnp-org:device:MediaServer:1"]:
                alive = ("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                         "CACHE-CONTROL: max-age=1800\r\nLOCATION: %s\r\nNT: %s\r\n"
                         "NTS: ssdp:alive\r\nSERVER: Linux/1 UPnP/1.0 StandIn/1\r\n"
                         "USN: uuid:%s::%s\r\n\r\n") % (location, kind, uuid, kind)
                sock.sendto(alive.encode(), ("239.255.255.250", 1900))
            continue
        text = data.decode(errors="replace")
        if not text.startswith("M-SEARCH"):
            continue
        target = ""
        for line in text.split("\r\n"):
            if line.upper().startswith("ST:"):
                target = line[3:].strip()
        if target not in ("ssdp:all", "upnp:rootdevice",
                          "urn:schemas-upnp-org:device:MediaServer:1"):
            continue
        kinds = ["upnp:rootdevice", "urn:schemas-upnp-org:device:MediaServer:1"] \
            if target == "ssdp:all" else [target]
        for kind in kinds:
            answer = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nDATE: %s\r\nEXT:\r\n"
                      "LOCATION: %s\r\nSERVER: Linux/1 UPnP/1.0 StandIn/1\r\nST: %s\r\n"
                      "USN: uuid:%s::%s\r\n\r\n") % (
                          time.strftime("%a, %d %b %Y %H:%M:%S GMT", time.gmtime()),
                          location, kind, uuid, kind)
            sock.sendto(answer.encode(), peer)


# Listening before the first search is answered.
http = ThreadingHTTPServer((address, port), Handler)
threading.Thread(target=ssdp, daemon=True).start()
http.serve_forever()
