#!/usr/bin/env python3
"""Compares the files of a project with those built from its import, as the project's app looks its texts up.

  app_lookups.py android AAPT2 ORIGINAL_RES BUILT_RES
      Each folder is compiled and linked by aapt2, and every string and plural form of the original is looked up in the
      other's package, by name and configuration.
  app_lookups.py gettext ORIGINAL_FOLDER BUILT_FOLDER
      Each <name>.po is compiled by msgfmt and read by Python's gettext, and every entry of the original is looked up
      in the built catalogue of the same name, by its context and msgid, a plural for the counts 0 to 200 and a
      million. A built catalogue must pass `msgfmt -c` where the original does.
  app_lookups.py apple ORIGINAL_FOLDER BUILT_FOLDER
      Each <locale>.lproj's .strings and .stringsdict files are read as Foundation reads them, and every key of the
      original is looked up in the built folder's file of the same name: a text as it stands, a plural's format key
      with each of its variables in turn given each form the original has (the others showing "other"), each
      conversion numbered by the argument it takes as String(format:) takes them: the format key's in turn, a
      variable taking one, and a form's from its variable's own on. A change in nothing but the width or sign of
      integer conversions ("%d" built as "%lld") is marked "integer widths". The texts of each <locale>.lproj's .plist
      tables, of the String Catalogs (.xcstrings, each plural form) and of the XLIFF in each .xcloc are looked up by
      key too.
  app_lookups.py xliff ORIGINAL_FOLDER BUILT_FOLDER
      Each .xlf file is a domain, read as a loader by domain reads it: every unit's target by its resname, name or id
      (a 1.2 <trans-unit>, a 2.x <unit>), its source where it has none, a unit of a group (a plural's form) by the
      group's name and its own; every unit of the original is looked up in the built folder's file of the same path.

Printf conversions are compared as the formatter applies them, so "%s" and "%1$s" are the same text. Prints one JSON
object: "compared" (the lookups of the original) and "changed" (each [key, where, original, built]).
"""

import gettext
import glob
import json
import os
import pathlib
import plistlib
import re
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

CONVERSION = re.compile(r"%(?:(\d+)\$)?([-#+ 0,(<]*\d*(?:\.\d+)?)([a-zA-Z%])")


def positional(text, conversions=CONVERSION, first=1):
    """Numbers the arguments that a conversion takes in order, as the formatter does, the first `first`."""
    if text is None:
        return None
    counter = first - 1

    def number(match):
        nonlocal counter
        position, flags, conversion = match.groups()
        if conversion in "%n":
            return match.group(0)
        if position is None:
            counter += 1
            position = str(counter)
        return f"%{position}${flags}{conversion}"

    return conversions.sub(number, text)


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


STRINGS_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", '"': '"', "\\": "\\", "'": "'", "a": "\a",
                   "b": "\b", "f": "\f", "v": "\v"}
STRINGS_TOKEN = re.compile(r'\s+|/\*.*?\*/|//[^\n]*|"((?:[^"\\]|\\.)*)"|([A-Za-z0-9_.$:/-]+)|(.)', re.S)


def unescape_strings(text):
    def one(match):
        escaped = match[1]
        if escaped[0] in "uU":
            return chr(int(escaped[1:], 16))
        return STRINGS_ESCAPES.get(escaped, escaped)

    return re.sub(r"\\([uU][0-9a-fA-F]{4}|.)", one, text, flags=re.S)


def read_strings(path):
    """A .strings file's keys and texts: UTF-16 when it starts with a byte-order mark, else UTF-8."""
    data = path.read_bytes()
    text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8-sig")
    tokens = []
    for match in STRINGS_TOKEN.finditer(text):
        if match[1] is not None:
            tokens.append(("string", unescape_strings(match[1])))
        elif match[2] is not None:
            tokens.append(("string", match[2]))
        elif match[3] is not None:
            tokens.append(("mark", match[3]))
    found = {}
    at = 0
    while at < len(tokens):
        key = tokens[at][1]
        if tokens[at + 1] == ("mark", ";"):
            found[key], at = key, at + 2
            continue
        assert tokens[at + 1] == ("mark", "=") and tokens[at + 3] == ("mark", ";"), f"{path}: {tokens[at:at + 4]}"
        found[key], at = tokens[at + 2][1], at + 4
    return found


VARIABLE = re.compile(r"%(?:(\d+)\$)?#@(\w+)@")


def plural_views(entry):
    """(variable's place, category) to the format key with that variable's form, the others' "other", every
    conversion numbered by the argument it takes: the format key's in turn, a variable taking one, and a form's from
    its variable's own on."""
    format_key = apple_positional(entry["NSStringLocalizedFormatKey"])
    variables = [(match[2], int(match[1])) for match in VARIABLE.finditer(format_key)]
    forms = lambda name, first: {k: apple_positional(v, first) for k, v in entry.get(name, {}).items()
                                 if not k.startswith("NSString")}
    views = {}
    for place, (name, first) in enumerate(variables):
        for category, form in forms(name, first).items():
            shown = [form if i == place else forms(other, at).get("other", "")
                     for i, (other, at) in enumerate(variables)]
            parts = iter(shown)
            views[(place, category)] = VARIABLE.sub(lambda _: next(parts), format_key)
    return views


