"""Looks a message up in generated Apple resources and formats it as strictly as Foundation would.

Usage: apple_lookup.py FORMAT, in the target's output folder. Each input line is the JSON array
[locale, key, plural category, arguments...]; each output line is the sentence, as a JSON string.
"""

import json
import plistlib
import re
import sys
from pathlib import Path
from xml.etree import ElementTree


def printf(text, arguments):
    """Applies format specifiers. A missing argument, a wrong type or a stray "%" is an error."""
    unnumbered = iter(arguments)

    def convert(match):
        if match[0] == "%%":
            return "%"
        value = arguments[int(match[1]) - 1] if match[1] else next(unnumbered)
        if not isinstance(value, {"@": str, "lld": int}[match[2]]):
            raise TypeError(f"{match[0]} given {value!r} in {text!r}")
        return str(value)

    return re.sub(r"%%|%(?:(\d+)\$)?(@|lld)?", convert, text)


def read_plist(path):
    return plistlib.loads(path.read_bytes()) if path.exists() else {}


def apple_strings(locale, key, category, arguments):
    folder = Path(f"{locale}.lproj")
    if plural := read_plist(folder / "Localizable.stringsdict").get(key):
        position = re.fullmatch(r"%(?:(\d+)\$)?#@value@", plural["NSStringLocalizedFormatKey"])[1] or 1
        assert isinstance(arguments[int(position) - 1], int), "the plural does not select on the count"
        return plural["value"].get(category, plural["value"]["other"])
    line = re.search(rf'^"{re.escape(key)}" = (".*");$', (folder / "Localizable.strings").read_text("utf-8"), re.M)
    return json.loads(line[1], strict=False)


def apple_plist(locale, key, category, arguments):
    return read_plist(Path(f"{locale}.lproj/Localizable.plist"))[key]


def apple_xcstrings(locale, key, category, arguments):
    unit = json.loads(Path("Localizable.xcstrings").read_bytes())["strings"][key]["localizations"][locale]
    if "variations" in unit:
        forms = unit["variations"]["plural"]
        unit = forms.get(category, forms["other"])
    return unit["stringUnit"]["value"]


def apple_xcloc(locale, key, category, arguments):
    bundle, side = ("de", "source") if locale == "en" else (locale, "target")
    document = ElementTree.parse(f"{bundle}.xcloc/Localized Contents/{bundle}.xliff")
    return document.find(f".//{{*}}trans-unit[@id='{key}']/{{*}}{side}").text or ""


for request in sys.stdin:
    locale, key, category, *arguments = json.loads(request)
    text = globals()[sys.argv[1]](locale, key, category, arguments)
    print(json.dumps(printf(text, arguments) if arguments else text))
