/*
 * Makes up a translation project of any size from its settings alone: source texts, their paths
 * and the configuration, as strings or written to disk. Each locale's text comes from one random
 * generator seeded with the locale's index, and messages are made in index order. Every number
 * drawn shifts all that follow, so adding, dropping or reordering a draw changes the rest of that
 * locale's text. Paths and configuration take their tags from one list, built at its first use and
 * never changed.
 */
#include "support/large_project.h"

#include "base/files.h"
#include "base/text.h"
#include "core/model/language_id.h"

#include <fmt/format.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

constexpr std::array<std::string_view, 40> kLocales{"en", "de", "fr", "es", "it", "pt-BR", "nl", "sv", "da", "fi",
                                                    "pl", "cs", "ru", "uk", "tr", "ar",    "he", "ja", "ko", "zh-Hans",
                                                    "bg", "ca", "el", "et", "fa", "hi",    "hr", "hu", "id", "lt",
                                                    "lv", "ms", "nb", "ro", "sk", "sl",    "sr", "th", "vi", "zh-Hant"};

constexpr std::size_t kLocaleCount = 200;

/// The locales above, then ICU's available locales in its order as tags, those of the source's language and those
/// named already left out, up to `kLocaleCount`: a project of many locales has real tags, and the same ICU gives the
/// same ones.
const std::vector<std::string>& locale_tags() {
    static const std::vector<std::string> tags = [] {
        std::vector<std::string> found(kLocales.begin(), kLocales.end());
        for (std::int32_t at = 0, count = uloc_countAvailable(); at < count && found.size() < kLocaleCount; ++at) {
            std::array<char, ULOC_FULLNAME_CAPACITY> tag{};
            UErrorCode status = U_ZERO_ERROR;
            const std::int32_t length = uloc_toLanguageTag(uloc_getAvailable(at), tag.data(),
                                                           static_cast<std::int32_t>(tag.size()), 1, &status);
            // A tag that fills the whole buffer only yields a warning, which U_FAILURE does not
            // report, so it is tested by name.
            if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
                continue;
            // Names are compared in the form the parser gives them, since that is also the form
            // stored. A regional tag such as "de-AT" differs from "de" and counts as new.
            const Result<LanguageId> parsed =
                parse_langid(std::string_view(tag.data(), static_cast<std::size_t>(length)));
            if (parsed && parsed->language() != kLocales.front() &&
                std::ranges::find(found, parsed->tag()) == found.end())
                found.push_back(parsed->tag());
        }
        return found;
    }();
    return tags;
}

constexpr std::array<std::string_view, 8> kAreas{"account", "billing", "editor",   "files",
                                                 "inbox",   "search",  "settings", "share"};

// Words are made of syllables, so that search indexes see a realistic number of distinct ones.
constexpr std::array<std::string_view, 24> kPlainSyllables{"ba", "con", "de", "el",  "fi", "gra", "ho", "in",
                                                           "ja", "ke",  "lo", "men", "nu", "or",  "pa", "qui",
                                                           "re", "sta", "ti", "un",  "ve", "wo",  "xa", "ze"};
constexpr std::array<std::string_view, 8> kAccentedSyllables{"ré", "ün", "ña", "ło", "že", "ом", "ça", "語"};

/// Makes up the text of one locale.
class Author {
public:
    // The added one keeps the first two locales apart: this engine has no increment and turns a
    // seed of 0 into 1, so locales 0 and 1 would otherwise draw the same numbers.
    explicit Author(std::size_t locale) : random_(locale + 1), uses_accents_(locale != 0) {}

    std::string words(int count) {
        std::string text;
        for (int word = 0; word < count; ++word) {
            if (word > 0)
                text += ' ';
            // One draw sets the length: an even number gives two syllables, an odd one three.
            // Locale 0 makes no accent draw, because the flag is tested first.
            for (auto syllables = 2 + random_() % 2; syllables > 0; --syllables)
                text += uses_accents_ && random_() % 8 == 0 ? pick(kAccentedSyllables) : pick(kPlainSyllables);
        }
        return text;
    }

private:
    // Takes one draw. The list must not be empty, as its size is the divisor.
    std::string_view pick(std::span<const std::string_view> syllables) {
        return syllables[random_() % syllables.size()];
    }

    std::minstd_rand random_;
    bool uses_accents_;
};

