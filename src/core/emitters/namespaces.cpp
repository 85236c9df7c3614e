/*
 * Groups a locale's entries by a name derived from the path of the file each came from. The path
 * is walked from the file upwards to the nearest folder named after the source or output locale,
 * and what lies below that folder is the name.
 */
#include "core/emitters/namespaces.h"

#include "base/paths.h"
#include "base/text.h"
#include "base/utf8.h"

#include <algorithm>
#include <array>

namespace tarvelin {

std::string source_file_name(const FlattenedEntry& entry, const LanguageId& source, const LanguageId& locale,
                             std::string_view default_name) {
    const Path file(entry.message->span.file.value_or(""));
    // The entry may be the source's, standing in for a missing translation.
    const auto names_locale = [&](const Path& name) {
        const std::string text = name.string();
        return std::ranges::any_of(std::array{&source, &locale}, [&](const LanguageId* id) {
            std::string underscored = id->tag();
            std::ranges::replace(underscored, '-', '_');
            // Tags match with "-" or "_" and in either case, so "pt_br" names pt-BR.
            return equals_ignoring_ascii_case(text, id->tag()) || equals_ignoring_ascii_case(text, underscored);
        });
    };
    if (!file.has_stem() || file == "<memory>" || names_locale(file.stem()) || !is_valid_utf8(file.string()))
        return std::string(default_name);
    std::string name = file.stem().string();
    // "locales/de/components/dialog.json" gives "dialog", then "components/dialog", and stops at
    // "de".
    for (Path folder = file.parent_path(); folder.has_filename(); folder = folder.parent_path()) {
        if (names_locale(folder.filename()))
            return name;
        name = folder.filename().string() + "/" + name;
    }
    // Without a locale folder nothing marks where the name should begin, so the collected folders
    // are dropped.
    return file.stem().string();
}

OrderedMap<std::string, std::vector<EntryContext>>
entries_by_source_file(const LocaleOutput& locale, const LanguageId& source, std::string_view default_name) {
    OrderedMap<std::string, std::vector<EntryContext>> files;
    for (const EntryContext& entry : locale.entries())
        files[source_file_name(entry.entry(), source, locale.locale(), default_name)].push_back(entry);
    return files;
}

} // namespace tarvelin
