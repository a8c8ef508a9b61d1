#!/usr/bin/python3
"""A DIDL-Lite document read by GUPnP-AV's parser, as a control point on
GUPnP reads it. Usage: didl.py FILE
Prints "object ID TITLE RESCOUNT" (tab-separated) for each object, or
"error TEXT" when the parser refuses the document."""

import sys

import gi

gi.require_version("GUPnPAV", "1.0")
from gi.repository import GLib, GUPnPAV  # noqa: E402

with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
objects = []
parser = GUPnPAV.DIDLLiteParser()
parser.connect("object-available", lambda _, found: objects.append(found))
try:
    parser.parse_didl(text)
except GLib.Error as error:
    print("error\t%s" % error.message.replace("\t", " ").replace("\n", " "))
    sys.exit(0)
for found in objects:
    fields = [found.get_id() or "", found.get_title() or "", str(len(found.get_resources()))]
    print("object\t" + "\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields))
