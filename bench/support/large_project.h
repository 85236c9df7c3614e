#pragma once

#include "base/paths.h"
#include "base/result.h"
#include "core/model/formats.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The yardstick of all benchmarks, about 13 MB by default: six words a message, a fifth of the messages with a
/// variable, one in twenty a plural, one source message in ten with a comment. The same settings always give the same
/// bytes.
struct LargeProject {
    /// The tag of a locale; the first, "en", is the source. There are 200: 40 of the common ones, then more that ICU
    /// knows.
    static std::string_view locale_tag(std::size_t locale);

    /// A key that is valid in both syntaxes and the same in every locale.
    static std::string key(std::size_t index);

    /// The text of a locale's one source file, or of all its files one after another.
    std::string source_text(std::size_t locale) const;
    /// The texts of a locale's files, in the order of `source_path`.
    std::vector<std::string> source_texts(std::size_t locale) const;

    /// Where that file lies below the project's root, such as "locales/de/ui.mf2", or one of its files, such as
    /// "locales/de/part-000.mf2".
    Path source_path(std::size_t locale, std::size_t file = 0) const;

    /// The text of `tarvelin.toml`. Each target is named for its format and writes below "out/<that name>".
    std::string config_text() const;

    /// Writes the configuration and every source file below `root`.
    Result<> write(const Path& root) const;

    SourceFormat format = SourceFormat::Mf2;
    std::size_t keys = 10'000;
    std::size_t locales = 20;
    std::vector<TargetFormat> targets{};
    /// Messages a file, 0 for one file a locale.
    std::size_t messages_per_file = 0;
};

/// Ten targets of the common kinds, which a real project has: those of the program's own benchmark.
inline const std::vector<TargetFormat> kTenTargets{
    TargetFormat::Fluent,     TargetFormat::Mf2,       TargetFormat::AndroidXml, TargetFormat::AppleXcstrings,
    TargetFormat::FlutterArb, TargetFormat::GettextPo, TargetFormat::XliffV1,    TargetFormat::QtTsId,
    TargetFormat::Csv,        TargetFormat::I18next};

} // namespace tarvelin
