#include "core/compile/catalog.h"

#include "base/files.h"
#include "base/log.h"
#include "base/parallel.h"
#include "base/sha256.h"
#include "base/utf8.h"
#include "core/compile/discovery.h"
#include "core/compile/locale_splice.h"
#include "core/compile/parsed_ahead.h"
#include "core/parser/source_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace tarvelin {
namespace {

/// The bytes of a source file hashed at once by `file_digest`: a few megabytes of a large locale's file each.
constexpr std::size_t kHashedAtOnce = 1024 * 1024;

/// What tells a load whether a source file changed since the load before: SHA-256 of the file's size and of the
/// SHA-256 of each piece of `kHashedAtOnce` bytes, the pieces hashed side by side. Hashed in one, a locale's file of
/// 20 MB took half of an edit's read of it, before which no target can start.
std::optional<Digest> file_digest(std::string_view text) {
    const std::size_t pieces = (text.size() + kHashedAtOnce - 1) / kHashedAtOnce;
    std::vector<std::optional<Digest>> hashed(pieces);
    parallel_for(pieces, [&](std::size_t piece) {
        hashed[piece] = Sha256().add(text.substr(piece * kHashedAtOnce, kHashedAtOnce)).finish();
    });
    Sha256 whole;
    const std::uint64_t size = text.size();
    whole.add(std::string_view(reinterpret_cast<const char*>(&size), sizeof size));
    for (const std::optional<Digest>& digest : hashed) {
        if (!digest)
            return std::nullopt;
        whole.add(std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size()));
    }
    return whole.finish();
}

template <class Item>
void move_to_end(std::vector<Item>& to, std::vector<Item>&& from) {
    std::ranges::move(from, std::back_inserter(to));
}

/// One locale's resource while its files are merged into it, and what was found on the way.
struct LocaleLoader {
    void load(const SourceParser& parser) {
        const std::string& tag = resource.locale.tag();
        std::vector<ParsedSourceFile> parsed = parallel_map(resource.sources, [&](const SourceFile& file) {
            // Parsed ahead where the window saw the file change, while its watcher's batch gathered the change.
            if (std::optional<ParsedSourceFile> ahead = take_parsed_ahead(parser.format(), file.path, tag, file.text))
                return std::move(*ahead);
            log_debug("parsing source locale={} format={} file={}", tag, format_info(resource.format).name,
                      display_path(file.path));
            return parser.parse_file(file.text, file.path, tag);
        });
        for (const SourceFile& file : resource.sources)
            resource.files.push_back(file.path);
        std::size_t messages = 0;
        for (const ParsedSourceFile& file : parsed)
            messages += file.messages.size();
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            merge(std::move(parsed[i]));
            // A locale in many small files would otherwise grow its map a file at a time.
            if (i == 0)
                resource.messages.reserve(messages);
        }
        std::vector<CompilerDiagnostic> validation = parser.validate_locale(resource.locale, resource);
        validated = validation.size();
        move_to_end(diagnostics, std::move(validation));
    }

    void merge(ParsedSourceFile file) {
        move_to_end(diagnostics, std::move(file.diagnostics));
        move_to_end(resource.resource_comments, std::move(file.resource_comments));
        for (const DuplicateKey& repeat : file.duplicate_keys)
            record_duplicate_key(repeat.key, repeat.first, repeat.duplicate);
        for (auto term = file.terms.begin(); term != file.terms.end(); ++term)
            resource.terms.insert_or_assign(term.key(), std::move(term.value()));
        merge_messages(std::move(file.messages));
    }

    void merge_messages(MessageMap messages) {
        if (resource.messages.empty()) {
            resource.messages = std::move(messages);
            return;
        }
        for (auto message = messages.begin(); message != messages.end(); ++message) {
            // A later duplicate takes the earlier one's place.
            auto [earlier, added] = resource.messages.try_emplace(message.key(), std::move(message.value()));
            if (!added) {
                record_duplicate_key(message.key(), earlier->second.span, message->second.span);
                earlier.value() = std::move(message.value());
            }
        }
    }

    void record_duplicate_key(const std::string& key, const SpanInfo& first, const SpanInfo& repeated) {
        const std::string& tag = resource.locale.tag();
        diagnostics.push_back(
            CompilerDiagnostic::error(WarningCode::BundleValidation,
                                      fmt::format("duplicate message key '{}' in locale '{}'", key, tag))
                .with_locale(tag)
                .with_message_id(key)
                .with_span(repeated));
        resource.duplicates.push_back({tag, key, first, repeated});
    }

    LocaleResource resource;
    std::vector<CompilerDiagnostic> diagnostics{};
    /// How many of the diagnostics, at their end, the locale's validation gave.
    std::size_t validated = 0;
};

