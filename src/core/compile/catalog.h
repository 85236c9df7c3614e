#pragma once

#include "base/file_status.h"
#include "base/sha256.h"
#include "core/compile/boundary.h"
#include "core/compile/discovery.h"
#include "core/config/config.h"
#include "core/model/format_record.h"
#include "core/model/ir.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// Source files by the display form of their locale's tag.
using SourcesByLocale = std::map<std::string, std::vector<SourceFile>>;

/// How a locale of a loaded catalog came from the catalog loaded before it.
enum class LocaleChange {
    /// Its files are the same, and it was taken from the catalog before.
    Kept,
    /// Parsed again, and it has the same messages, attributes and terms as before, in the same order.
    SameKeys,
    /// Parsed again with other keys, or new.
    Changed,
};

/// The digest of a locale's file or of its keys.
using Digest = Sha256Digest;

/// What the next load compares a locale with: its files and the keys they gave, by digest.
struct LocaleDigest {
    LanguageId locale;
    /// Each file's path and the digest of its bytes, in order.
    std::vector<std::pair<Path, Digest>> files{};
    /// Of its messages, whether each has a value, their attributes and its terms, by name in order: what
    /// `LocaleChange::SameKeys` compares.
    Digest keys{};
    /// Each file's status when it was read, in the order of `files`: while a settled one stays, the next load takes the
    /// file's digest from here rather than read it.
    std::vector<std::optional<TakenStatus>> looks{};
    bool operator==(const LocaleDigest&) const = default;
};

/// A catalog with what each locale's files gave, which the next load may take apart.
struct KeptCatalog {
    /// Lets go of the parsed catalog and its files' texts but for the source locale, which every build after an edit
    /// reads: a large project's window would otherwise hold some hundreds of megabytes of them between builds. The
    /// others are left `unparsed`, with no texts; the next load parses those whose files changed, as the digests tell.
    /// The locales of `kept_parsed` stay parsed too, so that the next edit of one of them is parsed only where it
    /// changed and tells which of its messages it changed. Gives what it let go, for a caller that would free it
    /// elsewhere.
    std::vector<LocaleResource> keep_digests_only(const LocaleMask& kept_parsed = {});
    /// Makes the digests that a load with nothing before it left to make, from the texts it read.
    void settle_digests();
    /// Parses the locales that the load left `unparsed`, reading within `boundary` the files it left unread.
    Result<> parse_unparsed(const ProjectBoundary& boundary);
    /// Parses again the locale at `index`, which `keep_digests_only` left unparsed, from the files its digest lists,
    /// read within `boundary`, as long as they hold the bytes it tells: those that the build parsed. Gives whether the
    /// locale is parsed.
    Result<bool> parse_kept_locale(std::size_t index, const ProjectBoundary& boundary);
    /// A copy of the catalog with every locale parsed, for work that needs them while other work reads this one.
    Result<ProjectCatalog> parsed_copy(const ProjectBoundary& boundary) const;

    ProjectCatalog catalog;
    /// Each locale's own diagnostics, in catalog order, kept with the digests too: a locale whose files stayed is then
    /// left unparsed.
    std::vector<std::vector<CompilerDiagnostic>> locale_diagnostics{};
    /// Of each locale's diagnostics, how many at their end its validation as a whole gave, which a locale parsed again
    /// only where its files changed makes again.
    std::vector<std::size_t> validated{};
    /// Each locale's change from the catalog before.
    std::vector<LocaleChange> changes{};
    /// Which messages changed: none for a locale kept, those its splice made again for one parsed only where its files
    /// changed, unknown for one parsed whole or whose terms changed.
    MessageEdits edits{};
    /// Each locale's digest, in catalog order; none where hashing failed, which the next load takes as changed.
    std::vector<std::optional<LocaleDigest>> digests{};
    /// Whether `digests` list the files but not yet their digests nor the keys' (`settle_digests`).
    bool digests_pending = false;
    /// The files that the load found, for its build to take; the next load lists them afresh.
    DiscoveredSources sources{};
};

/// Discovers, reads and parses a project's source files within `boundary`. Each source it refuses is an error among the
/// catalog's diagnostics and, when `refused` is given, listed there.
Result<ProjectCatalog> load_catalog(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                    std::vector<Refusal>* refused = nullptr);
/// The same, parsing only the locales whose files are not those of `previous` (the same paths and bytes, in the same
/// order) and taking the others from it, which it leaves empty; a locale that `previous` held `unparsed`, as it holds
/// them once it kept only its digests, is left so, but for the source locale, and is still `LocaleChange::Kept`. A file
/// whose settled status is the one `previous` read it with is taken to hold the same bytes, and is not read unless its
/// locale is parsed; its text is empty until then.
Result<KeptCatalog> load_catalog_after(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                       std::vector<Refusal>* refused, KeptCatalog&& previous);

/// Parses the texts and merges each locale's files: the configured locales first, then any others of `sources`.
/// Fails only for a tag that does not parse; problems inside the files become the catalog's diagnostics.
Result<ProjectCatalog> build_catalog_from_sources(const TarvelinConfig& config, SourcesByLocale sources);

} // namespace tarvelin
