#include "core/importers/import.h"

#include "base/files.h"
#include "base/overloaded.h"
#include "base/parallel.h"
#include "base/text.h"
#include "core/compile/boundary.h"
#include "core/emitters/fluent.h"
#include "core/emitters/fluent_printer.h"
#include "core/emitters/names.h"
#include "core/emitters/source_file.h"
#include "core/importers/loading.h"
#include "core/importers/locale_inference.h"
#include "core/model/bcp47.h"
#include "core/status/fingerprint.h"

#include <fmt/format.h>

#include <fcntl.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace tarvelin {
namespace {

constexpr std::string_view kDefaultProjectName = "Imported Project";

std::uint64_t hash_of(const KeyDefinition& definition) {
    return definition.value ? hash_pattern(*definition.value) : 0;
}

/// The definition as a message of its own, as a `.mf2` file writes an attribute.
MessageEntry as_message(const KeyDefinition& definition, const std::string& key) {
    if (definition.attribute.empty())
        return *definition.message;
    return {.id = key,
            .comment = definition.message->comment,
            .value = *definition.value,
            .span = definition.message->span};
}

CompilerDiagnostic dropped_warning(std::string_view key, std::string_view dropped, std::string_view kept,
                                   std::string_view locale) {
    return CompilerDiagnostic::warning(WarningCode::BundleValidation,
                                       fmt::format("duplicate key '{}' in '{}' differed from '{}' ({}) and was dropped",
                                                   key, dropped, kept, locale))
        .with_locale(locale)
        .with_message_id(key);
}

/// What settling duplicate keys does to one locale of one stem, applied in a single pass at the end.
struct LocalePlan {
    /// By key: none to drop the message, else its new id.
    StringMap<std::optional<std::string>> changes;
    /// By message: the attributes to drop.
    StringMap<std::vector<std::string>> dropped_attributes;
    /// Messages that come to the end: renamed ones and ones moved here from another stem.
    std::vector<MessageEntry> appended;
    /// The ids the locale holds or has been given, for choosing free names.
    std::optional<StringSet> names;
};

class KeySettler {
public:
    KeySettler(LoadedStems& loaded, const ImportOptions& options, std::vector<CompilerDiagnostic>& diagnostics)
        : loaded_(loaded),
          options_(options),
          diagnostics_(diagnostics),
          namespaced_(formats_read_as_namespaces(loaded)) {}

    void settle() {
        for (const auto& several : keys_of_several_stems(loaded_)) {
            // Named copies of the pair's members, since lambdas may not capture structured bindings everywhere.
            const auto& key = several.first;
            const auto& stems = several.second;
            const KeyConflictResolution* resolution = find_value(options_.resolutions, key);
            // Namespaces each keep their own: the app asks for the key in each apart.
            if (!resolution && apart(stems)) {
                prefix(key, stems);
                continue;
            }
            if (resolution) {
                std::visit(Overloaded{[&](const PrefixAll&) { prefix(key, stems); },
                                      [&](const KeepStem& keep) { keep_one(key, stems, keep.stem); }},
                           *resolution);
                continue;
            }
            switch (options_.strategy) {
            case DuplicateKeyStrategy::Deduplicate: keep_one(key, stems, stems.front()); break;
            case DuplicateKeyStrategy::PrefixWithStem: prefix(key, stems); break;
            case DuplicateKeyStrategy::KeepAll: break;
            }
        }
        apply();
    }

private:
    LocaleResource& locale_of(const std::string& stem, const LanguageId& locale) {
        auto& resources = loaded_.resources[stem].resources();
        auto found = resources.find(locale);
        if (found == resources.end())
            found = resources.emplace(locale, LocaleResource(locale, options_.source_format)).first;
        return found.value();
    }

    LocalePlan& plan_of(const std::string& stem, const LanguageId& locale) { return plans_[{stem, locale.tag()}]; }

    /// Whether each stem is built into files of its own, where the key a renamed message had maps it back.
    bool apart(const std::vector<std::string>& stems) const {
        return stems_are_namespaces(loaded_, namespaced_, stems);
    }

    std::optional<KeyDefinition> definition(const LocaleResource& resource, const std::string& key) const {
        return find_key_definition(resource, key, options_.source_format);
    }

