#!/usr/bin/python3
"""Holds a JSONRPC.Introspect document to JSON Schema draft 3 with
python3-jsonschema.

Usage: DescriptionCheck.py INTROSPECT.json METHODS [LIST.json...]

Every type, every parameter and every "returns" must be a valid draft 3
schema; every "$ref" and "extends" must name an entry of "types"; every
"default" must validate against the schema it stands in (references
resolved to their types) and lie in its "enum". The document must hold
METHODS methods (a negative number: any). The lists of texts, when given,
have each default they write checked the same way against the document's
types. Exit 0 when all hold; each fault is printed.
"""
import json
import sys

import jsonschema

# Values that keep their own meaning inside a schema: not walked as schemas.
VALUES = ("enum", "enums", "default")

# Defaults outside their own schema on purpose: they tell a handler that
# the member was left out (an identifier, a position or an amount of -1, no
# settings filter), or that a piece of art is to be left as it is (the empty
# string). The document repeats them wherever those types are named, and
# gives null to every optional member of a union written without one.
LEFT_OUT = (-1, "", None)
WRITTEN_LEFT_OUT = {
    "type List.Amount": -1,
    "type Library.Id": -1,
    "type Playlist.Id": -1,
    "type Playlist.Position": -1,
    "type Player.Id": -1,
    "type Media.Artwork.Set.thumb": "",
    "type Media.Artwork.Set.poster": "",
    "type Media.Artwork.Set.banner": "",
    "type Media.Artwork.Set.fanart": "",
    "VideoLibrary.GetEpisodes param 2 (season)": -1,
    "Settings.GetSettings param 2 (filter)": None,
    "VideoLibrary.OnUpdate param 2 (data).playcount": -1,
}


def is_left_out(value, allowed):
    return any(value is mark or (type(value) is type(mark) and value == mark) for mark in allowed)


def translate(schema):
    """Our "extends" names registered types; draft 3 wants schemas there."""
    if isinstance(schema, list):
        return [translate(element) for element in schema]
    if not isinstance(schema, dict):
        return schema
    out = {}
    for key, value in schema.items():
        if key == "extends":
            names = [value] if isinstance(value, str) else value
            out[key] = [{"$ref": name} for name in names]
        elif key in VALUES:
            out[key] = value
        elif key == "enums":
            out["enum"] = value
        else:
            out[key] = translate(value)
    return out


def subschemas(schema, where):
    """Each schema object reachable from schema, with where it sits."""
    if isinstance(schema, list):
        for index, element in enumerate(schema):
            yield from subschemas(element, "%s[%d]" % (where, index))
        return
    if not isinstance(schema, dict):
        return
    yield schema, where
    for key, value in schema.items():
        if key in VALUES or key == "extends":
            continue
        if key == "properties" and isinstance(value, dict):
            for name, member in value.items():
                yield from subschemas(member, "%s.%s" % (where, name))
        else:
            yield from subschemas(value, "%s/%s" % (where, key))


def written_left_out(value, at):
    return at in WRITTEN_LEFT_OUT and is_left_out(value, (WRITTEN_LEFT_OUT[at],))


def check_default(part, at, store, left_out, faults):
    if "default" not in part:
        return
    default = part["default"]
    enum = part.get("enum", part.get("enums"))
    if enum is not None and default not in enum:
        faults.append("%s: default %r is not in its enum" % (at, default))
    # "required" with another value than true reads as not required.
    checked = {key: value for key, value in part.items()
               if key != "default" and not (key == "required" and value is not True)}
    checked = translate(checked)
    resolver = jsonschema.RefResolver("", checked, store=store)
    try:
        jsonschema.Draft3Validator(checked, resolver=resolver).validate(default)
    except jsonschema.ValidationError as error:
        if not left_out(default, at):
            faults.append("%s: default %r: %s" % (at, default, error.message))
    except jsonschema.RefResolutionError as error:
        faults.append("%s: %s" % (at, error))


def main(path, methods_wanted, lists):
    with open(path, encoding="utf-8") as source:
        document = json.load(source)
    faults = []
    types = document["types"]
    store = {name: translate(schema) for name, schema in types.items()}

    schemas = [(schema, "type " + name) for name, schema in types.items()]
    for name, method in document["methods"].items():
        for index, param in enumerate(method.get("params", [])):
            schemas.append((param, "%s param %d (%s)" % (name, index + 1, param.get("name"))))
        schemas.append((method.get("returns"), name + " returns"))
    if methods_wanted >= 0 and len(document["methods"]) != methods_wanted:
        faults.append("%d methods, not %d" % (len(document["methods"]), methods_wanted))

    for schema, where in schemas:
        if schema is None:
            continue
        translated = translate(schema)
        try:
            jsonschema.Draft3Validator.check_schema(translated)
        except jsonschema.SchemaError as error:
            faults.append("%s: %s" % (where, error.message))
            continue
        for part, at in subschemas(schema, where):
            names = []
            if isinstance(part.get("$ref"), str):
                names.append(part["$ref"])
            extends = part.get("extends")
            if extends is not None:
                names.extend([extends] if isinstance(extends, str) else extends)
            for name in names:
                if name not in types:
                    faults.append("%s: %s names no type" % (at, name))
            check_default(part, at, store, lambda value, at: is_left_out(value, LEFT_OUT),
                          faults)

    for path in lists:
        with open(path, encoding="utf-8") as source:
            entries = json.load(source)
        for entry in entries:
            ((name, definition),) = entry.items()
            if definition.get("type") in ("method", "notification"):
                written = [(param, "%s param %d (%s)" % (name, index + 1, param.get("name")))
                           for index, param in enumerate(definition.get("params", []))]
                written.append((definition.get("returns"), name + " returns"))
            else:
                written = [(definition, "type " + name)]
            for schema, where in written:
                for part, at in subschemas(schema, where):
                    check_default(part, at, store, written_left_out, faults)

    for fault in faults:
        print(fault)
    print("%d schemas checked, %d faults" % (len(schemas), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), sys.argv[3:]))
