/*
 * Chooses the highlighting language of a file and gives that language's translated name. One table
 * serves both: source paths are matched against its extensions, and names are looked up by
 * position. Generated files go by their target format instead, with the path deciding only for two
 * formats.
 */
#include "gui/model/highlighter/language.h"

#include "gui/i18n/i18n.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tarvelin {
namespace {

struct LanguageInfo {
    TarvelinLanguage language;
    std::string_view label_id;
    std::vector<std::string_view> extensions;
};

/// In the order of `TarvelinLanguage`.
const std::vector<LanguageInfo>& languages() {
    using L = TarvelinLanguage;
    // Built on the first call and shared afterwards. A new language needs its row at the position
    // of its enumerator, since `display_name` indexes by value.
    static const std::vector<LanguageInfo> table{
        {L::Fluent, "lang-fluent", {".ftl"}},
        {L::Mf2, "lang-icu-mf2", {".mf2"}},
        {L::Toml, "lang-toml", {".toml"}},
        {L::Json, "lang-json", {".json", ".arb", ".xcstrings"}},
        {L::Xml, "lang-xml", {".xml", ".xlf", ".xliff", ".ts", ".resx", ".resw", ".stringsdict"}},
        {L::AppleStrings, "lang-apple-strings", {".strings"}},
        {L::GettextPo, "lang-gettext-po", {".po", ".pot"}},
        {L::Csv, "lang-csv", {".csv"}},
        {L::Tsv, "lang-tsv", {".tsv"}},
        {L::Rust, "lang-rust", {".rs"}},
        {L::Properties, "lang-java-properties", {".properties"}},
        {L::Yaml, "lang-yaml", {".yaml", ".yml", ".neon"}},
        {L::Php, "lang-php", {".php"}},
        {L::Plaintext, "lang-plain-text", {}},
    };
    return table;
}

} // namespace

TarvelinLanguage language_from_source_path(const Path& path) {
    for (const LanguageInfo& info : languages()) {
        // Compares the last extension, dot included and case-sensitive: `app.xml.po` is
        // `GettextPo`, while `app.PO` falls through to `Plaintext`.
        if (std::ranges::count(info.extensions, path.extension().native()) > 0)
            return info.language;
    }
    return TarvelinLanguage::Plaintext;
}

TarvelinLanguage language_from_target_file(TargetFormat format, const Path& path) {
    // These two formats write a second kind of file beside their main one.
    if (format == TargetFormat::AppleStrings && path.extension() == ".stringsdict")
        return TarvelinLanguage::Xml;
    if (format == TargetFormat::AppleXcloc && path.extension() == ".json")
        return TarvelinLanguage::Json;
    // Dereferenced without a check, so a format that gets here must have its `highlight` set.
    return *format_info(format).highlight;
}

std::string display_name(TarvelinLanguage language) {
    return t(languages()[static_cast<std::size_t>(language)].label_id);
}

} // namespace tarvelin