    void prefix(const std::string& key, const std::vector<std::string>& stems) {
        const std::string_view separator = options_.source_format == SourceFormat::Fluent ? "-" : ".";
        // Where each stem is built into its own files, each asks for the key as it was.
        const bool mapped_back = apart(stems);
        for (const std::string& stem : stems) {
            const std::string wanted = format_prefixed_key(stem, key, separator);
            StemLocales& locales = loaded_.resources[stem];
            for (auto& [locale, resource] : locales.resources()) {
                const auto found = definition(resource, key);
                // An attribute is renamed with its message; the messages renamed here no longer meet it.
                if (!found || !found->attribute.empty())
                    continue;
                const MessageEntry* message = found->message;
                LocalePlan& plan = plan_of(stem, locale);
                if (!plan.names) {
                    plan.names.emplace();
                    for (const auto& [id, entry] : resource.messages)
                        plan.names->insert(id);
                }
                std::string name = wanted;
                for (std::size_t suffix = 2; plan.names->contains(name); ++suffix)
                    name = fmt::format("{}_{}", wanted, suffix);
                plan.names->insert(name);
                plan.changes[key] = name;
                if (mapped_back) {
                    const TargetFormat format = loaded_.stem_sources.at(stem).format;
                    const auto* known = find_value(locales.file_keys(), format);
                    const std::string* file_key = known ? find_value(*known, key) : nullptr;
                    locales.set_file_key(format, name, file_key ? *file_key : key);
                    if (const auto* all = find_value(locales.file_variables(), format))
                        if (const auto* variables = find_value(*all, key))
                            for (const auto& [variable, written] : std::map(*variables))
                                locales.set_file_variable(format, name, variable, written);
                }
                MessageEntry renamed = *message;
                renamed.id = name;
                plan.appended.push_back(std::move(renamed));
            }
        }
    }

    void keep_one(const std::string& key, const std::vector<std::string>& stems, const std::string& wanted) {
        const std::string& kept = std::ranges::find(stems, wanted) != stems.end() ? wanted : stems.front();
        // The kept definitions by locale, with those moved in from other stems.
        std::map<std::string, std::uint64_t> kept_hashes;
        for (const auto& [locale, resource] : loaded_.resources[kept].resources())
            if (const auto found = definition(resource, key))
                kept_hashes[locale.tag()] = hash_of(*found);
        for (const std::string& stem : stems) {
            if (stem == kept)
                continue;
            auto& resources = loaded_.resources[stem].resources();
            // Whether the two stems tell one locale different things: then this stem's other texts are suspect too.
            const bool agrees = std::ranges::all_of(resources, [&](const auto& entry) {
                const auto found = definition(entry.second, key);
                const auto* hash = find_value(kept_hashes, entry.first.tag());
                return !found || !hash || *hash == hash_of(*found);
            });
            for (auto& [locale, resource] : resources) {
                const auto found = definition(resource, key);
                if (!found)
                    continue;
                LocalePlan& plan = plan_of(stem, locale);
                if (found->attribute.empty())
                    plan.changes[key] = std::nullopt;
                else
                    plan.dropped_attributes[found->message->id].emplace_back(found->attribute);
                const auto* hash = find_value(kept_hashes, locale.tag());
                if (hash) {
                    if (*hash != hash_of(*found))
                        diagnostics_.push_back(dropped_warning(key, stem, kept, locale.tag()));
                } else if (agrees) {
                    // A translation that only this stem has is moved, not lost.
                    kept_hashes[locale.tag()] = hash_of(*found);
                    MessageEntry moved = as_message(*found, key);
                    locale_of(kept, locale);
                    plan_of(kept, locale).appended.push_back(std::move(moved));
                } else {
                    diagnostics_.push_back(dropped_warning(key, stem, kept, locale.tag()));
                }
            }
        }
    }

    void apply() {
        for (auto& [where, plan] : plans_) {
            const auto& [stem, tag] = where;
            auto& resources = loaded_.resources[stem].resources();
            for (auto it = resources.begin(); it != resources.end(); ++it) {
                if (it->first.tag() != tag)
                    continue;
                LocaleResource& resource = it.value();
                MessageMap old = std::move(resource.messages);
                resource.messages = {};
                resource.messages.reserve(old.size() + plan.appended.size());
                for (auto message = old.begin(); message != old.end(); ++message) {
                    if (plan.changes.contains(message->first))
                        continue;
                    if (const auto* dropped = find_value(plan.dropped_attributes, message->first))
                        for (const std::string& name : *dropped)
                            message.value().attributes.erase(name);
                    resource.messages.emplace(message->first, std::move(message.value()));
                }
                for (MessageEntry& message : plan.appended) {
                    const std::string id = message.id;
                    resource.messages.insert_or_assign(id, std::move(message));
                }
            }
        }
    }

