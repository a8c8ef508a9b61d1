#!/usr/bin/python3
"""One SOAP action of a UPnP service, written by hand with urllib.
Usage: soap.py CONTROL_URL SERVICE_TYPE ACTION [-H Name:Value]... [ARG=VALUE]...
Prints one tab-separated line a fact: "error CODE TEXT" for a SOAP fault;
else "ok", then "arg NAME VALUE" for each output argument (newlines as spaces), and
for a DIDL-Lite Result "object ID PARENT CLASS TITLE DATE REFID GENRE
EPISODE PROGRAM ALBUM RESCOUNT PROTOCOLINFO URL" for each object, or
"didlerror TEXT" when it does not parse."""

import sys
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

url, service, action = sys.argv[1:4]
headers = {}
arguments = []
rest = sys.argv[4:]
i = 0
while i < len(rest):
    if rest[i] == "-H":
        name, value = rest[i + 1].split(":", 1)
        headers[name] = value
        i += 2
        continue
    name, value = rest[i].split("=", 1)
    arguments.append((name, value))
    i += 1

body = ('<?xml version="1.0" encoding="utf-8"?>'
        '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
        's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
        '<u:%s xmlns:u="%s">%s</u:%s></s:Body></s:Envelope>' % (
            action, service,
            "".join("<%s>%s</%s>" % (n, escape(v), n) for n, v in arguments), action))
request = urllib.request.Request(url, data=body.encode(), method="POST")
request.add_header("Content-Type", 'text/xml; charset="utf-8"')
request.add_header("SOAPACTION", '"%s#%s"' % (service, action))
for name, value in headers.items():
    request.add_header(name, value)
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
try:
    with opener.open(request, timeout=30) as reply:
        root = ET.fromstring(reply.read())
except urllib.error.HTTPError as error:
    root = ET.fromstring(error.read())
    code = root.find(".//{urn:schemas-upnp-org:control-1-0}errorCode")
    text = root.find(".//{urn:schemas-upnp-org:control-1-0}errorDescription")
    print("error\t%s\t%s" % (code.text if code is not None else error.code,
                              text.text if text is not None else ""))
    sys.exit(0)

def clean(text):
    return (text or "").replace("\t", " ").replace("\r", " ").replace("\n", " ")

body = root.find("{http://schemas.xmlsoap.org/soap/envelope/}Body")
outputs = {child.tag.split("}")[-1]: child.text or "" for child in body[0]}
print("ok")
for name, value in outputs.items():
    print("arg\t%s\t%s" % (name, clean(value)))
if "Result" in outputs:
    NS = {"d": "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/",
          "dc": "http://purl.org/dc/elements/1.1/",
          "upnp": "urn:schemas-upnp-org:metadata-1-0/upnp/"}
    try:
        didl = ET.fromstring(outputs["Result"])
    except ET.ParseError as error:
        print("didlerror\t%s" % error)
        sys.exit(0)
    for element in didl:
        res = element.findall("d:res", NS)
        fields = [element.get("id"), element.get("parentID"),
                  element.findtext("upnp:class", "", NS), element.findtext("dc:title", "", NS),
                  element.findtext("dc:date", "", NS), element.get("refID", ""),
                  element.findtext("upnp:genre", "", NS),
                  element.findtext("upnp:episodeNumber", "", NS),
                  element.findtext("upnp:programTitle", "", NS),
                  element.findtext("upnp:album", "", NS), str(len(res)),
                  res[0].get("protocolInfo", "") if res else "",
                  res[0].text if res else ""]
        print("object\t" + "\t".join(clean(f) for f in fields))
