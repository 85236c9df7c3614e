/*
 * Turns a project's source files into one catalog. Discovered files are read by locale, put under
 * their locale's tag, parsed, and merged in file order into a single resource per locale. Both the
 * loads from disk and the build from texts in memory end in `build_locales`, which takes a locale
 * from an earlier catalog when its files are unchanged. A failed read or a tag that does not parse
 * ends the load, while problems found inside files are gathered as diagnostics.
 */
#include "core/build/catalog.h"

#include "base/files.h"
#include "base/log.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "core/build/discovery.h"
#include "core/parser/source_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace tarvelin {
namespace {

// Leaves `from` with its old size but moved-from elements, so callers pass a list that they do not
// read again.
template <class Item>
void move_to_end(std::vector<Item>& to, std::vector<Item>&& from) {
    std::ranges::move(from, std::back_inserter(to));
}

/// One locale's resource while its files are merged into it, and what was found on the way.
struct LocaleLoader {
    // Parsing runs in parallel, but merging follows the order of the files, because a later file's
    // entry replaces an earlier one of the same key. The parser's check of the locale comes last,
    // as it needs the merged resource.
    void load(const SourceParser& parser) {
        const std::string& tag = resource.locale.tag();
        // The sources are only read here, not moved out: the next load compares its files with
        // them.
        std::vector<ParsedSourceFile> parsed = parallel_map(resource.sources, [&](const SourceFile& file) {
            log_debug("parsing source locale={} format={} file={}", tag, format_info(resource.format).name,
                      display_path(file.path));
            return parser.parse_file(file.text, file.path, tag);
        });
        for (const SourceFile& file : resource.sources)
            resource.files.push_back(file.path);
        for (ParsedSourceFile& file : parsed)
            merge(std::move(file));
        move_to_end(diagnostics, parser.validate_locale(resource.locale, resource));
    }

    void merge(ParsedSourceFile file) {
        move_to_end(diagnostics, std::move(file.diagnostics));
        move_to_end(resource.resource_comments, std::move(file.resource_comments));
        // These are repeats within one file, found by the parser; repeats between files are found
        // in `merge_messages`.
        for (const DuplicateKey& repeat : file.duplicate_keys)
            record_duplicate_key(repeat.key, repeat.first, repeat.duplicate);
        for (auto term = file.terms.begin(); term != file.terms.end(); ++term)
            resource.terms.insert_or_assign(term.key(), std::move(term.value()));
        merge_messages(std::move(file.messages));
    }

