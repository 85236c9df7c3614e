#include "core/importers/placeholders.h"

#include "base/text.h"
#include "base/utf8.h"

#include <algorithm>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <unicode/uchar.h>

namespace tarvelin {
namespace {

constexpr std::string_view kPrintfSkipped = "#+-.0123456789hlqz";
constexpr std::string_view kPrintfConversions = "@FGSXcdfgisux";
constexpr std::string_view kNumericConversions = "FGdfgiu";
constexpr std::string_view kLengthModifiers = "hlqz";
constexpr std::uint64_t kMaxRecordedPosition = 64;
/// Deeper nesting than any real message: what lies below stays text.
constexpr int kMaxIcuDepth = 32;

bool is_name_char(char c) {
    return is_ascii_alnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

bool is_name(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (!is_name_char(c))
            return false;
    return true;
}

constexpr bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

/// Collects literal text and flushes it before each other element.
class ElementSink {
public:
    explicit ElementSink(std::vector<PatternElement>& out) : out_(out) {}

    void text(std::string_view text) { pending_ += text; }
    void text(char c) { pending_ += c; }
    void element(PatternElement element) {
        flush();
        out_.push_back(std::move(element));
    }
    void flush() {
        if (!pending_.empty())
            out_.push_back(Text{std::exchange(pending_, {})});
    }

private:
    std::vector<PatternElement>& out_;
    std::string pending_;
};

Pattern finish(std::vector<PatternElement> elements) {
    return Pattern{merge_text_elements(std::move(elements))};
}

PatternElement number_of(std::string name) {
    return FunctionCall{.name = "NUMBER", .args = {Variable{std::move(name)}}};
}

void note_loss(const IcuOptions& options, std::string note) {
    if (options.losses)
        options.losses->push_back(std::move(note));
}

/// A number argument with its style: the styles MessageFormat 2's number function has become its options; any other
/// style or skeleton is dropped with a note, the number still formatted as a plain number.
PatternElement number_with_style(std::string name, std::string_view style, const IcuOptions& options) {
    FunctionCall call{.name = "NUMBER", .args = {Variable{name}}};
    const std::string lowered = ascii_lower(trim(style));
    if (lowered == "integer" || lowered == "::integer" || lowered == "::precision-integer" || lowered == "::.")
        call.options.push_back({"maximumFractionDigits", NumberLiteral{"0"}});
    else if (lowered == "percent" || lowered == "::percent")
        call.options.push_back({"style", StringLiteral{"percent"}});
    else if (!lowered.empty())
        note_loss(options, fmt::format("the number format '{}' of '{}' was dropped; it is formatted as a plain number",
                                       trim(style), name));
    return call;
}

/// The markup tag at `open` ('<'), and the index after its '>', or none. `tag_ends` finds the '>' of `text`.
std::optional<std::pair<Markup, std::size_t>> read_markup(std::string_view text, std::size_t open,
                                                          ForwardFind& tag_ends) {
    const std::size_t close = tag_ends.from(open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view inner = trim(text.substr(open + 1, close - open - 1));
    if (inner.empty() || contains(inner, '<') || contains(inner, '{'))
        return std::nullopt;
    MarkupKind kind = MarkupKind::Open;
    if (inner.starts_with('/')) {
        kind = MarkupKind::Close;
        inner = trim(inner.substr(1));
    } else if (inner.ends_with('/')) {
        kind = MarkupKind::Standalone;
        inner = trim(inner.substr(0, inner.size() - 1));
    }
    if (!is_name(inner))
        return std::nullopt;
    return std::pair(Markup{.name = std::string(inner), .kind = kind}, close + 1);
}

/// An ICU MessageFormat text read as ICU4J and ICU4C read it, in one pass: an apostrophe quotes only before a brace,
/// before '#' in a plural's branch and before '|' in a choice's (and before '<' where the text has markup); a doubled
/// one is an apostrophe, inside a quoted run too; a run never closed reaches to the end of the text. What ICU refuses
/// stops the reading with its reason.
class IcuReader {
public:
    IcuReader(std::string_view text, const IcuOptions& options)
        : text_(text), options_(options), tag_ends_(text, ">") {}

    std::vector<PatternElement> read() {
        std::vector<PatternElement> elements;
        read_message(0, Parent::None, std::nullopt, elements);
        return elements;
    }

    /// Whether ICU refuses the text.
    bool failed() const { return failed_; }
    /// Why the text, which ICU reads, is to be kept as it is written.
    const std::optional<std::string>& kept() const { return kept_; }

private:
    enum class Parent { None, Plural, Select, Choice };

    /// A (sub)message up to the '}' that ends it at `depth` above 0, or the '|' of a choice's, which is left unread.
    void read_message(int depth, Parent parent, const std::optional<std::string>& counted,
                      std::vector<PatternElement>& out) {
        ElementSink sink(out);
        while (!failed() && at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\'') {
                read_apostrophe(parent, sink);
            } else if (c == '#' && parent == Parent::Plural) {
                sink.element(Variable{*counted});
                ++at_;
            } else if (c == '{') {
                if (PatternElement element = read_argument(depth); !failed())
                    sink.element(std::move(element));
            } else if ((c == '}' && depth > 0) || (c == '|' && parent == Parent::Choice)) {
                sink.flush();
                return;
            } else if (c == '<' && options_.markup) {
                if (auto markup = read_markup(text_, at_, tag_ends_)) {
                    sink.element(std::move(markup->first));
                    at_ = markup->second;
                } else {
                    sink.text('<');
                    ++at_;
                }
            } else {
                sink.text(c);
                ++at_;
            }
        }
        sink.flush();
        if (depth > 0 && !failed())
            refuse("a '{' is never closed");
    }

    void read_apostrophe(Parent parent, ElementSink& sink) {
        ++at_;
        if (at_ == text_.size()) {
            sink.text('\'');
            return;
        }
        const char next = text_[at_];
        if (next == '\'') {
            sink.text('\'');
            ++at_;
            return;
        }
        const bool quotes = next == '{' || next == '}' || (next == '#' && parent == Parent::Plural) ||
                            (next == '|' && parent == Parent::Choice) || (next == '<' && options_.markup);
        if (!quotes) {
            sink.text('\'');
            return;
        }
        // The character after the apostrophe is quoted whatever it is; the run ends at a single apostrophe.
        sink.text(next);
        ++at_;
        while (at_ < text_.size()) {
            const std::size_t end = text_.find('\'', at_);
            if (end == std::string_view::npos) {
                sink.text(text_.substr(at_));
                at_ = text_.size();
                return;
            }
            sink.text(text_.substr(at_, end - at_));
            if (end + 1 < text_.size() && text_[end + 1] == '\'') {
                sink.text('\'');
                at_ = end + 2;
                continue;
            }
            at_ = end + 1;
            return;
        }
    }

    /// The argument at the '{' where the reading is, and past its '}'.
    PatternElement read_argument(int depth) {
        ++at_;
        skip_white_space();
        const std::size_t name_start = at_;
        skip_identifier();
        const std::string_view written = text_.substr(name_start, at_ - name_start);
        if (written.empty() || !is_argument_name(written))
            return refuse("an argument has no valid name");
        std::string name = sanitize_var_name(written);
        skip_white_space();
        if (at_ == text_.size())
            return refuse("a '{' is never closed");
        if (text_[at_] == '}') {
            ++at_;
            return Variable{std::move(name)};
        }
        if (text_[at_] != ',')
            return refuse(fmt::format("the argument '{}' goes on with '{}' where ',' or '}}' belongs", written,
                                      text_.substr(at_, first_char(text_.substr(at_)).size)));
        ++at_;
        skip_white_space();
        const std::size_t type_start = at_;
        while (at_ < text_.size() && is_ascii_alpha(static_cast<unsigned char>(text_[at_])))
            ++at_;
        const std::string type = ascii_lower(text_.substr(type_start, at_ - type_start));
        skip_white_space();
        if (type.empty() || at_ == text_.size() || (text_[at_] != ',' && text_[at_] != '}'))
            return refuse(fmt::format("the argument '{}' has no valid type", written));
        const bool complex = type == "plural" || type == "selectordinal" || type == "select" || type == "choice";
        if (text_[at_] == '}') {
            if (complex)
                return refuse(fmt::format("the {} argument '{}' has no branches", type, written));
            ++at_;
            return simple_argument(std::move(name), type, {});
        }
        ++at_;
        if (!complex) {
            const std::optional<std::string_view> style = read_simple_style();
            if (!style)
                return Variable{};
            return simple_argument(std::move(name), type, *style);
        }
        if (depth >= kMaxIcuDepth)
            return refuse("the text is nested too deeply");
        if (type == "choice") {
            std::optional<Select> select = read_choice(depth, name);
            if (select)
                return std::move(*select);
            if (!failed() && !kept_)
                kept_ = options_.keep_every_choice
                            ? fmt::format("the choice argument '{}' stays one for the JDK's MessageFormat, which "
                                          "reads no plural that the sources could make of it",
                                          name)
                            : fmt::format("the choice argument '{}' chooses by ranges of numbers, which no select of "
                                          "the sources holds",
                                          name);
            return Variable{std::move(name)};
        }
        const bool plural = type != "select";
        std::vector<SelectVariant> variants = read_branches(depth, plural, name);
        if (failed())
            return Variable{};
        if (type == "selectordinal")
            note_loss(options_, fmt::format("the ordinal plural of '{}' was read as a cardinal one", name));
        if (plural)
            return Select{.selector = FunctionCall{.name = "NUMBER", .args = {Variable{name}}},
                          .variants = std::move(variants)};
        // Chosen by the value as text, whatever its keys: where every key could be read as a plural category, the
        // selector says so, and "one" is the word, not the category.
        const bool plural_like = std::ranges::all_of(
            variants, [](const SelectVariant& variant) { return variant.key.is_cldr_plural_keyword(); });
        if (!plural_like)
            return Select{.selector = Variable{std::move(name)}, .variants = std::move(variants)};
        return Select{.selector = FunctionCall{.name = "string", .args = {Variable{std::move(name)}}},
                      .variants = std::move(variants)};
    }

    PatternElement simple_argument(std::string name, std::string_view type, std::string_view style) {
        // "datetime" and "integer" are no types of ICU's, but of the tools that write these files beside it.
        if (type == "date" || type == "time" || type == "datetime")
            return FunctionCall{.name = "DATETIME", .args = {Variable{std::move(name)}}};
        if (type == "number" || type == "integer")
            return number_with_style(std::move(name), type == "integer" ? "integer" : style, options_);
        if (type == "spellout" || type == "ordinal" || type == "duration") {
            note_loss(options_, fmt::format("the '{}' argument '{}' was read as a plain variable", type, name));
            return Variable{std::move(name)};
        }
        return refuse(fmt::format("the argument type '{}' is unknown", type));
    }

    /// A simple argument's style up to the '}' that ends it, which is read; quoted runs are kept as written.
    std::optional<std::string_view> read_simple_style() {
        const std::size_t start = at_;
        int nested = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '\'') {
                const std::size_t end = text_.find('\'', at_);
                if (end == std::string_view::npos) {
                    refuse("a quoted argument style reaches the end of the text");
                    return std::nullopt;
                }
                at_ = end + 1;
            } else if (c == '{') {
                ++nested;
            } else if (c == '}') {
                if (nested == 0)
                    return text_.substr(start, at_ - 1 - start);
                --nested;
            }
        }
        refuse("a '{' is never closed");
        return std::nullopt;
    }

