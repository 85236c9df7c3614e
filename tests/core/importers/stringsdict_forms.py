#!/usr/bin/env python3
"""Prints the plural forms of every .stringsdict file below a folder as plistlib reads them, each form's text as its
format key shows it. Output: one JSON object, locale (the .lproj folder's name), key, category, text.
Usage: stringsdict_forms.py FOLDER
"""

import json
import os
import plistlib
import sys

CATEGORIES = ("zero", "one", "two", "few", "many", "other")


def main():
    found = {}
    for folder, _, names in sorted(os.walk(sys.argv[1])):
        for name in sorted(names):
            if not name.endswith(".stringsdict"):
                continue
            locale = os.path.basename(folder).removesuffix(".lproj")
            with open(os.path.join(folder, name), "rb") as data:
                for key, entry in plistlib.load(data).items():
                    shown = entry["NSStringLocalizedFormatKey"]
                    variables = [(n, v) for n, v in entry.items() if isinstance(v, dict)]
                    # One variable, as the texts of these projects have it.
                    if len(variables) != 1:
                        continue
                    variable, forms = variables[0]
                    found.setdefault(locale, {})[key] = {
                        category: shown.replace(f"%#@{variable}@", forms[category])
                        for category in CATEGORIES if category in forms}
    print(json.dumps(found, ensure_ascii=False))


if __name__ == "__main__":
    main()
