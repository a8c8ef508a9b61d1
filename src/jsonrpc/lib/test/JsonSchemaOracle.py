#!/usr/bin/python3
"""Feeds the CheckValue table to jsonschema's draft 3 validator.

Exit 0 when jsonschema accepts exactly the values the table accepts, apart
from the rows marked as deliberate differences, where it must disagree.
"""
import json
import sys

import jsonschema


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
        elif key in ("enum", "default"):
            out[key] = value
        else:
            out[key] = translate(value)
    return out


def main(path):
    with open(path, encoding="utf-8") as table:
        cases = json.load(table)
    store = {name: translate(schema) for name, schema in cases["types"].items()}
    wrong = 0
    for index, case in enumerate(cases["cases"]):
        schema = translate(case["schema"])
        resolver = jsonschema.RefResolver("", schema, store=store)
        accepted = jsonschema.Draft3Validator(schema, resolver=resolver).is_valid(case["value"])
        ours = case["status"] == 0
        differs = "difference" in case
        if (accepted != ours) != differs:
            wrong += 1
            print("row %d: jsonschema %s, the table %s%s: %s" % (
                index, "accepts" if accepted else "refuses", "accepts" if ours else "refuses",
                " (a marked difference)" if differs else "", json.dumps(case)))
    print("%d rows, %d disagreements" % (len(cases["cases"]), wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
