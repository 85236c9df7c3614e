/*
 * Carries placeholders through a text parser as marks and turns them into variables afterwards. A
 * mark is a name between two noncharacters, with a third before the name of a number.
 * mark_placeholder writes it into raw text, the text is parsed, and expand_marked_placeholders
 * then splits the Text elements around each mark. Expansion and renaming share one walk that also
 * reaches the patterns inside Select variants.
 */
#include "core/importers/marked_placeholders.h"

#include "core/importers/placeholders.h"

#include <utility>
#include <vector>

namespace tarvelin {
namespace {

// Two noncharacters, which no file means as text.
constexpr std::string_view kOpen = "\xEF\xB7\x90";   // U+FDD0
constexpr std::string_view kClose = "\xEF\xB7\x91";  // U+FDD1
constexpr std::string_view kNumber = "\xEF\xB7\x92"; // U+FDD2, before the name of a number

// Appends the pieces of one text in order: "Hi ", a mark for APP and "!" give Text, Variable,
// Text. An opening mark without its closing one stays in the text as it is, and an empty remainder
// adds no element.
void expand_text(std::string_view text, std::vector<PatternElement>& out) {
    while (!text.empty()) {
        const std::size_t open = text.find(kOpen);
        const std::size_t close = open == std::string_view::npos ? open : text.find(kClose, open);
        if (close == std::string_view::npos) {
            out.emplace_back(Text{std::string(text)});
            return;
        }
        if (open > 0)
            out.emplace_back(Text{std::string(text.substr(0, open))});
        std::string_view name = text.substr(open + kOpen.size(), close - open - kOpen.size());
        const bool number = name.starts_with(kNumber);
        name.remove_prefix(number ? kNumber.size() : 0);
        Variable variable{sanitize_var_name(name)};
        if (number)
            out.emplace_back(FunctionCall{"NUMBER", {std::move(variable)}});
        else
            out.emplace_back(std::move(variable));
        text.remove_prefix(close + kClose.size());
    }
}

/// The patterns of a pattern's variants, and of theirs, without recursion.
template <class Visit>
void for_each_nested_pattern(Pattern& root, const Visit& visit) {
    // The visitor runs before the variants are collected, so it may replace the pattern's
    // elements. Collecting first would leave pointers into variants that the visitor has just
    // destroyed.
    std::vector<Pattern*> pending{&root};
    while (!pending.empty()) {
        Pattern* pattern = pending.back();
        pending.pop_back();
        visit(*pattern);
        for (PatternElement& element : pattern->elements)
            if (auto* select = element.get_if<Select>())
                for (SelectVariant& variant : select->variants)
                    pending.push_back(&variant.value);
    }
}

} // namespace

void rename_variable(Pattern& pattern, std::string_view from, const std::string& to) {
    // Reaches a variable that is an argument of a call, and one that is an argument of a call
    // nested in it. The selector of a nested Select keeps its name.
    const auto rename = [&](InlineExpr& expr) {
        if (auto* variable = std::get_if<Variable>(&expr); variable && variable->name == from)
            variable->name = to;
        else if (auto* call = std::get_if<FunctionCall>(&expr))
            for (InlineExpr& arg : call->args)
                if (auto* inner = std::get_if<Variable>(&arg); inner && inner->name == from)
                    inner->name = to;
    };
    for_each_nested_pattern(pattern, [&](Pattern& nested) {
        for (PatternElement& element : nested.elements) {
            if (auto* variable = std::get_if<Variable>(&element); variable && variable->name == from)
                variable->name = to;
            else if (auto* call = element.get_if<FunctionCall>())
                for (InlineExpr& arg : call->args)
                    rename(arg);
        }
    });
}

std::string mark_placeholder(std::string_view name, bool number) {
    std::string mark(kOpen);
    mark += number ? kNumber : "";
    mark += name;
    mark += kClose;
    return mark;
}

void expand_marked_placeholders(Pattern& pattern) {
    for_each_nested_pattern(pattern, [](Pattern& nested) {
        // One text can become several elements, so a new list is built rather than editing the one
        // being walked.
        std::vector<PatternElement> elements;
        for (PatternElement& element : nested.elements) {
            if (const Text* text = std::get_if<Text>(&element); text && text->text.find(kOpen) != std::string::npos)
                expand_text(text->text, elements);
            else
                elements.push_back(std::move(element));
        }
        nested.elements = std::move(elements);
    });
}

void name_count_like_selector(Select& plural) {
    const auto selector = plural.selector.primary_var_name();
    if (!selector)
        return;
    // A copy, because renaming below writes to variables while this name is still compared and
    // assigned.
    const std::string name(*selector);
    for (SelectVariant& variant : plural.variants) {
        for (const PatternElement& element : variant.value.elements) {
            const auto* call = element.get_if<FunctionCall>();
            if (!call || call->name != "NUMBER")
                continue;
            if (const auto counted = primary_var_name(*call); counted && *counted != name)
                rename_variable(variant.value, std::string(*counted), name);
            // Only the first NUMBER call at the variant's top level decides, even when its name
            // already matches or it has no variable.
            break;
        }
    }
}

} // namespace tarvelin
