#pragma once

#include "base/ordered_map.h"
#include "core/emitters/target_output.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The name of the source file that `entry` of `locale` came from, as `entries_by_source_file` names it.
std::string source_file_name(const FlattenedEntry& entry, const LanguageId& source, const LanguageId& locale,
                             std::string_view default_name);

/// A locale's entries by the source file each came from, for a target whose files are each a source file's own (an
/// i18next namespace, a Laravel group, a Java bundle, an Apple table), in the order the entries first name them. A file
/// is named by its path below its locale's folder without its extension, "common" or "components/dialog", as an import
/// names the file after the one it read; a file named after its locale, or none, is `default_name`.
OrderedMap<std::string, std::vector<EntryContext>>
entries_by_source_file(const LocaleOutput& locale, const LanguageId& source, std::string_view default_name);

} // namespace tarvelin
