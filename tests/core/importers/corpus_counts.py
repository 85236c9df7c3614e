#!/usr/bin/env python3
"""Counts the messages of each locale of the real projects, with the formats' own parsers and none of ours.

Prints one JSON object: folder, then locale as the files name it, then the number of keys that hold a text (a plural
counts once). Usage: corpus_counts.py CORPUS_FOLDER
"""

import csv
import json
import os
import plistlib
import re
import subprocess
import sys
import tempfile
import tomllib
import xml.etree.ElementTree as ET

import yaml


def files(root, suffix):
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if name.lower().endswith(suffix):
                yield os.path.join(folder, name)


def has_text(value):
    return isinstance(value, str) and value != ""


def json_leaves(value, prefix=""):
    if isinstance(value, dict):
        for key, child in value.items():
            yield from json_leaves(child, f"{prefix}.{key}" if prefix else key)
    else:
        yield prefix, value


def android(root, tag="string"):
    counts = {}
    for path in files(root, ".xml"):
        folder = os.path.basename(os.path.dirname(path))
        locale = folder[len("values-"):] if folder.startswith("values-") else ""
        names = set()
        for element in ET.parse(path).getroot():
            # An empty string is a resource too: the resource compiler stores it, and the app finds it.
            if element.tag in ("string", "plurals"):
                names.add((os.path.dirname(os.path.dirname(path)), element.get("name")))
        counts[locale] = counts.get(locale, 0) + len(names)
    return counts


def apple(root):
    counts = {}
    pattern = re.compile(r'^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;', re.M)
    for path in files(root, ".strings"):
        locale = os.path.basename(os.path.dirname(path)).removesuffix(".lproj")
        with open(path, encoding="utf-8") as text:
            keys = {key for key, _ in pattern.findall(text.read())}
        plist = path + "dict"
        if os.path.exists(plist):
            with open(plist, "rb") as data:
                keys |= set(plistlib.load(data))
        counts[locale] = len(keys)
    return counts


def per_file_json(root, locale_of, count, suffix=".json"):
    counts = {}
    for path in files(root, suffix):
        with open(path, encoding="utf-8-sig") as text:
            data = json.load(text)
        locale = locale_of(path)
        counts[locale] = counts.get(locale, 0) + count(data)
    return counts


def chrome(root):
    return per_file_json(root, lambda path: os.path.basename(os.path.dirname(path)),
                         lambda data: sum(has_text(entry.get("message")) for entry in data.values()))


def flat_csv(root, delimiter=","):
    counts = {}
    for path in files(root, ".csv"):
        with open(path, encoding="utf-8", newline="") as text:
            rows = list(csv.reader(text, delimiter=delimiter))
        header = rows[0]
        for column, locale in enumerate(header[1:], 1):
            counts[locale] = counts.get(locale, 0) + sum(
                1 for row in rows[1:] if len(row) > column and row[column] != "")
    return counts


def dtd(root):
    counts = {}
    entity = re.compile(r'<!ENTITY\s+\S+\s+"[^"]*"\s*>|<!ENTITY\s+\S+\s+\'[^\']*\'\s*>', re.S)
    for path in files(root, ".dtd"):
        with open(path, encoding="utf-8") as text:
            body = re.sub(r"<!--.*?-->", "", text.read(), flags=re.S)
        locale = os.path.basename(os.path.dirname(path))
        counts[locale] = counts.get(locale, 0) + len(entity.findall(body))
    return counts


def fluent(root):
    counts = {}
    for path in files(root, ".ftl"):
        with open(path, encoding="utf-8") as text:
            lines = text.read().splitlines()
        # A message or term starts a line with its identifier and an equals sign; attributes are indented.
        ids = [line for line in lines if re.match(r"^-?[A-Za-z][\w-]*\s*=", line)]
        locale = os.path.basename(os.path.dirname(path))
        counts[locale] = len(ids)
    return counts


def arb(root):
    return per_file_json(root, lambda path: os.path.basename(path)[len("app_"):-len(".arb")],
                         lambda data: sum(not key.startswith("@") and has_text(value) for key, value in data.items()),
                         ".arb")


def msgfmt_statistics(path):
    result = subprocess.run(["msgfmt", "--statistics", "-o", os.devnull, path], capture_output=True, text=True,
                            env={**os.environ, "LC_ALL": "C"}, check=True)
    return {kind: int(number) for number, kind in re.findall(r"(\d+) (translated|fuzzy|untranslated)", result.stderr)}


