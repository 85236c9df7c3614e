#include "core/importers/loading.h"

#include "base/files.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/importers/file_text.h"
#include "core/importers/locale_inference.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

namespace tarvelin {

std::string import_stem(const Path& path, TargetFormat format) {
    if (format == TargetFormat::I18next)
        if (auto name = i18next_namespace(path))
            return std::move(*name);
    // A Java bundle, an Apple table or a Laravel group is asked for by its name as written, which a build of each
    // stem into its own file keeps.
    return infer_logical_stem(path, format_info(format).output.names_files_in_folder ||
                                        (format == TargetFormat::PhpArray && !laravel_key_prefix(path).empty()));
}

std::string selection_stem(const ImportSelection& selection) {
    if (selection.stem && !is_blank(*selection.stem))
        return *selection.stem;
    return import_stem(selection.path, selection.format);
}

SelectionLocale selection_locale(const ImportSelection& selection, std::string_view fallback_locale) {
    const ReaderLocale kind = import_reader(selection.format).locale;
    SelectionLocale chosen;
    if (kind == ReaderLocale::Resolved) {
        chosen.locale = selection.locale;
        if (!chosen.locale)
            chosen.locale = infer_locale_from_path(selection.path, selection.relative_path);
    }
    if (!chosen.locale && kind != ReaderLocale::None)
        chosen = {std::string(fallback_locale), true};
    return chosen;
}

namespace {

/// The stems of the selections. A gettext template holds the source texts of the catalogues beside it or below its
/// folder, so it takes their stem when they all share one: `po/app.pot` belongs with `po/de.po`.
std::vector<std::string> stems_of(const std::vector<ImportSelection>& selections) {
    std::vector<std::string> stems;
    stems.reserve(selections.size());
    for (const ImportSelection& selection : selections)
        stems.push_back(selection_stem(selection));
    for (std::size_t i = 0; i < selections.size(); ++i) {
        if (selections[i].format != TargetFormat::GettextPot)
            continue;
        const Path folder = selections[i].path.parent_path();
        std::optional<std::string> shared;
        bool several = false;
        for (std::size_t j = 0; j < selections.size(); ++j) {
            if (selections[j].format != TargetFormat::GettextPo || !path_starts_with(selections[j].path, folder))
                continue;
            several |= shared && *shared != stems[j];
            shared = stems[j];
        }
        if (shared && !several)
            stems[i] = *shared;
    }
    return stems;
}

/// How the loader reads one selection, settled before any file is read.
struct PlannedRead {
    const ImportSelection* selection;
    const ReaderInfo* reader;
    std::string stem;
    StemLocales* locales;
    std::optional<std::string> locale;
    bool fallback;
};

/// What a file gave when read on its own, as if it were the first of its stem.
struct AloneRead {
    StemLocales locales;
    std::vector<CompilerDiagnostic> diagnostics;
    Result<> outcome;
};

/// What every read of one import shares.
struct ImportLocales {
    std::string_view source;
    /// The locales that the user or the paths give to the files.
    std::vector<LanguageId> filed;
    bool several_domains = false;
};

bool is_xliff(TargetFormat format) {
    using enum TargetFormat;
    return format == XliffV1 || format == XliffV2 || format == XliffV21 || format == XliffV22;
}

/// Whether the selection's XLIFF files name more than one translation domain. An app of one domain, as Angular's
/// "messages.xlf" beside "messages.fr.xlf", asks for its ids as they stand.
bool names_several_domains(const std::vector<ImportSelection>& selections) {
    std::optional<std::string> first;
    for (const ImportSelection& selection : selections) {
        if (!is_xliff(selection.format))
            continue;
        const std::string domain = xliff_domain_prefix(selection.path);
        if (domain.empty())
            continue;
        if (first && *first != domain)
            return true;
        first = domain;
    }
    return false;
}

Result<> read_selection(const PlannedRead& read, const ImportLocales& import_locales, SourceFormat source_format,
                        StemLocales& locales, std::vector<CompilerDiagnostic>& diagnostics) {
    std::string contents;
    if (!read.reader->reads_path) {
        TRY_ASSIGN(contents, read_import_text(read.selection->path));
    }
    ReaderContext context(read.selection->path, strip_byte_order_mark(contents), read.locale, read.selection->format,
                          source_format, locales, diagnostics);
    // A file whose locale is only the import's guess never overwrites what a file of that locale said.
    context.set_fallback_locale(read.fallback);
    context.set_import_locales(std::string(import_locales.source), import_locales.filed);
    context.set_several_domains(import_locales.several_domains);
    TRY(read.reader->read(context));
    return {};
}

/// A Qt catalogue's program asks for its messages by context, and the Qt writer names a context after the file its
/// messages come from: each context becomes a stem of its own, so that the project's files are the contexts. A stem
/// named so already, from another catalogue, keeps its own and the context is put after the catalogue's name.
void split_contexts(LoadedStems& loaded) {
    const bool any = std::ranges::any_of(loaded.resources, [](const auto& entry) {
        return std::ranges::any_of(entry.second.resources(), [&](const auto& locale) {
            return std::ranges::any_of(locale.second.messages,
                                       [&](const auto& message) { return entry.second.context_of(message.first); });
        });
    });
    if (!any)
        return;
    OrderedMap<std::string, StemLocales> split;
    OrderedMap<std::string, StemSource> sources;
    // Which catalogue's stem each new stem came from.
    StringMap<std::string> came_from;
    for (auto stem = loaded.resources.begin(); stem != loaded.resources.end(); ++stem) {
        const StemSource& source = loaded.stem_sources.at(stem->first);
        StemLocales& locales = stem.value();
        const auto place = [&](const std::string* context) -> StemLocales& {
            std::string name = context ? *context : stem->first;
            if (const auto* owner = find_value(came_from, name); owner && *owner != stem->first)
                name = fmt::format("{}.{}", stem->first, name);
            came_from.try_emplace(name, stem->first);
            sources.try_emplace(name, source);
            return split[name];
        };
        bool has_contexts = false;
        for (const auto& [locale, resource] : locales.resources())
            for (const auto& [key, message] : resource.messages)
                has_contexts = has_contexts || locales.context_of(key);
        if (!has_contexts) {
            place(nullptr).absorb(std::move(locales));
            continue;
        }
        for (auto locale = locales.resources().begin(); locale != locales.resources().end(); ++locale) {
            const LocaleResource& whole = locale.value();
            for (auto message = whole.messages.begin(); message != whole.messages.end(); ++message) {
                auto& resources = place(locales.context_of(message->first)).resources();
                auto part = resources.find(locale->first);
                if (part == resources.end()) {
                    LocaleResource empty(locale->first, whole.format);
                    empty.files = whole.files;
                    empty.sources = whole.sources;
                    part = resources.emplace(locale->first, std::move(empty)).first;
                }
                part.value().messages.emplace(message->first, std::move(message.value()));
            }
        }
    }
    loaded.resources = std::move(split);
    loaded.stem_sources = std::move(sources);
}

} // namespace

Result<LoadedStems> load_stems_from_selections(const std::vector<ImportSelection>& selections,
                                               std::string_view fallback_locale, SourceFormat source_format) {
    LoadedStems loaded{.source_format = source_format};
    std::vector<PlannedRead> reads;
    const std::vector<std::string> stems = stems_of(selections);
    for (std::size_t i = 0; i < selections.size(); ++i) {
        const ImportSelection& selection = selections[i];
        const ReaderInfo& reader = import_reader(selection.format);
        if (!reader.read)
            continue;
        if (std::ranges::find(loaded.formats, selection.format) == loaded.formats.end())
            loaded.formats.push_back(selection.format);
        const std::string& stem = stems[i];
        if (!loaded.stem_sources.contains(stem))
            loaded.stem_sources.emplace(stem, StemSource{selection.format, selection.path});

        SelectionLocale locale = selection_locale(selection, fallback_locale);
        loaded.resources[stem];
        reads.push_back({&selection, &reader, stem, nullptr, std::move(locale.locale), locale.fallback});
    }
    // Every stem is filed by now, so that pointers to their locales stay valid.
    ImportLocales import_locales{.source = fallback_locale, .several_domains = names_several_domains(selections)};
    for (PlannedRead& read : reads) {
        read.locales = &loaded.resources[read.stem];
        if (auto id = read.locale && !read.fallback ? canonical_locale(*read.locale) : std::nullopt)
            import_locales.filed.push_back(std::move(*id));
    }

    // Every file is read on its own, on all cores. What a file reads depends on its stem's earlier files only where
    // they share a locale; such a file, and one that failed, is read again in order, into what came before it.
    std::vector<AloneRead> alone(reads.size());
    parallel_for(reads.size(), [&](std::size_t i) {
        alone[i].outcome =
            read_selection(reads[i], import_locales, source_format, alone[i].locales, alone[i].diagnostics);
    });
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (alone[i].outcome && reads[i].locales->absorb(std::move(alone[i].locales))) {
            std::ranges::move(alone[i].diagnostics, std::back_inserter(loaded.diagnostics));
        } else {
            TRY(read_selection(reads[i], import_locales, source_format, *reads[i].locales, loaded.diagnostics));
        }
        alone[i] = {};
    }
    std::size_t differing_copies = 0;
    for (const auto& [stem, locales] : loaded.resources)
        differing_copies += locales.differing_copies();
    split_contexts(loaded);
    if (differing_copies > 0)
        loaded.diagnostics.push_back(CompilerDiagnostic::warning(
            WarningCode::BundleValidation,
            fmt::format("{} source texts that translation files repeat differ from the source text kept; the copies "
                        "were not used, and no translation is affected",
                        differing_copies)));
    return loaded;
}