/// A loader for each locale of the catalog, in catalog order, holding the locale's texts.
Result<std::vector<LocaleLoader>> assign_sources(const TarvelinConfig& config, SourcesByLocale sources) {
    std::vector<LocaleLoader> loaders;
    OrderedSet<LanguageId> seen;
    const auto add = [&](const LanguageId& locale, const std::string& key) {
        if (!seen.insert(locale).second)
            return;
        loaders.push_back({LocaleResource(locale, config.project.source_format)});
        if (const auto files = sources.find(key); files != sources.end())
            loaders.back().resource.sources = std::move(files->second);
    };

    TRY_ASSIGN(const std::vector<LanguageId> configured, config.parsed_locales());
    for (const LanguageId& locale : configured)
        add(locale, locale.tag());
    for (const auto& [key, files] : sources) {
        TRY_ASSIGN(const LanguageId locale, parse_langid(key));
        add(locale, key);
    }
    return loaders;
}

/// How a load came by a file's bytes: read, or known from the load before by a status that stayed.
struct FileLook {
    std::optional<TakenStatus> look;
    /// The digest of its bytes: found beside the read, or by the load before for a file left unread.
    std::optional<Digest> digest;
};
/// Each locale's looks by its tag, in the order of its files.
using FileLooks = std::map<std::string, std::vector<FileLook>>;

/// The status and digest of the `index`th file of `digest`, where its status was settled.
std::optional<std::pair<TakenStatus, Digest>> settled_at(const LocaleDigest& digest, std::size_t index) {
    const std::optional<TakenStatus>& look = digest.looks[index];
    if (!look || !look->settled())
        return std::nullopt;
    return std::pair(*look, digest.files[index].second);
}

/// The files of the load before whose statuses were settled, with their digests. A load after an edit finds its files
/// where the load before found them, so each is compared with the file in its place: a map of 8,000 paths cost more
/// than the rest of the look. Only a file found elsewhere is looked up by path.
class SettledFiles {
public:
    explicit SettledFiles(const KeptCatalog& previous) : previous_(previous) {}

    /// The digest of the load before of `locale`'s files, if it has one.
    const LocaleDigest* of(const LanguageId& locale) const {
        for (const std::optional<LocaleDigest>& digest : previous_.digests) {
            if (digest && digest->locale == locale)
                return &*digest;
        }
        return nullptr;
    }

    /// The status and digest of `path`, the `index`th of the files of the locale whose digest before is `before`,
    /// where its status was settled.
    std::optional<std::pair<TakenStatus, Digest>> find(const LocaleDigest* before, std::size_t index,
                                                       const Path& path) const {
        if (before && index < before->files.size() && before->looks.size() == before->files.size() &&
            before->files[index].first.native() == path.native())
            return settled_at(*before, index);
        std::call_once(made_, [this] { by_path_ = by_path(); });
        const auto known = by_path_.find(path.native());
        return known != by_path_.end() ? std::optional(known->second) : std::nullopt;
    }

private:
    StringMap<std::pair<TakenStatus, Digest>> by_path() const {
        StringMap<std::pair<TakenStatus, Digest>> settled;
        for (const std::optional<LocaleDigest>& digest : previous_.digests) {
            if (!digest || digest->looks.size() != digest->files.size())
                continue;
            for (std::size_t i = 0; i < digest->files.size(); ++i) {
                if (std::optional<std::pair<TakenStatus, Digest>> file = settled_at(*digest, i))
                    settled.insert_or_assign(digest->files[i].first.native(), std::move(*file));
            }
        }
        return settled;
    }

