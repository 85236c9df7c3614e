/*
 * Works out locales, stems and key prefixes from the names in a path, without opening the file.
 * The locale guesses rest on `parse_locale_token`, which decides whether one piece of a name is a
 * locale or a mere word; the functions differ in which pieces they offer it. Finding a locale and
 * cutting it off to get the stem use the same test, so "messages_de" and "messages_fr" give two
 * locales and meet in one stem. No state is kept between calls, and a name that is not UTF-8
 * counts as naming nothing.
 */
#include "core/importers/locale_inference.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/model/bcp47.h"
#include "core/model/locales.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace tarvelin {
namespace {

/// Words that parse as language tags but name folders and files of any project.
constexpr std::array<std::string_view, 61> kStopWords = {
    "app",          "apps",     "assets",   "base",      "build",       "catalog", "common", "config",
    "content",      "contents", "data",     "default",   "demo",        "dist",    "docs",   "errors",
    "files",        "fixtures", "fluent",   "gui",       "i18n",        "icu",     "index",  "l10n",
    "lang",         "langs",    "language", "languages", "lc-messages", "lib",     "locale", "locales",
    "localizable",  "main",     "menu",     "message",   "messages",    "mixed",   "out",    "output",
    "po",           "res",      "resource", "resources", "shared",      "src",     "string", "strings",
    "stringsdict",  "target",   "tarvelin", "test",      "tests",       "text",    "texts",  "translation",
    "translations", "ui",       "values",   "web",       "website",
};

/// The name of a path component, if it is UTF-8.
std::optional<std::string> utf8_name(const Path& component) {
    std::string name = component.string();
    if (!is_valid_utf8(name))
        return std::nullopt;
    return name;
}

/// The file name without its final extension; a dot file without another dot is its own stem.
std::optional<std::string> file_stem(const Path& path) {
    const Path stem = path.filename().stem();
    if (stem.empty())
        return std::nullopt;
    return utf8_name(stem);
}

/// How many of the last '_' pieces name a locale (3, 2 or 1, longest first), and that locale.
std::optional<std::pair<std::size_t, std::string>> underscore_locale(const std::vector<std::string_view>& pieces,
                                                                     std::size_t min_rest) {
    // Three pieces first, so that "zh_Hant_TW" is not taken for Twi.
    for (std::size_t count = 3; count >= 1; --count) {
        // `min_rest` pieces must stay in front of the locale. With 1, "app_pt_BR" skips count 3
        // and matches "pt-BR" at count 2, leaving "app".
        if (pieces.size() < count + min_rest)
            continue;
        const auto tail = std::span(pieces).subspan(pieces.size() - count);
        if (auto locale = try_parse_locale_token(join(tail, "-")))
            return std::pair(count, std::move(*locale));
    }
    return std::nullopt;
}

// `stop` tells "no locale here" from "look no further": "Base.lproj" sets it, so that neither an
// outer folder nor the file name gives its files a locale.
std::optional<std::string> locale_of_folder(std::string_view name, bool& stop) {
    if (name.size() >= 6 && name.ends_with(".lproj")) {
        const std::string_view language = name.substr(0, name.size() - 6);
        if (equals_ignoring_ascii_case(language, "Base")) {
            stop = true;
            return std::nullopt;
        }
        if (auto locale = try_parse_locale_token(language))
            return locale;
    }
    if (name.size() >= 7 && name.starts_with("values-"))
        if (auto locale = parse_android_values_qualifier(name.substr(7)))
            return locale;
    // A "values-…" folder whose qualifier gave no locale ends up here as well and is refused,
    // since its first part, "values", is a stop word.
    return try_parse_locale_token(name);
}

/// Whether a token may name a language by a withdrawn code, which the registry maps to today's ("in" to "id", "iw" to
/// "he"). In a path those are words ("in/", "data_in"), except where Android still writes them.
enum class Withdrawn { Refused, Accepted };

std::optional<std::string> parse_locale_token(std::string_view token, Withdrawn withdrawn) {
    const std::string text = replace_all(trim(token), "_", "-");
    if (text.empty() || text.size() >= 25)
        return std::nullopt;
    // Both the whole text and its first part are checked against the list. "LC_MESSAGES" needs the
    // first check: as "lc-messages" it is a well-formed tag with a two-letter language, which
    // would otherwise be accepted below.
    const auto is_stop_word = [](std::string_view word) {
        return std::ranges::find(kStopWords, ascii_lower(word)) != kStopWords.end();
    };
    const std::string_view language = std::string_view(text).substr(0, text.find('-'));
    // "app_de" is no locale of the Apasani of Germany but German files of the catalogue "app".
    if (is_stop_word(text) || is_stop_word(language))
        return std::nullopt;
    const auto id = parse_and_canonicalize_bcp47(text);
    if (!id)
        return std::nullopt;
    std::string canonical = id->bcp47();
    const std::size_t dash = canonical.find('-');
    // The language as written is compared with the canonical one, so "in", which becomes "id", is
    // refused, while "DE" passes because case is ignored.
    if (withdrawn == Withdrawn::Refused && ascii_lower(language) != std::string_view(canonical).substr(0, dash))
        return std::nullopt;
    // A two-letter language is accepted with or without further parts, and a longer one if a part
    // such as a region follows. A longer word standing alone must be a supported locale, because
    // many plain words are well-formed language tags.
    if (dash == 2 || (dash == std::string::npos && canonical.size() == 2))
        return canonical;
    if (dash != std::string::npos)
        return canonical;
    if (find_supported_locale(*id))
        return canonical;
    return std::nullopt;
}

} // namespace