std::optional<KeyDefinition> find_key_definition(const LocaleResource& resource, std::string_view key,
                                                 SourceFormat source_format) {
    if (const MessageEntry* message = find_value(resource.messages, key))
        return KeyDefinition{message, {}, message->value ? &*message->value : nullptr};
    const std::size_t dot = key.rfind('.');
    if (source_format != SourceFormat::Mf2 || dot == std::string_view::npos)
        return std::nullopt;
    // An attribute's name holds no dot, so only the last one can part it from its message's.
    const MessageEntry* owner = find_value(resource.messages, key.substr(0, dot));
    if (!owner)
        return std::nullopt;
    const auto attribute = owner->attributes.find(std::string(key.substr(dot + 1)));
    if (attribute == owner->attributes.end())
        return std::nullopt;
    return KeyDefinition{owner, attribute->first, &attribute->second};
}

namespace {

/// Whether the format's writer builds each source file under its own name, as several bundles (Java), tables (Apple)
/// or domains (XLIFF) of one import are asked for by name.
bool writes_bundles(TargetFormat format) {
    return format == TargetFormat::JavaProperties || format == TargetFormat::AppleStrings || is_xliff(format);
}

} // namespace

std::set<TargetFormat> formats_read_as_namespaces(const LoadedStems& loaded) {
    std::set<TargetFormat> formats;
    std::map<TargetFormat, std::size_t> bundles;
    for (const auto& [stem, source] : loaded.stem_sources) {
        if ((source.format == TargetFormat::I18next && i18next_namespace(source.path)) ||
            (source.format == TargetFormat::PhpArray && !laravel_key_prefix(source.path).empty()))
            formats.insert(source.format);
        if (writes_bundles(source.format) && ++bundles[source.format] == 2)
            formats.insert(source.format);
        // Each locale's bundles or domains in its folder ("de/Messages.properties", "fr/messages.xlf") are built so
        // too.
        if ((source.format == TargetFormat::JavaProperties || is_xliff(source.format)) &&
            named_by_locale_folder(source.path))
            formats.insert(source.format);
    }
    return formats;
}