    const KeptCatalog& previous_;
    mutable std::once_flag made_;
    mutable StringMap<std::pair<TakenStatus, Digest>> by_path_;
};

/// The files of a locale that one step of its reading reads: a file of a few kilobytes takes some tens of microseconds.
constexpr std::size_t kFilesReadAStep = 8;

/// A locale's files, each read unless `settled` holds it with the status it has now. Those read are read side by side:
/// after a checkout or a copy, the first edit finds no status settled and reads every file again, and one after another
/// the 3,000 files of a locale of 300,000 keys took a fifth of a second.
Result<std::vector<std::pair<SourceFile, FileLook>>> read_sources(const ProjectBoundary& boundary,
                                                                  const LanguageId& locale,
                                                                  const std::vector<Path>& paths,
                                                                  const SettledFiles& settled, bool hashed) {
    std::vector<std::pair<SourceFile, FileLook>> files;
    std::vector<std::optional<TakenStatus>> looks = boundary.look_all(paths);
    const LocaleDigest* before = settled.of(locale);
    std::vector<std::size_t> unread;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const Path& path = paths[i];
        std::optional<TakenStatus>& look = looks[i];
        const auto known = look ? settled.find(before, i, path) : std::nullopt;
        const bool stayed = known && known->first.status == look->status;
        files.emplace_back(SourceFile{path, {}}, FileLook{look, stayed ? std::optional(known->second) : std::nullopt});
        if (!stayed)
            unread.push_back(i);
    }
    std::vector<Result<std::string>> texts = parallel_map(
        unread,
        [&](std::size_t i) {
            // Hashed while the text is checked: the digest of an edited file is on the way from the edit to its
            // outputs.
            std::optional<Digest>& digest = files[i].second.digest;
            const auto hash = [&digest](std::string_view bytes) { digest = file_digest(bytes); };
            return hashed ? boundary.read_text(paths[i], hash) : boundary.read_text(paths[i]);
        },
        kFilesReadAStep);
    // The first file that failed, in the files' order, is the one told.
    for (std::size_t at = 0; at < unread.size(); ++at) {
        TRY_ASSIGN(files[unread[at]].first.text, std::move(texts[at]));
    }
    return files;
}

/// Reads the files of a locale about to be parsed that its load left unread. One read empty is read again, to no harm.
Result<> read_unread(LocaleResource& resource, const ProjectBoundary& boundary) {
    std::vector<SourceFile*> unread;
    std::vector<Path> paths;
    for (SourceFile& file : resource.sources) {
        if (file.text.empty()) {
            unread.push_back(&file);
            paths.push_back(file.path);
        }
    }
    TRY_ASSIGN(std::vector<std::string> texts, boundary.read_texts(paths));
    for (std::size_t i = 0; i < unread.size(); ++i)
        unread[i]->text = std::move(texts[i]);
    return {};
}

/// The first failure of work done side by side, if any.
Result<> first_failure(std::vector<std::optional<TarvelinError>>& failures) {
    for (std::optional<TarvelinError>& failure : failures) {
        if (failure)
            return fail(std::move(*failure));
    }
    return {};
}

/// Names hashed with their lengths first, so that no two lists of names hash alike. They are gathered into chunks
/// that stay in the cache: several small additions to the hash a message were most of the time a locale's took.
class NameHasher {
public:
    void add(std::string_view name) {
        const std::uint64_t size = name.size();
        pending_.append(reinterpret_cast<const char*>(&size), sizeof size).append(name);
        if (pending_.size() >= kChunk)
            flush();
    }
    void add_flag(bool flag) { pending_ += flag ? '1' : '0'; }
    std::optional<Digest> finish() && {
        flush();
        return hasher_.finish();
    }

private:
    void flush() {
        hasher_.add(pending_);
        pending_.clear();
    }

    static constexpr std::size_t kChunk = 32 * 1024;
    Sha256 hasher_;
    std::string pending_;
};

