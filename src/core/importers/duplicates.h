#pragma once

#include "core/importers/selection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One stem's definition of a key that other stems define too.
struct DuplicateKeyCandidate {
    std::string stem;
    /// The path and format of the stem's first selection.
    Path path{};
    TargetFormat format = TargetFormat::Fluent;
    /// One line, from the source locale if it has something to show.
    std::string preview{};
    std::optional<std::string> comment{};
    /// The locales in which the stem defines the key.
    std::vector<std::string> locales{};
};

struct DuplicateKeyReport {
    std::string key;
    std::vector<DuplicateKeyCandidate> candidates{};
    /// Whether two stems give one locale different texts.
    bool conflicting = false;
};

struct ImportDuplicateAnalysis {
    std::size_t conflicting_count() const;
    std::size_t identical_count() const { return reports.size() - conflicting_count(); }

    /// The conflicting keys first, otherwise in order of first appearance.
    std::vector<DuplicateKeyReport> reports;
};

/// Reads the selected files and reports the keys that several stems define. Writes nothing.
Result<ImportDuplicateAnalysis> analyze_import_duplicates(const std::vector<ImportSelection>& selections,
                                                          std::string_view source_locale, SourceFormat source_format);

} // namespace tarvelin
