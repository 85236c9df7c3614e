#!/usr/bin/env python3
"""Formats messages of the .strings and .stringsdict files of an English .lproj folder as Foundation does: each
%#@name@ of a format key is replaced by its variable's form for the category of its argument, then the arguments
are put in by position, strictly typed: %@ takes a text, %d, %ld and %lld a whole number.
Usage: stringsdict_format.py FOLDER. Each input line is the JSON array [key, arguments...]; each output line is the
sentence, as a JSON string, or "error: " and the reason.
"""

import json
import plistlib
import re
import sys
from pathlib import Path

SPECIFIER = re.compile(r"%%|%(?:(\d+)\$)?(#@(\w+)@|@|l{0,2}d)")


def category(number):
    return "one" if number == 1 else "other"


def expand(entry, arguments):
    """The format key with each variable's form in its place, as its argument's category chooses it."""
    position = 0

    def replace(match):
        nonlocal position
        if match[0] == "%%":
            return match[0]
        position = int(match[1]) if match[1] else position + 1
        if not match[3]:
            return match[0]
        forms = entry[match[3]]
        value = arguments[position - 1]
        if not isinstance(value, int):
            raise TypeError(f"the plural {match[3]} counts {value!r}")
        return forms.get(category(value), forms["other"])

    return SPECIFIER.sub(replace, entry["NSStringLocalizedFormatKey"])


def printf(text, arguments):
    position = 0

    def convert(match):
        nonlocal position
        if match[0] == "%%":
            return "%"
        position = int(match[1]) if match[1] else position + 1
        value = arguments[position - 1]
        if not isinstance(value, str if match[2] == "@" else int):
            raise TypeError(f"{match[0]} given {value!r}")
        return str(value)

    return SPECIFIER.sub(convert, text)


def main():
    folder = Path(sys.argv[1])
    dictionary = folder / "Localizable.stringsdict"
    plurals = plistlib.loads(dictionary.read_bytes()) if dictionary.exists() else {}
    strings = (folder / "Localizable.strings").read_text("utf-8")
    for request in sys.stdin:
        key, *arguments = json.loads(request)
        try:
            if key in plurals:
                text = expand(plurals[key], arguments)
            else:
                text = json.loads(re.search(rf'^"{re.escape(key)}" = (".*");$', strings, re.M)[1])
            print(json.dumps(printf(text, arguments)))
        except (TypeError, IndexError, KeyError) as error:
            print(json.dumps(f"error: {error}"))


if __name__ == "__main__":
    main()
