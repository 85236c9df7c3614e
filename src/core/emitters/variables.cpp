/*
 * Finds the variables a message's pattern uses and settles the order in which they become
 * positional arguments. A recursive walk gathers names from variables, call arguments, selectors
 * and variants; ordered_arguments runs it over the source entry and then the translation, and
 * argument_index looks up a place in such a list. Other functions read literals, find the variable
 * a plural counts, and rewrite names for stricter syntaxes.
 */
#include "core/emitters/variables.h"

#include "base/text.h"
#include "core/emitters/selects.h"

#include <algorithm>

namespace tarvelin {
namespace {

// A template because InlineExpr and PatternElement both pass through it. The pointer leads into
// the node, so it must not outlive it; null stays distinct from a literal with empty text.
template <typename Node>
const std::string* text_of_literal(const Node& node) {
    if (const auto* string = std::get_if<StringLiteral>(&node))
        return &string->text;
    const auto* number = std::get_if<NumberLiteral>(&node);
    return number ? &number->text : nullptr;
}

void record(std::optional<std::string_view> name, std::vector<std::string_view>& names) {
    if (name && std::ranges::find(names, *name) == names.end())
        names.push_back(*name);
}

void collect_vars_inner(const Pattern& pattern, std::vector<std::string_view>& names) {
    for (const PatternElement& element : pattern.elements) {
        if (const auto* variable = std::get_if<Variable>(&element)) {
            record(variable->name, names);
        } else if (const auto* call = element.get_if<FunctionCall>()) {
            for (const InlineExpr& argument : call->args)
                record(argument.primary_var_name(), names);
        } else if (const auto* select = element.get_if<Select>()) {
            // The selector is recorded ahead of the variants, so a count variable precedes names
            // first seen inside the branches.
            record(select->selector.primary_var_name(), names);
            for (const SelectVariant& variant : select->variants)
                collect_vars_inner(variant.value, names);
        } else if (const auto* match = element.get_if<Match>()) {
            for (const InlineExpr& selector : match->selectors)
                record(selector.primary_var_name(), names);
            for (const MatchVariant& variant : match->variants)
                collect_vars_inner(variant.value, names);
        }
    }
}

std::optional<std::string_view> own_count_variable(const FlattenedEntry& entry) {
    const auto plural = split_at_plural(entry.pattern());
    return plural ? plural->select.selector.primary_var_name() : std::nullopt;
}

} // namespace

std::optional<std::string_view> first_argument_variable(const FunctionCall& call) {
    return call.args.empty() ? std::nullopt : call.args.front().primary_var_name();
}

const std::string* literal_operand(const FunctionCall& call) {
    return call.args.empty() ? nullptr : literal_text(call.args.front());
}

const std::string* literal_text(const InlineExpr& expr) {
    return text_of_literal(expr);
}

const std::string* literal_text(const PatternElement& element) {
    const auto* text = std::get_if<Text>(&element);
    return text ? &text->text : text_of_literal(element);
}

bool is_decimal_number(std::string_view text) {
    const auto is_digits = [](std::string_view part) {
        return !part.empty() && std::ranges::all_of(part, is_ascii_digit);
    };
    // "-3.50" loses its sign and splits into "3" and "50", both digits. "1.", ".5" and "-" fail
    // because an empty part does not count as digits.
    text = strip_prefix(text, "-").value_or(text);
    const auto parts = split_once(text, ".");
    return parts ? is_digits(parts->first) && is_digits(parts->second) : is_digits(text);
}

std::string_view selector_variable(const InlineExpr& selector) {
    return selector.primary_var_name().value_or(kUnnamedVariable);
}

std::vector<std::string_view> ordered_arguments(const FlattenedEntry& entry) {
    std::vector<std::string_view> names;
    // The source is walked first, so a translation that reorders its words keeps the source's
    // argument order. An entry that is its own source needs one walk. The list holds views, so the
    // entries' text must outlive it.
    if (entry.source && entry.source != &entry)
        collect_vars_inner(entry.source->pattern(), names);
    collect_vars_inner(entry.pattern(), names);
    // Arguments that the import named by their places ("%2$@" is "arg2", .NET's "{0}" "arg0") keep those places,
    // whichever the text shows first, as the app passes them so; the others take the places left, in the order they
    // show.
    const std::size_t first = std::ranges::find(names, "arg0") != names.end() ? 0 : 1;
    // Without "arg0" places count from 1, so "arg2" takes slot 1; with it, slot 2. A number beyond
    // the list gets no slot, and the six-digit limit keeps std::stoul in range.
    const auto place = [&](std::string_view name) -> std::optional<std::size_t> {
        const auto digits = strip_prefix(name, "arg");
        if (!digits || digits->empty() || digits->size() > 6 || !std::ranges::all_of(*digits, is_ascii_digit))
            return std::nullopt;
        const std::size_t number = std::stoul(std::string(*digits));
        return number >= first && number - first < names.size() ? std::optional(number - first) : std::nullopt;
    };
    std::vector<std::string_view> placed(names.size());
    std::vector<bool> taken(names.size(), false);
    std::vector<std::string_view> left;
    for (const std::string_view name : names) {
        // The first name to claim a slot keeps it: of "arg1" and "arg01", the later one joins the
        // others.
        if (const auto at = place(name); at && !taken[*at]) {
            placed[*at] = name;
            taken[*at] = true;
        } else {
            left.push_back(name);
        }
    }
    if (left.size() == names.size())
        return names;
    // Each name either took a slot or went to left, so there are as many free slots as names left
    // and next cannot run past the end. For "user", "arg1" the result is "arg1", "user".
    auto next = left.begin();
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (!taken[i])
            placed[i] = *next++;
    return placed;
}

std::size_t argument_index(const std::vector<std::string_view>& arguments, std::optional<std::string_view> variable) {
    const auto found = std::ranges::find_if(arguments, [&](std::string_view name) { return name == variable; });
    return found == arguments.end() ? 0 : static_cast<std::size_t>(found - arguments.begin());
}

std::optional<std::string_view> count_variable(const FlattenedEntry& entry) {
    const auto own = own_count_variable(entry);
    return own || !entry.source ? own : own_count_variable(*entry.source);
}

std::string sanitize_variable_name(std::string_view name, const EntryContext& context) {
    std::string written(name);
    // Bytes outside ASCII stay as they are, which keeps UTF-8 sequences whole.
    std::ranges::replace_if(
        written, [](char c) { return is_ascii(c) && !is_ascii_alnum(c); }, '_');
    warn_if_variable_renamed(name, written, context);
    return written;
}

void warn_if_variable_renamed(std::string_view name, std::string_view written, const EntryContext& context) {
    if (name != written) {
        context.warn(WarningCode::LossyFunctionCall,
                     "variable '{0}' in '{key}' contains characters unsupported by {label}; sanitized to '{1}'", name,
                     written);
    }
}

} // namespace tarvelin
