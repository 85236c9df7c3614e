/*
 * Turns a pattern into one flat string for formats that cannot hold a choice. A single walk hands
 * literal text and placeholders to callbacks in pattern order, and the string is appended to as
 * they arrive, so a select's default variant lands where the select stood. The named and i18next
 * writers share all of this and differ in the function that writes a placeholder.
 */
#include "core/emitters/flat.h"

#include "base/text.h"

#include "core/emitters/variables.h"

#include <algorithm>

namespace tarvelin {
namespace {

// Only the variable's name reaches the text: with the marks `{` and `}`, a call on `count` gives
// `{count}`, whatever its function or options.
std::string render_named(const Placeholder& placeholder, const PlaceholderStyle& style, const EntryContext& context) {
    if (!placeholder.variable && style.report == PlaceholderStyle::Report::Nothing)
        return {};
    const FunctionCall* call = placeholder.call;
    // Under `Always` a call is reported even when it has no options; otherwise only one with
    // options is. A style with an empty warning text reports none.
    if (call && !style.function_warning.empty() &&
        (style.report == PlaceholderStyle::Report::Always || !call->options.empty()))
        context.warn(WarningCode::LossyFunctionCall, style.function_warning, context.written_function(*call),
                     context.written_function(*call, "..."));

    // A call without a variable gets this far unless the style reports nothing, and still needs a
    // name between the marks.
    const std::string_view name = placeholder.variable.value_or(kUnnamedVariable);
    std::string text(style.open);
    text += style.sanitize_names ? sanitize_variable_name(name, context) : std::string(name);
    text += style.close;
    return text;
}

/// "(name: value; name: value)", or nothing when no option is a literal.
std::string i18next_options(const FunctionCall& call, const EntryContext& context) {
    std::string options;
    for (const auto& [name, value] : call.options) {
        if (const std::string* text = literal_text(value)) {
            // The separator depends on the text so far, not on the option's position, so a dropped
            // first option leaves no stray "; ".
            options += fmt::format("{}{}: {}", options.empty() ? "(" : "; ", name, *text);
        } else {
            context.warn(WarningCode::LossyFunctionCall,
                         "non-literal option '{0}' in '{1}' for '{key}' dropped in i18next", name,
                         context.written_function(call));
        }
    }
    return options.empty() ? options : options + ")";
}

/// ", bytes", ", currency(currency: USD)": a call as the formatter of its name, which i18next looks up in lower case,
/// as it does the built-in "number" and "datetime"; nothing for a string, which i18next shows as it is.
std::string i18next_formatter(const FunctionCall& call, const EntryContext& context) {
    if (call.name == "string")
        return {};
    return ", " + ascii_lower(call.name) + i18next_options(call, context);
}

std::string render_i18next(const Placeholder& placeholder, const EntryContext& context) {
    const std::string opened =
        "{{" +
        std::string(context.target().file_variable(context.key(), placeholder.variable.value_or(kUnnamedVariable)));
    // A call of a call is a value through several formatters, which i18next applies in turn, the innermost first.
    std::vector<const FunctionCall*> chain;
    // Follows first arguments inward until one is missing or is not a call. For
    // `UPPER(NUMBER($n))` the chain is UPPER, NUMBER, and reading it backwards below gives ",
    // number, upper".
    for (const FunctionCall* call = placeholder.call; call;
         call = call->args.empty() ? nullptr : std::get_if<FunctionCall>(&call->args.front()))
        chain.push_back(call);
    std::string formatters;
    for (auto call = chain.rbegin(); call != chain.rend(); ++call)
        formatters += i18next_formatter(**call, context);
    return opened + formatters + "}}";
}

} // namespace

void walk_flat_pattern(PatternView pattern, const EntryContext& context, const TextVisitor& on_text,
                       const PlaceholderVisitor& on_placeholder) {
    const auto walk_variant = [&](const auto* variant) {
        // With no default variant, the select adds no text, though its warning has been raised
        // already. Otherwise the same callbacks serve the variant, so selects inside it are
        // flattened too.
        if (variant)
            walk_flat_pattern(variant->value, context, on_text, on_placeholder);
    };
    pattern.for_each([&](const PatternElement& element) {
        if (const std::string* text = literal_text(element)) {
            on_text(*text);
        } else if (const auto* variable = std::get_if<Variable>(&element)) {
            on_placeholder({variable->name});
        } else if (const auto* call = element.get_if<FunctionCall>()) {
            on_placeholder({first_argument_variable(*call), call});
        } else if (const auto* select = element.get_if<Select>()) {
            context.warn(WarningCode::NestedSelector, "nested or inline select expression in '{key}' cannot be "
                                                      "represented in {label}; using default variant");
            walk_variant(default_variant(*select));
        } else if (const auto* match = element.get_if<Match>()) {
            warn_multi_selector(context);
            walk_variant(default_variant(*match));
        }
    });
}

std::string render_flat_pattern(PatternView pattern, const EntryContext& context, const PlaceholderRenderer& renderer,
                                LiteralEscaper escape) {
    std::string out;
    // This lookup may give null as well, in which case literal text is copied unchanged.
    if (!escape)
        escape = literal_escaper(context);
    const TextVisitor on_text = [&](std::string_view text) {
        if (escape)
            out += escape(text);
        else
            out += text;
    };
    walk_flat_pattern(pattern, context, on_text, [&](const Placeholder& placeholder) {
        // The literal goes through `on_text` to be escaped like other text. The renderer is not
        // called for it, so no function warning comes from there.
        if (const std::string* literal = placeholder.call ? literal_operand(*placeholder.call) : nullptr)
            on_text(*literal);
        else
            out += renderer(placeholder);
    });
    return out;
}

std::string render_named_pattern(PatternView pattern, const EntryContext& context, LiteralEscaper escape) {
    const PlaceholderStyle& style = format_info(context.target().format).placeholders;
    // Muting covers the walk, such as its warnings on selects. `render_named` still gets the
    // caller's own context.
    return render_flat_pattern(
        pattern, style.report == PlaceholderStyle::Report::Nothing ? context.muted() : context,
        [&](const Placeholder& placeholder) { return render_named(placeholder, style, context); }, escape);
}

std::string format_i18next_pattern(PatternView pattern, const EntryContext& context) {
    return render_flat_pattern(pattern, context,
                               [&](const Placeholder& placeholder) { return render_i18next(placeholder, context); });
}

} // namespace tarvelin
