#pragma once

#include "base/paths.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The syntax of a project's source files.
enum class SourceFormat { Mf2, Fluent };

struct SourceFormatInfo {
    SourceFormat format;
    /// The name in `tarvelin.toml` and in the store.
    std::string_view name;
    /// The name in tool output.
    std::string_view debug_name;
    /// The extension of its files, without the dot.
    std::string_view extension;
    /// Its name in the text of a diagnostic.
    std::string_view label;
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
    Mf2,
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

inline constexpr std::size_t kTargetFormatCount = static_cast<std::size_t>(TargetFormat::NetteNeon) + 1;

/// A syntax the code editors can colour.
enum class TarvelinLanguage {
    Fluent,
    Mf2,
    Toml,
    Json,
    Xml,
    AppleStrings,
    GettextPo,
    Csv,
    Tsv,
    Rust,
    Properties,
    Yaml,
    Php,
    Plaintext,
};

/// How a format that writes plain text writes a placeholder, and what it says of a function call it drops.
struct PlaceholderStyle {
    /// When the loss of a function call is reported.
    enum class Report {
        Always,
        WithOptions,
        /// Neither calls nor inner choices are reported, and a call about no variable leaves nothing.
        Nothing,
    };
    std::string_view open;
    std::string_view close;
    /// "{0}" is the function as the source writes it, "NUMBER()" or ":number", and "{1}" the same with Fluent's
    /// arguments elided, "NUMBER(...)". Empty for none.
    std::string_view function_warning{};
    Report report = Report::Always;
    bool sanitize_names = false;
};

inline constexpr std::string_view kPlainWarning =
    "function '{1}' in '{key}' is not natively supported by {label}; emitting plain placeholder";
inline constexpr PlaceholderStyle kPlainPlaceholders{"{", "}", kPlainWarning};

/// Whether a target's `output` may be the generated file itself rather than a folder to put files in.
struct OutputShape {
    bool may_be_file = false;
    /// The extension, dot included, that makes `output` the file; any extension does when empty.
    std::string_view file_extension{};
    /// The file is not the only one but names those the writer puts in its folder: the source locale's file of a Java
    /// bundle, an XLIFF domain, an ARB template or the like, whose base name the other locales' take, or an Apple table
    /// in each locale's `.lproj` and a resw map in each locale's folder.
    bool names_files_in_folder = false;
    /// Between such a file's base name and another locale's tag ("Messages_de_DE.properties": '_', "messages.de.xlf":
    /// '.'), and whether the tag's subtags are joined by '_' too, as Java's locales are.
    char locale_separator = '.';
    bool underscored_tags = false;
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
    OutputShape output{};
    PlaceholderStyle placeholders = kPlainPlaceholders;
    /// The language its generated files are coloured in, which every record names.
    std::optional<TarvelinLanguage> highlight{};
    /// The family under which the tree lists a target's files: the name of its `output-group-…` label.
    std::string_view family{};
    /// Where the lists of formats that the interface offers put it: the formats come by rising place. Places go in
    /// tens, so that a new format finds room between two.
    int menu_place = 0;
};

/// Every format, in the order of the enumeration.
std::span<const FormatInfo> target_formats();
const FormatInfo& format_info(TargetFormat format);
std::optional<TargetFormat> parse_target_format(std::string_view name);

/// Whether a target of this format with this `output` writes that file rather than files in that folder.
bool output_names_file(TargetFormat format, const Path& output);

/// Every format in the order that format lists offer them: Apple, Android and Flutter first, CSV and TSV last.
std::span<const TargetFormat> target_formats_in_menu_order();

/// `base` if no target has it as its id, else the first free "base_2" up to "base_999", else "base_extra".
std::string unique_target_id(std::string_view base, const std::function<bool(std::string_view id)>& used);

inline std::string_view display_label(TargetFormat format) {
    return format_info(format).label;
}

} // namespace tarvelin
