#!/usr/bin/python3
"""An SSDP M-SEARCH from ADDRESS for the search target, then each answer's
description fetched and read with xml.etree. Prints one line an answer, its
fields split by tabs: st, usn, server, cache, location, then the HTTP Server
header of the description and its device type, friendly name, UDN, model
name, manufacturer, and last an error text ("" when none).
Usage: ssdp_search.py ADDRESS TARGET [SECONDS]"""

import socket
import sys
import time
import urllib.request
import xml.etree.ElementTree as ET

address, target = sys.argv[1], sys.argv[2]
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 3.0
NS = {"d": "urn:schemas-upnp-org:device-1-0"}

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 2)
sock.bind((address, 0))
request = ("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
           "MAN: \"ssdp:discover\"\r\nMX: 1\r\nST: %s\r\n\r\n" % target).encode()
sock.sendto(request, ("239.255.255.250", 1900))
deadline = time.time() + seconds
seen = set()
while time.time() < deadline:
    sock.settimeout(max(0.05, deadline - time.time()))
    try:
        data = sock.recv(65536).decode("utf-8", "replace")
    except socket.timeout:
        break
    headers = {}
    for line in data.split("\r\n")[1:]:
        if ":" in line:
            key, value = line.split(":", 1)
            headers[key.strip().lower()] = value.strip()
    key = (headers.get("usn"), headers.get("st"))
    if key in seen:
        continue
    seen.add(key)
    answer = {"http_server": "", "deviceType": "", "friendlyName": "", "UDN": "",
              "modelName": "", "manufacturer": "", "error": ""}
    answer.update({"st": headers.get("st", ""), "usn": headers.get("usn", ""),
              "server": headers.get("server", ""), "cache": headers.get("cache-control", ""),
              "location": headers.get("location", "")})
    try:
        # The link is private: no proxy of the environment is reachable from it.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(answer["location"], timeout=5) as reply:
            answer["http_server"] = reply.headers.get("Server", "")
            root = ET.fromstring(reply.read())
        device = root.find("d:device", NS)
        for field in ("deviceType", "friendlyName", "UDN", "modelName", "manufacturer"):
            answer[field] = device.findtext("d:" + field, default="", namespaces=NS)
    except Exception as error:  # the test reads the failure from the line
        answer["error"] = str(error)
    order = ("st", "usn", "server", "cache", "location", "http_server", "deviceType",
             "friendlyName", "UDN", "modelName", "manufacturer", "error")
    print("\t".join(answer[k].replace("\t", " ").replace("\n", " ") for k in order),
          flush=True)
