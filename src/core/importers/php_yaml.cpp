/*
 * Reads translations from PHP arrays, Laravel JSON, YAML and Ruby i18n files and inserts them as
 * patterns through the ReaderContext. PHP source becomes tokens, then flat entries with dotted
 * keys, then Laravel patterns, and only after that are the marks of joined constants expanded.
 * YAML leaves are grouped by locale first, and sibling leaves named after plural categories are
 * then folded into one Select on `count`. Values that cannot be read as text are reported as
 * warnings, and the rest of the file is still imported.
 */
#include "core/importers/php_yaml.h"

#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/laravel_plurals.h"
#include "core/importers/json_formats.h"
#include "core/importers/locale_inference.h"
#include "core/importers/marked_placeholders.h"
#include "core/importers/placeholders.h"
#include "core/importers/yaml_subset.h"
#include "core/model/formats/php.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <utility>

namespace tarvelin {
namespace {

// PHP arrays. The file is never run or fully parsed: a lenient tokenizer finds the returned array literal.

struct PhpToken {
    // Only String, Word and Comment carry text; the other kinds are fully described by the kind
    // itself.
    enum class Kind {
        OpenBracket,
        CloseBracket,
        OpenParen,
        CloseParen,
        Arrow,
        Comma,
        Dot,
        Semicolon,
        String,
        Word,
        Comment
    };
    Kind kind;
    std::string text{};
};
using PhpKind = PhpToken::Kind;

// Expects `i` on the opening quote and leaves it behind the closing one. An unterminated string
// leaves `i` one past the size, so callers must compare with `<`.
std::string read_php_string(std::string_view text, std::size_t& i) {
    const char quote = text[i++];
    std::string value;
    while (i < text.size() && text[i] != quote) {
        // A backslash as the very last character has nothing to escape and is kept as text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i++];
            continue;
        }
        // Single quotes know only the escaped quote and the escaped backslash; double quotes add
        // \$, \n, \r and \t. Any other pair keeps its backslash: '\d' stays two characters, and so
        // does '\n' in single quotes.
        const char next = text[i + 1];
        i += 2;
        if (next == quote || next == '\\')
            value += next;
        else if (quote == '"' && next == '$')
            value += '$';
        else if (quote == '"' && (next == 'n' || next == 'r' || next == 't'))
            value += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
        else
            value.append({'\\', next});
    }
    ++i; // the closing quote, or past the end
    return value;
}

// Never fails: characters without a token of their own, such as digits, `$`, `::` and white space,
// are dropped. So `'a' => 5,` gives String, Arrow, Comma, and `$name` gives the word `name`.
// Strings are consumed whole, which keeps a "//" inside a URL from starting a comment.
std::vector<PhpToken> tokenize_php(std::string_view text) {
    std::vector<PhpToken> tokens;
    std::size_t i = 0;
    const auto until = [&](std::string_view end, std::size_t from) {
        const std::size_t found = text.find(end, from);
        const std::size_t stop = found == std::string_view::npos ? text.size() : found;
        std::string inner(text.substr(from, stop - from));
        // The newline that ends a line comment is left for the main loop, while the end of a block
        // comment is stepped over. Without an end, the comment runs to the end of the text.
        i = found == std::string_view::npos ? text.size() : (end == "\n" ? stop : stop + end.size());
        return inner;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            i += first_char(text.substr(i)).size;
            continue;
        }
        if (c == '\'' || c == '"') {
            tokens.push_back({PhpKind::String, read_php_string(text, i)});
        } else if (c == '#') {
            tokens.push_back({PhpKind::Comment, until("\n", i + 1)});
        } else if (text.substr(i).starts_with("//")) {
            tokens.push_back({PhpKind::Comment, until("\n", i + 2)});
        } else if (text.substr(i).starts_with("/*")) {
            tokens.push_back({PhpKind::Comment, until("*/", i + 2)});
        } else if (text.substr(i).starts_with("=>")) {
            tokens.push_back({PhpKind::Arrow});
            i += 2;
        } else if (text.substr(i).starts_with("<?")) {
            // Steps over the letters after "<?" too, so that `php` in the opening tag does not
            // become a word.
            i += 2;
            while (i < text.size() && is_ascii_alpha(static_cast<unsigned char>(text[i])))
                ++i;
        } else if (is_ascii_alpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = i;
            while (i < text.size() && (is_ascii_alnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                ++i;
            tokens.push_back({PhpKind::Word, std::string(text.substr(start, i - start))});
        } else {
            constexpr std::pair<char, PhpKind> kSingles[] = {{'[', PhpKind::OpenBracket}, {']', PhpKind::CloseBracket},
                                                             {'(', PhpKind::OpenParen},   {')', PhpKind::CloseParen},
                                                             {',', PhpKind::Comma},       {'.', PhpKind::Dot},
                                                             {';', PhpKind::Semicolon}};
            for (const auto& [character, kind] : kSingles)
                if (c == character)
                    tokens.push_back({kind});
            ++i;
        }
    }
    return tokens;
}

// One leaf of the returned array. The key is its dotted path inside the file, without the file's
// own prefix, and the value may still hold placeholder marks.
struct PhpEntry {
    std::string key;
    std::string value;
    std::optional<std::string> comment;
    /// Why the entry gives no text and is only reported: its value is no string literal (a constant, a number, a
    /// call), or it is a list. Empty for an entry that is read.
    std::string_view skipped{};
};

// Limits the recursion of read_array. The outermost array has depth 0; an array nested below depth
// 64 is reported as skipped and stepped over.
constexpr std::size_t kMaxArrayDepth = 64;

// Walks the tokens once with a single position that all methods share and move forward. It keeps a
// reference to the tokens, so they must outlive it, and read_returned_array moves the entries out,
// so a reader serves for one call.
class PhpArrayReader {
public:
    explicit PhpArrayReader(const std::vector<PhpToken>& tokens) : tokens_(tokens) {}

    std::vector<PhpEntry> read_returned_array() {
        // A file without `return`, or one whose `return` is not followed directly by an array
        // literal, gives no entries.
        while (pos_ < tokens_.size() && !is_word(pos_, "return"))
            ++pos_;
        if (pos_ == tokens_.size())
            return {};
        ++pos_;
        skip_comments();
        if (starts_array(pos_))
            read_array(0);
        return std::move(entries_);
    }

private:
    bool is(std::size_t at, PhpKind kind) const { return at < tokens_.size() && tokens_[at].kind == kind; }
    bool is_word(std::size_t at, std::string_view word) const {
        return is(at, PhpKind::Word) && equals_ignoring_ascii_case(tokens_[at].text, word);
    }
    bool starts_array(std::size_t at) const {
        return is(at, PhpKind::OpenBracket) || (is_word(at, "array") && is(at + 1, PhpKind::OpenParen));
    }
    void skip_comments() {
        while (is(pos_, PhpKind::Comment))
            ++pos_;
    }
    /// The next token that is no comment, without moving.
    std::size_t peek_past_comments() const {
        std::size_t at = pos_;
        while (is(at, PhpKind::Comment))
            ++at;
        return at;
    }

    /// Skips to the next comma or closing token at depth 0, leaving it in place.
    void skip_operand(PhpKind close) {
        // Brackets and parentheses count as one depth, so the comma in `trans('a', 'b')` does not
        // end the entry. The closing token stays in place because read_array must see it to end
        // its own loop.
        std::size_t depth = 0;
        for (; pos_ < tokens_.size(); ++pos_) {
            const PhpKind kind = tokens_[pos_].kind;
            if (depth == 0 && (kind == PhpKind::Comma || kind == close))
                return;
            if (kind == PhpKind::OpenBracket || kind == PhpKind::OpenParen)
                ++depth;
            else if ((kind == PhpKind::CloseBracket || kind == PhpKind::CloseParen) && depth > 0)
                --depth;
        }
    }

    /// A constant, variable or call joined into a string: its name, as a placeholder.
    std::string read_operand_name() {
        // Must be called with a word at the current position. The last word of a chain gives the
        // name: `self::NAME` gives NAME. The arguments of a call are passed over, so
        // `config('app.name')` gives the placeholder `config`.
        std::string name = tokens_[pos_++].text;
        while (is(pos_, PhpKind::Word))
            name = tokens_[pos_++].text; // `self::NAME` leaves two words
        if (is(pos_, PhpKind::OpenParen)) {
            std::size_t depth = 0;
            do {
                depth += is(pos_, PhpKind::OpenParen) ? 1 : 0;
                depth -= is(pos_, PhpKind::CloseParen) ? 1 : 0;
                ++pos_;
            } while (pos_ < tokens_.size() && depth > 0);
        }
        // The line-break constant has a known value and becomes text. Any other name is marked, so
        // that the Laravel parser, which runs later, takes it neither for literal text nor for a
        // parameter.
        return name == "PHP_EOL" ? "\n" : mark_placeholder(name);
    }

    /// A string value and the strings, constants and variables joined to it with ".".
    std::string read_concatenation() {
        std::string value = tokens_[pos_++].text;
        // Looks past comments without moving, and moves only when a dot follows. A comment that
        // ends the value is thus left for read_array.
        while (is(peek_past_comments(), PhpKind::Dot)) {
            pos_ = peek_past_comments() + 1;
            skip_comments();
            if (is(pos_, PhpKind::String))
                value += tokens_[pos_++].text;
            else if (is(pos_, PhpKind::Word))
                value += read_operand_name();
            else
                break;
        }
        return value;
    }

    void read_array(std::size_t depth) {
        // The opening form decides the closing token: `[` is one token and ends at `]`, while
        // `array(` is two and ends at `)`.
        const PhpKind close = is(pos_, PhpKind::OpenBracket) ? PhpKind::CloseBracket : PhpKind::CloseParen;
        pos_ += close == PhpKind::CloseBracket ? 1 : 2;
        std::optional<std::string> pending;
        // Strings without keys make the array a list, whose texts are not read: reported once.
        bool list_reported = false;
        while (pos_ < tokens_.size()) {
            const PhpToken& token = tokens_[pos_];
            if (token.kind == close) {
                ++pos_;
                return;
            }
            // Comments gather, joined by newlines, until an entry takes them. Any token other than
            // a string or a comment, such as the comma between entries, drops what has gathered.
            if (token.kind == PhpKind::Comment) {
                if (auto comment = clean_comment(token.text))
                    pending = pending ? *pending + "\n" + *comment : *comment;
                ++pos_;
            } else if (token.kind == PhpKind::String) {
                read_entry(close, depth, pending, list_reported);
            } else {
                pending.reset();
                ++pos_;
            }
        }
    }

    // Handles a string found where a key may stand, with the position on it. Comments between key,
    // arrow and value are passed over and belong to no entry.
    void read_entry(PhpKind close, std::size_t depth, std::optional<std::string>& pending, bool& list_reported) {
        std::string key = tokens_[pos_++].text;
        skip_comments();
        // Without an arrow the string was a list element. The report carries the key of the array
        // itself, which is empty for the outermost one, and the flag keeps a long list to one
        // warning.
        if (!is(pos_, PhpKind::Arrow)) {
            pending.reset();
            if (!std::exchange(list_reported, true))
                entries_.push_back(
                    {.key = join(prefixes_, "."), .value = {}, .comment = std::nullopt, .skipped = "is a list"});
            return;
        }
        ++pos_;
        skip_comments();
        if (is(pos_, PhpKind::String)) {
            // The members of a braced list are evaluated in order, so the value is read before the
            // pending comment is handed over and cleared.
            entries_.push_back({full_key(key), read_concatenation(), std::exchange(pending, std::nullopt)});
        } else if (starts_array(pos_) && depth < kMaxArrayDepth) {
            // A comment above a nested array describes the group, so it is not passed on to an
            // entry inside.
            pending.reset();
            // Each push needs its pop after the nested read, or the keys that follow would carry a
            // wrong path.
            prefixes_.push_back(std::move(key));
            read_array(depth + 1);
            prefixes_.pop_back();
        } else {
            pending.reset();
            entries_.push_back({.key = full_key(key),
                                .value = {},
                                .comment = std::nullopt,
                                .skipped = "has a value that is no string"});
            skip_operand(close);
        }
    }

    // With the prefixes {"auth", "errors"} and the key "failed" this gives "auth.errors.failed";
    // at the outermost level the key stands alone.
    std::string full_key(std::string_view key) const {
        std::string full = join(prefixes_, ".");
        if (!full.empty())
            full += '.';
        full += key;
        return full;
    }

    const std::vector<PhpToken>& tokens_;
    std::size_t pos_ = 0;
    std::vector<std::string> prefixes_;
    std::vector<PhpEntry> entries_;
};

// Laravel messages.

bool starts_parameter(std::string_view text, std::size_t colon) {
    // The colon must be followed by a letter or "_" and must not follow a letter, a digit or
    // another colon. ":name" and "Hi :name" qualify; "10:30", "a:b" and "Foo::bar" do not.
    if (colon + 1 >= text.size())
        return false;
    const auto next = static_cast<unsigned char>(text[colon + 1]);
    if (!is_ascii_alpha(next) && next != '_')
        return false;
    if (colon == 0)
        return true;
    const auto before = static_cast<unsigned char>(text[colon - 1]);
    return before != ':' && !is_ascii_alnum(before);
}

std::size_t name_end(std::string_view text, std::size_t from) {
    while (from < text.size() && (is_ascii_alnum(static_cast<unsigned char>(text[from])) || text[from] == '_'))
        ++from;
    return from;
}

// "Hi :name!" becomes Text "Hi ", Variable `name`, Text "!". Nothing but the colon form is a
// placeholder here, so braces and percent signs stay text.
Pattern parse_laravel_inline_params(std::string_view text) {
    Pattern pattern;
    std::size_t literal_start = 0;
    const auto flush = [&](std::size_t end) {
        if (end > literal_start)
            append_text(pattern, text.substr(literal_start, end - literal_start));
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ':' && starts_parameter(text, i)) {
            flush(i);
            const std::size_t end = name_end(text, i + 1);
            pattern.elements.emplace_back(Variable{std::string(text.substr(i + 1, end - i - 1))});
            // The next literal begins behind the name; with two adjacent parameters it is empty
            // and flush adds nothing.
            i = literal_start = end;
            continue;
        }
        ++i;
    }
    flush(text.size());
    return pattern;
}

/// A number, or "*" where `star` allows it.
bool is_range_bound(std::string_view text, bool star) {
    text = trim(text);
    if (star && text == "*")
        return true;
    return !text.empty() &&
           std::ranges::all_of(text, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
}

/// Whether a plural form begins with Laravel's `{n}` or `[from,to]`.
bool starts_with_laravel_range(std::string_view form) {
    form = trim(form);
    if (form.empty() || (form.front() != '{' && form.front() != '['))
        return false;
    const std::size_t close = form.find(form.front() == '{' ? '}' : ']');
    if (close == std::string_view::npos)
        return false;
    // "{0} None" has the inside "0" and "[2,*] Many" the bounds "2" and "*", so both are ranges.
    // "{name} left" is not one, because its inside is no number, and a lone "*" without a comma is
    // refused too.
    const std::string_view inside = form.substr(1, close - 1);
    const auto bounds = split_once(inside, ",");
    if (!bounds)
        return is_range_bound(inside, false);
    return is_range_bound(bounds->first, true) && is_range_bound(bounds->second, true);
}

/// Whether the text holds the parameter ":count".
bool names_laravel_count(std::string_view text) {
    // Uses the real parser so that whole names are compared: ":counter" does not pass for
    // ":count".
    const Pattern pattern = parse_laravel_inline_params(text);
    return std::ranges::any_of(pattern.elements, [](const PatternElement& element) {
        const auto* variable = std::get_if<Variable>(&element);
        return variable && variable->name == "count";
    });
}

/// The category of the interval that the Laravel writer puts in the locale's texts, where the form begins with one.
std::optional<std::string_view> interval_category(std::string_view form, const LaravelPlurals& layout) {
    form = trim(form);
    if (!starts_with_laravel_range(form))
        return std::nullopt;
    // The range check has already proved that a closing character exists, so the position found
    // here is valid.
    const std::string_view inside = form.substr(1, form.find_first_of("}]") - 1);
    const auto bound = [](std::string_view text) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        text = trim(text);
        // The whole bound must be a number. "*" fails here, and so does a number too large for 64
        // bits, which means an open range such as "[2,*]" never gets a category.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    };
    const auto bounds = split_once(inside, ",");
    const auto from = bound(bounds ? bounds->first : inside);
    const auto to = bound(bounds ? bounds->second : inside);
    // Braces must hold a single number and square brackets a pair; "{1,2}" and "[1]" are refused.
    // "{1}" counts as the interval from 1 to 1.
    if (!from || !to || (form.front() == '{') == bounds.has_value())
        return std::nullopt;
    for (const LaravelPlurals::Interval& interval : layout.intervals)
        if (interval.from == *from && interval.to == *to)
            return interval.category;
    return std::nullopt;
}

/// A form with a count or an interval keeps it; a form without is the one that Laravel's plural index shows at its
/// place among all of the text's forms, the marked ones counted too, and so stands for the category that the Laravel
/// writer puts there for the locale. None for a form that the index never shows.
std::optional<SelectVariant> laravel_form(std::string_view form, std::size_t index, const LaravelPlurals& layout) {
    form = trim(form);
    if (form.starts_with('{')) {
        // Without a closing brace the form counts as unmarked and is placed by its index below.
        if (const std::size_t close = form.find('}'); close != std::string_view::npos) {
            const std::string_view inside = trim(form.substr(1, close - 1));
            // "{0}" and "{1}" are the counts themselves, not the plural categories that hold them.
            return SelectVariant{VariantKey::number(std::string(inside)), false,
                                 parse_laravel_inline_params(trim_start(form.substr(close + 1)))};
        }
    }
    if (form.starts_with('[')) {
        // A range has no plural category of its own, so its text goes under `other` as the
        // default, and the bounds are not kept.
        if (const std::size_t close = form.find(']'); close != std::string_view::npos)
            return SelectVariant{VariantKey::identifier("other"), true,
                                 parse_laravel_inline_params(trim_start(form.substr(close + 1)))};
    }
    // The caller counts this as a form that is never shown.
    if (index >= layout.forms.size())
        return std::nullopt;
    const std::string_view category = layout.forms[index];
    return SelectVariant{VariantKey::identifier(std::string(category)), category == "other",
                         parse_laravel_inline_params(form)};
}

// YAML and Ruby i18n.

bool is_cldr_plural_leaf(std::string_view segment) {
    return VariantKey::identifier(std::string(segment)).is_cldr_plural_keyword();
}

bool is_simple_var(std::string_view text) {
    // Begins with a letter or "_"; later characters may also be digits or hyphens. White space is
    // refused, which keeps prose between two percent signs from being read as a name.
    if (text.empty() || (!is_ascii_alpha(static_cast<unsigned char>(text.front())) && text.front() != '_'))
        return false;
    return std::ranges::all_of(
        text, [](char c) { return is_ascii_alnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

struct PluralLeaf {
    std::string keyword;
    std::string value;
    std::optional<std::string> comment;
};

// The entries of one locale, whose keys no longer carry the locale when it was their root.
struct LocaleGroup {
    std::string locale;
    std::vector<YamlEntry> entries;
};

// Sorts entries into locales, in the order in which the locales first appear. In Ruby files the
// root key names the locale: "de.users.title" goes to `de` as "users.title". Other entries go to
// the given locale, and without one they are dropped.
std::vector<LocaleGroup> group_by_locale(std::vector<YamlEntry> entries, const std::optional<std::string>& given,
                                         bool ruby) {
    std::vector<LocaleGroup> groups;
    // The reference points into a vector that a later call may grow, so it must be used at once
    // and not kept.
    const auto group_of = [&](std::string locale) -> LocaleGroup& {
        for (LocaleGroup& group : groups)
            if (group.locale == locale)
                return group;
        return groups.emplace_back(LocaleGroup{std::move(locale), {}});
    };
    // The root keys repeat, and telling a locale is costly: each is tried once.
    StringMap<std::optional<std::string>> root_locales;
    for (YamlEntry& entry : entries) {
        if (ruby) {
            const std::size_t dot = entry.key.find('.');
            // A key that ends right after its first dot is not split, since nothing would remain
            // of it.
            if (dot != std::string::npos && dot + 1 < entry.key.size()) {
                const std::string_view root = std::string_view(entry.key).substr(0, dot);
                auto known = root_locales.find(root);
                if (known == root_locales.end())
                    known = root_locales.emplace(std::string(root), try_parse_locale_token(root)).first;
                // Roots that are no locale are remembered as well, with an empty value, so they
                // too are parsed only once. `root` views the key and must not be used after the
                // erase below.
                if (const std::optional<std::string> tag = known->second) {
                    entry.key.erase(0, dot + 1);
                    group_of(*tag).entries.push_back(std::move(entry));
                    continue;
                }
            }
        }
        if (given)
            group_of(*given).entries.push_back(std::move(entry));
    }
    return groups;
}

void warn_yaml_skipped(ReaderContext& context, const std::vector<YamlSkipped>& skipped) {
    for (const YamlSkipped& entry : skipped)
        context.warn_skipped(entry.key, entry.why, entry.line);
}

// Works in three passes: it finds parents that cannot be plurals, sorts entries into plural leaves
// and plain messages, then inserts both in file order. The entries must not move in between,
// because `plain` points at them.
void import_yaml_group(ReaderContext& context, LocaleResource& resource, std::vector<YamlEntry>& entries, bool ruby) {
    const auto parent_of = [](std::string_view key) { return key.substr(0, key.rfind('.')); };
    const auto last_segment = [](std::string_view key) { return key.substr(key.rfind('.') + 1); };

    // A parent with even one child outside the plural categories is an ordinary group. Given
    // "status.open" and "status.other", both stay separate messages instead of "status.other"
    // becoming a plural form.
    StringSet mixed_parents;
    for (const YamlEntry& entry : entries)
        if (contains(entry.key, '.') && !is_cldr_plural_leaf(last_segment(entry.key)))
            mixed_parents.emplace(parent_of(entry.key));

    // Holds full keys for plain entries and parent keys for plurals. A plural takes the place of
    // its first leaf.
    std::vector<std::string> order;
    OrderedMap<std::string, std::vector<PluralLeaf>> plurals;
    StringMap<YamlEntry*> plain;
    for (YamlEntry& entry : entries) {
        const bool leaf = contains(entry.key, '.') && is_cldr_plural_leaf(last_segment(entry.key)) &&
                          !mixed_parents.contains(parent_of(entry.key));
        if (leaf) {
            const std::string parent(parent_of(entry.key));
            auto [group, created] = plurals.try_emplace(parent);
            if (created)
                order.push_back(parent);
            group.value().push_back({std::string(last_segment(entry.key)), entry.value, entry.comment});
        } else {
            order.push_back(entry.key);
            // A repeated key overwrites the pointer, so the last value wins. The message is
            // inserted once, at the first place, because the lookup below removes it from the map.
            plain[entry.key] = &entry;
        }
    }

    for (const std::string& key : order) {
        if (auto group = plurals.find(key); group != plurals.end()) {
            // Moved out before the erase, which destroys the stored list.
            std::vector<PluralLeaf> leaves = std::move(group.value());
            plurals.erase(group);
            // One leaf alone, or leaves such as `few` and `many` without `one` or `other`, are too
            // little to show a plural. They are inserted as separate messages under their full
            // keys.
            const bool select = leaves.size() >= 2 && std::ranges::any_of(leaves, [](const PluralLeaf& leaf) {
                                    return leaf.keyword == "one" || leaf.keyword == "other";
                                });
            if (!select) {
                for (PluralLeaf& leaf : leaves)
                    context.insert_imported_message(resource, key + "." + leaf.keyword,
                                                    parse_yaml_placeholder_pattern(leaf.value, ruby), leaf.comment);
                continue;
            }
            Select plural{Variable{"count"}};
            std::optional<std::string> comment;
            for (PluralLeaf& leaf : leaves) {
                // The first comment among the leaves becomes the message's comment.
                if (!comment)
                    comment = leaf.comment;
                // These forms are parsed as counted: Ruby interpolates them because a count is
                // passed, so "%%" means "%" even in a form without placeholders.
                plural.variants.push_back({VariantKey::identifier(leaf.keyword), leaf.keyword == "other",
                                           parse_yaml_placeholder_pattern(leaf.value, ruby, true)});
            }
            // Ruby's I18n uses `zero` for the count 0 itself, whatever the locale's plural rules
            // say.
            if (ruby)
                key_zero_as_exact_number(plural, resource.locale);
            context.insert_imported_message(resource, key, Pattern{{std::move(plural)}}, std::move(comment));
        } else if (auto entry = plain.find(key); entry != plain.end()) {
            // The entry lives in `entries`, so the reference stays valid when the map's node is
            // erased.
            const YamlEntry& found = *entry->second;
            plain.erase(entry);
            context.insert_imported_message(resource, key, parse_yaml_placeholder_pattern(found.value, ruby),
                                            found.comment);
        }
    }
}

} // namespace

// Skipped nodes are reported even when no locale can be told and nothing is imported. A group
// whose locale the context does not provide is passed over, and the outcome is still a success.
Result<ReaderOutcome> import_yaml_text(ReaderContext& context, std::string_view text, bool ruby) {
    std::vector<YamlSkipped> skipped;
    std::vector<LocaleGroup> groups = group_by_locale(read_yaml_leaves(text, &skipped), context.locale(), ruby);
    warn_yaml_skipped(context, skipped);
    for (LocaleGroup& group : groups)
        if (LocaleResource* resource = context.get_or_create_locale(group.locale))
            import_yaml_group(context, *resource, group.entries, ruby);
    return ReaderOutcome{};
}

// Gives plain text or a Select on `count`. "Yes|No" has neither a range nor ":count", so it stays
// one text with its bar. `losses` may be null, in which case forms that are left out go
// unreported.
Pattern parse_laravel_pattern(std::string_view text, const LanguageId& locale, std::vector<std::string>* losses) {
    if (!contains(text, '|'))
        return parse_laravel_inline_params(text);
    const std::vector<std::string_view> forms = split(text, '|');
    // Laravel splits a text only when it is asked for a count; the text shows that by a form's range or by the count
    // it names. Anything else is text that holds a "|".
    if (std::ranges::none_of(forms, starts_with_laravel_range) && !names_laravel_count(text))
        return parse_laravel_inline_params(text);
    const LaravelPlurals& layout = laravel_plurals(locale);
    Select plural{Variable{"count"}};
    std::size_t unseen = 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // The writer's interval of a category's counts that the index shows elsewhere stands for that category,
        // unless the category's form says otherwise.
        if (const auto category = interval_category(forms[i], layout)) {
            const VariantKey key = VariantKey::identifier(std::string(*category));
            Pattern value = parse_laravel_inline_params(trim_start(forms[i].substr(forms[i].find_first_of("}]") + 1)));
            const auto earlier = std::ranges::find(plural.variants, key, &SelectVariant::key);
            // The first form for a category's interval is stored under the category itself, not
            // under an exact count or a range.
            if (earlier == plural.variants.end()) {
                plural.variants.push_back({key, *category == "other", std::move(value)});
                continue;
            }
            // Equal text adds nothing and is merged. Different text falls through to laravel_form,
            // which keeps it as an exact count or a range beside the category's form.
            if (earlier->value == value)
                continue;
        }
        // The index counts every form, marked ones included: in "{0} None|:count items" the second
        // form is looked up at index 1, although it is the first one without a mark.
        std::optional<SelectVariant> variant = laravel_form(forms[i], i, layout);
        if (!variant) {
            ++unseen;
            continue;
        }
        // Where the index shows one category at two places, as the writer puts it, the first place stands.
        const auto earlier = std::ranges::find(plural.variants, variant->key, &SelectVariant::key);
        if (earlier != plural.variants.end() && !starts_with_laravel_range(forms[i])) {
            // A second unmarked form for the same key is dropped, but it counts as a loss only
            // when its text differs from the one kept.
            unseen += earlier->value == variant->value ? 0 : 1;
            continue;
        }
        plural.variants.push_back(std::move(*variant));
    }
    if (unseen > 0 && losses)
        losses->push_back(fmt::format("{} of its {} forms {} never shown in '{}' by Laravel's plural index and {} "
                                      "left out",
                                      unseen, forms.size(), unseen == 1 ? "is" : "are", laravel_locale(locale),
                                      unseen == 1 ? "was" : "were"));
    // No form has a place in the locale's layout, so the first is kept as plain text rather than
    // losing the message.
    if (plural.variants.empty())
        return parse_laravel_inline_params(forms.front());
    // A text made only of exact counts has no default, so its last form takes that part.
    if (std::ranges::none_of(plural.variants, &SelectVariant::is_default))
        plural.variants.back().is_default = true;
    return Pattern{{std::move(plural)}};
}

// Tests raw text for signs of Laravel syntax, apart from the parser and with its own rules. "|["
// or a leading "{0}" with a bar is enough; otherwise a colon parameter is needed.
bool has_laravel_syntax(std::string_view text) {
    if (contains(text, "|[") || (text.size() > 2 && text.starts_with("{0}") && contains(text, '|')))
        return true;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        if (colon + 1 >= text.size())
            break;
        const auto next = static_cast<unsigned char>(text[colon + 1]);
        if (!is_ascii_alpha(next) && next != '_')
            continue;
        // Rules out times, scoped names and route parameters: the colons in "a:b", "Foo::bar" and
        // "/users/:id" do not count. The search goes on with the next colon.
        if (colon > 0) {
            const auto before = static_cast<unsigned char>(text[colon - 1]);
            if (is_ascii_alnum(before) || before == '/' || before == ':' || before == '{')
                continue;
        }
        // A name followed by "/" looks like a path segment, as in ":id/edit", and is not taken as
        // a sign.
        const std::size_t end = name_end(text, colon + 1);
        if (end == text.size() || text[end] != '/')
            return true;
    }
    return false;
}

namespace {

/// With `percent_pairs`, "%%" is one "%", as Ruby's I18n reads it in a text that it interpolates. Ruby interpolates
/// only `%{name}` and `%<name>`, so there braces are text; elsewhere `{name}` is a placeholder too and `{{` a brace.
Pattern parse_percent_placeholders(std::string_view text, bool ruby, bool percent_pairs) {
    Pattern pattern;
    std::string literal;
    const auto placeholder = [&](std::string_view name) {
        append_text(pattern, literal);
        literal.clear();
        pattern.elements.emplace_back(Variable{std::string(name)});
    };
    // The positions asked of these searches never go down, since `i` only grows and a failed form
    // moves it by one character.
    ForwardFind braces(text, "}");
    ForwardFind percents(text, "%");
    std::size_t i = 0;
    // The name between `i + skip` and `close`, when the form closes and names a variable.
    const auto take = [&](std::size_t skip, std::size_t close) {
        // On failure nothing is consumed, so the caller falls through and keeps the current
        // character as text. "100%sure" has no second percent sign and stays as written.
        if (close == std::string_view::npos || !is_simple_var(text.substr(i + skip, close - i - skip)))
            return false;
        placeholder(text.substr(i + skip, close - i - skip));
        i = close + 1;
        return true;
    };
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        // Must come before the placeholder forms: in Ruby "%%{name}" is then "%" followed by the
        // plain text "{name}", not a variable.
        if (percent_pairs && rest.starts_with("%%")) {
            literal += '%';
            i += 2;
            continue;
        }
        if (rest.starts_with("%{")) {
            if (take(2, braces.from(i + 2)))
                continue;
        } else if (rest.size() > 1 && rest[0] == '%' &&
                   (is_ascii_alpha(static_cast<unsigned char>(rest[1])) || rest[1] == '_')) {
            if (take(1, percents.from(i + 1)))
                continue;
        } else if (!ruby && (rest.starts_with("{{") || rest.starts_with("}}"))) {
            // A doubled brace gives one literal brace and so starts no placeholder: "{{name}}"
            // becomes the text "{name}".
            literal += rest[0];
            i += 2;
            continue;
        } else if (!ruby && rest.size() > 1 && rest[0] == '{') {
            if (take(1, braces.from(i + 1)))
                continue;
        }
        literal += text[i++];
    }
    append_text(pattern, literal);
    return pattern;
}

} // namespace

Pattern parse_yaml_placeholder_pattern(std::string_view text, bool ruby, bool counted) {
    if (!ruby && !contains(text, '%'))
        return parse_brace_pattern(text);
    if (ruby) {
        // Only a text with placeholders is interpolated, so only there does "%%" stand for "%".
        Pattern interpolated = parse_percent_placeholders(text, true, true);
        // When no variable is found and the text is not a counted form, this result is thrown away
        // and the text is parsed again with "%%" kept. "%{n}%% done" ends in "% done", while
        // "100%% sure" keeps both signs.
        if (counted || std::ranges::any_of(interpolated.elements, [](const PatternElement& element) {
                return std::holds_alternative<Variable>(element);
            }))
            return interpolated;
    }
    return parse_percent_placeholders(text, ruby, false);
}

namespace {

/// A message's Laravel text, each form that the locale never shows named.
Pattern parse_laravel_text(ReaderContext& context, const LanguageId& locale, std::string_view key,
                           std::string_view text) {
    // Each loss becomes a warning under the message's key; the pattern is returned either way.
    std::vector<std::string> losses;
    Pattern pattern = parse_laravel_pattern(text, locale, &losses);
    for (const std::string& loss : losses)
        context.warn(WarningCode::UnsupportedSelector, fmt::format("message '{}': {}", key, loss), std::string(key));
    return pattern;
}

} // namespace

Result<ReaderOutcome> import_php_array(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    // Without a locale to load into, nothing is imported and the reader still succeeds.
    if (!resource)
        return ReaderOutcome{};
    // Kept in a named variable because the array reader only refers to the tokens.
    const std::vector<PhpToken> tokens = tokenize_php(context.text());
    // Files are namespaces: two files may hold the same key, which the app tells apart by the file's name.
    const std::string prefix = laravel_key_prefix(context.path());
    for (PhpEntry& entry : PhpArrayReader(tokens).read_returned_array()) {
        if (!entry.skipped.empty()) {
            context.warn_skipped(entry.key, entry.skipped);
            continue;
        }
        // The build writes one group, in which a key is asked for under its group as here.
        if (prefix == fmt::format("{}.", kLaravelGroup))
            context.set_file_key(prefix + entry.key, entry.key);
        // The prefix is added only after set_file_key has received the bare key; adding it earlier
        // would put the prefix there twice.
        entry.key.insert(0, prefix);
        // Constants and variables joined into the string (`'Hi ' . APP`) were marked as placeholders.
        Pattern pattern = parse_laravel_text(context, resource->locale, entry.key, entry.value);
        // Runs after the Laravel parser and also reaches the plural variants, so a joined constant
        // becomes a variable in whichever form it stands.
        expand_marked_placeholders(pattern);
        context.insert_imported_message(*resource, std::move(entry.key), std::move(pattern), std::move(entry.comment));
    }
    return ReaderOutcome{};
}

// Each member's key is used whole, dots included, and nested objects are not descended into.
// Values that are no strings are reported, while "$comment" is passed over silently. A root that
// is no object gives an empty success.
Result<ReaderOutcome> import_laravel_json(ReaderContext& context) {
    TRY_ASSIGN(const Json root, parse_import_json(context));
    LocaleResource* resource = context.loader_locale();
    if (!resource || !root.is_object())
        return ReaderOutcome{};
    for (const auto& member : root.get_object()) {
        if (member.key() == "$comment")
            continue;
        if (member.value().is_string())
            context.insert_imported_message(
                *resource, std::string(member.key()),
                parse_laravel_text(context, resource->locale, member.key(), member.value().get_string()), std::nullopt);
        else
            warn_not_text(context, member.key(), member.value());
    }
    return ReaderOutcome{};
}

Result<ReaderOutcome> import_yaml_or_ruby(ReaderContext& context) {
    return import_yaml_text(context, context.text(), context.format() == TargetFormat::RubyI18n);
}

// Inserts every mapping entry into the one loader locale. Unlike the YAML and Ruby path, it folds
// no sibling leaves into plurals and takes no locale from the root key; each value goes to the Vue
// parser by itself.
Result<ReaderOutcome> import_vue_i18n_yaml(ReaderContext& context) {
    LocaleResource* resource = context.loader_locale();
    if (!resource)
        return ReaderOutcome{};
    std::vector<YamlSkipped> skipped;
    std::vector<YamlEntry> entries = read_yaml_mappings(context.text(), &skipped);
    warn_yaml_skipped(context, skipped);
    for (YamlEntry& entry : entries)
        context.insert_imported_message(*resource, std::move(entry.key), parse_vue_pattern(entry.value),
                                        std::move(entry.comment), entry.line);
    return ReaderOutcome{};
}

} // namespace tarvelin