    /// The keys and branches of a plural or select up to its '}', which is read. The first of two branches of one
    /// key is the one ICU shows: a later one is left out and named.
    std::vector<SelectVariant> read_branches(int depth, bool plural, const std::string& name) {
        std::vector<SelectVariant> variants;
        bool offset_allowed = plural;
        while (true) {
            skip_white_space();
            if (at_ == text_.size()) {
                refuse("a '{' is never closed");
                return {};
            }
            if (text_[at_] == '}') {
                ++at_;
                break;
            }
            const std::size_t key_start = at_;
            VariantKey key;
            if (plural && text_[at_] == '=') {
                ++at_;
                const std::size_t number_start = at_;
                while (at_ < text_.size() && (is_ascii_digit(static_cast<unsigned char>(text_[at_])) ||
                                              text_[at_] == '.' || text_[at_] == '-' || text_[at_] == '+'))
                    ++at_;
                const std::string_view number = text_.substr(number_start, at_ - number_start);
                if (!is_plain_number(number)) {
                    refuse(fmt::format("the plural '{}' has a key that is no number", name));
                    return {};
                }
                key = VariantKey::number(std::string(number));
            } else {
                skip_identifier();
                const std::string_view word = text_.substr(key_start, at_ - key_start);
                if (word.empty()) {
                    refuse(fmt::format("the branches of '{}' are no valid plural or select", name));
                    return {};
                }
                if (plural && word == "offset" && at_ < text_.size() && text_[at_] == ':') {
                    if (!offset_allowed) {
                        refuse(fmt::format("the offset of '{}' follows its branches", name));
                        return {};
                    }
                    ++at_;
                    skip_white_space();
                    const std::size_t value_start = at_;
                    while (at_ < text_.size() && is_ascii_digit(static_cast<unsigned char>(text_[at_])))
                        ++at_;
                    if (at_ == value_start) {
                        refuse(fmt::format("the offset of '{}' has no value", name));
                        return {};
                    }
                    note_loss(options_, fmt::format("the plural offset '{}' was dropped",
                                                    text_.substr(value_start, at_ - value_start)));
                    offset_allowed = false;
                    continue;
                }
                key = VariantKey::identifier(std::string(word));
            }
            offset_allowed = false;
            const std::size_t key_end = at_;
            skip_white_space();
            if (at_ == text_.size() || text_[at_] != '{') {
                refuse(fmt::format("the key '{}' of '{}' has no branch", text_.substr(key_start, key_end - key_start),
                                   name));
                return {};
            }
            ++at_;
            std::vector<PatternElement> elements;
            read_message(depth + 1, plural ? Parent::Plural : Parent::Select,
                         plural ? std::optional(name) : std::nullopt, elements);
            if (failed())
                return {};
            ++at_; // the branch's '}'
            if (std::ranges::find(variants, key, &SelectVariant::key) != variants.end()) {
                note_loss(options_, fmt::format("the second branch '{}{}' of '{}' was left out: ICU shows the first",
                                                key.is_number() ? "=" : "", key.text, name));
                continue;
            }
            const bool other = !key.is_number() && key.text == "other";
            variants.push_back({std::move(key), other, Pattern{merge_text_elements(std::move(elements))}});
        }
        if (std::ranges::none_of(variants, &SelectVariant::is_default))
            refuse(fmt::format("the {} argument '{}' has no 'other' variant", plural ? "plural" : "select", name));
        return variants;
    }

