#!/usr/bin/python3
"""Reads the lines of gena.py from EVENTS_FILE and parses the metadata of
each LastChange with GUPnP-AV's DIDL-Lite parser; prints one tab-separated
line per object: "meta TITLE CLASS".
Usage: lastchange.py EVENTS_FILE"""

import sys
import xml.etree.ElementTree as ET

import gi
gi.require_version("GUPnPAV", "1.0")
from gi.repository import GUPnPAV

AVT = "{urn:schemas-upnp-org:metadata-1-0/AVT/}"
for line in open(sys.argv[1], encoding="utf-8"):
    fields = line.rstrip("\n").split("\t")
    if len(fields) < 4 or fields[0] != "event" or fields[2] != "LastChange":
        continue
    try:
        event = ET.fromstring(fields[3])
    except ET.ParseError:
        continue
    for meta in event.iter(AVT + "CurrentTrackMetaData"):
        text = meta.get("val", "")
        if not text:
            continue
        parser = GUPnPAV.DIDLLiteParser()
        found = []
        parser.connect("object-available", lambda p, o: found.append(o))
        try:
            parser.parse_didl(text)
        except Exception as error:
            print("error\t%s" % error)
            continue
        for o in found:
            print("meta\t%s\t%s" % (o.get_title(), o.get_upnp_class()), flush=True)
