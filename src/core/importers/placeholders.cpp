#include "core/importers/placeholders.h"

#include "base/text.h"

#include <algorithm>
#include <fmt/format.h>

#include <cstdint>
#include <utility>

namespace tarvelin {
namespace {

constexpr std::string_view kPrintfSkipped = "#+-.0123456789hlqz";
constexpr std::string_view kPrintfConversions = "@FGSXcdfgisux";
constexpr std::string_view kNumericConversions = "FGdfgiu";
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

/// Where brace counting goes on after the apostrophe at `i`: past a doubled one or a quoted run that starts with a
/// brace or '#'; npos for a quoted run that is never closed; `i` itself for an apostrophe that quotes nothing.
std::size_t skip_quote(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size())
        return i;
    const char next = text[i + 1];
    if (next == '\'')
        return i + 1;
    if (next == '{' || next == '}' || next == '#')
        return text.find('\'', i + 1);
    return i;
}

/// The index of the '}' that closes the '{' at `open`, or npos.
std::size_t find_icu_close(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            i = skip_quote(text, i);
            if (i == std::string_view::npos)
                return i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

/// The closing braces of a text's arguments. After one '{' has been found unclosed, the braces of the rest are paired
/// in a single pass, so that a text of many unclosed braces takes linear rather than quadratic time.
class BraceMatcher {
public:
    explicit BraceMatcher(std::string_view text) : text_(text) {}

    std::size_t close_of(std::size_t open) {
        if (!pairs_.empty() && open >= paired_from_ && pairs_[open - paired_from_] != kNotSeen)
            return pairs_[open - paired_from_];
        const std::size_t close = find_icu_close(text_, open);
        if (close == std::string_view::npos && pairs_.empty())
            pair_from(open);
        return close;
    }

private:
    static constexpr std::size_t kNotSeen = std::string_view::npos - 1;

    /// Pairs every brace that a scan from `open` sees, by the same rules as `find_icu_close`.
    void pair_from(std::size_t open) {
        paired_from_ = open;
        pairs_.assign(text_.size() - open, kNotSeen);
        std::vector<std::size_t> stack;
        for (std::size_t i = open; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '\'') {
                i = std::min(skip_quote(text_, i), text_.size());
            } else if (c == '{') {
                stack.push_back(i);
                pairs_[i - open] = std::string_view::npos;
            } else if (c == '}' && !stack.empty()) {
                pairs_[stack.back() - open] = i;
                stack.pop_back();
            }
        }
    }

    std::string_view text_;
    std::size_t paired_from_ = 0;
    std::vector<std::size_t> pairs_;
};

void parse_icu(std::string_view text, const IcuOptions& options, int depth, std::vector<PatternElement>& out);
std::vector<SelectVariant> parse_variants(std::string_view body, const IcuOptions& options, int depth);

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

void refuse(const IcuOptions& options, std::string reason) {
    if (options.refusal && !options.refusal->has_value())
        *options.refusal = std::move(reason);
}

/// ICU names an argument by a word without blanks or syntax characters.
void check_argument_name(std::string_view name, const IcuOptions& options) {
    const bool valid = !name.empty() && std::ranges::none_of(name, [](char c) {
        return is_ascii_space(c) || c == '{' || c == '}' || c == '\'' || c == '#' || c == '|';
    });
    if (!valid)
        refuse(options, fmt::format("'{}' is no argument name", name));
}

/// The element of one `{…}` argument whose trimmed inner text is `inner`.
PatternElement icu_argument(std::string_view inner, const IcuOptions& options, int depth) {
    const auto comma = inner.find(',');
    if (comma == std::string_view::npos) {
        check_argument_name(inner, options);
        return Variable{sanitize_var_name(inner)};
    }
    check_argument_name(trim(inner.substr(0, comma)), options);
    std::string name = sanitize_var_name(trim(inner.substr(0, comma)));
    const std::string_view rest = trim(inner.substr(comma + 1));
    const auto second = rest.find(',');
    const std::string type = ascii_lower(trim(rest.substr(0, second)));
    const std::string_view body = second == std::string_view::npos ? std::string_view() : trim(rest.substr(second + 1));
    if (type == "date" || type == "time" || type == "datetime")
        return FunctionCall{.name = "DATETIME", .args = {Variable{name}}};
    if (type == "number" || type == "integer")
        return number_with_style(std::move(name), type == "integer" ? "integer" : body, options);
    const bool plural = type == "plural" || type == "selectordinal";
    if (plural || type == "select") {
        if (depth >= kMaxIcuDepth) {
            note_loss(options, fmt::format("'{}' is nested too deeply and was read as a plain variable", name));
            return Variable{std::move(name)};
        }
        IcuOptions inner_options = options;
        inner_options.plural_variable = plural ? std::optional(name) : std::nullopt;
        auto variants = parse_variants(body, inner_options, depth + 1);
        if (variants.empty())
            return Variable{std::move(name)};
        // ICU refuses a choice without the variant that every other value takes, and a select keyed by a number.
        if (std::ranges::none_of(variants, [](const SelectVariant& v) { return v.key.text == "other"; }))
            refuse(options, fmt::format("the {} argument '{}' has no 'other' variant", type, name));
        if (!plural && std::ranges::any_of(variants, [](const SelectVariant& v) { return v.key.is_number(); }))
            refuse(options, fmt::format("the select argument '{}' has a number key, which only a plural has", name));
        if (type == "selectordinal")
            note_loss(options, fmt::format("the ordinal plural of '{}' was read as a cardinal one", name));
        if (plural)
            return Select{.selector = FunctionCall{.name = "NUMBER", .args = {Variable{name}}},
                          .variants = std::move(variants)};
        // Chosen by the value as text, whatever its keys: where every key could be read as a plural category or a
        // number, the selector says so, and "one" is the word, not the category.
        const bool plural_like = std::ranges::all_of(variants, [](const SelectVariant& variant) {
            return variant.key.is_number() || variant.key.is_cldr_plural_keyword();
        });
        if (!plural_like)
            return Select{.selector = Variable{std::move(name)}, .variants = std::move(variants)};
        return Select{.selector = FunctionCall{.name = "string", .args = {Variable{std::move(name)}}},
                      .variants = std::move(variants)};
    }
    note_loss(options, fmt::format("the '{}' argument '{}' was read as a plain variable", type, name));
    return Variable{std::move(name)};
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

void parse_icu(std::string_view text, const IcuOptions& options, int depth, std::vector<PatternElement>& out) {
    ElementSink sink(out);
    BraceMatcher braces(text);
    ForwardFind tag_ends(text, ">");
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#' && options.plural_variable) {
            sink.element(Variable{*options.plural_variable});
            ++i;
        } else if (c == '\'') {
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (next == '\'') {
                sink.text('\'');
                i += 2;
            } else if (next == '{' || next == '}' || next == '<' || (next == '#' && options.plural_variable)) {
                // '#' is syntax only in a plural's branches, so only there does an apostrophe quote it.
                i += 1;
                while (i < text.size()) {
                    if (text[i] == '\'') {
                        if (i + 1 < text.size() && text[i + 1] == '\'') {
                            sink.text('\'');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    sink.text(text[i++]);
                }
            } else {
                sink.text('\'');
                ++i;
            }
        } else if (c == '<' && options.markup) {
            if (auto markup = read_markup(text, i, tag_ends)) {
                sink.element(std::move(markup->first));
                i = markup->second;
            } else {
                sink.text('<');
                ++i;
            }
        } else if (c == '{') {
            const std::size_t close = braces.close_of(i);
            if (close == std::string_view::npos) {
                refuse(options, "a '{' is never closed");
                sink.text('{');
                ++i;
                continue;
            }
            const std::string_view inner = trim(text.substr(i + 1, close - i - 1));
            if (inner.empty())
                sink.text(text.substr(i, close - i + 1));
            else
                sink.element(icu_argument(inner, options, depth));
            i = close + 1;
        } else {
            sink.text(c);
            ++i;
        }
    }
    sink.flush();
}

std::vector<SelectVariant> parse_variants(std::string_view body, const IcuOptions& options, int depth) {
    std::vector<SelectVariant> variants;
    std::size_t i = 0;
    const auto skip_space = [&] {
        while (i < body.size() && is_ascii_space(body[i]))
            ++i;
    };
    while (true) {
        skip_space();
        if (body.substr(i).starts_with("offset:")) {
            const std::size_t start = i;
            while (i < body.size() && !is_ascii_space(body[i]))
                ++i;
            note_loss(options,
                      fmt::format("the plural offset '{}' was dropped", body.substr(start + 7, i - start - 7)));
            if (i >= body.size())
                break;
            continue;
        }
        const std::size_t key_start = i;
        while (i < body.size() && !is_ascii_space(body[i]) && body[i] != '{')
            ++i;
        const std::string_view key = trim(body.substr(key_start, i - key_start));
        skip_space();
        if (i >= body.size() || body[i] != '{')
            break;
        const std::size_t close = find_icu_close(body, i);
        if (close == std::string_view::npos)
            break;
        std::vector<PatternElement> elements;
        parse_icu(body.substr(i + 1, close - i - 1), options, depth, elements);
        SelectVariant variant{.value = Pattern{merge_text_elements(std::move(elements))}};
        if (key.starts_with('=')) {
            variant.key = VariantKey::number(std::string(key.substr(1)));
        } else if (key == "other" || key == "*") {
            variant.key = VariantKey::identifier("other");
            variant.is_default = true;
        } else {
            variant.key = VariantKey::identifier(std::string(key));
        }
        variants.push_back(std::move(variant));
        i = close + 1;
    }
    if (!variants.empty() && std::ranges::none_of(variants, &SelectVariant::is_default))
        variants.back().is_default = true;
    return variants;
}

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

Pattern parse_printf_pattern(std::string_view text) {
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
        const std::string name = position ? fmt::format("arg{}", *position) : fmt::format("arg{}", ++unnamed);
        sink.element(printf_spec_to_element(name, text[at], text.substr(flags, at - flags)));
        i = at + 1;
    }
    sink.flush();
    return finish(std::move(elements));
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

} // namespace

Pattern parse_mustache_pattern(std::string_view text, MustacheDialect dialect) {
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
        std::string format;
        if (const auto comma = inner.find(','); comma != std::string_view::npos) {
            name = trim(inner.substr(0, comma));
            format = ascii_lower(trim(inner.substr(comma + 1)));
        }
        if (!name.empty()) {
            std::string variable = sanitize_var_name(name);
            sink.element(format == "number" ? number_of(std::move(variable)) : Variable{std::move(variable)});
        }
        text.remove_prefix(close + 2);
    }
    sink.flush();
    return finish(std::move(elements));
}

Pattern parse_icu_v1_pattern(std::string_view text, const IcuOptions& options) {
    std::vector<PatternElement> elements;
    parse_icu(text, options, 0, elements);
    return finish(std::move(elements));
}

} // namespace tarvelin