    /// One branch of a choice: the limit that a number reaches (`#`) or passes (`<`) to show it.
    struct ChoiceBranch {
        double limit = 0;
        bool passed = false;
        Pattern value;
    };

    /// A choice's limits and branches up to its '}', which is read; the select that shows what it shows, where there
    /// is one and the options allow it.
    std::optional<Select> read_choice(int depth, const std::string& name) {
        std::vector<ChoiceBranch> branches;
        while (!failed()) {
            skip_white_space();
            const std::size_t number_start = at_;
            while (at_ < text_.size() && (is_ascii_digit(static_cast<unsigned char>(text_[at_])) ||
                                          contains("+-.eE", text_[at_]) || text_.substr(at_).starts_with("∞")))
                at_ += text_.substr(at_).starts_with("∞") ? std::string_view("∞").size() : 1;
            const std::optional<double> limit = choice_limit(text_.substr(number_start, at_ - number_start));
            skip_white_space();
            if (!limit || at_ == text_.size()) {
                refuse("a choice argument has no valid limit");
                return std::nullopt;
            }
            ChoiceBranch& branch = branches.emplace_back(ChoiceBranch{.limit = *limit, .passed = text_[at_] == '<'});
            if (text_[at_] == '#' || text_[at_] == '<')
                ++at_;
            else if (text_.substr(at_).starts_with("≤"))
                at_ += std::string_view("≤").size();
            else {
                refuse("a choice argument's limit is followed by none of '#', '<' and '≤'");
                return std::nullopt;
            }
            std::vector<PatternElement> elements;
            read_message(depth + 1, Parent::Choice, std::nullopt, elements);
            if (failed())
                return std::nullopt;
            branch.value = Pattern{merge_text_elements(std::move(elements))};
            if (text_[at_++] == '}')
                break;
        }
        if (failed() || options_.keep_every_choice)
            return std::nullopt;
        return choice_as_select(name, branches);
    }

