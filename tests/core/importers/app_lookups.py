#!/usr/bin/env python3
"""Compares the files of a project with those built from its import, as the project's app looks its texts up.

  app_lookups.py android AAPT2 ORIGINAL_RES BUILT_RES
      Each folder is compiled and linked by aapt2, and every string and plural form of the original is looked up in the
      other's package, by name and configuration.
  app_lookups.py gettext ORIGINAL_FOLDER BUILT_FOLDER
      Each <name>.po is compiled by msgfmt and read by Python's gettext, and every entry of the original is looked up
      in the built catalogue of the same name, by its context and msgid, a plural for the counts 0 to 200 and a
      million. A built catalogue must pass `msgfmt -c` where the original does.

Printf conversions are compared as the formatter applies them, so "%s" and "%1$s" are the same text. Prints one JSON
object: "compared" (the lookups of the original) and "changed" (each [key, where, original, built]).
"""

import gettext
import glob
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


def android(aapt2, original, built):
    wanted = lookups(dump(aapt2, original))
    got = lookups(dump(aapt2, built))
    changed = []
    for (resource, config, quantity), text in sorted(wanted.items()):
        other = got.get((resource, config, quantity))
        if other is None or positional(other) != positional(text):
            changed.append([resource + (f"[{quantity}]" if quantity else ""), config, text, other])
    return {"compared": len(wanted), "changed": changed}


def catalogue(path, folder, checked=False):
    """The compiled catalogue; with `checked`, msgfmt checks its formats and header too, and must find them sound."""
    mo = os.path.join(folder, os.path.basename(path)[:-3] + ".mo")
    compiled = subprocess.run(["msgfmt"] + (["-c"] if checked else []) + ["-o", mo, path], capture_output=True,
                              text=True)
    if compiled.returncode != 0:
        sys.exit(f"msgfmt refuses {path}: {compiled.stderr}")
    with open(mo, "rb") as file:
        return gettext.GNUTranslations(file)


def passes_checks(path):
    return subprocess.run(["msgfmt", "-c", "-o", os.devnull, path], capture_output=True).returncode == 0


COUNTS = list(range(201)) + [1000000]


def look(translations, context, msgid, count):
    """What the program shows: `count` is () for a text, (n,) for a plural."""
    if translations is None:
        return None
    if context is None:
        return translations.ngettext(msgid, msgid, *count) if count else translations.gettext(msgid)
    return translations.npgettext(context, msgid, msgid, *count) if count else translations.pgettext(context, msgid)


def gettext_lookups(original, built):
    compared = 0
    changed = []
    with tempfile.TemporaryDirectory() as folder:
        for side in ("original", "built"):
            os.makedirs(os.path.join(folder, side))
        for path in sorted(glob.glob(os.path.join(original, "**", "*.po"), recursive=True)):
            name = os.path.basename(path)
            wanted = catalogue(path, os.path.join(folder, "original"))
            built_path = os.path.join(built, name)
            # A catalogue that passes msgfmt's checks is built into one that passes them too.
            got = (catalogue(built_path, os.path.join(folder, "built"), passes_checks(path))
                   if os.path.exists(built_path) else None)
            keys = {key if isinstance(key, str) else key[0] for key in wanted._catalog if key != ""}
            for key in sorted(keys):
                context, _, msgid = key.rpartition("\x04") if "\x04" in key else (None, None, key)
                plural = (key, 0) in wanted._catalog
                asks = [(n,) for n in COUNTS] if plural else [()]
                for ask in asks:
                    compared += 1
                    text, other = look(wanted, context, msgid, ask), look(got, context, msgid, ask)
                    if other is None or positional(other) != positional(text):
                        changed.append([key.replace("\x04", " | "), name + (f" n={ask[0]}" if ask else ""), text,
                                        other])
    return {"compared": compared, "changed": changed}


def main():
    kind, *arguments = sys.argv[1:]
    report = android(*arguments) if kind == "android" else gettext_lookups(*arguments)
    print(json.dumps(report, ensure_ascii=False))


main()
