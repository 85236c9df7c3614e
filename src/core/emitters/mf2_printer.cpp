#include "core/emitters/mf2_printer.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/selects.h"
#include "core/emitters/variables.h"
#include "syntax/mf2/characters.h"

#include <unordered_set>

namespace tarvelin {
namespace {

void append_escaped(std::string& out, std::string_view text, std::string_view special) {
    for (const char c : text) {
        if (c == '\\' || contains(special, c))
            out += '\\';
        out += c;
    }
}

bool is_name(std::string_view text) {
    for (const char32_t c : CodePoints(text)) {
        if (!mf2::is_name_char(c))
            return false;
    }
    return !text.empty() && mf2::is_name_start(first_char(text).code);
}

/// A literal as an operand, option value or variant key: bare if it is a name or a number, else `|quoted|`.
std::string format_literal(std::string_view text) {
    if (is_name(text) || is_decimal_number(text))
        return std::string(text);
    std::string quoted = "|";
    append_escaped(quoted, text, "|");
    return quoted + '|';
}

/// Whether a simple message would be taken for a declaration. White space and direction marks may precede one.
bool starts_with_full_stop(std::string_view text) {
    for (const char32_t c : CodePoints(text)) {
        if (!is_whitespace(c) && !mf2::is_bidi_mark(c))
            return c == '.';
    }
    return false;
}

bool holds_choice(PatternView pattern) {
    bool found = false;
    pattern.for_each([&](const PatternElement& element) {
        found |= std::holds_alternative<Select>(element) || std::holds_alternative<Match>(element);
    });
    return found;
}

class MessagePrinter {
public:
    explicit MessagePrinter(const EntryContext& context) : context_(context) {}

    std::string print(const Pattern& pattern) {
        if (const auto split = split_at_first_select(pattern)) {
            add_matcher(*split);
        } else if (pattern.elements.size() == 1 && std::holds_alternative<Match>(pattern.elements.front())) {
            add_multi_matcher(std::get<Match>(pattern.elements.front()));
        } else {
            add_body(pattern);
            // A simple message's leading white space is no part of it, so a text that begins with some is quoted.
            if (starts_with_full_stop(out_) || (!out_.empty() && mf2::is_space(first_char(out_).code)))
                out_ = "{{" + out_ + "}}";
        }
        return std::move(out_);
    }

private:
    void add_matcher(const SplitPattern& split) {
        const Select& select = split.select;
        const auto* call = std::get_if<FunctionCall>(&select.selector);
        const bool calls_number = call && call->name == "NUMBER";
        const std::string name = variable(selector_variable(select.selector));
        // The options decide what the keys mean, as `select=ordinal` does.
        out_ += fmt::format(".input {{{} {}{}}}\n.match {}", name,
                            calls_number || is_plural(select) ? ":number" : ":string",
                            calls_number ? literal_options(*call) : "", name);

        const auto [variants, fallback] = distinct_variants(select, DefaultKey::Unwritten, context_);
        for (const SelectVariant* variant : variants) {
            if (holds_choice(split.with(variant))) {
                context_.warn(WarningCode::NestedSelector, "nested select expression in '{key}' flattened to default "
                                                           "branch inside ICU MF2 matcher");
            }
            add_variant(variant == fallback ? "*" : format_literal(variant->key.text), split.with(variant));
        }
        if (!fallback && !variants.empty())
            add_variant("*", split.with(variants.back()));
    }

    void add_multi_matcher(const Match& match) {
        std::string match_line = ".match";
        std::unordered_set<std::string> declared;
        for (const InlineExpr& selector : match.selectors) {
            const std::string name = variable(selector_variable(selector));
            match_line += " " + name;
            if (!declared.insert(name).second)
                continue;
            const auto* call = std::get_if<FunctionCall>(&selector);
            out_ += fmt::format(".input {{{} :{}{}}}\n", name, call ? ascii_lower(call->name) : "string",
                                call && call->name == "NUMBER" ? literal_options(*call) : "");
        }
        out_ += match_line;

        const MatchVariant* fallback = default_variant(match);
        std::unordered_set<std::string> written;
        if (fallback)
            written.insert(match_keys(*fallback));
        for (const MatchVariant& variant : match.variants) {
            const std::string keys = match_keys(variant);
            if (&variant == fallback || written.insert(keys).second)
                add_variant(keys, variant.value);
            else
                warn_repeated_variant(keys, context_);
        }
    }

