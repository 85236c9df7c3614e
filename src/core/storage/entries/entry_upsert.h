#pragma once

#include "base/ordered_map.h"
#include "core/compile/boundary.h"
#include "core/config/config.h"
#include "core/storage/schema/store.h"
#include "core/storage/sync/source_render.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// One message to write. Its texts are in the project's source syntax.
struct EntryUpsert {
    std::string key;
    std::string body;
    /// These replace the attributes the message has.
    OrderedMap<std::string, std::string> attributes{};
    /// None keeps the comment; a blank one removes it.
    std::optional<std::string> comment{};
    /// The file to hold it, relative to the locale's folder. Without a usable one it stays where it is, or goes
    /// where the source locale has it.
    std::optional<std::string> file{};

    bool operator==(const EntryUpsert&) const = default;
};

/// Who produced a translation.
enum class TranslationOrigin { Human, Ai, Import, Seed };

/// Messages of one locale that are written as one change.
struct EntryBatch {
    std::string locale;
    std::vector<EntryUpsert> entries;
    TranslationOrigin origin = TranslationOrigin::Human;
    /// The local person's name if absent.
    std::optional<std::string> author_label{};
    /// "Update {n} key(s) in {locale}" if absent.
    std::optional<std::string> message{};
    /// Judges every file the batch would write, derived ones too, before the first is written.
    WriteCheck may_write{};
    /// An entry whose `file` the store cannot use fails the batch, rather than going where the entry is or where the
    /// source locale has it: for a writer that chose the file and must learn that it did not get it.
    bool named_file_or_nothing = false;
};

/// Syncs the project, then writes the messages into the store and the locale's source files, whose paths it returns.
/// A body that does not parse is written all the same; a key that the source syntax cannot hold, a locale that is
/// not configured and a file that changes meanwhile are errors.
Result<std::vector<Path>> upsert_entries(TranslationStore& store, const ProjectBoundary& boundary,
                                         const TarvelinConfig& config, const EntryBatch& batch);

} // namespace tarvelin
