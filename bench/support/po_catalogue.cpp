/*
 * Builds gettext catalogues as text and writes one per target locale. A catalogue is a header
 * followed by numbered entries whose wording is the same for every locale; the tag in the header
 * and after each translation tells them apart.
 */
#include "support/po_catalogue.h"

#include "base/files.h"
#include "support/large_project.h"

#include <fmt/format.h>

namespace tarvelin {

std::string po_catalogue(std::string_view locale, std::size_t messages) {
    std::string text = fmt::format("msgid \"\"\nmsgstr \"\"\n\"Language: {}\\n\"\n\"Plural-Forms: nplurals=2; "
                                   "plural=(n != 1);\\n\"\n\n",
                                   locale);
    for (std::size_t i = 0; i < messages; ++i) {
        text += fmt::format("#. Shown on screen {}\n#: src/screen_{}.c:{}\n", i % 50, i % 50, i);
        // Entry 0 has both a context and a plural, entry 10 only a context. Context numbers
        // repeat, but the number in each msgid keeps entries distinct.
        if (i % 10 == 0)
            text += fmt::format("msgctxt \"menu {}\"\n", i % 7);
        if (i % 20 == 0) {
            text += fmt::format("msgid \"%d file in folder {}\"\nmsgid_plural \"%d files in folder {}\"\n", i, i);
            text +=
                fmt::format("msgstr[0] \"%d Datei im Ordner {} ({})\"\nmsgstr[1] \"%d Dateien im Ordner {} ({})\"\n\n",
                            i, locale, i, locale);
        } else {
            text += fmt::format("msgid \"Open the document number {} with %s now\"\n", i);
            text += fmt::format("msgstr \"Das Dokument Nummer {} mit %s jetzt öffnen ({})\"\n\n", i, locale);
        }
    }
    return text;
}

Result<std::vector<Path>> write_po_catalogues(const Path& root, std::size_t count, std::size_t messages) {
    TRY(create_folders(root));
    std::vector<Path> paths;
    // Starts at 1 because tag 0 is the source language. A count beyond the last known tag throws.
    for (std::size_t locale = 1; locale <= count; ++locale) {
        const std::string_view tag = LargeProject::locale_tag(locale);
        paths.push_back(root / fmt::format("{}.po", tag));
        TRY(replace_file(paths.back(), po_catalogue(tag, messages), Durability::Cached));
    }
    return paths;
}

} // namespace tarvelin
