/*
 * Turns patterns into texts with Apple's format specifiers, for every Apple format alike. For each
 * placeholder it settles on a conversion from what is known of the variable, then adds a position
 * if the entry needs one. What a function call loses on the way is reported as a warning and never
 * stops the rendering.
 */
#include "core/emitters/apple_text.h"

#include "base/text.h"

namespace tarvelin {

std::string AppleRenderer::format_apple_flat_pattern(PatternView pattern) const {
    const auto render = [this](const Placeholder& placeholder) {
        // Runs for every call, even where the variable decides the kind below, because it also
        // gives the warning.
        const bool formats_number = placeholder.call && check_function(*placeholder.call);
        const bool is_number = placeholder.variable ? arguments_.is_number(*placeholder.variable) : formats_number;
        // A number of fixed decimals, as "%.2f" is read, is the app's double, which an integer conversion would
        // read as garbage.
        if (const auto decimals =
                placeholder.variable ? arguments_.fixed_decimals(*placeholder.variable) : std::nullopt)
            return specifier(placeholder.variable, fmt::format(".{}f", *decimals));
        // A plural's count is an integer even if no function formats it. Everything else is passed
        // as an object, "%@".
        return specifier(placeholder.variable, is_number || arguments_.is_count(placeholder.variable)
                                                   ? integer_conversion(placeholder.variable)
                                                   : "@");
    };
    return render_flat_pattern(pattern, context_, render, arguments_.percent_escaper());
}

std::vector<PluralForm> AppleRenderer::collect_apple_plurals(const SplitPattern& plural) const {
    std::vector<PluralForm> forms;
    // Each form is a complete text, rendered from the pattern with that branch's variant put in.
    for (const Branch& branch : category_branches(
             plural.select, context_,
             "exact numeric variant '[{0}]' in '{key}' is unsupported by Apple plural catalogs; omitted from plural "
             "variations"))
        forms.push_back({branch.key, format_apple_flat_pattern(plural.with(branch.variant))});
    return forms;
}

// For the conversion "@" and a variable at position 2: "%2$@" with positions, else "%@".
std::string AppleRenderer::specifier(std::optional<std::string_view> variable, std::string_view conversion) const {
    if (arguments_.is_positional())
        return fmt::format("%{}${}", arguments_.position(variable), conversion);
    return fmt::format("%{}", conversion);
}

// A kept conversion counts only if it ends in "d", "i" or "u", length modifiers included: "lu"
// stays "lu", while "@" or none at all gives "lld".
std::string_view AppleRenderer::integer_conversion(std::optional<std::string_view> variable) const {
    const std::string_view kept = context_.target().conversion(context_.key(), arguments_.position(variable));
    return !kept.empty() && contains("diu", kept.back()) ? kept : "lld";
}

bool AppleRenderer::check_function(const FunctionCall& call) const {
    constexpr WarningCode kCode = WarningCode::LossyFunctionCall;
    // An xcloc target warns about any function, and accepts "number" in any case; the other
    // formats know only "NUMBER".
    if (context_.target().format == TargetFormat::AppleXcloc) {
        context_.warn(kCode,
                      "function '{0}' in '{key}' is not natively supported by {label}; emitting Apple format specifier",
                      context_.written_function(call, "..."));
        return equals_ignoring_ascii_case(call.name, "NUMBER");
    }
    if (call.name != "NUMBER") {
        context_.warn(kCode, "{syntax} function '{0}' in '{key}' is unsupported in {label}; falling back to '%@'",
                      context_.written_function(call));
        return false;
    }
    // Lost options cost a warning, but the call still counts as a number.
    if (!call.options.empty()) {
        context_.warn(kCode,
                      "{0} options in '{key}' cannot be represented in Apple string unit; emitting "
                      "integer/numeric placeholder",
                      context_.written_function(call));
    }
    return true;
}

} // namespace tarvelin
