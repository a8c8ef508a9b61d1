#!/usr/bin/python3
"""Reads the replies of a run with Python's json module and holds each result
to its method's "returns" with jsonschema's draft 3 validator.

The input holds the introspection document ("types", "methods") and the
replies, each with the method it answers and, for a compact reply, the text
it must equal as JSON. Exit 0 when all hold; each fault is printed.
"""
import json
import sys

import jsonschema


# The form of a type that another extends: its properties and their checks
# without its own additionalProperties, which the extending type decides.
Extended = "~extended"


def inherited(names, raw, seen=()):
    """The properties of the named types and of the types they extend."""
    properties = {}
    for name in [names] if isinstance(names, str) else names:
        base = raw.get(name)
        if not isinstance(base, dict) or name in seen:
            continue
        if "extends" in base:
            properties.update(inherited(base["extends"], raw, seen + (name,)))
        properties.update(base.get("properties", {}))
    return properties


def translate(schema, raw=None):
    """Our "extends" names registered types; draft 3 wants schemas there.
    A type that extends another declares the other's properties too, as
    the program's own check holds it: additionalProperties false refuses
    only what neither declares."""
    if isinstance(schema, list):
        return [translate(element, raw) for element in schema]
    if not isinstance(schema, dict):
        return schema
    out = {}
    for key, value in schema.items():
        if key == "extends":
            names = [value] if isinstance(value, str) else value
            out[key] = [{"$ref": name + Extended} for name in names]
        elif key in ("enum", "enums", "default"):
            out[key] = value
        else:
            out[key] = translate(value, raw)
    if raw is not None and "extends" in schema and schema.get("additionalProperties") is False:
        declared = dict(inherited(schema["extends"], raw))
        declared.update(schema.get("properties", {}))
        out["properties"] = translate(declared, raw)
    return out


def main(path):
    with open(path, encoding="utf-8") as source:
        run = json.load(source)
    faults = []
    types = {name: translate(schema, run["types"]) for name, schema in run["types"].items()}
    for name in list(types):
        if isinstance(types[name], dict):
            relaxed = dict(types[name])
            relaxed.pop("additionalProperties", None)
            types[name + Extended] = relaxed
    for name, schema in types.items():
        try:
            jsonschema.Draft3Validator.check_schema(schema)
        except jsonschema.SchemaError as error:
            faults.append("type %s: %s" % (name, error.message))

    methods = {name.lower(): method for name, method in run["methods"].items()}
    checked = 0
    for entry in run["replies"]:
        try:
            reply = json.loads(entry["reply"])
        except ValueError as error:
            faults.append("not JSON (%s): %r" % (error, entry["reply"]))
            continue
        if entry.get("expected") is not None and reply != json.loads(entry["expected"]):
            faults.append("%r is not %r" % (entry["reply"], entry["expected"]))
        method = methods.get((entry.get("method") or "").lower())
        answers = reply if isinstance(reply, list) else [reply]
        for answer in answers:
            if method is None or not isinstance(answer, dict) or "result" not in answer:
                continue
            schema = translate(method["returns"], run["types"])
            resolver = jsonschema.RefResolver("", schema, store=types)
            validator = jsonschema.Draft3Validator(schema, resolver=resolver)
            for error in validator.iter_errors(answer["result"]):
                faults.append("%s: %s in %s" % (entry["method"], error.message, entry["reply"]))
            checked += 1
    for fault in faults:
        print(fault)
    print("%d types, %d results checked, %d faults" % (len(types), checked, len(faults)))
    return 1 if faults or not types else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
