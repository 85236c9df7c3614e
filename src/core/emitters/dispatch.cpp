#include "core/emitters/dispatch.h"

#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

struct Writer {
    TargetFormat format;
    TargetCompileResult (*emit)(const ProjectCatalog& catalog, const TargetConfig& target);
};

constexpr Writer kWriters[] = {
    {TargetFormat::AndroidXml, emit_android_xml},
    {TargetFormat::ApplePlist, emit_apple_plist},
    {TargetFormat::AppleStrings, emit_apple_strings},
    {TargetFormat::AppleXcloc, emit_apple_xcloc},
    {TargetFormat::AppleXcstrings, emit_apple_xcstrings},
    {TargetFormat::ComposeResources, emit_android_xml},
    {TargetFormat::DotnetResx, emit_resx_common},
    {TargetFormat::QtTsContext, emit_qt_ts},
    {TargetFormat::QtTsId, emit_qt_ts},
    {TargetFormat::WindowsResw, emit_resx_common},
    {TargetFormat::WixWxl, emit_wix_wxl},
    {TargetFormat::WpfXaml, emit_wpf_xaml},
    {TargetFormat::XliffV1, emit_xliff},
    {TargetFormat::XliffV2, emit_xliff},
    {TargetFormat::XliffV21, emit_xliff},
    {TargetFormat::XliffV22, emit_xliff},

    {TargetFormat::Fluent, emit_fluent},
    {TargetFormat::IcuV1, emit_icu_common},
    {TargetFormat::IcuV2, emit_icu_common},

    {TargetFormat::AngularTranslateJson, emit_angular_translate_json},
    {TargetFormat::ChromeJson, emit_chrome_json},
    {TargetFormat::FlutterArb, emit_flutter_arb},
    {TargetFormat::GoI18nJson, emit_go_i18n},
    {TargetFormat::GoI18nToml, emit_go_i18n},
    {TargetFormat::I18next, emit_i18next},
    {TargetFormat::LaravelJson, emit_laravel_json},
    {TargetFormat::NetteNeon, emit_yaml_common},
    {TargetFormat::NextIntl, emit_next_intl},
    {TargetFormat::PhpArray, emit_php_array},
    {TargetFormat::ReactIntlJson, emit_react_intl_json},
    {TargetFormat::RubyI18n, emit_yaml_common},
    {TargetFormat::Toml, emit_toml},
    {TargetFormat::VueI18nJson, emit_vue_i18n},
    {TargetFormat::VueI18nYaml, emit_vue_i18n},
    {TargetFormat::WindowsResjson, emit_windows_resjson},
    {TargetFormat::Yaml, emit_yaml_common},

    {TargetFormat::Csv, emit_tabular},
    {TargetFormat::GettextPo, emit_gettext_po},
    {TargetFormat::GettextPot, emit_gettext_pot},
    {TargetFormat::JavaProperties, emit_java_properties},
    {TargetFormat::MozillaDtd, emit_mozilla_dtd},
    {TargetFormat::RustKeys, emit_rust_keys},
    {TargetFormat::Tsv, emit_tabular},
    {TargetFormat::WindowsRc, emit_windows_rc},
};

} // namespace

Result<TargetCompileResult> compile_target(const ProjectCatalog& catalog, const TargetConfig& target) {
    const Writer* writer = std::ranges::find(kWriters, target.format, &Writer::format);
    if (writer == std::end(kWriters))
        return fail(TarvelinError::invalid_config(fmt::format("no writer for {}", display_label(target.format))));
    return writer->emit(catalog, target);
}

} // namespace tarvelin
