#include "core/emitters/dispatch.h"

#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

using WholeWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target);
using LocaleWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target,
                                             const LocaleMask& only);

using GatheringWriter = TargetCompileResult (*)(const ProjectCatalog& catalog, const TargetConfig& target,
                                                const LocaleMask& only, const TargetCompileResult* before);

template <LocaleWriter write>
TargetCompileResult every_locale(const ProjectCatalog& catalog, const TargetConfig& target) {
    return write(catalog, target, {});
}

template <GatheringWriter write>
TargetCompileResult every_locale_gathered(const ProjectCatalog& catalog, const TargetConfig& target) {
    return write(catalog, target, {}, nullptr);
}

struct Writer {
    TargetFormat format;
    WholeWriter emit;
    /// Set when the writer can write some locales alone, one of the two.
    LocaleWriter emit_locales = nullptr;
    GatheringWriter emit_gathered = nullptr;
};

template <LocaleWriter write>
constexpr Writer by_locale(TargetFormat format) {
    return {format, every_locale<write>, write};
}

/// A writer of one file for every locale, which takes the texts of the locales it does not write from the build before.
template <GatheringWriter write>
constexpr Writer gathered(TargetFormat format) {
    return {format, every_locale_gathered<write>, nullptr, write};
}

constexpr Writer kWriters[] = {
    by_locale<emit_android_xml>(TargetFormat::AndroidXml),
    {TargetFormat::ApplePlist, emit_apple_plist},
    {TargetFormat::AppleStrings, emit_apple_strings},
    {TargetFormat::AppleXcloc, emit_apple_xcloc},
    gathered<emit_apple_xcstrings>(TargetFormat::AppleXcstrings),
    by_locale<emit_android_xml>(TargetFormat::ComposeResources),
    {TargetFormat::DotnetResx, emit_resx_common},
    by_locale<emit_qt_ts>(TargetFormat::QtTsContext),
    by_locale<emit_qt_ts>(TargetFormat::QtTsId),
    {TargetFormat::WindowsResw, emit_resx_common},
    {TargetFormat::WixWxl, emit_wix_wxl},
    {TargetFormat::WpfXaml, emit_wpf_xaml},
    by_locale<emit_xliff>(TargetFormat::XliffV1),
    by_locale<emit_xliff>(TargetFormat::XliffV2),
    by_locale<emit_xliff>(TargetFormat::XliffV21),
    by_locale<emit_xliff>(TargetFormat::XliffV22),

    by_locale<emit_fluent>(TargetFormat::Fluent),
    by_locale<emit_icu_common>(TargetFormat::IcuV1),
    by_locale<emit_icu_common>(TargetFormat::IcuV2),

    {TargetFormat::AngularTranslateJson, emit_angular_translate_json},
    {TargetFormat::ChromeJson, emit_chrome_json},
    by_locale<emit_flutter_arb>(TargetFormat::FlutterArb),
    {TargetFormat::GoI18nJson, emit_go_i18n},
    {TargetFormat::GoI18nToml, emit_go_i18n},
    by_locale<emit_i18next>(TargetFormat::I18next),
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

    gathered<emit_tabular>(TargetFormat::Csv),
    by_locale<emit_gettext_po>(TargetFormat::GettextPo),
    {TargetFormat::GettextPot, emit_gettext_pot},
    {TargetFormat::JavaProperties, emit_java_properties},
    {TargetFormat::MozillaDtd, emit_mozilla_dtd},
    {TargetFormat::RustKeys, emit_rust_keys},
    gathered<emit_tabular>(TargetFormat::Tsv),
    {TargetFormat::WindowsRc, emit_windows_rc},
};

const Writer* find_writer(TargetFormat format) {
    const Writer* writer = std::ranges::find(kWriters, format, &Writer::format);
    return writer == std::end(kWriters) ? nullptr : writer;
}

Result<const Writer*> writer_for(TargetFormat format) {
    if (const Writer* writer = find_writer(format))
        return writer;
    return fail(TarvelinError::invalid_config(fmt::format("no writer for {}", display_label(format))));
}

} // namespace

Result<TargetCompileResult> compile_target(const ProjectCatalog& catalog, const TargetConfig& target) {
    TRY_ASSIGN(const Writer* writer, writer_for(target.format));
    return writer->emit(catalog, target);
}

bool writes_locales_apart(TargetFormat format) {
    const Writer* writer = find_writer(format);
    return writer && (writer->emit_locales || writer->emit_gathered);
}

Result<TargetCompileResult> compile_target_locales(const ProjectCatalog& catalog, const TargetConfig& target,
                                                   const LocaleMask& only, const TargetCompileResult& before) {
    TRY_ASSIGN(const Writer* writer, writer_for(target.format));
    if (writer->emit_gathered)
        return writer->emit_gathered(catalog, target, only, &before);
    if (writer->emit_locales)
        return writer->emit_locales(catalog, target, only);
    return writer->emit(catalog, target);
}

} // namespace tarvelin
