/*
 * Works out, once per message, how its arguments go to a printf-style formatter. The constructor
 * walks the entry and then its source, form by form, and stores what it gathers; the query methods
 * only read that state. Placeholder counts take the maximum over both entries, while number types
 * come from one entry alone. Names and digits are kept as string views, so the text they point
 * into must outlive the object.
 */
#include "core/emitters/printf_arguments.h"

#include "base/text.h"
#include "core/emitters/variables.h"

#include <algorithm>

namespace tarvelin {
namespace {

// Counts showings, not distinct variables: one variable shown twice gives 2. A call on a literal
// operand is skipped, as it takes no argument from the app.
std::size_t count_placeholders(PatternView pattern, const EntryContext& context) {
    std::size_t count = 0;
    walk_flat_pattern(
        pattern, context.muted(), [](std::string_view) {},
        [&](const Placeholder& placeholder) { count += !placeholder.call || !literal_operand(*placeholder.call); });
    return count;
}

/// Whether a call formats a number. The Xcode catalog alone takes the name in any letter case.
bool formats_number(const FunctionCall& call, const EntryContext& context) {
    return context.target().format == TargetFormat::AppleXcloc ? equals_ignoring_ascii_case(call.name, "NUMBER")
                                                               : call.name == "NUMBER";
}

void record_numbers(PatternView pattern, const EntryContext& context, std::vector<std::string_view>& numbers,
                    std::vector<std::pair<std::string_view, std::string_view>>& decimals) {
    walk_flat_pattern(
        pattern, context.muted(), [](std::string_view) {},
        [&](const Placeholder& placeholder) {
            // The first NUMBER call on a variable decides: a later one is ignored, along with its
            // fraction digits.
            if (!placeholder.call || !formats_number(*placeholder.call, context) || !placeholder.variable ||
                std::ranges::find(numbers, *placeholder.variable) != numbers.end())
                return;
            numbers.push_back(*placeholder.variable);
            const auto digits = [&](std::string_view name) {
                const InlineExpr* value = find_named(placeholder.call->options, name);
                const auto* literal = value ? std::get_if<NumberLiteral>(value) : nullptr;
                return literal ? std::optional<std::string_view>(literal->text) : std::nullopt;
            };
            // The two options are compared as written text, and both must be number literals. "1"
            // with "1" records one decimal; 0 to 2 records none. Testing `most` first keeps two
            // absent options from counting as equal.
            const auto most = digits("maximumFractionDigits");
            if (most && most == digits("minimumFractionDigits"))
                decimals.emplace_back(*placeholder.variable, *most);
        });
}

/// The argument a printf file numbered: "arg2" for its "%2$s", as its readers name them.
std::optional<std::size_t> printf_number(std::string_view name) {
    const auto digits = strip_prefix(name, "arg");
    // A leading zero is refused, so "arg01" cannot claim the same position as "arg1".
    const auto number = digits && !digits->starts_with('0') ? parse_number<std::size_t>(*digits) : std::nullopt;
    return number && *number > 0 ? number : std::nullopt;
}

std::string double_percent_signs(std::string_view text) {
    return replace_all(text, "%", "%%");
}

} // namespace

PrintfArguments::PrintfArguments(const EntryContext& context, Plurals plurals)
    : arguments_(ordered_arguments(context.entry())), count_(count_variable(context.entry())) {
    // The entry whose NUMBER calls decide types: the source, or the entry itself when it has no
    // source.
    const FlattenedEntry* const typing = context.entry().source ? context.entry().source : &context.entry();
    for (const FlattenedEntry* entry : {&context.entry(), context.entry().source}) {
        if (!entry)
            continue;
        const auto note_form = [&](PatternView form) {
            // A maximum, not a sum: forms are alternatives, so two that show one placeholder each
            // still give 1.
            most_placeholders_ = std::max(most_placeholders_, count_placeholders(form, context));
            if (entry == typing)
                record_numbers(form, context, numbers_, decimals_);
        };
        const auto plural = plurals == Plurals::Kept ? split_at_plural(entry->pattern()) : std::nullopt;
        if (!plural) {
            note_form(entry->pattern());
            continue;
        }
        has_plural_forms_ = true;
        // The forms that the writers of printf formats hold, which know categories only.
        for (const Branch& branch : plural_branches(plural->select, context.locale()).categories)
            note_form(plural->with(branch.variant));
    }
    // Arguments that an imported file numbered keep their numbers, which the app's code passes them by: "Version %2$s,
    // %1$s" must not become "%1$s, %2$s".
    numbered_ = !arguments_.empty() &&
                std::ranges::all_of(arguments_, [](std::string_view name) { return printf_number(name).has_value(); });
}

std::size_t PrintfArguments::position(std::optional<std::string_view> variable) const {
    // With arguments listed as "arg2", "arg1", "arg2" yields 2 although it comes first. If any
    // name lacks such a number, list order decides for all.
    if (const auto number = numbered_ && variable ? printf_number(*variable) : std::nullopt)
        return *number;
    return argument_index(arguments_, variable) + 1;
}

bool PrintfArguments::is_number(std::string_view variable) const {
    return std::ranges::find(numbers_, variable) != numbers_.end();
}

std::optional<std::string_view> PrintfArguments::fixed_decimals(std::string_view variable) const {
    const auto found = std::ranges::find(decimals_, variable, &std::pair<std::string_view, std::string_view>::first);
    return found == decimals_.end() ? std::nullopt : std::optional(found->second);
}

// "50% off" becomes "50%% off" only when formatted; otherwise the doubled sign would be displayed.
LiteralEscaper PrintfArguments::percent_escaper() const {
    return is_formatted() ? double_percent_signs : nullptr;
}

} // namespace tarvelin
