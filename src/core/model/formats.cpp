#include "core/model/formats.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include <fmt/format.h>

namespace tarvelin {
namespace {

constexpr SourceFormatInfo kSourceFormats[] = {
    {SourceFormat::IcuV2, "icu_v2", "IcuV2", "mf2"},
    {SourceFormat::Fluent, "fluent", "Fluent", "ftl"},
};

constexpr FormatInfo kTargetFormats[] = {
    {TargetFormat::Fluent, "fluent", "Fluent (.ftl)", "build/fluent", "fluent"},
    {TargetFormat::RustKeys, "rust_keys", "Rust Keys (.rs)", "build/keys.rs", "rust_keys"},
    {TargetFormat::AppleXcstrings, "apple_xcstrings", "Apple String Catalog (.xcstrings)",
     "build/apple/Localizable.xcstrings", "apple"},
    {TargetFormat::AppleStrings, "apple_strings", "Apple Strings (.strings/.stringsdict)", "build/apple_strings",
     "apple_strings"},
    {TargetFormat::AppleXcloc, "apple_xcloc", "Apple Xcode Catalog (.xcloc)", "build/xcloc", "apple_xcloc"},
    {TargetFormat::ApplePlist, "apple_plist", "Apple Property List (.plist)", "build/plist", "apple_plist"},
    {TargetFormat::AndroidXml, "android_xml", "Android XML (strings.xml)", "build/android", "android"},
    {TargetFormat::FlutterArb, "flutter_arb", "Flutter ARB (.arb)", "build/arb", "flutter"},
    {TargetFormat::Csv, "csv", "CSV (.csv)", "build/translations.csv", "csv"},
    {TargetFormat::Tsv, "tsv", "TSV (.tsv)", "build/translations.tsv", "tsv"},
    {TargetFormat::IcuV1, "icu_v1", "ICU MessageFormat v1", "build/icu_v1", "icu_v1"},
    {TargetFormat::IcuV2, "icu_v2", "ICU MessageFormat v2", "build/icu_v2", "icu_v2"},
    {TargetFormat::I18next, "i18next", "i18next (.json)", "build/i18next", "i18next"},
    {TargetFormat::NextIntl, "next_intl", "next-intl (.json)", "build/next_intl", "next_intl"},
    {TargetFormat::GettextPo, "gettext_po", "GNU gettext (.po)", "build/po", "gettext"},
    {TargetFormat::XliffV1, "xliff_v1", "XLIFF 1.2 (.xlf)", "build/xliff_v1", "xliff_v1"},
    {TargetFormat::XliffV2, "xliff_v2", "XLIFF 2.0 (.xlf)", "build/xliff", "xliff"},
    {TargetFormat::XliffV21, "xliff_v21", "XLIFF 2.1 (.xlf)", "build/xliff_v21", "xliff_v21"},
    {TargetFormat::XliffV22, "xliff_v22", "XLIFF 2.2 (.xlf)", "build/xliff_v22", "xliff_v22"},
    {TargetFormat::QtTsId, "qt_ts_id", "Qt Linguist ID-based (.ts)", "build/qt_id", "qt_ts_id"},
    {TargetFormat::QtTsContext, "qt_ts_context", "Qt Linguist Context-based (.ts)", "build/qt_context",
     "qt_ts_context"},
    {TargetFormat::WindowsResjson, "windows_resjson", "Windows RESJSON (.resjson)", "build/resjson", "windows_resjson"},
    {TargetFormat::WindowsRc, "windows_rc", "Windows RC (.rc)", "build/rc", "windows_rc"},
    {TargetFormat::WixWxl, "wix_wxl", "WiX Localization (.wxl)", "build/wix", "wix"},
    {TargetFormat::WpfXaml, "wpf_xaml", "WPF XAML (.xaml)", "build/xaml", "wpf_xaml"},
    {TargetFormat::DotnetResx, "dotnet_resx", ".NET RESX (.resx)", "build/resx", "dotnet_resx"},
    {TargetFormat::WindowsResw, "windows_resw", "Windows RESW (.resw)", "build/resw", "windows_resw"},
    {TargetFormat::MozillaDtd, "mozilla_dtd", "Mozilla DTD (.dtd)", "build/dtd", "mozilla_dtd"},
    {TargetFormat::GoI18nJson, "go_i18n_json", "Go go-i18n (.json)", "build/go_i18n_json", "go_i18n_json"},
    {TargetFormat::GoI18nToml, "go_i18n_toml", "Go go-i18n (.toml)", "build/go_i18n_toml", "go_i18n_toml"},
    {TargetFormat::ComposeResources, "compose_resources", "Compose Resources (.xml)", "build/composeResources",
     "compose_resources"},
    {TargetFormat::VueI18nJson, "vue_i18n_json", "Vue I18n (.json)", "build/vue_i18n_json", "vue_i18n_json"},
    {TargetFormat::VueI18nYaml, "vue_i18n_yaml", "Vue I18n (.yaml)", "build/vue_i18n_yaml", "vue_i18n_yaml"},
    {TargetFormat::JavaProperties, "java_properties", "Java Properties (.properties)", "build/properties",
     "java_properties"},
    {TargetFormat::Yaml, "yaml", "YAML (.yaml/.yml)", "build/yaml", "yaml"},
    {TargetFormat::RubyI18n, "ruby_i18n", "Ruby i18n (.yml)", "build/ruby_i18n", "ruby_i18n"},
    {TargetFormat::PhpArray, "php_array", "PHP Arrays (.php)", "build/php", "php_array"},
    {TargetFormat::LaravelJson, "laravel_json", "Laravel JSON (.json)", "build/laravel_json", "laravel_json"},
    {TargetFormat::GettextPot, "gettext_pot", "GNU gettext Template (.pot)", "build/pot/messages.pot", "gettext_pot"},
    {TargetFormat::Toml, "toml", "TOML (.toml)", "build/toml", "toml"},
    {TargetFormat::ChromeJson, "chrome_json", "Chrome Extension JSON (.json)", "build/chrome", "chrome_json"},
    {TargetFormat::ReactIntlJson, "react_intl_json", "React Intl JSON (.json)", "build/react_intl", "react_intl_json"},
    {TargetFormat::AngularTranslateJson, "angular_translate_json", "Angular Translate JSON (.json)",
     "build/angular_translate", "angular_translate_json"},
    {TargetFormat::NetteNeon, "nette_neon", "Nette NEON (.neon)", "build/neon", "nette_neon"},
};

using enum TargetFormat;
constexpr TargetFormat kMenuOrder[] = {
    AppleXcstrings,
    AppleStrings,
    AppleXcloc,
    ApplePlist,
    AndroidXml,
    FlutterArb,
    Fluent,
    RustKeys,
    IcuV2,
    IcuV1,
    I18next,
    NextIntl,
    GettextPo,
    GettextPot,
    XliffV1,
    XliffV2,
    XliffV21,
    XliffV22,
    QtTsId,
    QtTsContext,
    WindowsResjson,
    WindowsRc,
    WixWxl,
    WpfXaml,
    DotnetResx,
    WindowsResw,
    MozillaDtd,
    GoI18nJson,
    GoI18nToml,
    ComposeResources,
    VueI18nJson,
    VueI18nYaml,
    JavaProperties,
    Yaml,
    RubyI18n,
    PhpArray,
    LaravelJson,
    Toml,
    ChromeJson,
    ReactIntlJson,
    AngularTranslateJson,
    NetteNeon,
    Csv,
    Tsv,
};
static_assert(std::size(kMenuOrder) == std::size(kTargetFormats));

template <typename Info, std::size_t N>
constexpr bool is_indexed_by_format(const Info (&table)[N]) {
    return std::ranges::all_of(table, [&](const Info& row) { return static_cast<int>(row.format) == &row - table; });
}
static_assert(is_indexed_by_format(kSourceFormats) && is_indexed_by_format(kTargetFormats));

template <typename Info>
auto find_by_name(std::span<const Info> table, std::string_view name) {
    const auto row = std::ranges::find(table, name, &Info::name);
    return row == table.end() ? std::nullopt : std::optional(row->format);
}

} // namespace

std::span<const SourceFormatInfo> source_formats() {
    return kSourceFormats;
}

const SourceFormatInfo& format_info(SourceFormat format) {
    return kSourceFormats[static_cast<std::size_t>(format)];
}

std::vector<std::string> default_include(SourceFormat format) {
    return {std::string("**/*.").append(format_info(format).extension)};
}

std::span<const FormatInfo> target_formats() {
    return kTargetFormats;
}

const FormatInfo& format_info(TargetFormat format) {
    return kTargetFormats[static_cast<std::size_t>(format)];
}

std::optional<TargetFormat> parse_target_format(std::string_view name) {
    return find_by_name(target_formats(), name);
}

std::span<const TargetFormat> target_formats_in_menu_order() {
    return kMenuOrder;
}

std::string unique_target_id(std::string_view base, const std::function<bool(std::string_view id)>& used) {
    if (!used(base))
        return std::string(base);
    for (int number = 2; number <= 999; ++number) {
        std::string candidate = fmt::format("{}_{}", base, number);
        if (!used(candidate))
            return candidate;
    }
    return fmt::format("{}_extra", base);
}

} // namespace tarvelin