/// What follows the "=" of a plural message.
std::string plural_body(Author& author, SourceFormat format) {
    // The two forms are made in separate statements, which fixes the order of their draws; within
    // one expression the compiler could choose it.
    const std::string one = "{$count} " + author.words(5);
    const std::string other = "{$count} " + author.words(5);
    // Continued lines are indented because Fluent would otherwise not read them as part of the
    // message.
    if (format == SourceFormat::Fluent)
        return "\n    { $count ->\n        [one] " + one + "\n       *[other] " + other + "\n    }";
    return "\n    .input {$count :number}\n    .match $count\n    one {{" + one + "}}\n    * {{" + other + "}}";
}

/// What follows the "=" of the message at `index`.
std::string message_body(Author& author, std::size_t index, SourceFormat format) {
    // Plurals fall on indexes 19, 39 and so on. Those leave 4 when divided by 5, so they never
    // take the place of a message with a variable, which leaves 1, such as 1, 6, 11 and 16.
    if (index % 20 == 19)
        return plural_body(author, format);
    std::string body = ' ' + author.words(3);
    body += index % 5 == 1 ? " {$name} " + author.words(2) : ' ' + author.words(3);
    return body;
}

} // namespace

std::string_view LargeProject::locale_tag(std::size_t locale) {
    // The view points into the static list and stays valid. An index past its end throws.
    return locale_tags().at(locale);
}

std::string LargeProject::key(std::size_t index) {
    // Areas change every 25 keys and start over after 200: index 60 gives "editor-item-60", index
    // 200 "account-item-200". The index at the end keeps keys distinct.
    return fmt::format("{}-item-{}", kAreas[index / 25 % kAreas.size()], index);
}

std::string LargeProject::source_text(std::size_t locale) const {
    return join(source_texts(locale), "");
}

std::vector<std::string> LargeProject::source_texts(std::size_t locale) const {
    // One author serves all the files, so where the text is split does not alter the words.
    Author author(locale);
    std::vector<std::string> texts;
    for (std::size_t index = 0; index < keys; ++index) {
        // The first message always opens a file; testing for 0 first avoids a division by zero.
        // With 100 messages a file, index 100 opens the second. Without keys the result is empty,
        // not one empty text.
        if (texts.empty() || (messages_per_file != 0 && index % messages_per_file == 0))
            texts.emplace_back();
        std::string& text = texts.back();
        if (locale == 0 && index % 10 == 0)
            text += fmt::format("# {}\n", author.words(4));
        // The body is passed as an argument, so its braces reach the text as they are.
        text += fmt::format("{} ={}\n", key(index), message_body(author, index, format));
    }
    return texts;
}

Path LargeProject::source_path(std::size_t locale, std::size_t file) const {
    const std::string_view extension = format_info(format).extension;
    if (messages_per_file == 0)
        return fmt::format("locales/{}/ui.{}", locale_tag(locale), extension);
    return fmt::format("locales/{}/part-{:03}.{}", locale_tag(locale), file, extension);
}

std::string LargeProject::config_text() const {
    std::vector<std::string> tags;
    for (std::size_t locale = 0; locale < locales; ++locale)
        tags.push_back(fmt::format("\"{}\"", locale_tag(locale)));
    std::string text = fmt::format("version = 1\n\n[project]\nname = \"Large\"\nsource_format = \"{}\"\n"
                                   "source_locale = \"en\"\nlocales = [{}]\n",
                                   format_info(format).name, join(tags, ", "));
    for (const TargetFormat target : targets) {
        // The format's name serves as both id and folder, so a format listed twice would repeat
        // both.
        const FormatInfo& info = format_info(target);
        text += fmt::format("\n[[targets]]\nid = \"{0}\"\nformat = \"{0}\"\noutput = \"out/{0}/{1}\"\n", info.name,
                            Path(info.default_output).filename().string());
    }
    return text;
}

Result<> LargeProject::write(const Path& root) const {
    for (std::size_t locale = 0; locale < locales; ++locale) {
        // Files of one locale share a folder, so making it once is enough. The first failure ends
        // the run and leaves what was already written.
        TRY(create_folders((root / source_path(locale)).parent_path()));
        const std::vector<std::string> texts = source_texts(locale);
        for (std::size_t file = 0; file < texts.size(); ++file)
            TRY(replace_file(root / source_path(locale, file), texts[file]));
    }
    return replace_file(root / "tarvelin.toml", config_text());
}

} // namespace tarvelin
