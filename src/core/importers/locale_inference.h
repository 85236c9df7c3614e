#pragma once

#include "base/paths.h"
#include "core/model/language_id.h"

#include <optional>
#include <string>
#include <string_view>

// Which locale a file holds and which catalogue it belongs to, from its path alone.

namespace tarvelin {

/// The stem of files whose name is only a locale.
inline constexpr std::string_view kDefaultStem = "messages";

/// The locale a file declares, such as "pt_BR" or "de-de", in its canonical form ("_" counts as "-"); none for no
/// valid tag.
std::optional<LanguageId> canonical_locale(std::string_view text);
/// Its text, as BCP 47 writes it.
std::optional<std::string> canonicalize_locale(std::string_view text);

/// The canonical tag that one name token stands for, such as "de_DE" or "pt-BR"; none for words like "messages".
std::optional<std::string> try_parse_locale_token(std::string_view token);

/// The locale of an Android resource folder's qualifier, the text after "values-": "pt-rBR", "b+sr+Latn".
std::optional<std::string> parse_android_values_qualifier(std::string_view qualifier);

/// Whether the qualifier names a locale and nothing else: "de", "pt-rBR", "b+sr+Latn", but not "v29", "night" or
/// "de-land", whose folders hold the texts of one device configuration.
bool is_android_locale_qualifier(std::string_view qualifier);

/// The locale that a path names, folders before the file name. Only the folders of `relative_path` count (the part
/// below the scanned folder); when it is empty, only the file's own folder does.
std::optional<std::string> infer_locale_from_path(const Path& path, const Path& relative_path = {});

/// The name without its locale parts, lower-cased unless `keep_case`: "app_en_US.arb" gives "app". Never empty.
std::string infer_logical_stem(const Path& path, bool keep_case = false);

/// The namespace that an app addresses a file's keys in, with the dot that joins it to a key; empty for none.
/// Laravel puts the file's name before each key of a PHP file ("passwords.reset"), unless that name is a locale.
std::string laravel_key_prefix(const Path& path);
/// An XLIFF file named "domain.locale.xlf", or "domain.xlf" for its source, holds the messages of one translation
/// domain, which the app names with each key: the domain and a full stop ("validators."). Empty for a file named
/// after a locale alone.
std::string xliff_domain_prefix(const Path& path);
/// Whether the file is one locale's, named by the folder it lies in rather than by its own name: "de/messages.xlf",
/// "pt_BR/Messages.properties", which the app asks for by the folder and the name alike.
bool named_by_locale_folder(const Path& path);
/// The namespace of an i18next file laid out as its backends load one, `<lng>/<ns>.json`: its path below the nearest
/// folder named after a locale, without its extension, as written ("common", "views/explore"), which the app names the
/// namespace by. None for a file of another layout, or one named after its locale.
std::optional<std::string> i18next_namespace(const Path& path);
/// Compose gives each module's resources, below `<module>/src/<source set>/composeResources/`, a class of their own:
/// the module's name before each key ("sessions.title").
std::string compose_key_prefix(const Path& path);

} // namespace tarvelin