// Applies neither the stop words nor the length limit of `parse_locale_token`: it suits text
// already meant as a locale, not pieces of a path.
std::optional<LanguageId> canonical_locale(std::string_view text) {
    // The canonicalizer knows only "-"; gettext, Qt and ARB files write "pt_BR".
    auto canonical = parse_and_canonicalize_bcp47(replace_all(trim(text), "_", "-"));
    return canonical ? std::optional(std::move(*canonical)) : std::nullopt;
}

std::optional<std::string> canonicalize_locale(std::string_view text) {
    const auto canonical = canonical_locale(text);
    return canonical ? std::optional(canonical->bcp47()) : std::nullopt;
}

std::optional<std::string> try_parse_locale_token(std::string_view token) {
    return parse_locale_token(token, Withdrawn::Refused);
}

std::optional<std::string> parse_android_values_qualifier(std::string_view qualifier) {
    const auto parse = [](std::string_view token) { return parse_locale_token(token, Withdrawn::Accepted); };
    if (auto rest = strip_prefix(qualifier, "b+"))
        return parse(replace_all(*rest, "+", "-"));
    const std::size_t dash = qualifier.find('-');
    if (dash == std::string_view::npos)
        return parse(qualifier);
    const std::string_view language = qualifier.substr(0, dash);
    std::string_view region = qualifier.substr(dash + 1);
    // Later qualifiers are cut off, so "en-rUS-night" gives "en-US"; "fr-night" has no region and
    // gives "fr".
    region = region.substr(0, region.find('-'));
    if (region.size() == 3 && region[0] == 'r')
        return parse(std::string(language) + "-" + std::string(region.substr(1)));
    return parse(language);
}

// Stricter than the parse above: true only if the qualifier holds a locale and nothing else.
// "en-rUS" passes, while "en-rUS-night" fails because the region is not cut at its dash here.
bool is_android_locale_qualifier(std::string_view qualifier) {
    if (!parse_android_values_qualifier(qualifier))
        return false;
    if (qualifier.starts_with("b+"))
        return !contains(qualifier, '-');
    const std::size_t dash = qualifier.find('-');
    if (dash == std::string_view::npos)
        return true;
    const std::string_view region = qualifier.substr(dash + 1);
    return region.size() == 3 && region[0] == 'r';
}

std::optional<std::string> infer_locale_from_path(const Path& path, const Path& relative_path) {
    // Folders above the scanned one belong to someone else's layout: "it/shop/en.json" holds English.
    const auto below = static_cast<std::size_t>(std::distance(relative_path.begin(), relative_path.end()));
    // The count includes the file name, so it reaches the folders below the scanned one and the
    // scanned one itself. Without a relative path only the file's own folder is tried.
    std::size_t folders_left = std::max<std::size_t>(below, 1);
    // The nearest folder is asked first, and a folder outranks the file name: "de/messages.fr.xlf"
    // is German.
    for (Path folder = path.parent_path(); folders_left > 0 && folder.has_filename();
         folder = folder.parent_path(), --folders_left) {
        const auto name = utf8_name(folder.filename());
        if (!name)
            continue;
        bool stop = false;
        if (auto locale = locale_of_folder(*name, stop))
            return locale;
        if (stop)
            return std::nullopt;
    }
    const auto stem = file_stem(path);
    if (!stem)
        return std::nullopt;
    if (auto locale = try_parse_locale_token(*stem))
        return locale;
    if (contains(*stem, '.')) {
        const auto pieces = split(*stem, '.');
        // The last piece wins: "en.messages.fr" gives "fr".
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
            if (auto locale = try_parse_locale_token(*piece))
                return locale;
    }
    if (auto found = underscore_locale(split(*stem, '_'), 1))
        return std::move(found->second);
    return std::nullopt;
}

