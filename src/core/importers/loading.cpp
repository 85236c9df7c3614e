#include "core/importers/loading.h"

#include "base/files.h"
#include "base/text.h"
#include "core/importers/locale_inference.h"

#include <algorithm>

namespace tarvelin {

std::string selection_stem(const ImportSelection& selection) {
    if (selection.stem && !is_blank(*selection.stem))
        return *selection.stem;
    return infer_logical_stem(selection.path);
}

Result<LoadedStems> load_stems_from_selections(const std::vector<ImportSelection>& selections,
                                               std::string_view fallback_locale, SourceFormat source_format) {
    LoadedStems loaded;
    for (const ImportSelection& selection : selections) {
        const ReaderInfo& reader = import_reader(selection.format);
        if (!reader.read)
            continue;
        if (std::ranges::find(loaded.formats, selection.format) == loaded.formats.end())
            loaded.formats.push_back(selection.format);
        const std::string stem = selection_stem(selection);
        if (!loaded.stem_sources.contains(stem))
            loaded.stem_sources.emplace(stem, StemSource{selection.format, selection.path});
        StemLocales& locales = loaded.resources[stem];

        std::optional<std::string> locale;
        bool fallback = false;
        if (reader.locale == ReaderLocale::Resolved) {
            locale = selection.locale;
            if (!locale)
                locale = infer_locale_from_path(selection.path, selection.relative_path);
        }
        if (!locale && reader.locale != ReaderLocale::None) {
            locale = std::string(fallback_locale);
            fallback = true;
        }

        std::string contents;
        if (!reader.reads_path) {
            TRY_ASSIGN(contents, read_text_file(selection.path));
        }
        ReaderContext context(selection.path, strip_byte_order_mark(contents), std::move(locale), selection.format,
                              source_format, locales, loaded.diagnostics);
        // A file whose locale is only the import's guess never overwrites what a file of that locale said.
        context.set_fallback_locale(fallback);
        TRY(reader.read(context));
    }
    return loaded;
}

std::vector<std::pair<std::string, std::vector<std::string>>> keys_of_several_stems(const LoadedStems& loaded) {
    OrderedMap<std::string, std::vector<std::string>> stems_by_key;
    for (const auto& [stem, locales] : loaded.resources) {
        StringSet seen;
        for (const auto& [locale, resource] : locales.resources())
            for (const auto& [id, message] : resource.messages)
                if (seen.insert(id).second)
                    stems_by_key[id].push_back(stem);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    for (const auto& [key, stems] : stems_by_key)
        if (stems.size() >= 2)
            keys.emplace_back(key, stems);
    return keys;
}

} // namespace tarvelin
