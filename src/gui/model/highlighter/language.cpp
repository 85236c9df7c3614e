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
    std::vector<TargetFormat> formats;
};

/// In the order of `TarvelinLanguage`.
const std::vector<LanguageInfo>& languages() {
    using L = TarvelinLanguage;
    using enum TargetFormat;
    static const std::vector<LanguageInfo> table{
        {L::Fluent, "lang-fluent", {".ftl"}, {Fluent}},
        {L::Mf2, "lang-icu-mf2", {".mf2"}, {}},
        {L::Toml, "lang-toml", {".toml"}, {GoI18nToml, Toml}},
        {L::Json,
         "lang-json",
         {".json", ".arb", ".xcstrings"},
         {AppleXcstrings, FlutterArb, IcuV1, IcuV2, I18next, NextIntl, WindowsResjson, GoI18nJson, VueI18nJson,
          LaravelJson, ChromeJson, ReactIntlJson, AngularTranslateJson}},
        {L::Xml,
         "lang-xml",
         {".xml", ".xlf", ".xliff", ".ts", ".resx", ".resw", ".stringsdict"},
         {AppleXcloc, ApplePlist, AndroidXml, XliffV1, XliffV2, XliffV21, XliffV22, QtTsId, QtTsContext, WixWxl,
          WpfXaml, DotnetResx, WindowsResw, MozillaDtd, ComposeResources}},
        {L::AppleStrings, "lang-apple-strings", {".strings"}, {AppleStrings}},
        {L::GettextPo, "lang-gettext-po", {".po", ".pot"}, {GettextPo, GettextPot}},
        {L::Csv, "lang-csv", {".csv"}, {Csv}},
        {L::Tsv, "lang-tsv", {".tsv"}, {Tsv}},
        {L::Rust, "lang-rust", {".rs"}, {RustKeys}},
        {L::Properties, "lang-java-properties", {".properties"}, {JavaProperties}},
        {L::Yaml, "lang-yaml", {".yaml", ".yml", ".neon"}, {VueI18nYaml, Yaml, RubyI18n, NetteNeon}},
        {L::Php, "lang-php", {".php"}, {PhpArray}},
        {L::Plaintext, "lang-plain-text", {}, {WindowsRc}},
    };
    return table;
}

template <typename List, typename Value>
TarvelinLanguage language_listing(List LanguageInfo::*list, const Value& value) {
    for (const LanguageInfo& info : languages()) {
        if (std::ranges::count(info.*list, value) > 0)
            return info.language;
    }
    return TarvelinLanguage::Plaintext;
}

} // namespace

TarvelinLanguage language_from_source_path(const Path& path) {
    return language_listing(&LanguageInfo::extensions, path.extension().native());
}

TarvelinLanguage language_from_target_file(TargetFormat format, const Path& path) {
    // These two formats write a second kind of file beside their main one.
    if (format == TargetFormat::AppleStrings && path.extension() == ".stringsdict")
        return TarvelinLanguage::Xml;
    if (format == TargetFormat::AppleXcloc && path.extension() == ".json")
        return TarvelinLanguage::Json;
    return language_listing(&LanguageInfo::formats, format);
}

std::string display_name(TarvelinLanguage language) {
    return t(languages()[static_cast<std::size_t>(language)].label_id);
}

} // namespace tarvelin
