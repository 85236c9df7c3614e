#!/usr/bin/env python3
"""Prints, for every catalogue below a folder, the text that gettext itself shows for each whole number from 0 to 199
of each translated plural entry: msgfmt compiles the catalogue and Python's gettext picks the form through the
header's Plural-Forms rule. Fuzzy and untranslated entries are left out, as msgfmt leaves them.

Output: one JSON object, file name, then "language" and "forms": key (context, ".", msgid), number, text.
Usage: corpus_forms.py FOLDER
"""

import gettext
import json
import os
import subprocess
import sys
import tempfile


def forms_of(path):
    with tempfile.TemporaryDirectory() as folder:
        compiled = os.path.join(folder, "messages.mo")
        subprocess.run(["msgfmt", "-o", compiled, path], check=True, capture_output=True)
        with open(compiled, "rb") as data:
            catalogue = gettext.GNUTranslations(data)
    forms = {}
    for entry in catalogue._catalog:
        if not isinstance(entry, tuple) or entry[1] != 0:
            continue
        msgid = entry[0]
        context, _, text = msgid.rpartition("\x04")
        key = f"{context}.{text}" if context else text
        forms[key] = {n: catalogue._catalog[(msgid, catalogue.plural(n))] for n in range(200)}
    return {"language": catalogue.info().get("language", ""), "forms": forms}


def main():
    root = sys.argv[1]
    found = {}
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if name.endswith(".po"):
                found[name] = forms_of(os.path.join(folder, name))
    print(json.dumps(found, ensure_ascii=False))


if __name__ == "__main__":
    main()