    void merge_messages(MessageMap messages) {
        // With nothing merged yet no key can repeat, so the whole map is taken over at once.
        if (resource.messages.empty()) {
            resource.messages = std::move(messages);
            return;
        }
        for (auto message = messages.begin(); message != messages.end(); ++message) {
            // Must come before the assignment below, which overwrites the entry that `earlier`
            // points to. If three files define the same key, this records the first with the
            // second, then the second with the third, and the third's message stays.
            if (const MessageEntry* earlier = find_value(resource.messages, message.key()))
                record_duplicate_key(message.key(), earlier->span, message->second.span);
            resource.messages.insert_or_assign(message.key(), std::move(message.value()));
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

    // Has to stay the first member: `assign_sources` builds a loader from a braced list holding
    // only the resource.
    LocaleResource resource;
    std::vector<CompilerDiagnostic> diagnostics{};
};

/// A loader for each locale of the catalog, in catalog order, holding the locale's texts.
Result<std::vector<LocaleLoader>> assign_sources(const TarvelinConfig& config, SourcesByLocale sources) {
    std::vector<LocaleLoader> loaders;
    OrderedSet<LanguageId> seen;
    const auto add = [&](const LanguageId& locale, const std::string& key) {
        // The second loop below meets the configured locales again, and this skips them.
        if (!seen.insert(locale).second)
            return;
        loaders.push_back({LocaleResource(locale, config.project.source_format)});
        // The lookup compares strings, so the keys must be spelled as `tag()` spells them. A
        // configured locale without files still gets a loader, and appears in the catalog with no
        // messages.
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

// Keeps the order of `paths`, on which merging and `same_sources` depend, and stops at the first
// file that fails.
Result<std::vector<SourceFile>> read_sources(const ProjectBoundary& boundary, const std::vector<Path>& paths) {
    std::vector<SourceFile> files;
    for (const Path& path : paths) {
        TRY_ASSIGN(std::string text, boundary.read_text(path));
        files.push_back({path, std::move(text)});
    }
    return files;
}

// The order counts too: the same files in another order may merge to other messages.
bool same_sources(const std::vector<SourceFile>& a, const std::vector<SourceFile>& b) {
    return std::ranges::equal(
        a, b, [](const SourceFile& x, const SourceFile& y) { return x.path == y.path && x.text == y.text; });
}

bool same_names(const Attributes& a, const Attributes& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) { return x.first == y.first; });
}

/// Whether two resources name the same messages, values, attributes and terms, in the same order.
bool same_keys(const LocaleResource& a, const LocaleResource& b) {
    // Compares whether a message has a value, not its text. Changing "Hello" to "Hi" keeps the
    // keys the same; adding an attribute or swapping two messages does not.
    return std::ranges::equal(a.messages, b.messages,
                              [](const auto& x, const auto& y) {
                                  return x.first == y.first &&
                                         x.second.value.has_value() == y.second.value.has_value() &&
                                         same_names(x.second.attributes, y.second.attributes);
                              }) &&
           std::ranges::equal(a.terms, b.terms, [](const auto& x, const auto& y) {
               return x.first == y.first && same_names(x.second.attributes, y.second.attributes);
           });
}

/// Loads each locale, or takes it from the catalog before when its files are the same.
Result<KeptCatalog> build_locales(const TarvelinConfig& config, SourcesByLocale sources, KeptCatalog* previous) {
    KeptCatalog kept;
    ProjectCatalog& catalog = kept.catalog;
    catalog.source_format = config.project.source_format;
    TRY_ASSIGN(catalog.source_locale, parse_langid(config.project.source_locale));
    TRY_ASSIGN(std::vector<LocaleLoader> loaders, assign_sources(config, std::move(sources)));

    // Matches by position. If the locales were en, de, fr and are now en, fr, de, only en is
    // found, and the other two are parsed again. Another source format rules out every locale,
    // since the same text would be parsed differently.
    const auto earlier = [&](std::size_t i) -> LocaleResource* {
        if (!previous || previous->catalog.source_format != catalog.source_format ||
            previous->catalog.locales.size() != loaders.size() || previous->locale_diagnostics.size() != loaders.size())
            return nullptr;
        LocaleResource& resource = previous->catalog.locales[i];
        return resource.locale == loaders[i].resource.locale ? &resource : nullptr;
    };
    // Sized before the loop so that each parallel call writes only the elements at its own index,
    // which is why no lock is needed.
    kept.changes.assign(loaders.size(), LocaleChange::Changed);
    const SourceParser& parser = source_parser_for(catalog.source_format);
    parallel_for(loaders.size(), [&](std::size_t i) {
        LocaleResource* before = earlier(i);
        if (before && same_sources(before->sources, loaders[i].resource.sources)) {
            // Empties the earlier locale, so the call returns without looking at `before` again.
            loaders[i].resource = std::move(*before);
            loaders[i].diagnostics = std::move(previous->locale_diagnostics[i]);
            kept.changes[i] = LocaleChange::Kept;
            return;
        }
        loaders[i].load(parser);
        // `before` is still whole here, as it is moved from only in the branch above.
        if (before && same_keys(*before, loaders[i].resource))
            kept.changes[i] = LocaleChange::SameKeys;
    });
    for (LocaleLoader& loader : loaders) {
        catalog.locales.push_back(std::move(loader.resource));
        // Copied before the move below, because they are needed twice: in the catalog's joined
        // list, and by locale for the next load to take.
        catalog.diagnostics.insert(catalog.diagnostics.end(), loader.diagnostics.begin(), loader.diagnostics.end());
        kept.locale_diagnostics.push_back(std::move(loader.diagnostics));
    }
    // Some of its locales may have been moved out, so none are left to be mistaken for loaded
    // ones. The failures above return before anything is taken, and leave it as it was.
    if (previous)
        *previous = {};
    return kept;
}

CompilerDiagnostic refused_source_diagnostic(const Refusal& refusal) {
    const std::string path = display_path(refusal.path);
    std::string message = fmt::format("source {} {}", path, refusal.landing.reason());
    // Where it leads is added only if that differs from the path as written, as with a link.
    if (refusal.landing.path != refusal.path)
        message += fmt::format(": {}", display_path(refusal.landing.path));
    // No file to jump to: opening it would read what was refused.
    return CompilerDiagnostic::error(WarningCode::BundleValidation, std::move(message));
}

} // namespace

Result<KeptCatalog> load_catalog_after(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                       std::vector<Refusal>* refused, KeptCatalog&& previous) {
    // Collected even if the caller passes no list, since each refusal becomes a diagnostic below.
    std::vector<Refusal> refusals;
    TRY_ASSIGN(const DiscoveredSources discovered, discover_source_files(boundary, config, &refusals));
    auto read = parallel_map(discovered, [&](const auto& locale) { return read_sources(boundary, locale.second); });
    SourcesByLocale sources;
    // `read` follows the order of `discovered`, so the index pairs files with their locale, and
    // the first failure in that order is returned.
    for (std::size_t i = 0; i < read.size(); ++i) {
        TRY_ASSIGN(sources[discovered.nth(i)->first.tag()], std::move(read[i]));
    }
    TRY_ASSIGN(KeptCatalog kept, build_locales(config, std::move(sources), &previous));
    ProjectCatalog& catalog = kept.catalog;
    // Before the others: the project does not build until the user allows the folder or the configuration changes.
    std::vector<CompilerDiagnostic> diagnostics;
    for (const Refusal& refusal : refusals)
        diagnostics.push_back(refused_source_diagnostic(refusal));
    // Refusals go into the joined list only, not into `locale_diagnostics`, so a later load that
    // keeps a locale does not repeat old ones.
    move_to_end(diagnostics, std::move(catalog.diagnostics));
    catalog.diagnostics = std::move(diagnostics);
    if (refused)
        move_to_end(*refused, std::move(refusals));
    return kept;
}

Result<ProjectCatalog> load_catalog(const ProjectBoundary& boundary, const TarvelinConfig& config,
                                    std::vector<Refusal>* refused) {
    // An empty earlier catalog matches no locale, so each one is parsed.
    TRY_ASSIGN(KeptCatalog kept, load_catalog_after(boundary, config, refused, {}));
    return std::move(kept.catalog);
}

Result<ProjectCatalog> build_catalog_from_sources(const TarvelinConfig& config, SourcesByLocale sources) {
    TRY_ASSIGN(KeptCatalog kept, build_locales(config, std::move(sources), nullptr));
    return std::move(kept.catalog);
}

} // namespace tarvelin
