#!/usr/bin/python3
"""Sends COUNT AVTransport actions, Pause and Play in turn, to CONTROL_URL as
fast as the renderer answers, each on a fresh connection with a time-out.
Prints "sent N answered A failed F" at the end.
Usage: flood.py CONTROL_URL COUNT"""

import sys
import urllib.error
import urllib.request

url, count = sys.argv[1], int(sys.argv[2])
service = "urn:schemas-upnp-org:service:AVTransport:1"
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
answered = failed = 0
for i in range(count):
    action = "Pause" if i % 2 == 0 else "Play"
    extra = "<Speed>1</Speed>" if action == "Play" else ""
    body = ('<?xml version="1.0" encoding="utf-8"?>'
            '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
            '<u:%s xmlns:u="%s"><InstanceID>0</InstanceID>%s</u:%s></s:Body></s:Envelope>'
            % (action, service, extra, action))
    request = urllib.request.Request(url, data=body.encode(), method="POST")
    request.add_header("Content-Type", 'text/xml; charset="utf-8"')
    request.add_header("SOAPACTION", '"%s#%s"' % (service, action))
    try:
        with opener.open(request, timeout=15) as reply:
            reply.read()
            answered += 1
    except (urllib.error.URLError, OSError):
        failed += 1
print("sent %d answered %d failed %d" % (count, answered, failed), flush=True)