    LoadedStems& loaded_;
    const ImportOptions& options_;
    std::vector<CompilerDiagnostic>& diagnostics_;
    const std::set<TargetFormat> namespaced_;
    std::map<std::pair<std::string, std::string>, LocalePlan> plans_;
};

/// Gives every key one `.mf2` name, the same in every stem and locale, so that keys such as "Save?" and "Save!" stay
/// apart and aligned. A message's attributes are written under "name.attribute", so its name is one that leaves those
/// free too. Returns each key's name.
StringMap<std::string> assign_mf2_keys(LoadedStems& loaded, std::vector<CompilerDiagnostic>& diagnostics) {
    // Every key once, in order of first appearance, with the attributes it has anywhere; each key's own name does
    // not depend on the others.
    std::vector<const std::string*> ids;
    StringMap<std::vector<std::string>> attributes;
    StringSet seen;
    std::vector<LocaleResource*> resources;
    for (auto stem = loaded.resources.begin(); stem != loaded.resources.end(); ++stem)
        for (auto it = stem.value().resources().begin(); it != stem.value().resources().end(); ++it) {
            resources.push_back(&it.value());
            for (const auto& [id, message] : it.value().messages) {
                if (seen.insert(id).second)
                    ids.push_back(&id);
                for (const auto& [name, pattern] : message.attributes) {
                    std::vector<std::string>& names = attributes[id];
                    if (std::ranges::find(names, name) == names.end())
                        names.push_back(name);
                }
            }
        }
    const std::vector<std::string> wanted_names = parallel_map(
        ids, [](const std::string* id) { return sanitize_mf2_key(*id); }, kSmallItemsAStep);

    StringSet used;
    StringMap<std::size_t> next_suffix;
    StringMap<std::string> names;
    names.reserve(ids.size());
    bool renamed = false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = *ids[i];
        const std::string& wanted = wanted_names[i];
        const std::vector<std::string>* own_attributes = find_value(attributes, id);
        const auto is_free = [&](const std::string& name) {
            if (used.contains(name))
                return false;
            return !own_attributes || std::ranges::none_of(*own_attributes, [&](const std::string& attribute) {
                return used.contains(fmt::format("{}.{}", name, attribute));
            });
        };
        std::string given = wanted;
        if (!is_free(given)) {
            std::size_t& suffix = next_suffix.try_emplace(wanted, 2).first->second;
            do
                given = fmt::format("{}_{}", wanted, suffix++);
            while (!is_free(given));
        }
        used.insert(given);
        if (own_attributes)
            for (const std::string& attribute : *own_attributes)
                used.insert(fmt::format("{}.{}", given, attribute));
        if (given != wanted)
            diagnostics.push_back(CompilerDiagnostic::warning(WarningCode::DuplicateRustIdentifier,
                                                              fmt::format("key '{}' is written as '{}', since '{}' "
                                                                          "names another key",
                                                                          id, given, wanted))
                                      .with_message_id(id));
        renamed |= given != id;
        names.emplace(id, std::move(given));
    }
    if (!renamed)
        return names;
    // Each resource is renamed on its own.
    parallel_for(resources.size(), [&](std::size_t i) {
        LocaleResource& resource = *resources[i];
        const bool changes = std::ranges::any_of(
            resource.messages, [&](const auto& entry) { return names.at(entry.first) != entry.first; });
        if (!changes)
            return;
        MessageMap old = std::move(resource.messages);
        resource.messages = {};
        resource.messages.reserve(old.size());
        for (auto message = old.begin(); message != old.end(); ++message) {
            // The key is the entry's id: read its new name before the entry moves.
            const std::string& given = names.at(message->first);
            resource.messages.emplace(given, std::move(message.value()));
        }
    });
    return names;
}

/// By key, the name a Fluent project reading the import's `.ftl` files holds each message by (`FluentIds`).
StringMap<std::string> fluent_project_keys(const LoadedStems& loaded, const FluentIds& ids) {
    StringMap<std::string> names;
    for (const auto& [stem, locales] : loaded.resources)
        for (const auto& [locale, resource] : locales.resources())
            for (const auto& [key, message] : resource.messages)
                if (!names.contains(key))
                    names.emplace(key, ids.project_key(message));
    return names;
}

/// By format, the keys that the files' programs ask for the messages by, under the names the messages were given: a
/// key the project had to name otherwise is asked for as the files spelled it, in every format imported, and an entry
/// by what its reader recorded where the key was made from more (gettext's context and `msgid`, which its templates
/// and catalogues ask alike).
std::map<TargetFormat, std::map<std::string, std::string>> file_keys_by_format(const LoadedStems& loaded,
                                                                               const StringMap<std::string>& names) {
    const auto is_gettext = [](TargetFormat format) {
        return format == TargetFormat::GettextPo || format == TargetFormat::GettextPot;
    };
    std::map<TargetFormat, std::map<std::string, std::string>> by_format;
    for (const auto& [stem, locales] : loaded.resources)
        for (const auto& [format, keys] : locales.file_keys())
            for (const auto& [key, file_key] : keys) {
                const std::string* name = find_value(names, key);
                for (const TargetFormat read_as : is_gettext(format)
                                                      ? std::vector{TargetFormat::GettextPo, TargetFormat::GettextPot}
                                                      : std::vector{format})
                    by_format[read_as].try_emplace(name ? *name : key, file_key);
            }
    for (const TargetFormat format : loaded.formats) {
        if (is_gettext(format))
            continue;
        std::map<std::string, std::string>& keys = by_format[format];
        for (const auto& [key, name] : names)
            if (name != key)
                keys.try_emplace(name, key);
    }
    return by_format;
}