bool stems_are_namespaces(const LoadedStems& loaded, const std::set<TargetFormat>& namespaced,
                          const std::vector<std::string>& stems) {
    const auto format_of = [&](const std::string& stem) {
        const StemSource* source = find_value(loaded.stem_sources, stem);
        return source ? std::optional(source->format) : std::nullopt;
    };
    const std::optional<TargetFormat> first = stems.empty() ? std::nullopt : format_of(stems.front());
    // A Fluent project maps no key back to the one its file had.
    const bool keyed_apart = (first == TargetFormat::I18next || first == TargetFormat::PhpArray ||
                              first == TargetFormat::JavaProperties || first == TargetFormat::AppleStrings) &&
                             loaded.source_format != SourceFormat::Fluent;
    return keyed_apart && namespaced.contains(*first) &&
           std::ranges::all_of(stems, [&](const std::string& stem) { return format_of(stem) == first; });
}

std::vector<std::pair<std::string, std::vector<std::string>>> keys_of_several_stems(const LoadedStems& loaded) {
    struct Definers {
        std::vector<std::string> stems;
        bool as_message = false;
    };
    const bool flattens = loaded.source_format == SourceFormat::Mf2;
    OrderedMap<std::string, Definers> definers_by_key;
    for (const auto& [stem, locales] : loaded.resources) {
        StringSet seen;
        const auto add = [&, &stem = stem](std::string key, bool as_message) {
            Definers& definers = definers_by_key[key];
            definers.as_message |= as_message;
            if (seen.insert(std::move(key)).second)
                definers.stems.push_back(stem);
        };
        for (const auto& [locale, resource] : locales.resources())
            for (const auto& [id, message] : resource.messages) {
                add(id, true);
                if (flattens)
                    for (const auto& [name, pattern] : message.attributes)
                        add(fmt::format("{}.{}", id, name), false);
            }
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    for (const auto& [key, definers] : definers_by_key)
        if (definers.stems.size() >= 2 && definers.as_message)
            keys.emplace_back(key, definers.stems);
    return keys;
}

} // namespace tarvelin