def gettext(root):
    """Every entry of a catalogue: one that is fuzzy or empty is held as untranslated, which is still held."""
    counts = {}
    for path in files(root, ".po"):
        counts[os.path.basename(path)[:-3]] = sum(msgfmt_statistics(path).values())
    for path in files(root, ".pot"):
        counts["template"] = sum(msgfmt_statistics(path).values())
    return counts


def gettext_without_template(root):
    """Every catalogue as gettext(), and the source texts: the distinct entries of all the catalogues together."""
    counts = gettext(root)
    catalogues = list(files(root, ".po"))
    with tempfile.TemporaryDirectory() as folder:
        joined = os.path.join(folder, "all.po")
        subprocess.run(["msgcat", "--use-first", "-o", joined, *catalogues], check=True, capture_output=True)
        counts["sources"] = sum(msgfmt_statistics(joined).values())
    return counts


def go_i18n_json(root):
    def count(data):
        if isinstance(data, list):
            return sum(1 for entry in data if has_text(entry.get("translation")) or entry.get("other"))
        return sum(1 for value in data.values()
                   if has_text(value) or (isinstance(value, dict) and (value.get("other") or value.get("one"))))
    return per_file_json(root, lambda path: os.path.basename(path).split(".")[1], count)


def go_i18n_toml(root):
    counts = {}
    for path in files(root, ".toml"):
        with open(path, "rb") as data:
            table = tomllib.load(data)
        counts[os.path.basename(path)[:-5]] = sum(
            1 for value in table.values()
            if has_text(value) or (isinstance(value, dict) and (value.get("other") or value.get("one"))))
    return counts


def i18next(root):
    suffixes = ("_zero", "_one", "_two", "_few", "_many", "_other")
    counts = {}
    for path in files(root, ".json"):
        locale = os.path.relpath(path, root).split(os.sep)[1]
        with open(path, encoding="utf-8") as text:
            leaves = {key for key, value in json_leaves(json.load(text)) if has_text(value)}
        merged = {next((key[:-len(s)] for s in suffixes if key.endswith(s)), key) for key in leaves}
        counts[locale] = counts.get(locale, 0) + len(merged)
    return counts


def neon(root):
    counts = {}
    for path in files(root, ".neon"):
        stem, locale, _ = os.path.basename(path).split(".")
        with open(path, encoding="utf-8") as text:
            pairs = [line for line in text if re.match(r"^\s*[^\s#:][^:]*:\s*\S", line)]
        counts[locale] = counts.get(locale, 0) + len(pairs)
    return counts


def properties(root):
    counts = {}
    for path in files(root, ".properties"):
        with open(path, encoding="utf-8") as text:
            lines = [line for line in text if line.strip() and not line.lstrip().startswith(("#", "!"))]
        counts[os.path.basename(path)[len("Messages_"):-len(".properties")]] = len(lines)
    return counts


def qt(root):
    """The live messages of each file, translated or not, and the distinct ones that the sources hold."""
    counts = {}
    sources = set()
    for path in files(root, ".ts"):
        document = ET.parse(path).getroot()
        live = 0
        for context in document.iter("context"):
            for message in context.iter("message"):
                translation = message.find("translation")
                if translation is not None and translation.get("type") in ("obsolete", "vanished"):
                    continue
                sources.add((context.findtext("name"), message.findtext("source"), message.findtext("comment")))
                live += 1
        counts[document.get("language")] = live
    # A file of the source language says what its texts are; without one, the sources are those texts.
    if not any(locale.startswith("en") for locale in counts):
        counts["sources"] = len(sources)
    return counts


def json_leaves_counts(root, locale_of):
    return per_file_json(root, locale_of, lambda data: sum(has_text(value) for _, value in json_leaves(data)))


def resx(root, suffix):
    counts = {}
    for path in files(root, suffix):
        entries = [data for data in ET.parse(path).getroot().findall("data")
                   if not data.get("type") and not data.get("mimetype") and not data.get("name", "").startswith(">>")
                   and (data.findtext("value") or "") != ""]
        name = os.path.basename(path)
        parts = name.split(".")
        locale = parts[1] if len(parts) == 3 else os.path.basename(os.path.dirname(path))
        if suffix == ".resx" and len(parts) == 2:
            locale = ""
        counts[locale] = counts.get(locale, 0) + len(entries)
    return counts