using FileVariables = std::map<std::string, std::map<std::string, std::string>>;

/// By format, the names that the files' programs pass the variables of messages by, where no variable could be named
/// so, under the names the messages and, in Fluent's sources, their variables were given.
std::map<TargetFormat, FileVariables>
file_variables_by_format(const LoadedStems& loaded, const StringMap<std::string>& names, SourceFormat source_format) {
    std::map<TargetFormat, FileVariables> by_format;
    for (const auto& [stem, locales] : loaded.resources)
        for (const auto& [format, messages] : locales.file_variables())
            for (const auto& [key, variables] : messages) {
                const std::string* name = find_value(names, key);
                auto& given = by_format[format][name ? *name : key];
                for (const auto& [variable, written] : variables)
                    given.try_emplace(source_format == SourceFormat::Fluent ? to_fluent_ident(variable) : variable,
                                      written);
            }
    return by_format;
}

/// What the readers recorded of each key (`StemLocales::numbers`, `conversions`), by the name the message was given.
template <class Value>
std::map<std::string, Value> by_given_name(const LoadedStems& loaded, const StringMap<std::string>& names,
                                           const StringMap<Value>& (StemLocales::*recorded)() const) {
    std::map<std::string, Value> values;
    for (const auto& [stem, locales] : loaded.resources)
        for (const auto& [key, value] : (locales.*recorded)()) {
            const std::string* name = find_value(names, key);
            values.try_emplace(name ? *name : key, value);
        }
    return values;
}

/// A stem as a file name: a path separator or a dot name would lead out of the locale's folder.
std::string file_stem(std::string_view stem) {
    std::string name = replace_all(replace_all(stem, "/", "_"), "\\", "_");
    if (name.empty() || name == "." || name == "..")
        return "messages";
    return name;
}

/// The source file's path below its locale's folder, without its extension: the stem's file name, or for an i18next
/// namespace in folders, "views/explore", the folders too, each a name of its own.
std::string source_file_stem(const std::string& stem, const LoadedStems& loaded) {
    const StemSource* source = find_value(loaded.stem_sources, stem);
    if (!source || source->format != TargetFormat::I18next || i18next_namespace(source->path) != stem)
        return file_stem(stem);
    std::vector<std::string> folders;
    for (const std::string_view folder : split(stem, '/'))
        folders.push_back(file_stem(folder));
    return join(folders, "/");
}

/// A format whose files name their locale after a base name the app asks by, as the format's own output names them
/// (`OutputShape::locale_separator`): "Messages_de_DE.properties", "messages.de.xlf", "Strings.de.resx",
/// "intl_de.arb"; or, `in_folder`, by the locale's folder alone, each file named as the app asks for it
/// ("Strings/de/Errors.resw").
struct NamedByLocale {
    TargetFormat format;
    /// Whether the writer builds several bundles, each after its own name.
    bool bundles = false;
    bool in_folder = false;
};
constexpr NamedByLocale kNamedByLocale[] = {
    {TargetFormat::JavaProperties, true},
    {TargetFormat::XliffV1, true},
    {TargetFormat::XliffV2, true},
    {TargetFormat::XliffV21, true},
    {TargetFormat::XliffV22, true},
    {TargetFormat::DotnetResx},
    {TargetFormat::WindowsResw, false, true},
    {TargetFormat::FlutterArb},
    {TargetFormat::WpfXaml},
    {TargetFormat::GoI18nJson},
    {TargetFormat::GoI18nToml},
};

/// The source locale's file of a format whose files are named by locale, when every file of the format is named so
/// after a base name: the first bundle's file without a locale, else its source locale's, else its base name alone.
/// Another bundle's files are built after its own name, in the same way.
std::optional<Path> source_file_as_named(const std::vector<ImportSelection>& selections, const NamedByLocale& naming,
                                         const LanguageId& source_locale) {
    const OutputShape& shape = format_info(naming.format).output;
    std::optional<std::string> base;
    std::optional<Path> source;
    for (const ImportSelection& selection : selections) {
        if (selection.format != naming.format)
            continue;
        if (selection.path.extension() != shape.file_extension)
            return std::nullopt;
        const std::string stem = selection.path.stem().string();
        std::string own = stem;
        const std::optional<std::string> locale =
            selection.locale ? selection.locale : infer_locale_from_path(selection.path, selection.relative_path);
        if (locale && !naming.in_folder) {
            // The locale is named by the file's name, or by a folder, which these names do not follow.
            const std::string suffix = shape.locale_separator + *locale;
            const auto spelt = [](std::string text) { return ascii_lower(replace_all(text, "_", "-")); };
            if (stem.size() <= suffix.size() || spelt(stem.substr(stem.size() - suffix.size())) != spelt(suffix))
                return std::nullopt;
            own.resize(stem.size() - suffix.size());
        }
        if (base && own != *base) {
            if (!naming.bundles)
                return std::nullopt;
            continue;
        }
        base = own;
        const Result<LanguageId> parsed = parse_langid(locale.value_or(""));
        if (!locale || (!source && parsed && *parsed == source_locale))
            source = selection.path.filename();
    }
    if (!base)
        return std::nullopt;
    return source.value_or(Path(*base + std::string(shape.file_extension)));
}

