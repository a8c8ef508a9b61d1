#!/usr/bin/python3
"""Holds announcements of the bus to the "data" parameter of their
notification in a JSONRPC.Introspect document, with jsonschema's draft 3
validator (references resolved to the document's types).

Usage: AnnouncementCheck.py INTROSPECT.json ANNOUNCEMENTS.json

The announcements are a JSON array of {"name": "Flag.Message", "data": ...}.
Exit 0 when each holds; each fault is printed.
"""
import json
import os
import sys

import jsonschema

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from DescriptionCheck import translate  # noqa: E402


def main(document_path, announcements_path):
    with open(document_path, encoding="utf-8") as source:
        document = json.load(source)
    with open(announcements_path, encoding="utf-8") as source:
        announcements = json.load(source)
    store = {name: translate(schema) for name, schema in document["types"].items()}
    faults = []
    for announcement in announcements:
        name = announcement["name"]
        notification = document["notifications"].get(name)
        if notification is None:
            faults.append("%s: no such notification" % name)
            continue
        params = [param for param in notification["params"] if param.get("name") == "data"]
        schema = translate(params[0])
        resolver = jsonschema.RefResolver("", schema, store=store)
        for error in jsonschema.Draft3Validator(schema, resolver=resolver).iter_errors(
                announcement["data"]):
            faults.append("%s %s: %s at %s" % (name, json.dumps(announcement["data"]),
                                               error.message, list(error.absolute_path)))
    for fault in faults:
        print(fault)
    print("%d announcements checked, %d faults" % (len(announcements), len(faults)))
    return 1 if faults or not announcements else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