    /// "1", "-2.5", "1e3", "∞", "-∞": a limit as ICU reads it.
    static std::optional<double> choice_limit(std::string_view text) {
        const bool negative = text.starts_with('-');
        if (negative || text.starts_with('+'))
            text.remove_prefix(1);
        if (text == "∞")
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return negative ? -value : value;
    }

    /// The select that shows for every number what the choice shows, if there is one. ICU shows the last branch whose
    /// limit the number reaches or passes, or the first where it reaches none past the first limit, which it never
    /// asks about: so a branch between equal limits, `2#…|2<…`, is the number 2 alone, which an exact key holds, and
    /// every other branch that a number can reach must show the first branch's text, which any other number shows.
    static std::optional<Select> choice_as_select(const std::string& name, const std::vector<ChoiceBranch>& branches) {
        const Pattern& rest = branches.front().value;
        std::vector<SelectVariant> variants;
        for (std::size_t i = 1; i < branches.size(); ++i) {
            const ChoiceBranch& branch = branches[i];
            const ChoiceBranch* next = i + 1 < branches.size() ? &branches[i + 1] : nullptr;
            if (!std::isfinite(branch.limit) || (next && next->limit < branch.limit))
                return std::nullopt;
            const bool between_equal = next && next->limit == branch.limit;
            // Between equal limits no number is shown the branch, but where the first is reached and the next passed.
            if (between_equal && (branch.passed || !next->passed))
                continue;
            if (branch.value == rest)
                continue;
            // Beyond 2^53 a double is no exact integer.
            if (!between_equal || branch.limit != std::floor(branch.limit) || std::abs(branch.limit) > 0x1p53)
                return std::nullopt;
            variants.push_back(
                {VariantKey::number(fmt::format("{}", static_cast<std::int64_t>(branch.limit))), false, branch.value});
        }
        variants.push_back({VariantKey::identifier("other"), true, rest});
        return Select{.selector = FunctionCall{.name = "NUMBER", .args = {Variable{name}}},
                      .variants = std::move(variants)};
    }

    static bool is_plain_number(std::string_view text) {
        if (text.starts_with('-') || text.starts_with('+'))
            text.remove_prefix(1);
        const auto [whole, fraction] = split_once(text, ".").value_or(std::pair(text, std::string_view("0")));
        const auto digits = [](std::string_view part) {
            return !part.empty() &&
                   std::ranges::all_of(part, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
        };
        return digits(whole) && digits(fraction);
    }

    /// ICU takes a number of digits without a leading zero for an argument's place, and any other word of letters,
    /// digits and marks; the model names the place after "arg".
    static bool is_argument_name(std::string_view name) {
        if (!is_ascii_digit(static_cast<unsigned char>(name.front())))
            return true;
        return std::ranges::all_of(name, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); }) &&
               (name.size() == 1 || name.front() != '0');
    }

    void skip_white_space() {
        while (at_ < text_.size()) {
            const Utf8Char next = first_char(text_.substr(at_));
            if (!u_hasBinaryProperty(static_cast<UChar32>(next.code), UCHAR_PATTERN_WHITE_SPACE))
                return;
            at_ += next.size;
        }
    }