APPLE_CONVERSION = re.compile(r"%(?:(\d+)\$)?([-#+ 0,]*\d*(?:\.\d+)?(?:hh|h|ll|l|q|z|t|j)?)([@a-zA-Z%])")


def apple_positional(text, first=1):
    return positional(text, APPLE_CONVERSION, first)


INTEGER = re.compile(r"%(\d+)\$(?:hh|h|ll|l|q|z|t|j)?[diu]")


def integers_alike(text):
    """The text with every integer conversion spelled alike, whatever its width and sign."""
    return INTEGER.sub(lambda match: f"%{match[1]}$d", apple_positional(text))


def catalog_texts(path):
    """A String Catalog's texts by (locale, key, plural category or None)."""
    texts = {}
    for key, record in json.loads(pathlib.Path(path).read_text("utf-8")).get("strings", {}).items():
        for locale, localization in record.get("localizations", {}).items():
            plural = localization.get("variations", {}).get("plural")
            for category, holder in plural.items() if plural else [(None, localization)]:
                if "stringUnit" in holder:
                    texts[(locale, key, category)] = holder["stringUnit"]["value"]
    return texts


def apple_table_texts(folder):
    """The texts of a folder's property-list tables, String Catalogs and Xcode catalogs' XLIFF, by (file, locale, key,
    plural category or None)."""
    texts = {}
    for path in glob.glob(os.path.join(folder, "*.lproj", "*.plist")):
        locale, name = pathlib.Path(path).parts[-2:]
        for key, text in plistlib.loads(pathlib.Path(path).read_bytes()).items():
            texts[(name, locale, key, None)] = text
    for path in glob.glob(os.path.join(folder, "*.xcstrings")):
        for (locale, key, category), text in catalog_texts(path).items():
            texts[(os.path.basename(path), locale, key, category)] = text
    for path in glob.glob(os.path.join(folder, "*.xcloc", "Localized Contents", "*.xliff")):
        for key, text in xliff_texts(path).items():
            texts[("xcloc", pathlib.Path(path).stem, key, None)] = text
    return texts


def apple_lookups(original, built):
    compared = 0
    changed = []
    got = apple_table_texts(built)
    for (name, locale, key, category), text in sorted(apple_table_texts(original).items(), key=str):
        compared += 1
        if apple_positional(got.get((name, locale, key, category))) != apple_positional(text):
            changed.append([key, f"{locale}/{name}" + (f" {category}" if category else ""), text,
                            got.get((name, locale, key, category))])
    for folder in sorted(glob.glob(os.path.join(original, "*.lproj"))):
        locale = os.path.basename(folder)
        for path in sorted(glob.glob(os.path.join(folder, "*.strings*"))):
            name = os.path.basename(path)
            other_path = os.path.join(built, locale, name)
            exists = os.path.exists(other_path)
            if name.endswith(".stringsdict"):
                wanted = {key: plural_views(entry) for key, entry in plistlib.loads(open(path, "rb").read()).items()}
                got = ({key: plural_views(entry) for key, entry in plistlib.loads(open(other_path, "rb").read()).items()}
                       if exists else {})
                asks = [(key, view) for key in wanted for view in wanted[key]]
                look = lambda side, key, view: side.get(key, {}).get(view)
            else:
                wanted, got = read_strings(pathlib.Path(path)), read_strings(pathlib.Path(other_path)) if exists else {}
                asks = [(key, None) for key in wanted]
                look = lambda side, key, view: side.get(key)
            for key, view in asks:
                compared += 1
                text, other = look(wanted, key, view), look(got, key, view)
                if apple_positional(other) != apple_positional(text):
                    where = f"{locale}/{name}" + (f" {view[0]}:{view[1]}" if view else "")
                    widths = other is not None and integers_alike(other) == integers_alike(text)
                    changed.append([key, where, text, other] + (["integer widths"] if widths else []))
    return {"compared": compared, "changed": changed}


def xliff_texts(path):
    local = lambda element: element.tag.rsplit("}", 1)[-1]
    name = lambda element: element.get("resname") or element.get("name") or element.get("id")
    texts = {}

    def walk(element, group):
        for child in element:
            if local(child) == "group":
                walk(child, name(child))
            elif local(child) in ("trans-unit", "unit"):
                found = {local(part): "".join(part.itertext()) for part in child.iter()
                         if local(part) in ("source", "target")}
                if found:
                    texts[f"{group}.{name(child)}" if group else name(child)] = found.get("target", found.get("source"))
            else:
                walk(child, group)

    walk(ElementTree.parse(path).getroot(), None)
    return texts


def xliff_lookups(original, built):
    compared = 0
    changed = []
    for path in sorted(glob.glob(os.path.join(original, "**", "*.xlf"), recursive=True)):
        name = os.path.relpath(path, original)
        other_path = os.path.join(built, name)
        got = xliff_texts(other_path) if os.path.exists(other_path) else {}
        for key, text in xliff_texts(path).items():
            compared += 1
            if got.get(key) != text:
                changed.append([key, name, text, got.get(key)])
    return {"compared": compared, "changed": changed}


def main():
    kind, *arguments = sys.argv[1:]
    report = {"android": android, "gettext": gettext_lookups, "apple": apple_lookups, "xliff": xliff_lookups}[kind](*arguments)
    print(json.dumps(report, ensure_ascii=False))


main()
