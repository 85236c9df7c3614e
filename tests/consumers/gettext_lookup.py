"""Looks messages up in compiled gettext catalogues with Python's gettext, which picks a form by the catalogue's own
Plural-Forms.

Usage: gettext_lookup.py, in a folder of <locale>.mo files. Each input line is the JSON array [locale, key, values,
count]; each output line is the text shown, as a JSON string. The key is the message's msgctxt.
"""

import gettext
import json
import sys

catalogues = {}


def catalogue(locale):
    if locale not in catalogues:
        with open(f"{locale}.mo", "rb") as file:
            translations = gettext.GNUTranslations(file)
        # The source text of each context, which a program passes as its msgid.
        msgids = {}
        for entry in translations._catalog:
            msgid = entry[0] if isinstance(entry, tuple) else entry
            if "\x04" in msgid:
                context, text = msgid.split("\x04", 1)
                msgids[context] = text
        catalogues[locale] = (translations, msgids)
    return catalogues[locale]


for request in sys.stdin:
    locale, key, values, count = (json.loads(request) + [None, None])[:4]
    try:
        translations, msgids = catalogue(locale)
        msgid = msgids[key]
        text = translations.pgettext(key, msgid) if count is None else translations.npgettext(key, msgid, msgid, count)
    except Exception as error:  # noqa: BLE001 - every failure is an answer
        text = f"error: {error!r}"
    print(json.dumps(text, ensure_ascii=False))
