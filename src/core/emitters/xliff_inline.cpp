#include "core/emitters/xliff_inline.h"

#include "base/overloaded.h"
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/variables.h"
#include "core/emitters/xml_file.h"

namespace tarvelin {
namespace {

std::string format_inline_expr(const InlineExpr& expr);

std::string format_call(const FunctionCall& call) {
    std::vector<std::string> arguments;
    for (const InlineExpr& argument : call.args)
        arguments.push_back(format_inline_expr(argument));
    for (const auto& [name, value] : call.options)
        arguments.push_back(name + ": " + format_inline_expr(value));
    return call.name + "(" + join(arguments, ", ") + ")";
}

std::string format_inline_expr(const InlineExpr& expr) {
    const auto reference = [](const auto& ref) { return ref.attribute ? ref.id + "." + *ref.attribute : ref.id; };
    return std::visit(Overloaded{
                          [](const Variable& variable) { return "$" + variable.name; },
                          [](const StringLiteral& literal) { return '"' + literal.text + '"'; },
                          [](const NumberLiteral& literal) { return literal.text; },
                          [](const FunctionCall& call) { return format_call(call); },
                          [&](const MessageRef& message) { return reference(message); },
                          [&](const TermRef& term) { return "-" + reference(term); },
                      },
                      expr);
}

InlineCode code_for(const Placeholder& placeholder, const EntryContext& context) {
    const std::string_view variable = placeholder.variable.value_or(kUnnamedVariable);
    const std::string equiv = fmt::format("{{${}}}", variable);
    if (!placeholder.call)
        return {fmt::format("var:{}", variable), equiv, equiv};

    const FunctionCall& call = *placeholder.call;
    context.warn(WarningCode::LossyFunctionCall,
                 "function '{0}' in '{key}' is emitted as an opaque XLIFF <ph> placeholder",
                 context.written_function(call));
    return {fmt::format("fn:{}:{}", call.name, variable), xml_safe("{" + format_call(call) + "}", context), equiv};
}

} // namespace

std::string InlineContent::outline() const {
    return join(texts, "X");
}

InlineContent collect_inline_chunks(PatternView pattern, const EntryContext& context) {
    InlineContent content;
    walk_flat_pattern(
        pattern, context, [&](std::string_view text) { content.texts.back() += xml_safe(text, context); },
        [&](const Placeholder& placeholder) {
            content.codes.push_back(code_for(placeholder, context));
            content.texts.emplace_back();
        });
    return content;
}

void UnitCodeTable::bind_chunks(InlineContent& content) {
    std::unordered_map<std::string_view, std::size_t> uses;
    for (InlineCode& code : content.codes) {
        const auto data = data_entries_.insert(code.data).first;
        code.data_id = static_cast<std::size_t>(data - data_entries_.begin()) + 1;

        std::vector<std::size_t>& ids = ids_by_key_[code.key];
        const std::size_t use = uses[code.key]++;
        if (use == ids.size())
            ids.push_back(++last_id_);
        code.id = ids[use];
    }
}

} // namespace tarvelin