/// `looks`, where given, holds the looks of the resource's files in their order. Unless `hashed`, the files' digests
/// are left for `KeptCatalog::settle_digests` to make.
std::optional<LocaleDigest> files_digest(const LocaleResource& resource, const std::vector<FileLook>* looks,
                                         bool hashed = true) {
    LocaleDigest digest{resource.locale};
    if (looks && looks->size() != resource.sources.size())
        looks = nullptr;
    for (std::size_t i = 0; i < resource.sources.size(); ++i) {
        const SourceFile& file = resource.sources[i];
        const FileLook* look = looks ? &(*looks)[i] : nullptr;
        std::optional<Digest> bytes = Digest{};
        if (hashed)
            bytes = look && look->digest ? look->digest : file_digest(file.text);
        if (!bytes)
            return std::nullopt;
        digest.files.emplace_back(file.path, *bytes);
        digest.looks.push_back(look ? look->look : std::nullopt);
    }
    return digest;
}

void add_attribute_names(NameHasher& hasher, const Attributes& attributes) {
    hasher.add(std::to_string(attributes.size()));
    for (const auto& [name, pattern] : attributes)
        hasher.add(name);
}

/// The messages whose names one digest of `keys_digest` covers. Fixed, so that a locale's digest does not depend on
/// the threads that made it.
constexpr std::size_t kMessagesADigest = 8192;

/// What two resources that name the same messages, values, attributes and terms, in the same order, share. The
/// messages are hashed in runs side by side, whose digests are hashed in turn: at 100,000 keys, hashing them one after
/// another took 7 ms of the load of a first edit, which waits for it, and side by side 2 to 5.
std::optional<Digest> keys_digest(const LocaleResource& resource) {
    const auto& messages = resource.messages.values_container();
    const std::size_t runs = (messages.size() + kMessagesADigest - 1) / kMessagesADigest;
    std::vector<std::optional<Digest>> run_digests(runs);
    parallel_for(runs, [&](std::size_t run) {
        NameHasher hasher;
        const std::size_t end = std::min(messages.size(), (run + 1) * kMessagesADigest);
        for (std::size_t i = run * kMessagesADigest; i < end; ++i) {
            const auto& [id, message] = messages[i];
            hasher.add(id);
            hasher.add_flag(message.value.has_value());
            add_attribute_names(hasher, message.attributes);
        }
        run_digests[run] = std::move(hasher).finish();
    });
    NameHasher hasher;
    hasher.add(std::to_string(messages.size()));
    for (const std::optional<Digest>& run : run_digests) {
        if (!run)
            return std::nullopt;
        hasher.add(std::string_view(reinterpret_cast<const char*>(run->data()), run->size()));
    }
    hasher.add(std::to_string(resource.terms.size()));
    for (const auto& [id, term] : resource.terms) {
        hasher.add(id);
        add_attribute_names(hasher, term.attributes);
    }
    return std::move(hasher).finish();
}

/// Which of a locale's files changed from the load before, where it has the same files by path.
std::optional<std::vector<bool>> changed_files(const LocaleDigest& digest, const LocaleDigest& before) {
    if (digest.files.size() != before.files.size())
        return std::nullopt;
    std::vector<bool> changed;
    for (std::size_t i = 0; i < digest.files.size(); ++i) {
        if (digest.files[i].first != before.files[i].first)
            return std::nullopt;
        changed.push_back(digest.files[i].second != before.files[i].second);
    }
    return changed;
}

