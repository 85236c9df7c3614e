/*
 * Parses the value of a message, term, attribute or variant by recursive descent, directly on the
 * caller's `Scanner`. `pattern` alternates runs of text with placeables, and a select expression
 * inside a placeable leads back to `pattern` for each variant. Text is first kept as raw source,
 * while `skip_text_lines` notes the smallest indentation; `finish_text` cleans it up once the end
 * is known. A rule that fails returns false at once, and the error stays recorded in the scanner.
 */
#include "syntax/fluent/pattern_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

namespace tarvelin::ftl {
namespace {

/// Rewrites a run of source text that spans lines: line feeds only, blank lines emptied, the others dedented.
std::string dedent(std::string_view source, std::size_t common_indent) {
    std::string text;
    Scanner in(source);
    while (true) {
        const std::size_t start = in.offset();
        in.skip_text();
        text += in.text_since(start);
        if (in.at_end())
            break;
        // Blank lines overwrite `indent`, so only the spaces before the next text count. With a
        // common indentation of 4, a line indented by 6 keeps 2. The subtraction cannot wrap,
        // because `skip_text_lines` took the minimum over these same lines.
        std::size_t indent = 0;
        while (in.take_line_break()) {
            text += '\n';
            indent = in.skip_spaces();
        }
        text.append(indent - common_indent, ' ');
    }
    return text;
}

/// Turns the source runs of a pattern into its text, and drops the blanks around the whole.
void finish_text(Pattern& pattern, std::optional<std::size_t> common_indent) {
    if (pattern.empty())
        return;
    // Unset when the pattern never went past its first line; the text then needs no dedenting.
    if (common_indent) {
        for (PatternElement& element : pattern) {
            if (auto* text = std::get_if<std::string>(&element))
                *text = dedent(*text, *common_indent);
        }
    }
    // If there are only line feeds, the search gives `npos` and everything is erased.
    if (auto* first = std::get_if<std::string>(&pattern.front()))
        first->erase(0, first->find_first_not_of('\n'));
    // Only spaces can trail, since the scan returns to the end of the last text line. For a text
    // of nothing but spaces, `npos + 1` wraps to 0 and all of it goes.
    if (auto* last = std::get_if<std::string>(&pattern.back()))
        last->erase(last->find_last_not_of(' ') + 1);
    // Comes last, as the trimming may have emptied an element. Callers rely on it when they test
    // `value.empty()` for a missing value.
    std::erase_if(pattern, [](const PatternElement& element) {
        const auto* text = std::get_if<std::string>(&element);
        return text && text->empty();
    });
}

/// Why the expression cannot be selected on; null when it can.
const char* selector_fault(const Expression& selector) {
    if (const auto* message = std::get_if<MessageReference>(&selector.node)) {
        return message->attribute ? "Message attributes can't be used as a selector"
                                  : "Message references can't be used as a selector";
    }
    // With an attribute, a term may be selected on.
    if (const auto* term = std::get_if<TermReference>(&selector.node); term && !term->attribute)
        return "Term references can't be used as a selector";
    if (std::holds_alternative<NestedPlaceable>(selector.node))
        return "Expected a simple expression as selector";
    return nullptr;
}

// Only lower-case letters rule a name out: `NUMBER` passes, `Number` does not.
bool is_function_name(std::string_view identifier) {
    return std::ranges::none_of(identifier, [](char c) { return c >= 'a' && c <= 'z'; });
}

/// One function per rule of the grammar, each filling its argument or returning false at the first error.
class PatternParser {
public:
    explicit PatternParser(Scanner& in) : in_(in) {}

