#!/usr/bin/env python3
"""Reads the translations of an XLIFF 1.2 file as Angular's loader does: each unit's target by its id, a placeholder
by the id of its <x/>, and any other element in a target an error.
Usage: angular_xliff.py FILE. Output: one JSON object of id and translation ("error: " and the reason for a unit
that the loader refuses).
"""

import json
import sys
from xml.etree import ElementTree


def local(tag):
    return tag.rsplit("}", 1)[-1]


def text_of(target):
    parts = [target.text or ""]
    for child in target:
        if local(child.tag) != "x":
            raise ValueError(f"unexpected tag <{local(child.tag)}>")
        parts.append("{" + child.get("id") + "}")
        parts.append(child.tail or "")
    return "".join(parts)


def main():
    found = {}
    for unit in ElementTree.parse(sys.argv[1]).iter():
        if local(unit.tag) != "trans-unit":
            continue
        target = next((child for child in unit if local(child.tag) == "target"), None)
        if target is None:
            continue
        try:
            found[unit.get("id")] = text_of(target)
        except ValueError as error:
            found[unit.get("id")] = f"error: {error}"
    print(json.dumps(found, ensure_ascii=False, sort_keys=True))


if __name__ == "__main__":
    main()
