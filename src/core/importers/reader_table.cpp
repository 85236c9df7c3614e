#include "core/importers/readers.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace tarvelin {
namespace {

using enum TargetFormat;
using enum ReaderLocale;

constexpr ReaderInfo kReaders[] = {
    {Fluent, import_fluent_ftl},
    {RustKeys, nullptr},
    {AppleXcstrings, import_apple_xcstrings, None},
    {AppleStrings, import_apple_strings},
    {AppleXcloc, import_apple_xcloc, None, true},
    {ApplePlist, import_apple_plist},
    {AndroidXml, import_android_xml},
    {FlutterArb, import_flutter_arb},
    {Csv, import_tabular, None},
    {Tsv, import_tabular, None},
    {IcuV1, import_icu_v1_json},
    {IcuV2, import_icu_v2},
    {I18next, import_i18next_json},
    {NextIntl, import_next_intl_json},
    {GettextPo, import_gettext_po},
    {XliffV1, import_xliff_str},
    {XliffV2, import_xliff_str},
    {XliffV21, import_xliff_str},
    {XliffV22, import_xliff_str},
    {QtTsId, import_qt_ts},
    {QtTsContext, import_qt_ts},
    {WindowsResjson, import_windows_resjson},
    {WindowsRc, import_windows_rc},
    {WixWxl, import_wix_wxl},
    {WpfXaml, import_wpf_xaml},
    {DotnetResx, import_resx_or_resw},
    {WindowsResw, import_resx_or_resw},
    {MozillaDtd, import_mozilla_dtd},
    {GoI18nJson, import_go_i18n_json},
    {GoI18nToml, import_go_i18n_toml},
    {ComposeResources, import_android_xml},
    {VueI18nJson, import_vue_i18n_json},
    {VueI18nYaml, import_vue_i18n_yaml},
    {JavaProperties, import_java_properties},
    {Yaml, import_yaml_or_ruby},
    {RubyI18n, import_yaml_or_ruby},
    {PhpArray, import_php_array},
    {LaravelJson, import_laravel_json},
    {GettextPot, import_gettext_pot, Fallback},
    {Toml, import_generic_toml},
    {ChromeJson, import_chrome_json},
    {ReactIntlJson, import_react_intl_json},
    {AngularTranslateJson, import_angular_translate_json},
    {NetteNeon, import_nette_neon},
};

static_assert(std::size(kReaders) == static_cast<std::size_t>(NetteNeon) + 1);
static_assert(std::ranges::all_of(kReaders, [](const ReaderInfo& row) {
    return static_cast<std::ptrdiff_t>(row.format) == &row - kReaders;
}));

} // namespace

const ReaderInfo& import_reader(TargetFormat format) {
    return kReaders[static_cast<std::size_t>(format)];
}

} // namespace tarvelin