/// Loads each locale, or takes it from the catalog before when its files are the same. The files' digests that
/// `looks` holds are taken from it; given `boundary`, the files it says were left unread are read within it where their
/// locale is parsed.
Result<KeptCatalog> build_locales(const TarvelinConfig& config, SourcesByLocale sources, KeptCatalog* previous,
                                  const FileLooks* looks = nullptr, const ProjectBoundary* boundary = nullptr) {
    KeptCatalog kept;
    ProjectCatalog& catalog = kept.catalog;
    catalog.source_format = config.project.source_format;
    TRY_ASSIGN(catalog.source_locale, parse_langid(config.project.source_locale));
    TRY_ASSIGN(std::vector<LocaleLoader> loaders, assign_sources(config, std::move(sources)));

    const bool comparable = previous && previous->catalog.source_format == catalog.source_format;
    // The parsed resource before, to take whole when its files are the same; none once only digests were kept.
    const auto earlier = [&](std::size_t i) -> LocaleResource* {
        if (!comparable || previous->catalog.locales.size() != loaders.size() ||
            previous->locale_diagnostics.size() != loaders.size() || previous->validated.size() != loaders.size())
            return nullptr;
        LocaleResource& resource = previous->catalog.locales[i];
        return resource.locale == loaders[i].resource.locale ? &resource : nullptr;
    };
    const auto earlier_digest = [&](std::size_t i) -> const LocaleDigest* {
        if (!comparable || previous->digests.size() != loaders.size() || !previous->digests[i])
            return nullptr;
        const LocaleDigest& digest = *previous->digests[i];
        return digest.locale == loaders[i].resource.locale ? &digest : nullptr;
    };
    const auto is_source = [&](std::size_t i) { return loaders[i].resource.locale == catalog.source_locale; };
    kept.changes.assign(loaders.size(), LocaleChange::Changed);
    kept.edits.resize(loaders.size());
    kept.digests.resize(loaders.size());
    // With no load before to compare with, only the next load needs the digests: they are made once the build that
    // asked for this one has written its outputs.
    kept.digests_pending = !previous || previous->digests.empty();
    const SourceParser& parser = source_parser_for(catalog.source_format);
    std::vector<std::optional<TarvelinError>> failures(loaders.size());
    parallel_for(loaders.size(), [&](std::size_t i) {
        std::optional<LocaleDigest>& digest = kept.digests[i];
        const auto locale_looks = looks ? looks->find(loaders[i].resource.locale.tag()) : FileLooks::const_iterator();
        digest =
            files_digest(loaders[i].resource, looks && locale_looks != looks->end() ? &locale_looks->second : nullptr,
                         !kept.digests_pending);
        const LocaleDigest* known = earlier_digest(i);
        const bool same_files = digest && known && digest->files == known->files;
        LocaleResource* before = same_files ? earlier(i) : nullptr;
        if (before && !before->unparsed) {
            loaders[i].resource = std::move(*before);
            loaders[i].diagnostics = std::move(previous->locale_diagnostics[i]);
            loaders[i].validated = previous->validated[i];
            digest->keys = known->keys;
            kept.changes[i] = LocaleChange::Kept;
            kept.edits[i].emplace();
            return;
        }
        if (before && !is_source(i)) {
            // A build after an edit writes and lists only the locales changed and the source; it parses the others
            // only when it needs them after all. Their diagnostics are those the parse before found.
            LocaleResource& resource = loaders[i].resource;
            for (const SourceFile& file : resource.sources)
                resource.files.push_back(file.path);
            resource.unparsed = true;
            loaders[i].diagnostics = std::move(previous->locale_diagnostics[i]);
            loaders[i].validated = previous->validated[i];
            digest->keys = known->keys;
            kept.changes[i] = LocaleChange::Kept;
            kept.edits[i].emplace();
            return;
        }
        // A locale parsed before whose files changed only within some entries is parsed only there.
        std::optional<SplicedLocale> spliced;
        if (LocaleResource* parsed = digest && known ? earlier(i) : nullptr; parsed && !parsed->unparsed) {
            if (const std::optional<std::vector<bool>> changed = changed_files(*digest, *known)) {
                spliced = splice_locale({*parsed, previous->locale_diagnostics[i], previous->validated[i]},
                                        loaders[i].resource.sources, *changed, parser);
            }
        }
        std::optional<Digest> keys;
        if (spliced) {
            keys = spliced->same_keys ? known->keys : keys_digest(spliced->resource);
            loaders[i].resource = std::move(spliced->resource);
            loaders[i].diagnostics = std::move(spliced->diagnostics);
            loaders[i].validated = spliced->validated;
            if (!spliced->replaced_terms)
                kept.edits[i] = std::move(spliced->replaced_messages);
        } else {
            if (boundary) {
                if (Result<> read = read_unread(loaders[i].resource, *boundary); !read) {
                    failures[i] = std::move(read.error());
                    return;
                }
            }
            loaders[i].load(parser);
            if (kept.digests_pending)
                return;
            keys = digest ? keys_digest(loaders[i].resource) : std::nullopt;
        }
        if (!keys) {
            digest.reset();
            return;
        }
        digest->keys = *keys;
        if (same_files) {
            // Parsed again from the same bytes, it has the same messages.
            kept.changes[i] = LocaleChange::Kept;
            kept.edits[i].emplace();
        } else if (known && known->keys == *keys)
            kept.changes[i] = LocaleChange::SameKeys;
    });
    TRY(first_failure(failures));
    for (LocaleLoader& loader : loaders) {
        catalog.locales.push_back(std::move(loader.resource));
        catalog.diagnostics.insert(catalog.diagnostics.end(), loader.diagnostics.begin(), loader.diagnostics.end());
        kept.locale_diagnostics.push_back(std::move(loader.diagnostics));
        kept.validated.push_back(loader.validated);
    }
    if (previous)
        *previous = {};
    return kept;
}

