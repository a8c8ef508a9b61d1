#!/usr/bin/python3
"""A control point on GUPnP: finds the media server of that UDN on the
interface of ADDRESS, browses the objects given, searches the whole tree
for video items and subscribes to the ContentDirectory's events, answers
read by GUPnP-AV's DIDL-Lite parser.
Usage: controlpoint.py ADDRESS UDN SECONDS OBJECT_ID...
Prints tab-separated lines, flushed as they come: "found NAME", "browse ID
OBJECT_ID TITLE CLASS" for each object of each listing ("browse ID" alone
for an empty one), "search OBJECT_ID TITLE CLASS", "error ACTION TEXT",
"subscribed", "resubscribed" when no event came within 10 seconds, then
"event NAME VALUE" for each evented variable until SECONDS have passed
since the subscription."""

import sys

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GUPnPAV", "1.0")
gi.require_version("GSSDP", "1.6")
from gi.repository import Gio, GLib, GObject, GSSDP, GUPnP, GUPnPAV  # noqa: E402

address, udn, seconds, browsed = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4:]
DIRECTORY = "urn:schemas-upnp-org:service:ContentDirectory:1"
loop = GLib.MainLoop()
kept = []


def say(*fields):
    print("\t".join(str(f).replace("\t", " ").replace("\n", " ") for f in fields), flush=True)


def objects_of(didl):
    found = []
    parser = GUPnPAV.DIDLLiteParser()
    parser.connect("object-available", lambda _, o: found.append(o))
    parser.parse_didl(didl)
    return found


def call(proxy, action, names, values):
    request = GUPnP.ServiceProxyAction.new_from_list(action, names, values)
    try:
        proxy.call_action(request, None)
        ok, results = request.get_result_list(["Result", "NumberReturned", "TotalMatches"],
                                              [GObject.TYPE_STRING, GObject.TYPE_UINT,
                                               GObject.TYPE_UINT])
    except GLib.Error as error:
        say("error", action, error.message)
        return None
    return objects_of(results[0]) if ok else None


heard = []


def on_event(_proxy, variable, value, *_):
    heard.append(variable)
    say("event", variable, value)


# Now and then no first event reaches GUPnP's subscription (seen under
# load, cause not found): once, subscribe again.
def resubscribe(proxy):
    if not heard:
        say("resubscribed")
        proxy.set_subscribed(False)
        proxy.set_subscribed(True)
    return False


def on_server(_point, device):
    if device.get_udn() != udn or kept:
        return
    proxy = device.get_service(DIRECTORY)
    if proxy is None:
        return
    kept.append(proxy)
    say("found", device.get_friendly_name())
    for object_id in browsed:
        objects = call(proxy, "Browse",
                       ["ObjectID", "BrowseFlag", "Filter", "StartingIndex", "RequestedCount",
                        "SortCriteria"],
                       [object_id, "BrowseDirectChildren", "*", 0, 0, ""])
        if objects is not None and not objects:
            say("browse", object_id)
        for found in objects or []:
            say("browse", object_id, found.get_id(), found.get_title(), found.get_upnp_class())
    objects = call(proxy, "Search",
                   ["ContainerID", "SearchCriteria", "Filter", "StartingIndex", "RequestedCount",
                    "SortCriteria"],
                   ["0", 'upnp:class derivedfrom "object.item.videoItem"', "*", 0, 0, ""])
    for found in objects or []:
        say("search", found.get_id(), found.get_title(), found.get_upnp_class())
    for variable in ("SystemUpdateID", "ContainerUpdateIDs"):
        proxy.add_notify(variable, GObject.TYPE_STRING, on_event, None)
    proxy.connect("subscription-lost", lambda _, error: say("error", "subscription",
                                                            error.message))
    proxy.set_subscribed(True)
    say("subscribed")
    GLib.timeout_add_seconds(10, resubscribe, proxy)
    GLib.timeout_add(int(seconds * 1000), loop.quit)


context = GUPnP.Context.new_for_address(Gio.InetAddress.new_from_string(address), 0,
                                        GSSDP.UDAVersion.VERSION_1_0)
point = GUPnP.ControlPoint.new(context, "urn:schemas-upnp-org:device:MediaServer:1")
point.connect("device-proxy-available", on_server)
point.set_active(True)
# Gives up when that server does not answer within a minute.
GLib.timeout_add_seconds(60, lambda: kept or loop.quit())
loop.run()