    /// Past the characters that are neither syntax nor blanks to ICU: letters, digits, '_' and the like.
    void skip_identifier() {
        while (at_ < text_.size()) {
            const Utf8Char next = first_char(text_.substr(at_));
            const auto code = static_cast<UChar32>(next.code);
            if (u_hasBinaryProperty(code, UCHAR_PATTERN_WHITE_SPACE) || u_hasBinaryProperty(code, UCHAR_PATTERN_SYNTAX))
                return;
            at_ += next.size;
        }
    }

    /// Stops the reading; the element is a placeholder for the caller to drop.
    PatternElement refuse(std::string reason) {
        if (options_.refusal && !options_.refusal->has_value())
            *options_.refusal = std::move(reason);
        failed_ = true;
        at_ = text_.size();
        return Variable{};
    }

    std::string_view text_;
    const IcuOptions& options_;
    ForwardFind tag_ends_;
    std::size_t at_ = 0;
    bool failed_ = false;
    std::optional<std::string> kept_;
};

} // namespace

std::string sanitize_var_name(std::string_view name) {
    if (name.empty())
        return "arg";
    std::string result;
    std::size_t i = 0;
    if (!is_ascii_alpha(static_cast<unsigned char>(name[0]))) {
        result = "arg";
        if (is_ascii_digit(static_cast<unsigned char>(name[0])))
            result += name[0];
        // Drops the whole first character, all of its bytes.
        i = 1;
        while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            ++i;
    }
    while (i < name.size()) {
        const char c = name[i];
        if (is_name_char(c)) {
            result += c;
            ++i;
            continue;
        }
        result += '_';
        ++i;
        while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            ++i;
    }
    return result;
}

std::vector<PatternElement> merge_text_elements(std::vector<PatternElement> elements) {
    std::vector<PatternElement> merged;
    merged.reserve(elements.size());
    for (auto& element : elements) {
        if (auto* text = std::get_if<Text>(&element); text && !merged.empty()) {
            if (auto* last = std::get_if<Text>(&merged.back())) {
                last->text += text->text;
                continue;
            }
        }
        merged.push_back(std::move(element));
    }
    return merged;
}

PatternElement printf_spec_to_element(std::string name, char conversion, std::string_view flags) {
    if (!contains(kNumericConversions, conversion))
        return Variable{std::move(name)};
    FunctionCall call{.name = "NUMBER", .args = {Variable{std::move(name)}}};
    // "%f" shows a fixed count of decimals, six unless its precision says otherwise: a build must give it a decimal
    // again, never an integer placeholder, which throws on the app's float.
    if (conversion == 'f' || conversion == 'F') {
        unsigned precision = 6;
        if (const std::size_t dot = flags.rfind('.'); dot != std::string_view::npos) {
            const std::string_view digits =
                flags.substr(dot + 1, flags.find_first_not_of("0123456789", dot + 1) - dot - 1);
            precision = digits.empty() ? 0 : parse_number<unsigned>(digits).value_or(6);
        }
        call.options = {{"minimumFractionDigits", NumberLiteral{std::to_string(precision)}},
                        {"maximumFractionDigits", NumberLiteral{std::to_string(precision)}}};
    }
    return call;
}

bool has_placeholder(const Pattern& pattern) {
    return std::ranges::any_of(pattern.elements,
                               [](const PatternElement& element) { return !std::holds_alternative<Text>(element); });
}

namespace {

Pattern parse_printf(std::string_view text, std::vector<std::string>* conversions) {
    std::vector<PatternElement> elements;
    ElementSink sink(elements);
    std::size_t unnamed = 0;
    std::size_t i = 0;
    ForwardFind name_ends(text, ")");
    const auto skip_flags = [&](std::size_t at) {
        while (at < text.size() && contains(kPrintfSkipped, text[at]))
            ++at;
        return at;
    };
    while (i < text.size()) {
        if (text[i] != '%') {
            sink.text(text[i++]);
            continue;
        }
        if (i + 1 >= text.size()) {
            sink.text('%');
            ++i;
            continue;
        }
        if (text[i + 1] == '%') {
            sink.text('%');
            i += 2;
            continue;
        }
        if (text[i + 1] == '(') {
            const std::size_t close = name_ends.from(i + 2);
            // Flags, width and precision may stand between the name and its conversion: "%(price).2f".
            const std::size_t conversion = close == std::string_view::npos ? close : skip_flags(close + 1);
            if (conversion == std::string_view::npos || conversion >= text.size()) {
                sink.text('%');
                ++i;
                continue;
            }
            sink.element(printf_spec_to_element(sanitize_var_name(text.substr(i + 2, close - i - 2)), text[conversion],
                                                text.substr(close + 1, conversion - close - 1)));
            i = conversion + 1;
            continue;
        }
        std::size_t at = i + 1;
        std::optional<std::uint64_t> position;
        std::size_t digits = at;
        while (digits < text.size() && is_ascii_digit(static_cast<unsigned char>(text[digits])))
            ++digits;
        if (digits > at && digits < text.size() && text[digits] == '$') {
            position = parse_number<std::uint64_t>(text.substr(at, digits - at));
            at = digits + 1;
        }
        const std::size_t flags = at;
        at = skip_flags(at);
        if (at >= text.size() || !contains(kPrintfConversions, text[at])) {
            sink.text('%');
            ++i;
            continue;
        }
        const std::uint64_t number = position ? *position : ++unnamed;
        const std::string name = fmt::format("arg{}", number);
        sink.element(printf_spec_to_element(name, text[at], text.substr(flags, at - flags)));
        // Positions beyond any argument list an app passes are not worth a slot each.
        if (conversions && number >= 1 && number <= kMaxRecordedPosition) {
            if (conversions->size() < number)
                conversions->resize(number);
            std::string& spelled = (*conversions)[number - 1];
            spelled.clear();
            for (const char c : text.substr(flags, at - flags))
                if (contains(kLengthModifiers, c))
                    spelled += c;
            spelled += text[at];
        }
        i = at + 1;
    }
    sink.flush();
    return finish(std::move(elements));
}

} // namespace

