#pragma once

#include "core/config/config.h"
#include "core/emitters/compiled_target.h"
#include "core/model/ir.h"
#include "support/temp_dir.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::test {

/// The one source file of a locale.
struct LocaleText {
    std::string tag;
    std::string text;
};

/// The catalog of these sources, each read as `locales/<tag>.<extension>`; the first is the source locale. A source
/// that does not parse cleanly fails the test.
ProjectCatalog catalog_of(SourceFormat format, const std::vector<LocaleText>& sources);

/// A catalog whose only locale is English.
ProjectCatalog mf2_catalog(std::string text);
ProjectCatalog fluent_catalog(std::string text);

/// A target of this format with the default id, output and options.
TargetConfig target_of(TargetFormat format);

/// A compiled target, with ways to ask about it.
struct Compiled : TargetCompileResult {
    std::vector<std::string> paths() const;
    /// A file's text with the header's time replaced by "TIME"; fails the test if there is no such file.
    std::string text(std::string_view path) const;
    /// The texts of the warnings with this code, of every locale unless one is named.
    std::vector<std::string> warnings(WarningCode code, std::string_view locale = {}) const;
    /// Puts every file below the folder.
    void write_to(const TempDir& folder) const;
};

Compiled compile(const ProjectCatalog& catalog, const TargetConfig& target);
Compiled compile(const ProjectCatalog& catalog, TargetFormat format);

} // namespace tarvelin::test