    bool pattern(Pattern& result) {
        // Room for text, a placeholder and text again: one allocation where growing would take three.
        result.reserve(3);
        in_.skip_spaces();
        // Local to the call, so each variant's value is dedented by its own indentation.
        std::optional<std::size_t> common_indent;
        while (true) {
            const std::size_t start = in_.offset();
            skip_text_lines(common_indent);
            if (in_.offset() > start)
                result.emplace_back(std::string(in_.text_since(start)));
            if (in_.at('}'))
                return in_.fail("Unbalanced closing brace");
            if (!in_.at('{'))
                break;
            if (!placeable(result.emplace_back().emplace<Expression>()))
                return false;
        }
        finish_text(result, common_indent);
        return true;
    }

private:
    /// Skips to the next brace or the end of the pattern, noting the smallest indentation on the way.
    void skip_text_lines(std::optional<std::size_t>& common_indent) {
        for (in_.skip_text(); in_.at_line_end(); in_.skip_text()) {
            // Remembered so that the scan can return here when the next line turns out not to
            // belong to the pattern.
            const std::size_t line_end = in_.offset();
            in_.skip_blank_lines();
            const std::size_t indent = in_.skip_spaces();
            // A further line needs indentation and must not start like a variant, an attribute or
            // the end of a placeable. An opening brace continues the pattern even in the first
            // column.
            const bool is_text = indent > 0 && !in_.at('[') && !in_.at('*') && !in_.at('.') && !in_.at('}');
            if (!is_text && !in_.at('{')) {
                in_.move_to(line_end);
                return;
            }
            // The pattern's first line never counts. Further lines indented by 8 and 4 give 4.
            common_indent = std::min(indent, common_indent.value_or(indent));
        }
    }

    /// Runs a rule one level deeper.
    template <typename Node>
    bool nested(bool (PatternParser::*rule)(Node&), Node& result) {
        // Bounds the recursion, so that input with endless opening braces ends in an error instead
        // of exhausting the stack. Variant values use the same parser object and so share the
        // count.
        if (depth_ == kMaxNesting)
            return in_.fail("Expressions are nested too deeply");
        ++depth_;
        const bool parsed = (this->*rule)(result);
        --depth_;
        return parsed;
    }

    bool placeable(Expression& result) {
        return in_.expect('{') && nested(&PatternParser::placeable_content, result) && in_.expect('}');
    }

    bool placeable_content(Expression& result) {
        in_.skip_blank();
        // Faults in the selector are found only after it has been read, but are reported where it
        // begins.
        const std::size_t start = in_.offset();
        if (!inline_expression(result))
            return false;
        in_.skip_blank();
        // Only the arrow shows that the expression just read was a selector.
        if (!in_.at('-') || in_.peek(1) != '>') {
            const auto* term = std::get_if<TermReference>(&result.node);
            return !term || !term->attribute || in_.fail_at("Term attributes can't be used as a selector", start);
        }
        if (const char* fault = selector_fault(result))
            return in_.fail_at(fault, start);

        // The selector moves to the heap first, because `result` is then overwritten with the
        // select expression that owns it.
        SelectExpression select{std::make_unique<Expression>(std::move(result)), {}};
        in_.move_to(in_.offset() + 2);
        if (!variant_list(select.variants))
            return false;
        result = Expression{std::move(select)};
        return true;
    }

    bool variant_list(std::vector<Variant>& result) {
        in_.skip_spaces();
        if (!in_.take_line_break())
            return in_.fail(R"(Expected one of "\n | \r\n")");
        bool has_default = false;
        for (in_.skip_blank(); in_.at('*') || in_.at('['); in_.skip_blank()) {
            // The first `*` finds false and sets the flag, the second finds true. A plain `[` does
            // not touch it.
            if (in_.at('*') && std::exchange(has_default, true))
                return in_.fail("A select expression can only have one default variant");
            if (!variant(result.emplace_back()))
                return false;
        }
        return has_default || in_.fail("The select expression must have a default variant");
    }

    bool variant(Variant& result) {
        result.is_default = in_.take('*');
        if (!in_.expect('['))
            return false;
        in_.skip_blank();
        // The kind is stored beside the key because `key` holds text either way.
        result.key_is_number = in_.at_number();
        if (!(result.key_is_number ? in_.read_number(result.key) : in_.read_identifier(result.key)))
            return false;
        in_.skip_blank();
        return in_.expect(']') && pattern(result.value) && (!result.value.empty() || in_.fail("Expected a value"));
    }