Pattern parse_printf_pattern(std::string_view text) {
    return parse_printf(text, nullptr);
}

std::string number_printf_arguments(std::string_view text, std::size_t& next) {
    std::string numbered;
    numbered.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t percent = text.find('%', i);
        numbered += text.substr(i, percent == std::string_view::npos ? percent : percent - i);
        if (percent == std::string_view::npos)
            break;
        std::size_t at = percent + 1;
        while (at < text.size() && is_ascii_digit(static_cast<unsigned char>(text[at])))
            ++at;
        const bool has_position = at > percent + 1 && at < text.size() && text[at] == '$';
        std::size_t conversion = has_position ? at + 1 : percent + 1;
        while (conversion < text.size() && contains(kPrintfSkipped, text[conversion]))
            ++conversion;
        // A literal "%", a conversion with its position and anything that is none stay as they are.
        if (has_position || conversion >= text.size() || !contains(kPrintfConversions, text[conversion])) {
            const std::size_t end = percent + 1 < text.size() && text[percent + 1] == '%' ? percent + 2 : percent + 1;
            numbered += text.substr(percent, end - percent);
            i = end;
            continue;
        }
        numbered += fmt::format("%{}${}", next++, text.substr(percent + 1, conversion + 1 - percent - 1));
        i = conversion + 1;
    }
    return numbered;
}

Pattern parse_printf_with_conversions(std::string_view text, std::vector<std::string>& conversions) {
    return parse_printf(text, &conversions);
}

Pattern parse_compose_pattern(std::string_view text) {
    std::vector<PatternElement> elements;
    ElementSink sink(elements);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        if (text[i] == '%')
            while (end < text.size() && is_ascii_digit(static_cast<unsigned char>(text[end])))
                ++end;
        const bool argument =
            end > i + 1 && end + 1 < text.size() && text[end] == '$' && (text[end + 1] == 's' || text[end + 1] == 'd');
        if (!argument) {
            sink.text(text[i++]);
            continue;
        }
        const std::string_view digits = text.substr(i + 1, end - i - 1);
        const auto position = parse_number<std::uint64_t>(digits);
        sink.element(printf_spec_to_element(position ? fmt::format("arg{}", *position) : fmt::format("arg{}", digits),
                                            text[end + 1]));
        i = end + 2;
    }
    sink.flush();
    return finish(std::move(elements));
}

namespace {

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::ranges::all_of(text, [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
}

NamedExpr number_option(std::string name, std::string_view digits) {
    return {std::move(name), NumberLiteral{std::string(digits)}};
}

/// A .NET composite placeholder `index[,alignment][:format]`; none when `inner` is no such thing. The standard number
/// formats N, F and D with a precision become options of a number call; any other format, and an alignment, are noted
/// as lost.
std::optional<PatternElement> dotnet_placeholder(std::string_view inner, std::vector<std::string>* losses) {
    std::size_t end = 0;
    while (end < inner.size() && is_ascii_digit(static_cast<unsigned char>(inner[end])))
        ++end;
    if (end == 0)
        return std::nullopt;
    const std::string_view index = inner.substr(0, end);
    const std::string_view rest = inner.substr(end);
    const std::size_t colon = rest.find(':');
    const std::string_view alignment = trim(rest.substr(0, colon));
    const std::optional<std::string_view> format =
        colon == std::string_view::npos ? std::nullopt : std::optional(rest.substr(colon + 1));
    if (!alignment.empty()) {
        const std::string_view width = trim(alignment.substr(1));
        if (!alignment.starts_with(',') || !is_digits(width.starts_with('-') ? width.substr(1) : width))
            return std::nullopt;
    }
    const auto note = [&](std::string what) {
        if (losses)
            losses->push_back(fmt::format("the {} of '{{{}}}' was dropped", what, inner));
    };
    if (!alignment.empty())
        note(fmt::format("alignment '{}'", trim(alignment.substr(1))));
    std::string name = sanitize_var_name(index);
    if (!format || format->empty())
        return Variable{std::move(name)};
    const char kind = ascii_upper(format->front());
    const std::string_view precision = format->substr(1);
    const bool standard = precision.size() <= 2 && (precision.empty() || is_digits(precision));
    FunctionCall call{.name = "NUMBER", .args = {Variable{name}}};
    if (standard && (kind == 'N' || kind == 'F')) {
        if (!precision.empty())
            call.options = {number_option("minimumFractionDigits", precision),
                            number_option("maximumFractionDigits", precision)};
        if (kind == 'F')
            note(fmt::format("ungrouped style of format '{}'", *format));
        return call;
    }
    if (standard && kind == 'D' && !precision.empty()) {
        call.options = {number_option("minimumIntegerDigits", precision)};
        return call;
    }
    note(fmt::format("format '{}'", *format));
    return Variable{std::move(name)};
}

Pattern parse_braces(std::string_view text, bool dotnet, std::vector<std::string>* losses) {
    std::vector<PatternElement> elements;
    ElementSink sink(elements);
    ForwardFind closes(text, "}");
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            sink.text(c);
            i += 2;
            continue;
        }
        if (c == '{') {
            const std::size_t close = closes.from(i + 1);
            if (close != std::string_view::npos) {
                const std::string_view inner = trim(text.substr(i + 1, close - i - 1));
                std::optional<PatternElement> element;
                if (is_name(inner))
                    element = Variable{sanitize_var_name(inner)};
                else if (dotnet)
                    element = dotnet_placeholder(inner, losses);
                if (element) {
                    sink.element(std::move(*element));
                    i = close + 1;
                    continue;
                }
            }
        }
        sink.text(c);
        ++i;
    }
    sink.flush();
    return finish(std::move(elements));
}

} // namespace

