/*
 * Turns a language tag in any letter case into its canonical spelling, or refuses it with a
 * reason. The text is trimmed and lower-cased once, looked up whole for a replacement, then read
 * subtag by subtag against the registry's lists, and the result goes to `parse_langid`. Lookups
 * are in lower case, so capitals come back only as the canonical text is put together.
 */
#include "core/model/bcp47.h"

#include "base/text.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace tarvelin {
namespace {

#include "core/model/subtag_registry.inc"

using Subtags = std::span<const std::string_view>;

/// What the registry wants written for a lower-case word of one of its lists: the word itself, or its replacement.
std::optional<std::string_view> preferred(std::string_view list, std::string_view word) {
    // The space in front keeps a word from matching the tail of a longer one. In a list ` iw=he `,
    // `iw` is found at 0 with its `=`; dropping 4 characters leaves `he `, cut to `he`.
    const std::string start = ' ' + std::string(word);
    // The view returned here points into `word`, not `list`, so the caller's text must outlive it.
    if (contains(list, start + ' '))
        return word;
    const std::size_t found = list.find(start + '=');
    if (found == list.npos)
        return std::nullopt;
    list.remove_prefix(found + start.size() + 1);
    return list.substr(0, list.find(' '));
}

bool is_subtag(std::string_view subtag) {
    return !subtag.empty() && subtag.size() <= 8 && std::ranges::all_of(subtag, is_ascii_alnum);
}

/// Whether the subtags are nothing but extensions and private use: single letters, each with something after it.
bool are_extensions(Subtags subtags) {
    for (std::size_t i = 0; i < subtags.size(); ++i) {
        if (subtags[i] == "x")
            return i + 1 < subtags.size();
        if (subtags[i].size() == 1 && (i + 1 == subtags.size() || subtags[i + 1].size() == 1))
            return false;
    }
    return subtags.empty() || subtags.front().size() == 1;
}

/// The canonical text of an ordinary lower-case tag; none when a subtag is out of place or not registered.
std::optional<std::string> canonical_tag(std::string_view lowered) {
    const std::vector<std::string_view> subtags = split(lowered, '-');
    Subtags rest = subtags;
    const auto take = [&rest](std::string_view list) {
        const auto subtag = rest.empty() ? std::nullopt : preferred(list, rest.front());
        // A subtag the list lacks stays in `rest` for the next list, so optional parts can be
        // absent.
        rest = rest.subspan(subtag ? 1 : 0);
        return subtag;
    };

    const auto language = take(kLanguages);
    if (!language)
        return std::nullopt;
    std::string tag(*language);
    // An extended language counts only after its own prefix, and then replaces it: where the list
    // has `zh-yue`, `yue` takes the place of `zh`.
    if (!rest.empty() && preferred(kExtendedLanguages, tag + '-' + std::string(rest.front())))
        tag = take(kLanguages).value_or(tag);
    if (const auto script = take(kScripts))
        tag += '-' + ascii_upper(script->substr(0, 1)).append(script->substr(1));
    if (const auto region = take(kRegions))
        tag += '-' + ascii_upper(*region);
    while (const auto variant = take(kVariants)) {
        const std::string suffix = '-' + std::string(*variant);
        // Hyphens on both sides compare whole subtags, so a second `1996` after `de-1996` is
        // refused.
        if (contains(tag + '-', suffix + '-'))
            return std::nullopt;
        tag += suffix;
    }
    if (!are_extensions(rest))
        return std::nullopt;
    return rest.empty() ? tag : tag + '-' + join(rest, "-");
}

bool has_private_use_language(std::string_view tag) {
    const std::string_view language = tag.substr(0, tag.find('-'));
    // Without the length test, a two-letter `qb` would sort into the range too.
    return language.size() == 3 && language >= "qaa" && language <= "qtz";
}

} // namespace

Result<LanguageId> parse_and_canonicalize_bcp47(std::string_view text) {
    const auto refuse = [text](std::string_view reason) { return fail(TarvelinError::invalid_locale(text, reason)); };
    constexpr std::string_view kInvalid =
        "invalid BCP 47 language tag (must be a valid IANA BCP 47 tag, e.g. 'fr', 'en-US', 'zh-Hans')";

    const std::string lowered = ascii_lower(trim(text));
    if (lowered.empty())
        return refuse("locale tag cannot be empty");
    if (!std::ranges::all_of(split(lowered, '-'), is_subtag))
        return refuse(kInvalid);
    if (lowered.starts_with("x-"))
        return refuse("private-use BCP 47 tags (x-...) are not supported");

    const auto legacy = preferred(kGrandfatheredTags, lowered);
    // `preferred` hands back the word itself when its list has no replacement for it.
    if (legacy == lowered)
        return refuse("legacy grandfathered BCP 47 tags without a replacement are not supported");
    const auto tag = canonical_tag(legacy.value_or(preferred(kRedundantTags, lowered).value_or(lowered)));
    if (!tag)
        return refuse(kInvalid);
    if (has_private_use_language(*tag))
        return refuse("private-use primary language subtags are not supported");
    return parse_langid(*tag);
}

} // namespace tarvelin