/// Where a format whose files the app asks for by name is built, its files named as the import found them: a Java
/// bundle's or an XLIFF domain's source file ("Messages.properties", "Messages_en_US.properties", "messages.xlf"),
/// which names the others; an Apple table other than "Localizable" ("InfoPlist.strings", "Settings.xcstrings"),
/// whose name the app passes. Formats absent are built in their default output.
std::map<TargetFormat, Path> outputs_as_found(const std::vector<ImportSelection>& selections,
                                              const LanguageId& source_locale) {
    std::map<TargetFormat, Path> outputs;
    const auto default_output = [](TargetFormat format) {
        return Path(std::string(format_info(format).default_output));
    };
    for (const NamedByLocale& naming : kNamedByLocale)
        if (const std::optional<Path> source = source_file_as_named(selections, naming, source_locale))
            outputs.emplace(naming.format, default_output(naming.format) / *source);
    std::map<TargetFormat, std::set<std::string>> tables;
    for (const ImportSelection& selection : selections)
        if (selection.format == TargetFormat::AppleStrings || selection.format == TargetFormat::AppleXcstrings)
            tables[selection.format].insert(selection.path.stem().string());
    // One target writes one table: of several, the default stays.
    for (const auto& [format, names] : tables)
        if (names.size() == 1 && *names.begin() != "Localizable")
            outputs.emplace(format, format == TargetFormat::AppleXcstrings
                                        ? default_output(format).parent_path() / (*names.begin() + ".xcstrings")
                                        : default_output(format) / (*names.begin() + ".strings"));
    return outputs;
}

/// Whether the format's writer prints Apple's printf, whose integers take the widths `TargetConfig::conversions` kept.
bool writes_apple_printf(TargetFormat format) {
    return format == TargetFormat::AppleStrings || format == TargetFormat::ApplePlist ||
           format == TargetFormat::AppleXcstrings || format == TargetFormat::AppleXcloc;
}

std::vector<TargetConfig> targets_for(const std::vector<TargetFormat>& formats, bool include_comments,
                                      std::map<TargetFormat, std::map<std::string, std::string>> file_keys,
                                      std::map<TargetFormat, FileVariables> file_variables,
                                      const std::map<TargetFormat, Path>& outputs,
                                      const std::set<TargetFormat>& namespaced,
                                      std::map<std::string, std::uint32_t> numbers,
                                      const std::map<std::string, std::string>& conversions) {
    std::vector<TargetConfig> targets;
    StringSet taken;
    for (const TargetFormat format : formats) {
        const FormatInfo& info = format_info(format);
        std::string id =
            unique_target_id(info.default_id, [&](std::string_view candidate) { return taken.contains(candidate); });
        taken.insert(id);
        targets.push_back(
            {.id = std::move(id),
             .format = format,
             .output = outputs.contains(format) ? outputs.at(format) : Path(std::string(info.default_output)),
             // The project's own ways: `getQuantityString` asks for its `<plurals>`.
             .plural_style =
                 format == TargetFormat::AndroidXml ? AndroidPluralStyle::PluralsXml : AndroidPluralStyle::Icu,
             .include_comments = include_comments,
             .keys = std::move(file_keys[format]),
             .namespaces = namespaced.contains(format),
             .variables = std::move(file_variables[format]),
             .numbers = format == TargetFormat::WindowsRc ? std::move(numbers) : std::map<std::string, std::uint32_t>{},
             .conversions = writes_apple_printf(format) ? conversions : std::map<std::string, std::string>{}});
    }
    return targets;
}

} // namespace

std::string format_prefixed_key(std::string_view stem, std::string_view key, std::string_view separator) {
    std::string prefix;
    for (const char c : stem)
        prefix += is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_' ? c : '-';
    const auto first = prefix.find_first_not_of('-');
    prefix =
        first == std::string::npos ? std::string() : prefix.substr(first, prefix.find_last_not_of('-') - first + 1);
    if (prefix.empty() || !is_ascii_alpha(static_cast<unsigned char>(prefix.front())))
        prefix = "imported";
    return fmt::format("{}{}{}", prefix, separator, key);
}