std::string infer_logical_stem(const Path& path, bool keep_case) {
    const std::string stem = file_stem(path).value_or(std::string(kDefaultStem));
    if (try_parse_locale_token(stem))
        return std::string(kDefaultStem);
    std::string_view base = stem;
    // A dotted locale goes first and an underscored one after it, so "app_de.fr" loses both and
    // becomes "app".
    if (const auto dot = base.rfind('.');
        dot != std::string_view::npos && dot > 0 && try_parse_locale_token(base.substr(dot + 1)))
        base = base.substr(0, dot);
    std::string name(base);
    const auto pieces = split(base, '_');
    if (auto found = underscore_locale(pieces, 1))
        name = join(std::span(pieces).first(pieces.size() - found->first), "_");
    std::string mapped;
    // Different names can map to one stem, and their files are then filed together: "my app" and
    // "my.app" both give "my_app". A name left with nothing but underscores takes the default
    // stem.
    for (char32_t c : CodePoints(name)) {
        if (is_ascii_alnum(c) || c == '-')
            mapped += keep_case ? static_cast<char>(c) : ascii_lower(static_cast<char>(c));
        else
            mapped += '_';
    }
    const auto first = mapped.find_first_not_of('_');
    if (first == std::string::npos)
        return std::string(kDefaultStem);
    return mapped.substr(first, mapped.find_last_not_of('_') - first + 1);
}

// An empty result also tells callers that the file is no group, as with "de.php"; "auth.php" gives
// "auth.".
std::string laravel_key_prefix(const Path& path) {
    const auto stem = file_stem(path);
    if (!stem || stem->empty() || try_parse_locale_token(*stem))
        return {};
    return *stem + ".";
}

std::string xliff_domain_prefix(const Path& path) {
    const auto stem = file_stem(path);
    if (!stem)
        return {};
    const std::size_t dot = stem->rfind('.');
    if (dot == 0)
        return {};
    // The source's file of a domain may name no locale ("validators.xlf" beside "validators.de.xlf").
    const std::string_view domain = std::string_view(*stem).substr(0, dot);
    // "validators.de" gives "validators."; a stem without a dot is a domain as a whole. If the
    // part after the last dot is no locale, the file gets no prefix.
    if (domain.empty() || try_parse_locale_token(domain) ||
        (dot != std::string::npos && !try_parse_locale_token(std::string_view(*stem).substr(dot + 1))))
        return {};
    return std::string(domain) + ".";
}

// Passing the bare file name keeps folders out of the inference, so "de/Messages.properties"
// qualifies but "de/Messages_de.properties" does not.
bool named_by_locale_folder(const Path& path) {
    const auto stem = file_stem(path);
    const auto folder = utf8_name(path.parent_path().filename());
    return stem && folder && !infer_locale_from_path(path.filename()) && try_parse_locale_token(*folder);
}

std::optional<std::string> i18next_namespace(const Path& path) {
    const auto stem = file_stem(path);
    if (!stem || stem->empty() || try_parse_locale_token(*stem))
        return std::nullopt;
    // The folders between the nearest one named after a locale and the file are the namespace's too.
    std::string name = *stem;
    // "en/forms/login.json" collects "login", then "forms/login", and returns at "en". The walk
    // may go up to the root, and without a locale folder there is no namespace.
    for (Path folder = path.parent_path(); folder.has_filename(); folder = folder.parent_path()) {
        const auto folder_name = utf8_name(folder.filename());
        if (!folder_name)
            return std::nullopt;
        if (try_parse_locale_token(*folder_name))
            return name;
        name = *folder_name + "/" + name;
    }
    return std::nullopt;
}

std::string compose_key_prefix(const Path& path) {
    std::vector<std::string> folders;
    // Unreadable names are stored as empty to keep the positions right.
    // "shared/src/commonMain/composeResources/values/strings.xml" has "composeResources" at 1,
    // "src" at 3 and "shared" at 4, giving "shared.".
    for (Path folder = path.parent_path(); folder.has_filename(); folder = folder.parent_path())
        folders.push_back(utf8_name(folder.filename()).value_or(""));
    // Innermost first: values folder, "composeResources", source set, "src", module.
    for (std::size_t i = 1; i + 3 < folders.size(); ++i)
        if (folders[i] == "composeResources" && folders[i + 2] == "src" && !folders[i + 3].empty())
            return folders[i + 3] + ".";
    return {};
}

} // namespace tarvelin
