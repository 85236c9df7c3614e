#include "core/emitters/printf_arguments.h"

#include "base/text.h"
#include "core/emitters/variables.h"

#include <algorithm>

namespace tarvelin {
namespace {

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

void record_numbers(PatternView pattern, const EntryContext& context, std::vector<std::string_view>& numbers) {
    walk_flat_pattern(
        pattern, context.muted(), [](std::string_view) {},
        [&](const Placeholder& placeholder) {
            if (placeholder.call && formats_number(*placeholder.call, context) && placeholder.variable &&
                std::ranges::find(numbers, *placeholder.variable) == numbers.end())
                numbers.push_back(*placeholder.variable);
        });
}

std::string double_percent_signs(std::string_view text) {
    return replace_all(text, "%", "%%");
}

} // namespace

PrintfArguments::PrintfArguments(const EntryContext& context, Plurals plurals)
    : arguments_(ordered_arguments(context.entry())), count_(count_variable(context.entry())) {
    const FlattenedEntry* const typing = context.entry().source ? context.entry().source : &context.entry();
    for (const FlattenedEntry* entry : {&context.entry(), context.entry().source}) {
        if (!entry)
            continue;
        const auto note_form = [&](PatternView form) {
            most_placeholders_ = std::max(most_placeholders_, count_placeholders(form, context));
            if (entry == typing)
                record_numbers(form, context, numbers_);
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
}

std::size_t PrintfArguments::position(std::optional<std::string_view> variable) const {
    return argument_index(arguments_, variable) + 1;
}

bool PrintfArguments::is_number(std::string_view variable) const {
    return std::ranges::find(numbers_, variable) != numbers_.end();
}

LiteralEscaper PrintfArguments::percent_escaper() const {
    return is_formatted() ? double_percent_signs : nullptr;
}

} // namespace tarvelin