    static std::string match_keys(const MatchVariant& variant) {
        std::string keys;
        for (const VariantKey& key : variant.keys) {
            keys += keys.empty() ? "" : " ";
            keys += variant.is_default || key.is_catch_all() ? "*" : format_literal(key.text);
        }
        return keys;
    }

    void add_variant(std::string_view keys, PatternView body) {
        out_.append("\n").append(keys).append(" {{");
        add_body(body);
        out_ += "}}";
    }

    void add_body(PatternView pattern) {
        const auto add_default = [this](const auto* variant) {
            if (variant)
                add_body(variant->value);
        };
        pattern.for_each([&](const PatternElement& element) {
            if (const std::string* text = literal_text(element))
                append_escaped(out_, *text, "{}");
            else if (const auto* reference = std::get_if<Variable>(&element))
                out_ += "{" + variable(reference->name) + "}";
            else if (const auto* call = std::get_if<FunctionCall>(&element))
                add_call(*call);
            else if (const auto* markup = std::get_if<Markup>(&element))
                add_markup(*markup);
            else if (const auto* select = std::get_if<Select>(&element))
                add_default(default_variant(*select));
            else if (const auto* match = std::get_if<Match>(&element))
                add_default(default_variant(*match));
        });
    }

    void add_call(const FunctionCall& call) {
        const std::string* literal = literal_operand(call);
        out_ += '{';
        out_ += literal ? format_literal(*literal) : variable(first_argument_variable(call).value_or(kUnnamedVariable));
        out_ += " :" + ascii_lower(call.name);
        if (call.name == "NUMBER" || call.name == "DATETIME") {
            out_ += literal_options(call);
        } else {
            context_.warn_unplaced(WarningCode::LossyFunctionCall,
                                   "custom Fluent function '{0}()' in '{key}' emitted as ':{0}' in ICU MF2", call.name);
        }
        out_ += '}';
    }

    std::string literal_options(const FunctionCall& call) const {
        std::string options;
        for (const auto& [name, value] : call.options) {
            if (const std::string* text = literal_text(value)) {
                options += fmt::format(" {}={}", name, format_literal(*text));
            } else {
                context_.warn_unplaced(WarningCode::LossyFunctionCall,
                                       "non-literal option '{0}' in '{1}()' for '{key}' dropped in ICU MF2", name,
                                       call.name);
            }
        }
        return options;
    }

    void add_markup(const Markup& markup) {
        out_ += (markup.kind == MarkupKind::Close ? "{/" : "{#") + markup.name;
        for (const auto& [name, value] : markup.options) {
            if (const std::string* text = literal_text(value))
                out_ += fmt::format(" {}={}", name, format_literal(*text));
            else if (const auto* reference = std::get_if<Variable>(&value))
                out_ += fmt::format(" {}={}", name, variable(reference->name));
        }
        out_ += markup.kind == MarkupKind::Standalone ? " /}" : "}";
    }

    /// "$name". Imported messages may name a variable `0` or `a b`, which would not parse.
    std::string variable(std::string_view name) const {
        std::string written;
        for (const char32_t c : CodePoints(name))
            append_utf8(written, mf2::is_name_char(c) ? c : U'_');
        if (!is_name(written))
            written.insert(0, "_");
        warn_if_variable_renamed(name, written, context_);
        return "$" + written;
    }

    const EntryContext& context_;
    std::string out_;
};

} // namespace

std::string format_mf2_pattern(const EntryContext& context) {
    return MessagePrinter(context).print(context.pattern());
}

} // namespace tarvelin