Result<ImportResult> import_sources(const ImportOptions& options) {
    TRY_ASSIGN(const LanguageId source_locale, parse_and_canonicalize_bcp47(options.source_locale));
    TRY_ASSIGN(LoadedStems loaded,
               load_stems_from_selections(options.selections, source_locale.bcp47(), options.source_format));

    std::vector<CompilerDiagnostic> diagnostics = std::move(loaded.diagnostics);
    KeySettler(loaded, options, diagnostics).settle();
    const bool fluent = options.source_format == SourceFormat::Fluent;
    // Fluent names keys alike across every file; the source locale's get first choice.
    std::optional<FluentIds> fluent_ids;
    if (fluent) {
        std::vector<const LocaleResource*> all_resources;
        for (const auto& [stem, locales] : loaded.resources)
            if (const auto* source = find_value(locales.resources(), source_locale))
                all_resources.push_back(source);
        for (const auto& [stem, locales] : loaded.resources)
            for (const auto& [locale, resource] : locales.resources())
                if (locale != source_locale)
                    all_resources.push_back(&resource);
        fluent_ids.emplace(all_resources);
    }
    // Whichever syntax the project's sources have, the targets ask by what the files had, under the project's names.
    const StringMap<std::string> names =
        fluent ? fluent_project_keys(loaded, *fluent_ids) : assign_mf2_keys(loaded, diagnostics);
    const std::map<TargetFormat, std::map<std::string, std::string>> file_keys = file_keys_by_format(loaded, names);
    std::map<TargetFormat, FileVariables> file_variables =
        file_variables_by_format(loaded, names, options.source_format);
    std::map<std::string, std::uint32_t> numbers = by_given_name(loaded, names, &StemLocales::numbers);
    const std::map<std::string, std::string> conversions = by_given_name(loaded, names, &StemLocales::conversions);

    // A `.mf2` file holds no terms: its references are resolved against the terms of every stem of the locale.
    std::map<std::string, TermMap> terms_by_locale;
    if (!fluent)
        for (const auto& [stem, locales] : loaded.resources)
            for (const auto& [locale, resource] : locales.resources())
                for (const auto& [id, term] : resource.terms)
                    terms_by_locale[locale.tag()].insert_or_assign(id, term);

    // Every resource that has something to write, in order, written on all cores.
    struct Written {
        const std::string* stem;
        const LanguageId* locale;
        LocaleResource* resource;
        std::string text{};
        std::vector<CompilerDiagnostic> diagnostics{};
    };
    std::vector<Written> written;
    for (auto stem_it = loaded.resources.begin(); stem_it != loaded.resources.end(); ++stem_it)
        for (auto locale_it = stem_it.value().resources().begin(); locale_it != stem_it.value().resources().end();
             ++locale_it) {
            LocaleResource& resource = locale_it.value();
            if (!resource.messages.empty() || (fluent && !resource.terms.empty()))
                written.push_back({&stem_it->first, &locale_it->first, &resource});
        }
    parallel_for(written.size(), [&](std::size_t i) {
        Written& file = written[i];
        LocaleResource& resource = *file.resource;
        if (fluent) {
            file.text = serialize_locale_source(resource, options.source_format, options.preserve_comments,
                                                file.diagnostics, &*fluent_ids);
            return;
        }
        // The stem's own terms come back afterwards, so that the catalog keeps each where it was defined.
        const auto* terms = find_value(terms_by_locale, file.locale->tag());
        if (!terms) {
            file.text =
                serialize_locale_source(resource, options.source_format, options.preserve_comments, file.diagnostics);
            return;
        }
        TermMap own_terms = resource.terms;
        for (const auto& [id, term] : *terms)
            resource.terms.try_emplace(id, term);
        file.text =
            serialize_locale_source(resource, options.source_format, options.preserve_comments, file.diagnostics);
        resource.terms = std::move(own_terms);
    });

    ImportResult result;
    const std::string_view extension = format_info(options.source_format).extension;
    // Every locale by its tag, as its files' folder is named.
    std::vector<std::string> locales{source_locale.tag()};
    for (Written& file : written) {
        std::ranges::move(file.diagnostics, std::back_inserter(diagnostics));
        if (is_blank(file.text))
            continue;
        LocaleResource& resource = *file.resource;
        const LanguageId& locale = *file.locale;
        if (std::ranges::find(locales, locale.tag()) == locales.end())
            locales.push_back(locale.tag());
        result.files.push_back(
            {Path("locales") / locale.tag() / fmt::format("{}.{}", source_file_stem(*file.stem, loaded), extension),
             std::move(file.text)});

        auto merged = std::ranges::find(result.catalog.locales, locale, &LocaleResource::locale);
        if (merged == result.catalog.locales.end()) {
            result.catalog.locales.emplace_back(locale, options.source_format);
            merged = std::prev(result.catalog.locales.end());
        }
        merged->resource_comments.insert(merged->resource_comments.end(), resource.resource_comments.begin(),
                                         resource.resource_comments.end());
        for (const auto& [id, term] : resource.terms)
            merged->terms.insert_or_assign(id, term);
        // The stem's resource is not needed again: its messages move into the catalog.
        if (merged->messages.empty()) {
            merged->messages = std::move(resource.messages);
            continue;
        }
        for (auto message = resource.messages.begin(); message != resource.messages.end(); ++message)
            merged->messages.insert_or_assign(message->first, std::move(message.value()));
    }

    result.formats = loaded.formats;
    std::string name(trim(options.project_name));
    result.config.project = ProjectConfig{.name = name.empty() ? std::string(kDefaultProjectName) : std::move(name),
                                          .source_format = options.source_format,
                                          .source_locale = source_locale.tag(),
                                          .locales = std::move(locales),
                                          .source_dir = "locales",
                                          .include = {},
                                          .strict = false};
    if (options.add_targets)
        result.config.targets = targets_for(result.formats, options.preserve_comments, file_keys, file_variables,
                                            outputs_as_found(options.selections, source_locale),
                                            formats_read_as_namespaces(loaded), std::move(numbers), conversions);
    result.catalog.source_locale = source_locale;
    result.catalog.source_format = options.source_format;
    result.catalog.diagnostics = diagnostics;
    result.diagnostics = std::move(diagnostics);
    return result;
}

