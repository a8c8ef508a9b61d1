#!/usr/bin/python3
"""Reads a DIDL-Lite document with GUPnP-AV's parser and prints one line an
object, fields split by tabs: kind, id, title, class, then for each res its
URI, protocolInfo, size and duration. Usage: gupnp_av_read.py FILE"""

import sys

import gi

gi.require_version("GUPnPAV", "1.0")
from gi.repository import GUPnPAV  # noqa: E402


def on_object(parser, obj):
    kind = "container" if isinstance(obj, GUPnPAV.DIDLLiteContainer) else "item"
    fields = [kind, obj.get_id() or "", obj.get_title() or "", obj.get_upnp_class() or ""]
    for res in obj.get_resources():
        info = res.get_protocol_info()
        fields += [res.get_uri() or "", info.to_string() if info else "", str(res.get_size64()),
                   str(res.get_duration())]
    print("\t".join(fields))


parser = GUPnPAV.DIDLLiteParser()
parser.connect("object-available", on_object)
with open(sys.argv[1], encoding="utf-8") as document:
    parser.parse_didl(document.read())
