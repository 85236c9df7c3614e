#pragma once

#include "core/importers/reader.h"
#include "core/importers/selection.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// The format and path of a stem's first selection.
struct StemSource {
    TargetFormat format;
    Path path;
};

/// Everything read from a selection.
struct LoadedStems {
    /// By stem, in order of first selection.
    OrderedMap<std::string, StemLocales> resources{};
    OrderedMap<std::string, StemSource> stem_sources{};
    /// Every format read, in order of first selection.
    std::vector<TargetFormat> formats{};
    /// The readers' warnings, in order.
    std::vector<CompilerDiagnostic> diagnostics{};
    /// The syntax of the project the stems were read for.
    SourceFormat source_format = SourceFormat::Mf2;
};

/// One definition of a key in a locale: a message, or in a `.mf2` project the attribute of one, which that syntax
/// writes under the key "message.attribute".
struct KeyDefinition {
    const MessageEntry* message;
    /// Empty for the message's own value.
    std::string_view attribute{};
    /// Null for a message without a value.
    const Pattern* value = nullptr;
};

/// The definition of `key` in the resource, if it has one.
std::optional<KeyDefinition> find_key_definition(const LocaleResource& resource, std::string_view key,
                                                 SourceFormat source_format);

/// Reads every selected file with the reader of its format and files the messages by stem and locale. A file whose
/// locale neither the user nor its path names is read in `fallback_locale`, the import's source locale. Fails with the
/// first error met.
Result<LoadedStems> load_stems_from_selections(const std::vector<ImportSelection>& selections,
                                               std::string_view fallback_locale, SourceFormat source_format);

/// The stem that the import gives a file of the format: an i18next namespace's own name, which the app asks for
/// it by and the build names its file after again, else the file's logical stem, as written where the app asks for
/// the file by that name (a Java bundle, an Apple table, a Laravel group).
std::string import_stem(const Path& path, TargetFormat format);
/// The stem a selection is filed under: its own when not blank, else the one its path gives.
std::string selection_stem(const ImportSelection& selection);

/// The locale that the reader of a selection is given.
struct SelectionLocale {
    /// The user's, else the one the path names, else the import's fallback; none for a format whose files name
    /// their own locales.
    std::optional<std::string> locale{};
    /// Nothing named the locale: it is the fallback, the import's source locale.
    bool fallback = false;
};
SelectionLocale selection_locale(const ImportSelection& selection, std::string_view fallback_locale);

/// The formats of which a file read is a namespace of its own, an i18next `<lng>/<ns>.json` or a Laravel group
/// `lang/<locale>/auth.php`, or which the import found in several bundles, tables or domains (`Messages*.properties`
/// beside `Errors*.properties`, `Localizable.strings` beside `InfoPlist.strings`) or in each locale's folder
/// (`de/Messages.properties`, `fr/messages.xlf`): then each stem is built into its own files.
std::set<TargetFormat> formats_read_as_namespaces(const LoadedStems& loaded);
/// Whether the stems are all i18next namespaces, Laravel groups, Java bundles or Apple tables, of `namespaced`, which
/// `formats_read_as_namespaces` gave, so that each is built into files of its own: a key they share is then no
/// duplicate, since the app asks for it in each namespace, group, bundle or table apart. Never in a Fluent project,
/// which maps no key back.
bool stems_are_namespaces(const LoadedStems& loaded, const std::set<TargetFormat>& namespaced,
                          const std::vector<std::string>& stems);

/// The keys that two or more stems define, each with those stems in order; keys in order of first appearance. In a
/// `.mf2` project these include the keys of attributes that meet a message of that name; where every definition is
/// an attribute, its message's own key stands for it.
std::vector<std::pair<std::string, std::vector<std::string>>> keys_of_several_stems(const LoadedStems& loaded);

} // namespace tarvelin
