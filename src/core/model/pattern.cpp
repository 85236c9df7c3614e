#include "core/model/pattern.h"

#include <algorithm>
#include <type_traits>

namespace tarvelin {

std::optional<std::string_view> InlineExpr::primary_var_name() const {
    if (const auto* variable = std::get_if<Variable>(this))
        return variable->name;
    if (const auto* call = std::get_if<FunctionCall>(this))
        return tarvelin::primary_var_name(*call);
    return std::nullopt;
}

std::optional<std::string_view> primary_var_name(const FunctionCall& call) {
    for (const InlineExpr& arg : call.args) {
        if (const auto name = arg.primary_var_name())
            return name;
    }
    return std::nullopt;
}

bool VariantKey::is_cldr_plural_keyword() const {
    constexpr std::string_view kCategories[] = {"zero", "one", "two", "few", "many", "other"};
    return std::ranges::find(kCategories, text) != std::end(kCategories);
}

PatternElement to_element(InlineExpr expr) {
    return std::visit([](auto& kind) { return PatternElement(std::move(kind)); }, expr);
}

std::optional<InlineExpr> to_inline_expr(const PatternElement& element) {
    return std::visit(
        []<typename Kind>(const Kind& kind) -> std::optional<InlineExpr> {
            if constexpr (std::is_constructible_v<InlineExpr, Kind>)
                return InlineExpr(kind);
            else
                return std::nullopt;
        },
        element);
}

void set_named(NamedExprs& exprs, std::string name, InlineExpr value) {
    if (const auto existing = std::ranges::find(exprs, name, &NamedExpr::name); existing != exprs.end())
        existing->value = std::move(value);
    else
        exprs.push_back({std::move(name), std::move(value)});
}

const InlineExpr* find_named(const NamedExprs& exprs, std::string_view name) {
    const auto found = std::ranges::find(exprs, name, &NamedExpr::name);
    return found == exprs.end() ? nullptr : &found->value;
}

void append_text(Pattern& pattern, std::string_view text) {
    if (auto* last = pattern.elements.empty() ? nullptr : std::get_if<Text>(&pattern.elements.back()))
        last->text += text;
    else
        pattern.elements.emplace_back(Text{std::string(text)});
}

std::string canonical_function_name(std::string_view name) {
    if (name.starts_with(':'))
        name.remove_prefix(1);
    if (name == "number" || name == "integer")
        return "NUMBER";
    if (name == "date" || name == "time" || name == "datetime")
        return "DATETIME";
    return std::string(name);
}

std::string written_mf2_function(std::string_view name) {
    if (name == "NUMBER")
        return ":number";
    if (name == "DATETIME")
        return ":datetime";
    return ":" + std::string(name);
}

} // namespace tarvelin
