/*
 * Turns locale text into a normalized `LanguageId` and gives back its BCP 47 spelling. Parsing
 * walks the subtags once in a fixed order: language, optional script, optional region, then
 * variants.
 */
#include "core/model/language_id.h"

#include "base/text.h"

#include <algorithm>

namespace tarvelin {
namespace {

bool is_run(std::string_view subtag, std::size_t shortest, std::size_t longest, bool (*is_member)(char32_t)) {
    return subtag.size() >= shortest && subtag.size() <= longest && std::ranges::all_of(subtag, is_member);
}

// Four letters are excluded because that length denotes a script.
bool is_language(std::string_view subtag) {
    return is_run(subtag, 2, 3, is_ascii_alpha) || is_run(subtag, 5, 8, is_ascii_alpha);
}

bool is_script(std::string_view subtag) {
    return is_run(subtag, 4, 4, is_ascii_alpha);
}

bool is_region(std::string_view subtag) {
    return is_run(subtag, 2, 2, is_ascii_alpha) || is_run(subtag, 3, 3, is_ascii_digit);
}

// A four-character variant must start with a digit: `1996` passes, `abcd` does not.
bool is_variant(std::string_view subtag) {
    return is_run(subtag, 4, 8, is_ascii_alnum) && (subtag.size() > 4 || is_ascii_digit(subtag.front()));
}

} // namespace

Result<LanguageId> parse_langid(std::string_view text) {
    // `subtags` holds views into `lowered`, which must stay alive throughout. For example,
    // `ZH_hant_tw` becomes `zh-hant-tw` here and ends as `zh-Hant-TW`.
    const std::string lowered = ascii_lower(replace_all(text, "_", "-"));
    const std::vector<std::string_view> subtags = split(lowered, '-');
    auto next = subtags.begin();
    if (!is_language(*next))
        return fail(TarvelinError::invalid_locale(text, "Parser error: The given language subtag is invalid"));

    LanguageId id;
    id.tag_ = id.language_ = *next++;
    if (next != subtags.end() && is_script(*next)) {
        id.script_ = *next++;
        id.script_.front() = ascii_upper(id.script_.front());
        id.tag_ += '-' + id.script_;
    }
    if (next != subtags.end() && is_region(*next)) {
        id.region_ = ascii_upper(*next++);
        id.tag_ += '-' + id.region_;
    }
    for (; next != subtags.end(); ++next) {
        // ICU spells a variant that BCP 47 has no room for, its own locale en_US_POSIX, as the extension "u-va-posix".
        if (*next == "u" && subtags.end() - next == 3 && next[1] == "va" && is_variant(next[2])) {
            // Skips to the variant itself, so `en-US-u-va-posix` stores the tag `en-US-posix` and
            // the flag remembers the extension spelling.
            next += 2;
            id.extension_variant_ = true;
        }
        if (!is_variant(*next))
            return fail(TarvelinError::invalid_locale(text, "Parser error: Invalid subtag"));
        id.tag_ += '-' + id.variants_.emplace_back(*next);
    }
    return id;
}

std::string LanguageId::bcp47() const {
    if (!extension_variant_)
        return tag_;
    // The extension must end the input, so its variant is last: `en-US-posix` loses five
    // characters and becomes `en-US-u-va-posix`.
    const std::string& variant = variants_.back();
    return tag_.substr(0, tag_.size() - variant.size()) + "u-va-" + variant;
}

} // namespace tarvelin
