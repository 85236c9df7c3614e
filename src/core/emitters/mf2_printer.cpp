/*
 * Prints one entry as MessageFormat 2 text. A first walk over the pattern gathers the variable
 * names in use; then the pattern is written as a matcher on its first select, as a matcher for a
 * lone `Match`, or as a plain body. Text goes to one buffer, while printing a selector, call or
 * option may add `.input` and `.local` lines to two others, which are put in front at the end.
 * Buffers and name tables are not reset, so a printer serves a single message.
 */
#include "core/emitters/mf2_printer.h"

#include "base/text.h"
#include "base/utf8.h"
#include "core/emitters/selects.h"
#include "core/emitters/variables.h"
#include "syntax/mf2/characters.h"

#include <unordered_set>

namespace tarvelin {
namespace {

// Puts a backslash before each backslash and each character of `special`: with "|", the text "a|b"
// becomes "a\|b". Going byte by byte suits UTF-8 as long as `special` is ASCII, since ASCII bytes
// never occur inside a longer sequence.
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
    // The empty test comes first, so `first_char` has a character to read. "2nd" passes the loop
    // but fails here, since a digit may not begin a name.
    return !text.empty() && mf2::is_name_start(first_char(text).code);
}

/// A literal as an operand, option value or variant key: bare if it is a name or a number, else `|quoted|`.
std::string format_literal(std::string_view text) {
    // "one" and "1.5" stay bare, while "a b" becomes "|a b|".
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
    pattern.for_each(
        [&](const PatternElement& element) { found |= element.holds<Select>() || element.holds<Match>(); });
    return found;
}

/// Calls `visit` with every expression of the pattern that stands in a placeholder, a selector, an argument or an
/// option, however deep; below an expression only when `visit` returns true for it.
template <typename Visit>
void for_each_expression(const Pattern& pattern, const Visit& visit);

template <typename Visit>
void for_each_expression(const InlineExpr& expr, const Visit& visit) {
    if (!visit(expr))
        return;
    if (const auto* call = std::get_if<FunctionCall>(&expr)) {
        for (const InlineExpr& argument : call->args)
            for_each_expression(argument, visit);
        for (const NamedExpr& option : call->options)
            for_each_expression(option.value, visit);
    }
}

template <typename Visit>
void for_each_expression(const Pattern& pattern, const Visit& visit) {
    for (const PatternElement& element : pattern.elements) {
        if (auto expr = to_inline_expr(element)) {
            for_each_expression(*expr, visit);
        } else if (const auto* select = element.get_if<Select>()) {
            // Selectors are visited too, so a variable that only a selector uses still counts as a
            // name in use.
            for_each_expression(select->selector, visit);
            for (const SelectVariant& variant : select->variants)
                for_each_expression(variant.value, visit);
        } else if (const auto* match = element.get_if<Match>()) {
            for (const InlineExpr& selector : match->selectors)
                for_each_expression(selector, visit);
            for (const MatchVariant& variant : match->variants)
                for_each_expression(variant.value, visit);
        } else if (const auto* markup = element.get_if<Markup>()) {
            for (const NamedExpr& option : markup->options)
                for_each_expression(option.value, visit);
        }
    }
}

class MessagePrinter {
public:
    // All names are collected before printing starts, because `fresh_name` must also avoid those
    // that appear later in the message.
    explicit MessagePrinter(const EntryContext& context) : context_(context) {
        for_each_expression(context.pattern(), [&](const InlineExpr& expr) {
            if (const auto* reference = std::get_if<Variable>(&expr))
                taken_.insert(reference->name);
            return true;
        });
    }

    std::string print(const Pattern& pattern) {
        pattern_ = &pattern;
        if (const auto split = split_at_first_select(pattern)) {
            add_matcher(*split);
        } else if (pattern.elements.size() == 1 && pattern.elements.front().holds<Match>()) {
            // Only a match that is the whole pattern gets its own matcher; one with other elements
            // beside it is reduced to its default variant by `add_body`.
            add_multi_matcher(pattern.elements.front().get<Match>());
        } else {
            // The body is written first, since doing so may add the locals that the test below
            // looks at. The text ".5 off" ends up as "{{.5 off}}".
            add_body(pattern);
            // A simple message's leading white space is no part of it, so a text that begins with some is quoted; so
            // is the body of a message that has declarations.
            if (!locals_.empty() || starts_with_full_stop(out_) ||
                (!out_.empty() && mf2::is_space(first_char(out_).code)))
                out_ = "{{" + out_ + "}}";
        }
        // An input is declared before anything refers to it.
        return inputs_ + locals_ + out_;
    }

private:
    void add_matcher(const SplitPattern& split) {
        const Select& select = split.select;
        // The selector is named before any variant is printed, so that a call in a variant which
        // equals a selector declared with `.local` can be shown by that variable.
        out_ += ".match " + selector_name(select.selector, is_plural(select));

        const auto [variants, fallback] = distinct_variants(select, DefaultKey::Unwritten, context_);
        for (const SelectVariant* variant : variants) {
            if (holds_choice(split.with(variant))) {
                context_.warn(WarningCode::NestedSelector, "nested select expression in '{key}' flattened to default "
                                                           "branch inside ICU MF2 matcher");
            }
            add_variant(variant == fallback ? "*" : format_literal(variant->key.text), split.with(variant));
        }
        // A matcher must have a catch-all variant. Without a default, the last variant is written
        // a second time under "*": "one" and "other" give the keys "one", "other" and "*", the
        // latter two with the same text.
        if (!fallback && !variants.empty())
            add_variant("*", split.with(variants.back()));
    }