namespace {

/// What one write of an imported project made: when a later step fails it is taken away again, so that a retry
/// finds the folder as the user left it.
class MadeSoFar {
public:
    MadeSoFar() = default;
    MadeSoFar(const MadeSoFar&) = delete;
    MadeSoFar& operator=(const MadeSoFar&) = delete;
    ~MadeSoFar() {
        if (kept_)
            return;
        if (boundary_) {
            for (const Path& file : files_)
                (void)boundary_->remove(file);
            for (const auto& [file, before] : replaced_)
                (void)boundary_->replace(file, before, Durability::Synced);
        }
        if (folders_.empty())
            return;
        // Each folder it made, the deepest first, through a boundary over the folder that held the first of them, so
        // that the chosen folder goes too when the import made it; a folder that holds anything else stays.
        const ProjectBoundary outer = ProjectBoundary::of_project(holder_, {});
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
            (void)outer.remove_emptied_folders(*folder, *folder);
    }

    /// Below the chosen folder, files and folders are made through its boundary from now on.
    const ProjectBoundary& write_through(ProjectBoundary boundary) { return boundary_.emplace(std::move(boundary)); }

    /// Creates the folders that `folder` lacks, remembering each: the chosen folder itself before there is a
    /// boundary, the folders below it through the boundary.
    Result<> folders(const Path& folder) {
        std::vector<Path> missing;
        std::error_code error;
        for (Path at = folder; !at.empty() && !std::filesystem::exists(std::filesystem::symlink_status(at, error));
             at = at.parent_path()) {
            missing.push_back(at);
            if (at == at.parent_path())
                break;
        }
        if (holder_.empty())
            holder_ = missing.empty() ? folder : missing.back().parent_path();
        const Result<> created = boundary_ ? boundary_->make_folder(folder) : create_folders(folder);
        for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
            if (is_folder(*at))
                folders_.push_back(*at);
        }
        return created;
    }

    Result<> file(const Path& path, std::string_view text) {
        const Result<> created = boundary_->create_new(path, text);
        // One that failed once in place, as when its folder could not be synced, is taken back too.
        if (created || file_holds(path, text))
            files_.push_back(path);
        return created;
    }

    /// Replaces a file of the project, which a failure later puts back as it was.
    Result<> replace(const Path& path, std::string_view text) {
        TRY_ASSIGN(std::string before, boundary_->read(path));
        TRY(boundary_->replace(path, text, Durability::Synced));
        replaced_.emplace_back(path, std::move(before));
        return {};
    }

    void keep() { kept_ = true; }

private:
    std::optional<ProjectBoundary> boundary_;
    std::vector<Path> files_;
    /// Each file replaced, with what it held.
    std::vector<std::pair<Path, std::string>> replaced_;
    std::vector<Path> folders_;
    /// The folder above all that it made: the chosen folder, or the first above it that was there.
    Path holder_;
    bool kept_ = false;
};

/// The project's configuration with what the import adds to it: locales it lacks, a target for each format none of
/// its targets writes, and the keys a target of a format maps. Nothing it has is changed; `added` says what was added.
TarvelinConfig merged_config(TarvelinConfig config, const TarvelinConfig& imported, std::vector<std::string>& added) {
    for (const std::string& locale : imported.project.locales)
        if (std::ranges::find(config.project.locales, locale) == config.project.locales.end()) {
            config.project.locales.push_back(locale);
            added.push_back(fmt::format("locale '{}'", locale));
        }
    for (const TargetConfig& target : imported.targets) {
        const auto same_format = [&](const TargetConfig& own) { return own.format == target.format; };
        if (std::ranges::none_of(config.targets, same_format)) {
            TargetConfig fresh = target;
            fresh.id = unique_target_id(target.id, [&](std::string_view id) { return config.find_target(id); });
            added.push_back(fmt::format("target '{}'", fresh.id));
            config.targets.push_back(std::move(fresh));
            continue;
        }
        for (TargetConfig& own : config.targets) {
            if (!same_format(own))
                continue;
            std::size_t mapped = 0;
            for (const auto& [key, file_key] : target.keys)
                mapped += own.keys.try_emplace(key, file_key).second;
            if (mapped > 0)
                added.push_back(fmt::format("{} keys of target '{}'", mapped, own.id));
        }
    }
    return config;
}

