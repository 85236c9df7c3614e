#!/usr/bin/env python3
"""Compares Qt translation files as Qt finds their messages: by context, source text and disambiguating comment.

Each built file is first rewritten by Qt's own lconvert, which fails on a file it cannot read. Prints one JSON object:
language, then "original" (the live messages with a translation), "kept" (those the built file translates alike), and
"differences" (the others, each its context and source text). Usage: qt_messages.py LCONVERT ORIGINAL_FOLDER BUILT_FOLDER
"""

import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def language_of(root):
    return root.get("language", "").replace("-", "_").lower()


def messages(root):
    found = {}
    for context in root.iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("obsolete", "vanished"):
                continue
            forms = [form.text or "" for form in translation.iter("numerusform")]
            text = tuple(forms) if forms else (translation.text or "",)
            if not any(text):
                continue
            found[(name, message.findtext("source") or "", message.findtext("comment") or "")] = text
    return found


def main():
    lconvert, original, built = sys.argv[1:4]
    built_files = {}
    with tempfile.TemporaryDirectory() as folder:
        for current, _, names in os.walk(built):
            for name in names:
                if name.endswith(".ts"):
                    converted = os.path.join(folder, name)
                    subprocess.run([lconvert, "-i", os.path.join(current, name), "-o", converted], check=True,
                                   capture_output=True)
                    root = ET.parse(converted).getroot()
                    built_files[language_of(root)] = messages(root)
    report = {}
    for path in sorted(os.path.join(current, name) for current, _, names in os.walk(original) for name in names
                       if name.endswith(".ts")):
        root = ET.parse(path).getroot()
        wanted = messages(root)
        got = built_files.get(language_of(root), {})
        differences = [[key[0], key[1]] for key, text in wanted.items() if got.get(key) != text]
        report[language_of(root)] = {"original": len(wanted), "kept": len(wanted) - len(differences),
                                     "differences": differences}
    print(json.dumps(report, ensure_ascii=False))


if __name__ == "__main__":
    main()