    void add_multi_matcher(const Match& match) {
        std::string match_line = ".match";
        // A plain variable is declared as ":string" here, since `counts` is false; a function call
        // brings its own annotation.
        for (std::size_t i = 0; i < match.selectors.size(); ++i)
            match_line += " " + selector_name(match.selectors[i], false);
        out_ += match_line;

        const MatchVariant* fallback = default_variant(match);
        std::unordered_set<std::string> written;
        // The default's keys are entered before the loop, so another variant with the same keys is
        // dropped even if it stands earlier in the list.
        if (fallback)
            written.insert(match_keys(*fallback));
        for (const MatchVariant& variant : match.variants) {
            const std::string keys = match_keys(variant);
            // The default is recognised by address, because its keys are already in the set and
            // the insertion would fail for it.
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
            // A default variant gets "*" for every key whatever its keys say, "* *" for two
            // selectors; otherwise only a catch-all key does, as in "one *".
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
        // A choice met inside a body is replaced by its default variant, printed recursively;
        // without a default it leaves nothing.
        const auto add_default = [this](const auto* variant) {
            if (variant)
                add_body(variant->value);
        };
        // Body text needs escapes for braces and the backslash only; "|" has a meaning just inside
        // quoted literals.
        pattern.for_each([&](const PatternElement& element) {
            if (const std::string* text = literal_text(element))
                append_escaped(out_, *text, "{}");
            else if (const auto* reference = std::get_if<Variable>(&element))
                out_ += "{" + variable(reference->name) + "}";
            else if (const auto* call = element.get_if<FunctionCall>())
                add_call(*call);
            else if (const auto* markup = element.get_if<Markup>())
                add_markup(*markup);
            else if (const auto* select = element.get_if<Select>())
                add_default(default_variant(*select));
            else if (const auto* match = element.get_if<Match>())
                add_default(default_variant(*match));
        });
    }

    void add_call(const FunctionCall& call) {
        // What a declaration holds is shown by its variable.
        for (const auto& [declared, name] : declared_) {
            if (const auto* same = std::get_if<FunctionCall>(&declared); same && same_meaning(*same, call)) {
                out_ += "{" + name + "}";
                return;
            }
        }
        // Other functions are still written, with their name in lower case, but with a warning:
        // `SHOUT` becomes ":shout".
        if (call.name != "NUMBER" && call.name != "DATETIME") {
            context_.warn_unplaced(WarningCode::LossyFunctionCall,
                                   "custom {syntax} function '{0}' in '{key}' emitted as ':{1}' in ICU MF2",
                                   context_.written_function(call), call.name);
        }
        out_ += "{" + expression(call) + "}";
    }

    /// A call inside braces: its operand, if it has one, its function and its options. A call without operand stays
    /// one, `{:now}`.
    std::string expression(const FunctionCall& call) {
        // A literal operand takes precedence over a variable. The space after the operand
        // separates it from the annotation, as in "$n :number".
        std::string text;
        if (const std::string* literal = literal_operand(call))
            text = format_literal(*literal) + " ";
        else if (const auto operand = first_argument_variable(call))
            text = variable(*operand) + " ";
        return text + annotation(call);
    }

    /// ":number minimumFractionDigits=2": an option whose value is an expression gets a declaration of its own.
    std::string annotation(const FunctionCall& call) {
        std::string text = ":" + ascii_lower(call.name);
        for (const auto& [name, value] : call.options)
            text += fmt::format(" {}={}", name, option_value(name, value));
        return text;
    }

    std::string option_value(std::string_view name, const InlineExpr& value) {
        if (const std::string* text = literal_text(value))
            return format_literal(*text);
        if (const auto* reference = std::get_if<Variable>(&value))
            return variable(reference->name);
        // An option value may only be a literal or a variable, so a nested call is moved to a
        // `.local`, named after the option where that is a valid name.
        return declare_local(value, is_name(name) ? name : "option");
    }

    /// The variable that a `.local` declaration gives the expression, declared once.
    std::string declare_local(const InlineExpr& value, std::string_view hint) {
        for (const auto& [declared, name] : declared_) {
            if (same_meaning(declared, value))
                return name;
        }
        // The right-hand side is built before this declaration is appended. Building it may
        // declare locals for nested options, and their lines must stand earlier, because a
        // declaration can refer only to preceding ones.
        std::string text;
        if (const auto* call = std::get_if<FunctionCall>(&value))
            text = expression(*call);
        else if (const std::string* literal = literal_text(value))
            text = format_literal(*literal);
        else if (const auto* reference = std::get_if<Variable>(&value))
            text = variable(reference->name);
        else
            text = format_literal("");
        const std::string name = "$" + fresh_name(hint);
        locals_ += fmt::format(".local {} = {{{}}}\n", name, text);
        declared_.emplace_back(value, name);
        return name;
    }

    // Tries the hint itself, then "_2", "_3" and so on: if "count_selected" is taken, the result
    // is "count_selected_2". The result is recorded at once, so the next call cannot return it
    // again.
    std::string fresh_name(std::string_view hint) {
        std::string name(hint);
        for (int i = 2; taken_.contains(name); ++i)
            name = fmt::format("{}_{}", hint, i);
        taken_.insert(name);
        return name;
    }

    /// The variable of a `.match`. A selector on a variable that the message shows otherwise elsewhere, or on none,
    /// gets a `.local` of its own, so that its function and options stay with the selector alone; else the variable
    /// is declared an input with the selector's annotation.
    std::string selector_name(const InlineExpr& selector, bool counts) {
        const auto* call = std::get_if<FunctionCall>(&selector);
        if (!call) {
            const std::string name = variable(selector_variable(selector));
            // A variable may be declared only once, so a second selector on it reuses the first
            // `.input`.
            if (declared_inputs_.insert(name).second)
                inputs_ += fmt::format(".input {{{} {}}}\n", name, counts ? ":number" : ":string");
            return name;
        }
        const auto operand = first_argument_variable(*call);
        bool shown_otherwise = !operand || literal_operand(*call);
        if (operand) {
            // Looks for any other showing of the operand. For a selector `NUMBER($n, type:
            // "ordinal")` and a body showing a bare `$n`, the selector becomes ".local $n_selected
            // = {$n :number type=ordinal}" and the body stays as it is. An `.input` would have
            // changed the body's output too.
            for_each_expression(*pattern_, [&](const InlineExpr& expr) {
                // The selector itself and its equals are not entered; otherwise their own operand
                // would count as another showing.
                if (same_meaning(expr, selector))
                    return false;
                if (const auto* reference = std::get_if<Variable>(&expr); reference && reference->name == *operand)
                    shown_otherwise = true;
                if (const auto* other = std::get_if<FunctionCall>(&expr);
                    other && first_argument_variable(*other) == operand) {
                    shown_otherwise = true;
                    return false;
                }
                return true;
            });
        }
        if (shown_otherwise)
            return declare_local(selector, operand ? std::string(*operand) + "_selected" : "selected");
        const std::string name = variable(*operand);
        if (declared_inputs_.insert(name).second)
            inputs_ += fmt::format(".input {{{} {}}}\n", name, annotation(*call));
        return name;
    }

    void add_markup(const Markup& markup) {
        // Gives "{#b}" for an opening, "{/b}" for a closing and "{#b /}" for a standalone element.
        out_ += (markup.kind == MarkupKind::Close ? "{/" : "{#") + markup.name;
        for (const auto& [name, value] : markup.options)
            out_ += fmt::format(" {}={}", name, option_value(name, value));
        out_ += markup.kind == MarkupKind::Standalone ? " /}" : "}";
    }

    /// "$name". Imported messages may name a variable `0` or `a b`, which would not parse.
    std::string variable(std::string_view name) const {
        // Each character not allowed in a name becomes "_", and a result that still cannot begin a
        // name gets "_" in front: "a b" becomes "a_b" and "0" becomes "_0".
        std::string written;
        for (const char32_t c : CodePoints(name))
            append_utf8(written, mf2::is_name_char(c) ? c : U'_');
        if (!is_name(written))
            written.insert(0, "_");
        warn_if_variable_renamed(name, written, context_);
        return "$" + written;
    }

    const EntryContext& context_;
    // Set by `print` and read by `selector_name`, which must search the whole message and not just
    // the variant at hand.
    const Pattern* pattern_ = nullptr;
    std::string inputs_;
    std::string locals_;
    std::string out_;
    // Names here have no "$", unlike those in `declared_inputs_` and `declared_`.
    std::unordered_set<std::string> taken_;
    std::unordered_set<std::string> declared_inputs_;
    // Each expression given a `.local`, with its variable, in order of declaration.
    std::vector<std::pair<InlineExpr, std::string>> declared_;
};

} // namespace

std::string format_mf2_pattern(const EntryContext& context) {
    return MessagePrinter(context).print(context.pattern());
}

} // namespace tarvelin