Pattern parse_brace_pattern(std::string_view text) {
    return parse_braces(text, false, nullptr);
}

Pattern parse_dotnet_pattern(std::string_view text, std::vector<std::string>* losses) {
    return parse_braces(text, true, losses);
}

bool is_composite_format(std::string_view text) {
    ForwardFind closes(text, "}");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '{' && c != '}')
            continue;
        if (i + 1 < text.size() && text[i + 1] == c) {
            ++i;
            continue;
        }
        const std::size_t close = c == '{' ? closes.from(i + 1) : std::string_view::npos;
        if (close == std::string_view::npos || !dotnet_placeholder(trim(text.substr(i + 1, close - i - 1)), nullptr))
            return false;
        i = close;
    }
    return true;
}

Pattern parse_installer_pattern(std::string_view text) {
    std::vector<PatternElement> elements;
    ElementSink sink(elements);
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("[\\") && rest.size() >= 4 && rest[3] == ']') {
            sink.text(rest[2]);
            i += 4;
            continue;
        }
        const std::size_t close = rest.starts_with('[') ? rest.find(']') : std::string_view::npos;
        const std::string_view name = close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
        if (is_name(name) && !is_ascii_digit(static_cast<unsigned char>(name.front()))) {
            sink.element(Variable{sanitize_var_name(name)});
            i += close + 1;
            continue;
        }
        sink.text(rest.front());
        ++i;
    }
    sink.flush();
    return finish(std::move(elements));
}

namespace {

/// The text that the Go template action at the start of `text` ("{{") prints when it holds only a string literal,
/// quoted or raw, and the length of the action; none for any other action.
std::optional<std::pair<std::string, std::size_t>> go_printed_literal(std::string_view text) {
    std::size_t i = 2;
    while (i < text.size() && is_ascii_space(text[i]))
        ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '`'))
        return std::nullopt;
    const char quote = text[i++];
    std::string printed;
    for (; i < text.size() && text[i] != quote; ++i) {
        if (quote == '`' || text[i] != '\\') {
            printed += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
        case '"': printed += text[i]; break;
        case 'n': printed += '\n'; break;
        case 't': printed += '\t'; break;
        case 'r': printed += '\r'; break;
        default: return std::nullopt; // an escape that the writers never use
        }
    }
    if (i >= text.size())
        return std::nullopt;
    ++i;
    while (i < text.size() && is_ascii_space(text[i]))
        ++i;
    if (!text.substr(i).starts_with("}}"))
        return std::nullopt;
    return std::pair(std::move(printed), i + 2);
}

/// The formatters of an i18next placeholder, after its value's name, split as i18next splits them: at every comma, but
/// that the options of the first run on to the first part that closes them, "number(a: 1, b: 2), bytes".
std::vector<std::string_view> i18next_formats(std::string_view format) {
    std::vector<std::string_view> parts = split(format, ',');
    const std::string_view first = parts.front();
    const std::size_t open = first.find('(');
    if (parts.size() < 2 || open == std::string_view::npos || open < 2 || contains(first, ')'))
        return parts;
    const auto closing =
        std::ranges::find_if(parts.begin() + 1, parts.end(), [](std::string_view part) { return contains(part, ')'); });
    if (closing == parts.end())
        return parts;
    const std::string_view joined = format.substr(0, static_cast<std::size_t>(closing->end() - format.begin()));
    parts.erase(parts.begin() + 1, closing + 1);
    parts.front() = joined;
    return parts;
}