    bool inline_expression(Expression& result) {
        // Literals come before `-`, which would otherwise take the sign of a number such as -1 for
        // the start of a term.
        if (at_literal())
            return literal(result);
        if (in_.take('$'))
            return in_.read_identifier(result.node.emplace<VariableReference>().name);
        if (in_.take('-'))
            return term_reference(result.node.emplace<TermReference>());
        if (in_.at_identifier())
            return message_reference_or_call(result);
        // Goes through `placeable`, so nested braces count towards the depth limit.
        if (in_.at('{'))
            return placeable(*(result.node.emplace<NestedPlaceable>().inner = std::make_unique<Expression>()));
        return in_.fail("Expected an inline expression");
    }

    bool literal(Expression& result) {
        return in_.at('"') ? in_.read_string(result.node.emplace<StringLiteral>().raw)
                           : in_.read_number(result.node.emplace<NumberLiteral>().raw);
    }

    bool term_reference(TermReference& result) {
        if (!in_.read_identifier(result.id) || !attribute_accessor(result.attribute))
            return false;
        // `-brand` leaves the arguments unset, whereas `-brand()` sets an empty list.
        return !take_after_blank('(') || nested(&PatternParser::arguments, result.arguments.emplace());
    }

    // A name alone does not tell a message from a function; the parenthesis after it decides.
    // `NUMBER($n)` becomes a call and `hello.title` a reference, while `hello($n)` is refused.
    bool message_reference_or_call(Expression& result) {
        const std::size_t start = in_.offset();
        MessageReference reference;
        if (!in_.read_identifier(reference.id) || !attribute_accessor(reference.attribute))
            return false;
        if (!take_after_blank('(')) {
            result.node = std::move(reference);
            return true;
        }
        if (reference.attribute || !is_function_name(reference.id))
            return in_.fail_at("Callee is not allowed here", start);
        auto& call = result.node.emplace<FunctionReference>();
        call.name = std::move(reference.id);
        return nested(&PatternParser::arguments, call.arguments);
    }

    // True without a dot; after a dot an identifier must follow.
    bool attribute_accessor(std::optional<std::string>& result) {
        return !in_.take('.') || in_.read_identifier(result.emplace());
    }

    /// The opening parenthesis has been read.
    bool arguments(CallArguments& result) {
        std::set<std::string> names;
        do {
            in_.skip_blank();
            // Ends an empty list and also one with a trailing comma, as in `(1, )`.
            if (in_.at(')'))
                break;
            if (!argument(result, names))
                return false;
        } while (take_after_blank(','));
        return in_.expect(')');
    }

    bool argument(CallArguments& result, std::set<std::string>& names) {
        const std::size_t start = in_.offset();
        Expression first;
        if (!inline_expression(first))
            return false;
        // The name of a named argument first reads as a message reference; the colon then gives it
        // away.
        auto* name = std::get_if<MessageReference>(&first.node);
        if (!name || name->attribute || !take_after_blank(':')) {
            result.positional.push_back(std::move(first));
            // `names` holds the named arguments seen so far, so `(a: 1, 2)` fails at the 2.
            return names.empty() || in_.fail_at("Positional arguments must come before named arguments", start);
        }
        // Copies the name into the set, so it can still be moved into the result below.
        if (!names.insert(name->id).second)
            return in_.fail_at(fmt::format("The \"{}\" argument appears twice", name->id), start);
        in_.skip_blank();
        if (!at_literal())
            return in_.fail("Expected a string or number literal");
        result.named.push_back({std::move(name->id), {}});
        return literal(result.named.back().value);
    }

    bool at_literal() const { return in_.at('"') || in_.at_number(); }

    bool take_after_blank(char c) {
        // Blanks are consumed even if `c` does not follow.
        in_.skip_blank();
        return in_.take(c);
    }

    Scanner& in_;
    int depth_ = 0;
};

} // namespace

// On success the scanner stands just after the pattern, with a following line break still unread.
// Each call counts its depth from 0.
bool parse_pattern(Scanner& in, Pattern& pattern) {
    return PatternParser(in).pattern(pattern);
}

} // namespace tarvelin::ftl
