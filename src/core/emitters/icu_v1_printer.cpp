/*
 * Prints an entry's pattern as an ICU MessageFormat 1 message. The printer walks the pattern's
 * elements and holds literal text back until some syntax or the end follows, when the text is
 * escaped as one run and moved to the output. A select opens its braces through that same path,
 * then prints each branch with a fresh printer whose buffers are its own. The dialect's hooks are
 * consulted at each step that a format may write differently, and the plain form is used where a
 * hook is unset.
 */
#include "core/emitters/icu_v1_printer.h"

#include "core/emitters/selects.h"
#include "core/emitters/variables.h"

namespace tarvelin {
namespace {

std::string format_icu_v1_function(const FunctionCall& call, const std::string& argument, const EntryContext& context) {
    if (call.name != "NUMBER" && call.name != "DATETIME") {
        context.warn_unplaced(WarningCode::LossyFunctionCall,
                              "custom {syntax} function '{0}' in '{key}' is unsupported in {label}; emitted as '{1}'",
                              context.written_function(call), "{" + argument + "}");
        return "{" + argument + "}";
    }
    // Each type carries its comma and closing brace, so an argument `count` gives `{count,
    // number}` or `{count, date}`.
    const char* type = call.name == "NUMBER" ? ", number}" : ", date}";
    if (!call.options.empty()) {
        context.warn_unplaced(WarningCode::LossyFunctionCall,
                              "{syntax} {0} options in '{key}' are simplified to '{{var{1}' in {label}",
                              context.written_function(call), type);
    }
    return "{" + argument + type;
}

/// Prints one message, or one branch of it.
class MessagePrinter {
public:
    MessagePrinter(const EntryContext& context, const IcuDialect& dialect, bool in_plural_branch)
        : context_(context), dialect_(dialect), in_plural_branch_(in_plural_branch) {}

    // Moves the buffer out, so a printer serves for one call only.
    std::string print(const Pattern& pattern) {
        add_pattern(pattern);
        // Empty syntax flushes the literal still held back; without it, text after the last
        // placeholder would be lost.
        add_syntax({});
        return std::move(out_);
    }

private:
    void add_pattern(const Pattern& pattern) {
        for (const PatternElement& element : pattern.elements) {
            if (const std::string* text = literal_text(element)) {
                literal_ += *text;
            } else if (const auto* variable = std::get_if<Variable>(&element)) {
                add_syntax("{" + announce(variable->name, false) + "}");
            } else if (const auto* call = element.get_if<FunctionCall>()) {
                add_call(*call);
            } else if (const auto* select = element.get_if<Select>()) {
                add_select(*select);
            } else if (const auto* match = element.get_if<Match>()) {
                // Only the default variant is printed, into the same buffers, so its text joins
                // the literals on either side. Without a default the match prints nothing.
                warn_multi_selector(context_);
                if (const MatchVariant* fallback = default_variant(*match))
                    add_pattern(fallback->value);
            } else if (const auto* markup = element.get_if<Markup>(); markup && dialect_.markup) {
                add_syntax(dialect_.markup(*markup));
            }
        }
    }

    void add_call(const FunctionCall& call) {
        // A call on a literal needs no placeholder: the operand becomes plain text and is escaped
        // with its neighbours.
        if (const std::string* operand = literal_operand(call)) {
            literal_ += *operand;
            return;
        }
        // The name is not announced here: `on_argument` hears of bare variables and selectors, not
        // of calls.
        const std::string argument = argument_name(first_argument_variable(call).value_or(kUnnamedVariable));
        add_syntax(dialect_.function ? dialect_.function(call, argument)
                                     : format_icu_v1_function(call, argument, context_));
    }

