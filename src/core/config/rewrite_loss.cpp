/*
 * Predicts what is lost when a configuration text is read into a draft and written out again. The
 * text is parsed as plain TOML, passed through `TarvelinConfigDraft` and back to text, and that
 * result is parsed too, so the two trees can be walked side by side for missing keys. A parsed
 * tree holds no comments, so those are looked for in the raw text instead.
 */
#include "core/config/rewrite_loss.h"

#include "base/files.h"
#include "core/config/config.h"
#include "core/config/draft.h"

#include <toml++/toml.h>

#include <optional>

namespace tarvelin {
namespace {

/// Whether the text holds a comment: a `#` outside every kind of string.
bool has_comment(std::string_view text) {
    std::size_t at = 0;
    const auto starts = [&](std::string_view token) { return text.substr(at).starts_with(token); };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '#')
            return true;
        // Tested before the single quote: a fence begins with one too, and would pass for an empty
        // string followed by the start of another.
        if (starts(R"(""")") || starts("'''")) {
            const std::string_view fence = text.substr(at, 3);
            at += 3;
            while (at < text.size() && !starts(fence))
                at += (fence[0] == '"' && text[at] == '\\') ? 2 : 1;
            // A closing fence may be followed by up to two more quotes that belong to the string.
            at += 3;
            while (at < text.size() && text[at] == fence[0])
                ++at;
            continue;
        }
        if (c == '"' || c == '\'') {
            ++at;
            // Stepping over two characters at a backslash keeps an escaped quote from ending a
            // basic string, so `"a\"#"` holds no comment. Literal strings have no escapes.
            while (at < text.size() && text[at] != c && text[at] != '\n')
                at += (c == '"' && text[at] == '\\') ? 2 : 1;
            ++at;
            continue;
        }
        ++at;
    }
    return false;
}

/// Whether `original` has a key, at any depth, that `rewritten` lacks. Empty values are not written again and lose
/// nothing.
bool lacks_a_key(const toml::node& original, const toml::node& rewritten) {
    if (const toml::table* table = original.as_table()) {
        const toml::table* other = rewritten.as_table();
        for (const auto& [key, value] : *table) {
            const toml::node* counterpart = other ? other->get(key) : nullptr;
            const bool empty = (value.is_array() && value.as_array()->empty()) ||
                               (value.is_string() && value.as_string()->get().empty()) ||
                               (value.is_table() && value.as_table()->empty());
            if (!counterpart ? !empty : lacks_a_key(value, *counterpart))
                return true;
        }
        return false;
    }
    if (const toml::array* array = original.as_array()) {
        const toml::array* other = rewritten.as_array();
        // Keys are compared, not values, so an array of strings is done here. Tables in an array
        // are matched by index, and a rewritten array that is shorter counts as a loss.
        if (!array->is_array_of_tables())
            return false;
        for (std::size_t i = 0; i < array->size(); ++i) {
            const toml::node* counterpart = other && i < other->size() ? other->get(i) : nullptr;
            if (!counterpart || lacks_a_key(*array->get(i), *counterpart))
                return true;
        }
    }
    return false;
}

} // namespace

ConfigRewriteLoss config_rewrite_loss(std::string_view text) {
    ConfigRewriteLoss loss;
    const auto parse = [](std::string_view toml_text) -> std::optional<toml::table> {
        try {
            return toml::parse(toml_text);
        } catch (const toml::parse_error&) {
            return std::nullopt;
        }
    };
    const std::optional<toml::table> original = parse(text);
    // `has_comment` counts on well-formed strings, so a text that toml++ refuses leaves here with
    // both flags false.
    if (!original)
        return loss;
    loss.comments = has_comment(text);
    const Result<TarvelinConfigDraft> draft = TarvelinConfigDraft::from_toml_str(text, "tarvelin.toml");
    // A text the draft cannot read is compared with an empty document, so any top-level key with a
    // non-empty value counts as lost.
    const Result<std::string> written = draft ? draft->to_toml_string() : Result<std::string>(std::string());
    if (!written)
        return loss;
    const std::optional<toml::table> rewritten = parse(*written);
    loss.unknown_keys = !rewritten || lacks_a_key(*original, *rewritten);
    return loss;
}

Result<ConfigRewriteLoss> config_rewrite_loses(const Path& path) {
    if (!is_file(path))
        return ConfigRewriteLoss{};
    TRY_ASSIGN(const std::string text, read_config_text(path));
    return config_rewrite_loss(text);
}

} // namespace tarvelin
