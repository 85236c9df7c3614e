/*
 * Helpers for the values a message pattern is made of: they find the variable an expression is
 * about, convert between placeholders and expressions, edit named options and text, and compare
 * expressions by meaning. The comparisons call one another down through calls, terms and their
 * arguments, so the written name of a nested call is ignored too. MessageFormat 2 function names
 * go to the model's names and back through one alias table, whose row order decides which spelling
 * a model name gives back.
 */
#include "core/model/pattern.h"

#include <algorithm>
#include <type_traits>

namespace tarvelin {

// The view points into this expression's own string, so it must not outlive the expression or a
// change to it.
std::optional<std::string_view> InlineExpr::primary_var_name() const {
    if (const auto* variable = std::get_if<Variable>(this))
        return variable->name;
    // The call is qualified because the plain name would find this member, which takes no
    // argument.
    if (const auto* call = std::get_if<FunctionCall>(this))
        return tarvelin::primary_var_name(*call);
    return std::nullopt;
}

// Depth first and in order: a literal argument is passed over, a nested call is searched before
// the next argument. A variable used only in an option is not found.
std::optional<std::string_view> primary_var_name(const FunctionCall& call) {
    for (const InlineExpr& arg : call.args) {
        if (const auto name = arg.primary_var_name())
            return name;
    }
    return std::nullopt;
}

// Looks at the text alone, so a catch-all key, whose text is "other", passes as well.
bool VariantKey::is_cldr_plural_keyword() const {
    constexpr std::string_view kCategories[] = {"zero", "one", "two", "few", "many", "other"};
    return std::ranges::find(kCategories, text) != std::end(kCategories);
}

PatternElement to_element(InlineExpr expr) {
    return std::visit([](auto& kind) { return PatternElement(std::move(kind)); }, expr);
}

std::optional<InlineExpr> to_inline_expr(const PatternElement& element) {
    return visit_element(
        []<typename Kind>(const Kind& kind) -> std::optional<InlineExpr> {
            // Decided per kind at compile time: text, choices and markup cannot make an
            // `InlineExpr`, and without this test the lambda would not compile for them.
            if constexpr (std::is_constructible_v<InlineExpr, Kind>)
                return InlineExpr(kind);
            else
                return std::nullopt;
        },
        element);
}

// Replacing keeps the position: setting "b" in a, b, c leaves that order, which `==` and
// `same_meaning` both compare.
void set_named(NamedExprs& exprs, std::string name, InlineExpr value) {
    if (const auto existing = std::ranges::find(exprs, name, &NamedExpr::name); existing != exprs.end())
        existing->value = std::move(value);
    else
        exprs.push_back({std::move(name), std::move(value)});
}

// The pointer goes stale once the list grows, as `set_named` can make it do.
const InlineExpr* find_named(const NamedExprs& exprs, std::string_view name) {
    const auto found = std::ranges::find(exprs, name, &NamedExpr::name);
    return found == exprs.end() ? nullptr : &found->value;
}

// Empty text still adds an element when the pattern is empty or ends in something other than text.
void append_text(Pattern& pattern, std::string_view text) {
    if (auto* last = pattern.elements.empty() ? nullptr : std::get_if<Text>(&pattern.elements.back()))
        last->text += text;
    else
        pattern.elements.emplace_back(Text{std::string(text)});
}

namespace {

// The aliases of the default functions that the model holds under one name, each name's own spelling first.
constexpr Mf2FunctionAlias kMf2FunctionAliases[] = {
    {"number", "NUMBER"}, {"integer", "NUMBER"}, {"NUMBER", "NUMBER"},     {"datetime", "DATETIME"},
    {"date", "DATETIME"}, {"time", "DATETIME"},  {"DATETIME", "DATETIME"},
};

std::string_view without_colon(std::string_view name) {
    if (name.starts_with(':'))
        name.remove_prefix(1);
    return name;
}

const Mf2FunctionAlias* find_alias(std::string_view written) {
    const auto found = std::ranges::find(kMf2FunctionAliases, written, &Mf2FunctionAlias::written);
    return found == std::end(kMf2FunctionAliases) ? nullptr : found;
}

/// The first alias of the model's name `name`, whose spelling the model's name stands for.
const Mf2FunctionAlias* own_spelling(std::string_view name) {
    const auto found = std::ranges::find(kMf2FunctionAliases, name, &Mf2FunctionAlias::name);
    return found == std::end(kMf2FunctionAliases) ? nullptr : found;
}

// Order counts: the same options in another order do not have the same meaning.
bool same_meaning(const NamedExprs& one, const NamedExprs& other) {
    return std::ranges::equal(one, other, [](const NamedExpr& a, const NamedExpr& b) {
        return a.name == b.name && same_meaning(a.value, b.value);
    });
}

bool same_meaning(const std::vector<InlineExpr>& one, const std::vector<InlineExpr>& other) {
    return std::ranges::equal(one, other, [](const InlineExpr& a, const InlineExpr& b) { return same_meaning(a, b); });
}

} // namespace

bool same_meaning(const FunctionCall& one, const FunctionCall& other) {
    return one.name == other.name && same_meaning(one.args, other.args) && same_meaning(one.options, other.options);
}

bool same_meaning(const InlineExpr& one, const InlineExpr& other) {
    if (const auto* call = std::get_if<FunctionCall>(&one)) {
        const auto* other_call = std::get_if<FunctionCall>(&other);
        return other_call && same_meaning(*call, *other_call);
    }
    if (const auto* term = std::get_if<TermRef>(&one)) {
        const auto* other_term = std::get_if<TermRef>(&other);
        return other_term && term->id == other_term->id && term->attribute == other_term->attribute &&
               same_meaning(term->args, other_term->args);
    }
    // The kinds left hold no nested expressions, so no written name can hide in them; expressions
    // of different kinds compare unequal here.
    return one == other;
}

std::span<const Mf2FunctionAlias> mf2_function_aliases() {
    return kMf2FunctionAliases;
}

// ":integer" loses its colon and becomes "NUMBER"; a name without a row, such as "currency", stays
// as it is.
std::string canonical_function_name(std::string_view name) {
    name = without_colon(name);
    const Mf2FunctionAlias* alias = find_alias(name);
    return std::string(alias ? alias->name : name);
}

std::string mf2_written_name(std::string_view name) {
    name = without_colon(name);
    const Mf2FunctionAlias* alias = find_alias(name);
    // Rows are compared by address: "integer" is not the first row of NUMBER, so it is kept, while
    // "number" is, and gives an empty string.
    return alias && own_spelling(alias->name) != alias ? std::string(name) : std::string();
}

std::string written_mf2_function(const FunctionCall& call) {
    if (!call.written_name.empty())
        return ":" + call.written_name;
    const Mf2FunctionAlias* own = own_spelling(call.name);
    return ":" + std::string(own ? own->written : std::string_view(call.name));
}

} // namespace tarvelin