CompilerDiagnostic refused_source_diagnostic(const Refusal& refusal) {
    const std::string path = display_path(refusal.path);
    std::string message = fmt::format("source {} {}", path, refusal.landing.reason());
    if (refusal.landing.path != refusal.path && refusal.landing.verdict != Landing::Verdict::OutsideThroughLink)
        message += fmt::format(": {}", display_path(refusal.landing.path));
    // No file to jump to: opening it would read what was refused.
    return CompilerDiagnostic::error(WarningCode::BundleValidation, std::move(message));
}

} // namespace

void KeptCatalog::settle_digests() {
    if (!std::exchange(digests_pending, false))
        return;
    // A digest that cannot be made is none, which the next load takes as changed.
    parallel_for(digests.size(), [&](std::size_t i) {
        std::optional<LocaleDigest>& digest = digests[i];
        if (!digest)
            return;
        if (i >= catalog.locales.size() || digest->files.size() != catalog.locales[i].sources.size()) {
            digest.reset();
            return;
        }
        const LocaleResource& resource = catalog.locales[i];
        for (std::size_t file = 0; file < resource.sources.size(); ++file) {
            const std::optional<Digest> bytes = file_digest(resource.sources[file].text);
            if (!bytes) {
                digest.reset();
                return;
            }
            digest->files[file].second = *bytes;
        }
        if (const std::optional<Digest> keys = keys_digest(resource))
            digest->keys = *keys;
        else
            digest.reset();
    });
}

std::vector<LocaleResource> KeptCatalog::keep_digests_only(const LocaleMask& kept_parsed) {
    settle_digests();
    std::vector<LocaleResource> gone;
    for (std::size_t i = 0; i < catalog.locales.size(); ++i) {
        LocaleResource& resource = catalog.locales[i];
        if (resource.locale == catalog.source_locale || (i < kept_parsed.size() && kept_parsed[i]))
            continue;
        gone.push_back(std::exchange(resource, LocaleResource(resource.locale, resource.format)));
        resource.unparsed = true;
    }
    std::vector<CompilerDiagnostic>().swap(catalog.diagnostics);
    return gone;
}

namespace {

/// Parses the resource of a locale left unparsed from its sources, as a load would have.
Result<> parse_resource(LocaleResource& resource, SourceFormat format, const ProjectBoundary& boundary) {
    TRY(read_unread(resource, boundary));
    LocaleLoader loader{LocaleResource(resource.locale, resource.format)};
    loader.resource.sources = std::move(resource.sources);
    // Its diagnostics are those the load took from the build before for the same files.
    loader.load(source_parser_for(format));
    resource = std::move(loader.resource);
    return {};
}

} // namespace

Result<> KeptCatalog::parse_unparsed(const ProjectBoundary& boundary) {
    std::vector<std::optional<TarvelinError>> failures(catalog.locales.size());
    parallel_for(catalog.locales.size(), [&](std::size_t i) {
        if (!catalog.locales[i].unparsed)
            return;
        if (Result<> parsed = parse_resource(catalog.locales[i], catalog.source_format, boundary); !parsed)
            failures[i] = std::move(parsed.error());
    });
    return first_failure(failures);
}

