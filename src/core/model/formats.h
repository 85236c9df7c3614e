#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The syntax of a project's source files.
enum class SourceFormat { IcuV2, Fluent };

struct SourceFormatInfo {
    SourceFormat format;
    /// The name in `tarvelin.toml` and in the store.
    std::string_view name;
    /// The name in tool output.
    std::string_view debug_name;
    /// The extension of its files, without the dot.
    std::string_view extension;
};

std::span<const SourceFormatInfo> source_formats();
const SourceFormatInfo& format_info(SourceFormat format);

/// The include patterns of a project that configures none.
std::vector<std::string> default_include(SourceFormat format);

/// The format of a build target or of an imported file.
enum class TargetFormat {
    Fluent,
    RustKeys,
    AppleXcstrings,
    AppleStrings,
    AppleXcloc,
    ApplePlist,
    AndroidXml,
    FlutterArb,
    Csv,
    Tsv,
    IcuV1,
    IcuV2,
    I18next,
    NextIntl,
    GettextPo,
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
    GettextPot,
    Toml,
    ChromeJson,
    ReactIntlJson,
    AngularTranslateJson,
    NetteNeon,
};

struct FormatInfo {
    TargetFormat format;
    /// The name in `tarvelin.toml` and wherever else a format is stored.
    std::string_view name;
    /// The English name used in warnings.
    std::string_view label;
    /// The output and id proposed for a new target.
    std::string_view default_output;
    std::string_view default_id;
};

/// Every format, in the order of the enumeration.
std::span<const FormatInfo> target_formats();
const FormatInfo& format_info(TargetFormat format);
std::optional<TargetFormat> parse_target_format(std::string_view name);

/// Every format in the order that format lists offer them: Apple, Android and Flutter first, CSV and TSV last.
std::span<const TargetFormat> target_formats_in_menu_order();

/// `base` if no target has it as its id, else the first free "base_2" up to "base_999", else "base_extra".
std::string unique_target_id(std::string_view base, const std::function<bool(std::string_view id)>& used);

inline std::string_view display_label(TargetFormat format) {
    return format_info(format).label;
}

} // namespace tarvelin
