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

std::string double_percent_signs(std::string_view text) {
    return replace_all(text, "%", "%%");
}

} // namespace

PrintfArguments::PrintfArguments(const EntryContext& context, Plurals plurals)
    : arguments_(ordered_arguments(context.entry())), count_(count_variable(context.entry())) {
    const auto note_form = [&](PatternView form) {
        most_placeholders_ = std::max(most_placeholders_, count_placeholders(form, context));
    };
    for (const FlattenedEntry* entry : {&context.entry(), context.entry().source}) {
        if (!entry)
            continue;
        const auto plural = plurals == Plurals::Kept ? split_at_plural(entry->pattern()) : std::nullopt;
        if (!plural) {
            note_form(entry->pattern());
            continue;
        }
        has_plural_forms_ = true;
        for (const SelectVariant& variant : plural->select.variants)
            note_form(plural->with(&variant));
    }
}

std::size_t PrintfArguments::position(std::optional<std::string_view> variable) const {
    return argument_index(arguments_, variable) + 1;
}

LiteralEscaper PrintfArguments::percent_escaper() const {
    return is_formatted() ? double_percent_signs : nullptr;
}

} // namespace tarvelin