def ruby(root):
    counts = {}
    for path in files(root, ".yml"):
        with open(path, encoding="utf-8") as text:
            data = yaml.safe_load(text)
        for locale, tree in data.items():
            def walk(value):
                if isinstance(value, dict):
                    if value and set(value) <= {"zero", "one", "two", "few", "many", "other"}:
                        return int(any(has_text(v) for v in value.values()))
                    return sum(walk(child) for child in value.values())
                return int(has_text(value))
            counts[locale] = walk(tree)
    return counts


def wix(root):
    counts = {}
    for path in files(root, ".wxl"):
        document = ET.parse(path).getroot()
        strings = [s for s in document.iter() if s.tag.endswith("String") and (s.get("Value") or s.text)]
        locale = document.get("Culture", "").lower()
        counts[locale] = counts.get(locale, 0) + len(strings)
    return counts


def xaml(root):
    counts = {}
    for path in files(root, ".xaml"):
        strings = [s for s in ET.parse(path).getroot().iter() if s.tag.endswith("}String") and s.text]
        counts[os.path.basename(path)[:-5]] = len(strings)
    return counts


def xcstrings(root):
    counts = {}
    for path in files(root, ".xcstrings"):
        with open(path, encoding="utf-8") as text:
            catalog = json.load(text)
        source = catalog["sourceLanguage"]
        for key, entry in catalog["strings"].items():
            localizations = entry.get("localizations", {})
            locales = set(localizations) | {source}
            for locale in locales:
                counts[locale] = counts.get(locale, 0) + 1
    return counts


def inner_text(element):
    return "".join(element.itertext()) if element is not None else ""


def xliff(root, suffix):
    counts = {}
    sources = {}

    def add(locale, count):
        if locale:
            counts[locale] = counts.get(locale, 0) + count

    for path in files(root, suffix):
        document = ET.parse(path).getroot()
        ns = document.tag[:document.tag.index("}") + 1] if document.tag.startswith("{") else ""
        if document.get("version", "").startswith("2"):
            source, target = document.get("srcLang"), document.get("trgLang")
            units = list(document.iter(ns + "unit"))
            add(source, sum(1 for unit in units if inner_text(unit.find(f".//{ns}source"))))
            if target != source:
                add(target, sum(1 for unit in units if inner_text(unit.find(f".//{ns}target"))))
            continue
        for file in document.iter(ns + "file"):
            units = list(file.iter(ns + "trans-unit"))
            add(file.get("target-language"), sum(1 for unit in units if inner_text(unit.find(ns + "target"))))
            # Every translation's file repeats the source texts: the source holds each unit once.
            sources.setdefault(file.get("source-language"), set()).update(
                unit.get("id") for unit in units if inner_text(unit.find(ns + "source")))
    for locale, ids in sources.items():
        add(locale, len(ids))
    return counts


COUNTERS = {
    "android-shizuku": android,
    "apple-vienna": apple,
    "chrome-containers": chrome,
    "compose-droidkaigi": android,
    "csv-openrts": flat_csv,
    "dtd-greasemonkey": dtd,
    "fluent-profiler": fluent,
    "flutter-yubioath": arb,
    "gettext-denaro": gettext,
    "gettext-thunar": gettext_without_template,
    "goi18n-matterpoll": go_i18n_json,
    "goi18ntoml-loveit": go_i18n_toml,
    "i18next-frigate": i18next,
    "neon-michalspacek": neon,
    "properties-jadx": properties,
    "qt-bitcoin": qt,
    "qt-flameshot": qt,
    # An empty string is a message here: the library shows it as it is.
    "reactintl-overseerr": lambda root: per_file_json(
        root, lambda path: os.path.basename(path)[:-5],
        lambda data: sum(isinstance(value, str) for _, value in json_leaves(data))),
    "resw-notepads": lambda root: resx(root, ".resw"),
    "resx-bcuninstaller": lambda root: resx(root, ".resx"),
    "rubyi18n-rubygems": ruby,
    "vuei18n-elk": lambda root: json_leaves_counts(root, lambda path: os.path.basename(path)[:-5]),
    "wix-adoptium": wix,
    "xaml-flowlauncher": xaml,
    "xcstrings-coteditor": xcstrings,
    "xliff12-focus": lambda root: xliff(root, ".xliff"),
    "xliff20-bolt": lambda root: xliff(root, ".xlf"),
}


def main():
    corpus = sys.argv[1]
    print(json.dumps({folder: count(os.path.join(corpus, folder)) for folder, count in COUNTERS.items()}, indent=1,
                     ensure_ascii=False))


if __name__ == "__main__":
    main()