/// A value through one i18next formatter, "bytes", "currency(USD)" or "number(minimumFractionDigits: 2)": a call of the
/// formatter, by its name as i18next looks it up, with its options as i18next reads them. "number" and "datetime" are
/// the model's own. None for one whose options i18next reads otherwise than the options written back would be: a
/// second "(", a text after the ")", an option without a value.
std::optional<FunctionCall> i18next_formatter(InlineExpr value, std::string_view format) {
    const std::size_t open = format.find('(');
    std::string name = ascii_lower(trim(format.substr(0, open)));
    FunctionCall call{.args = {std::move(value)}};
    if (open != std::string_view::npos) {
        std::string_view options = format.substr(open + 1);
        if (contains(options, '(') || !options.ends_with(')'))
            return std::nullopt;
        options = trim(options.substr(0, options.size() - 1));
        // A currency's code or a relative time's range alone.
        if (!contains(options, ':') && !options.empty() && (name == "currency" || name == "relativetime")) {
            call.options.push_back({name == "currency" ? "currency" : "range", StringLiteral{std::string(options)}});
        } else {
            for (const std::string_view option : split(options, ';')) {
                const auto pair = split_once(option, ":");
                if (!pair && !trim(option).empty())
                    return std::nullopt;
                if (pair && !trim(pair->first).empty())
                    call.options.push_back(
                        {std::string(trim(pair->first)), StringLiteral{std::string(trim(pair->second))}});
            }
        }
    }
    call.name = name == "number" ? "NUMBER" : name == "datetime" ? "DATETIME" : std::move(name);
    return call;
}

/// The value of an i18next placeholder through its formatters, "{{price, number, currency(USD)}}": each formatter a
/// call of the one before, as i18next gives each the text the one before made. None where one cannot be written back as
/// i18next reads it, or where there are several and `chains` keeps them as text.
std::optional<PatternElement> i18next_formatted(std::string variable, std::string_view format, FormatterChains chains) {
    InlineExpr value = Variable{std::move(variable)};
    std::size_t applied = 0;
    for (const std::string_view each : i18next_formats(format)) {
        // One without a name is none that i18next finds, and changes nothing.
        if (trim(each.substr(0, each.find('('))).empty())
            continue;
        auto call = i18next_formatter(std::move(value), each);
        if (!call || (++applied > 1 && chains == FormatterChains::AsText))
            return std::nullopt;
        value = std::move(*call);
    }
    return to_element(std::move(value));
}

} // namespace

Pattern parse_mustache_pattern(std::string_view text, MustacheDialect dialect, FormatterChains chains,
                               MustacheLosses* losses) {
    std::vector<PatternElement> elements;
    ElementSink sink(elements);
    const auto literal = [&](std::string_view part) {
        if (dialect == MustacheDialect::Angular)
            sink.text(replace_all(replace_all(part, R"(\{\{)", "{{"), R"(\}\})", "}}"));
        else
            sink.text(part);
    };
    while (!text.empty()) {
        const std::size_t open = text.find("{{");
        if (open == std::string_view::npos) {
            literal(text);
            break;
        }
        if (dialect == MustacheDialect::GoTemplate) {
            if (auto printed = go_printed_literal(text.substr(open))) {
                literal(text.substr(0, open));
                sink.text(printed->first);
                text.remove_prefix(open + printed->second);
                continue;
            }
        }
        const std::size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            literal(text);
            break;
        }
        literal(text.substr(0, open));
        std::string_view inner = trim(text.substr(open + 2, close - open - 2));
        if (inner.starts_with('.'))
            inner = trim(inner.substr(1));
        std::string_view name = inner;
        std::string_view format;
        if (const auto comma = inner.find(','); comma != std::string_view::npos) {
            name = trim(inner.substr(0, comma));
            format = trim(inner.substr(comma + 1));
        }
        if (!name.empty()) {
            std::string variable = sanitize_var_name(name);
            if (losses && variable != name)
                losses->renamed.emplace_back(name, variable);
            if (dialect == MustacheDialect::Plain && !format.empty()) {
                if (auto formatted = i18next_formatted(std::move(variable), format, chains)) {
                    sink.element(std::move(*formatted));
                } else {
                    // Kept as written, which the build writes back for i18next to read as the file's own.
                    const std::string_view placeholder = text.substr(open, close + 2 - open);
                    sink.text(placeholder);
                    if (losses)
                        losses->kept_as_text.emplace_back(placeholder);
                }
            } else {
                sink.element(ascii_lower(format) == "number" ? number_of(std::move(variable))
                                                             : Variable{std::move(variable)});
            }
        }
        text.remove_prefix(close + 2);
    }
    sink.flush();
    return finish(std::move(elements));
}

Pattern parse_icu_v1_pattern(std::string_view text, const IcuOptions& options) {
    IcuReader reader(text, options);
    std::vector<PatternElement> elements = reader.read();
    // What ICU refuses to format is shown by no program: it stays as written, never a guess at its structure. So
    // does what the model cannot hold as ICU reads it, for the builds that write it back as it is.
    if (reader.failed())
        return Pattern{{Text{std::string(text)}}};
    if (reader.kept()) {
        if (options.kept)
            *options.kept = reader.kept();
        return Pattern{{Text{std::string(text)}}};
    }
    return finish(std::move(elements));
}

} // namespace tarvelin