Result<bool> KeptCatalog::parse_kept_locale(std::size_t index, const ProjectBoundary& boundary) {
    LocaleResource& resource = catalog.locales.at(index);
    if (!resource.unparsed)
        return true;
    const std::optional<LocaleDigest>& digest = index < digests.size() ? digests[index] : std::nullopt;
    if (!digest || digest->locale != resource.locale)
        return false;
    std::vector<Path> paths;
    for (const auto& [path, bytes] : digest->files)
        paths.push_back(path);
    TRY_ASSIGN(std::vector<std::string> texts, boundary.read_texts(paths));
    LocaleResource read(resource.locale, resource.format);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (file_digest(texts[i]) != digest->files[i].second)
            return false;
        read.sources.push_back(SourceFile{std::move(paths[i]), std::move(texts[i])});
    }
    TRY(parse_resource(read, catalog.source_format, boundary));
    resource = std::move(read);
    return true;
}

Result<ProjectCatalog> KeptCatalog::parsed_copy(const ProjectBoundary& boundary) const {
    ProjectCatalog copy{.source_locale = catalog.source_locale,
                        .locales = std::vector<LocaleResource>(catalog.locales.size()),
                        .diagnostics = catalog.diagnostics,
                        .source_format = catalog.source_format,
                        .loaded_at = catalog.loaded_at};
    std::vector<std::optional<TarvelinError>> failures(catalog.locales.size());
    parallel_for(catalog.locales.size(), [&](std::size_t i) {
        copy.locales[i] = catalog.locales[i];
        if (!copy.locales[i].unparsed)
            return;
        if (Result<> parsed = parse_resource(copy.locales[i], catalog.source_format, boundary); !parsed)
            failures[i] = std::move(parsed.error());
    });
    TRY(first_failure(failures));
    return copy;
}

Result<KeptCatalog> load_catalog_after(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                       std::vector<Refusal>* refused, KeptCatalog&& previous) {
    // A build that failed after its load left the digests to make.
    previous.settle_digests();
    std::vector<Refusal> refusals;
    TRY_ASSIGN(DiscoveredSources discovered, discover_source_files(boundary, config, &refusals));
    TRY(discovered_sources_fit(boundary, config.project, discovered));
    const SettledFiles settled(previous);
    const bool hashed = !previous.digests.empty();
    auto read = parallel_map(discovered, [&](const auto& locale) {
        return read_sources(boundary, locale.first, locale.second, settled, hashed);
    });
    SourcesByLocale sources;
    FileLooks looks;
    for (std::size_t i = 0; i < read.size(); ++i) {
        TRY_ASSIGN(auto files, std::move(read[i]));
        const std::string& tag = discovered.nth(i)->first.tag();
        std::vector<SourceFile>& locale = sources[tag];
        std::vector<FileLook>& locale_looks = looks[tag];
        for (auto& [file, look] : files) {
            locale_looks.push_back(std::move(look));
            locale.push_back(std::move(file));
        }
    }
    TRY_ASSIGN(KeptCatalog kept, build_locales(config, std::move(sources), &previous, &looks, &boundary));
    ProjectCatalog& catalog = kept.catalog;
    // Before the others: the project does not build until the user allows the folder or the configuration changes.
    std::vector<CompilerDiagnostic> diagnostics;
    if (const std::optional<std::string> mistake = path_mistake(config.project.source_dir.native()))
        diagnostics.push_back(CompilerDiagnostic::error(
            WarningCode::BundleValidation,
            fmt::format("the source folder '{}' {}", display_path(config.project.source_dir), *mistake)));
    for (const Refusal& refusal : refusals)
        diagnostics.push_back(refused_source_diagnostic(refusal));
    move_to_end(diagnostics, std::move(catalog.diagnostics));
    catalog.diagnostics = std::move(diagnostics);
    if (refused)
        move_to_end(*refused, std::move(refusals));
    kept.sources = std::move(discovered);
    return kept;
}

Result<ProjectCatalog> load_catalog(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                    std::vector<Refusal>* refused) {
    TRY_ASSIGN(KeptCatalog kept, load_catalog_after(boundary, config, refused, {}));
    return std::move(kept.catalog);
}

Result<ProjectCatalog> build_catalog_from_sources(const TarvelinConfig& config, SourcesByLocale sources) {
    TRY_ASSIGN(KeptCatalog kept, build_locales(config, std::move(sources), nullptr));
    return std::move(kept.catalog);
}

} // namespace tarvelin
