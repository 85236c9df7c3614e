#!/usr/bin/env python3
"""Compares two Android resource folders as an app sees them: each is compiled and linked by aapt2, and every string
and plural form of the original is looked up in the other's package, by name and configuration.

Printf conversions are compared as Java's formatter applies them, so "%s" and "%1$s" are the same lookup. Prints one
JSON object: "compared" (the lookups of the original) and "changed" (each [resource, configuration, original, built]).
Usage: android_resources.py AAPT2 ORIGINAL_RES BUILT_RES
"""

import json
import os
import re
import subprocess
import sys
import tempfile

CONVERSION = re.compile(r"%(?:(\d+)\$)?([-#+ 0,(<]*\d*(?:\.\d+)?)([a-zA-Z%])")


def positional(text):
    """Numbers the arguments that a conversion takes in order, as the formatter does."""
    counter = 0

    def number(match):
        nonlocal counter
        position, flags, conversion = match.groups()
        if conversion in "%n":
            return match.group(0)
        if position is None:
            counter += 1
            position = str(counter)
        return f"%{position}${flags}{conversion}"

    return CONVERSION.sub(number, text)


def dump(aapt2, res):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "AndroidManifest.xml"), "w") as manifest:
            manifest.write('<manifest package="app.compared"/>')
        run = lambda *command: subprocess.run(command, cwd=folder, check=True, capture_output=True, text=True).stdout
        run(aapt2, "compile", "--dir", res, "-o", "compiled.zip")
        run(aapt2, "link", "--manifest", "AndroidManifest.xml", "-o", "app.apk", "compiled.zip")
        return run(aapt2, "dump", "resources", "app.apk")


def lookups(listing):
    """(resource, configuration, quantity) to the text aapt2 stored."""
    found = {}
    resource = config = None
    for line in listing.splitlines():
        stripped = line.strip()
        if stripped.startswith("resource 0x"):
            resource = stripped.split()[2]
            config = None
            continue
        if resource is None or not (resource.startswith("string/") or resource.startswith("plurals/")):
            continue
        heading = re.match(r'\(([^)]*)\) (.*)$', stripped)
        if heading:
            config, rest = heading.groups()
            if rest.startswith('"'):
                found[(resource, config, "")] = rest
            continue
        form = re.match(r'(zero|one|two|few|many|other)=(.*)$', stripped)
        if form and config is not None:
            found[(resource, config, form.group(1))] = form.group(2)
    return found


def main():
    aapt2, original, built = sys.argv[1:4]
    wanted = lookups(dump(aapt2, original))
    got = lookups(dump(aapt2, built))
    changed = []
    for (resource, config, quantity), text in sorted(wanted.items()):
        other = got.get((resource, config, quantity))
        if other is None or positional(other) != positional(text):
            changed.append([resource + (f"[{quantity}]" if quantity else ""), config, text, other])
    print(json.dumps({"compared": len(wanted), "changed": changed}, ensure_ascii=False))


main()