/// Writes the project into `folder`, made if missing. Into a project, the import writes again the sources an import
/// generates and merges the configuration; anywhere else, the user's own files stay untouched: a project over them is
/// refused before anything is written. A file that holds what it would be given is one that an import stopped before
/// its configuration wrote: it is kept, and the import goes on from there.
Result<WrittenImport> write_project_files(const Path& folder, const ImportResult& result) {
    MadeSoFar made;
    TRY(made.folders(folder));
    const Path config_path = folder / "tarvelin.toml";
    std::error_code error;
    std::optional<TarvelinConfig> existing;
    if (std::filesystem::exists(std::filesystem::symlink_status(config_path, error))) {
        TRY_ASSIGN(existing, TarvelinConfig::load(config_path));
    }
    std::vector<bool> there(result.files.size(), false);
    for (std::size_t index = 0; index < result.files.size(); ++index) {
        const Path path = folder / result.files[index].path;
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        if (!std::filesystem::exists(status))
            continue;
        if (std::filesystem::is_regular_file(status) && file_holds(path, result.files[index].text))
            there[index] = true;
        else if (!existing)
            return fail(TarvelinError::io(path, std::make_error_code(std::errc::file_exists)));
    }
    WrittenImport written{.config_path = config_path};
    const TarvelinConfig config =
        existing ? merged_config(*existing, result.config, written.config_additions) : result.config;
    auto config_text = config.to_toml_string();
    if (!config_text)
        return fail(std::move(config_text.error()));
    // The folder is the user's choice; below it, every file is written as a project's files are, without following
    // a link, and never onto the program's own files.
    const ProjectBoundary& boundary = made.write_through(ProjectBoundary::of_project(folder, {}));
    // What a killed import left half written goes, in each folder this writes.
    std::vector<Path> swept;
    const auto sweep_beside = [&](const Path& path) {
        if (std::ranges::find(swept, path.parent_path()) != swept.end())
            return;
        swept.push_back(path.parent_path());
        boundary.remove_orphaned_temporaries_beside(path);
    };
    for (std::size_t index = 0; index < result.files.size(); ++index) {
        const Path path = folder / result.files[index].path;
        TRY(made.folders(path.parent_path()));
        sweep_beside(path);
        if (there[index])
            continue;
        if (existing && std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            TRY(made.replace(path, result.files[index].text));
        else
            TRY(made.file(path, result.files[index].text));
    }
    // Last, so that a failed run leaves no project behind that would open half empty; a project's own configuration
    // is written again only for what the import added to it.
    sweep_beside(config_path);
    if (existing && config == *existing) {
        made.keep();
        return written;
    }
    const Result<> configured = boundary.replace(config_path, *config_text, Durability::Synced);
    // One that failed once in place, as when its folder could not be synced, leaves the project whole: taking its
    // files back would leave a configuration without them.
    if (configured || file_holds(config_path, *config_text))
        made.keep();
    if (!configured)
        return fail(configured.error());
    return written;
}

} // namespace

Result<WrittenImport> write_imported_project(const Path& folder, const ImportResult& result) {
    std::error_code error;
    const Path parent = folder.parent_path();
    if (folder.filename().empty() || std::filesystem::exists(std::filesystem::symlink_status(folder, error)) ||
        !is_folder(parent))
        return write_project_files(folder, result);
    // A new folder is made whole as a hidden sibling and renamed into place, so that a failure or a kill leaves no
    // project half made there; what a killed import left as such a sibling goes first.
    const FileDescriptor holder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!holder)
        return fail(TarvelinError::io_from_errno(folder));
    remove_orphaned_temporaries(holder.get());
    const Path beside = temp_output_path(folder);
    Result<WrittenImport> written = write_project_files(beside, result);
    Result<> moved = written
                         ? rename_at(holder.get(), beside.filename(), holder.get(), folder.filename(), false, folder)
                         : Result<>(fail(written.error()));
    // The sibling is this call's alone, whatever it came to hold.
    if (!moved) {
        remove_folder_at(holder.get(), beside.filename());
        return fail(moved.error());
    }
    written->config_path = folder / "tarvelin.toml";
    return written;
}

} // namespace tarvelin