    void add_select(const Select& select) {
        const bool plural = is_plural(select);
        // Opening through `add_syntax` empties the pending literal, so the branches below can
        // write to `out_` directly. A plural on `count` comes out as `{count, plural, =1 {...}
        // other {...}}` with the default gap.
        add_syntax("{" + announce(selector_variable(select.selector), plural) + (plural ? ", plural," : ", select,"));
        std::vector<Branch> branches;
        if (plural) {
            // The exact numbers, which win over the categories wherever they stand, and every category of the
            // locale, since ICU shows "other" for a category that the message lacks.
            PluralBranches forms = plural_branches(select, context_.locale());
            branches = std::move(forms.numbers);
            branches.insert(branches.end(), forms.categories.begin(), forms.categories.end());
        } else {
            branches = select_branches(select);
        }
        for (const Branch& branch : branches) {
            // ICU reads `other` as the catch-all, so a variant meant for the literal value "other"
            // has no key of its own and is left out with a warning.
            if (!plural && branch.key == "other" && !branch.is_default) {
                warn_literal_other(context_);
                continue;
            }
            out_ += ' ';
            out_ += plural ? (branch.is_number ? "=" : "") + std::string(branch.key) : select_key(branch.key);
            out_.append(dialect_.branch_gap).append("{");
            // A repeated branch prints under a muted context, so its warnings do not come twice.
            // The nested printer keeps a reference to it, hence the named local.
            const EntryContext muted = context_.muted();
            // The flag describes the innermost select only: within a plain select nested in a
            // plural, "#" is not quoted.
            out_ += MessagePrinter(branch.repeated ? muted : context_, dialect_, plural).print(branch.variant->value);
            out_ += '}';
        }
        out_ += '}';
    }

    /// ICU rejects a whole message over a key such as `non-binary`.
    std::string select_key(std::string_view key) const {
        // Sanitizing is muted because the next line reports the change as a renamed variant.
        std::string written = sanitize_variable_name(key, context_.muted());
        warn_if_variant_renamed(key, written, context_);
        return written;
    }

    std::string argument_name(std::string_view name) const {
        return dialect_.argument_name ? dialect_.argument_name(name) : sanitize_variable_name(name, context_);
    }

    std::string announce(std::string_view name, bool counts_plural) const {
        std::string argument = argument_name(name);
        if (dialect_.on_argument)
            dialect_.on_argument(argument, counts_plural);
        return argument;
    }

    /// Adjacent literals are escaped together: quoted one by one, their closing and opening quotes would meet and
    /// print as an apostrophe.
    void add_syntax(std::string_view syntax) {
        out_ += escape_icu_v1_literal(literal_, in_plural_branch_, dialect_.quotes_tags());
        literal_.clear();
        out_ += syntax;
    }

    // Both are references, so the caller's context and dialect must outlive the printer.
    const EntryContext& context_;
    const IcuDialect& dialect_;
    bool in_plural_branch_;
    std::string out_;
    // Raw text not yet escaped; it goes to `out_` only through `add_syntax`.
    std::string literal_;
};

} // namespace

std::string format_icu_v1_pattern(const EntryContext& context, const IcuDialect& dialect) {
    return MessagePrinter(context, dialect, false).print(context.pattern());
}

// A quote is written wherever the text passes between syntax and plain characters, so a run of
// syntax shares one pair: `{}` gives `'{}'`, `a{b}` gives `a'{'b'}'`, and `it's` gives `it''s`. A
// run still open at the end is closed there.
std::string escape_icu_v1_literal(std::string_view text, bool in_plural_branch, bool quote_tags) {
    std::string out;
    out.reserve(text.size());
    bool quoting = false;
    for (const char c : text) {
        const bool is_syntax = c == '{' || c == '}' || (c == '#' && in_plural_branch) || (c == '<' && quote_tags);
        // An apostrophe is doubled inside quotes and outside, so it neither opens nor closes them.
        if (c == '\'' || is_syntax != quoting)
            out += '\'';
        if (c != '\'')
            quoting = is_syntax;
        out += c;
    }
    if (quoting)
        out += '\'';
    return out;
}

} // namespace tarvelin
