/*
 * Formats a pattern by evaluating its tree recursively: `format` joins the texts of the elements,
 * and the `evaluate` overloads turn each node into a `Value`. References and selects lead back
 * into `format`. One `Formatter` serves one run and carries the arguments of the current term, the
 * number of references followed and the errors met. A problem adds an error and gives an empty
 * value, so the rest of the pattern is still formatted.
 */
#include "core/status/fluent_runtime.h"

#include "base/text.h"
#include "core/model/fluent_escapes.h"
#include "core/status/plural_category.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

namespace tarvelin {
namespace {

/// Ends cycles and runaway expansion alike; no interface string comes near it.
constexpr int kMaxReferences = 100;

/// What an expression evaluates to: the text it shows and, for a number, its value.
struct Value {
    std::string text;
    // Set only for numbers; it decides whether `matches` compares by value and plural category or
    // by text.
    std::optional<double> number{};
};

/// The shortest decimal that reads back as the number: "3" and "1.5", never an exponent or a group separator.
Value number_value(double number) {
    // Room for 616 characters: in fixed notation the largest double has 309 digits and the
    // smallest takes under 330 characters, so the result fits and the error code is not looked at.
    std::array<char, 2 * std::numeric_limits<double>::max_exponent10> digits;
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), number, std::chars_format::fixed).ptr;
    return {std::string(digits.data(), end), number};
}

class Formatter {
public:
    Formatter(const LocaleResource& resource, const MessageArgs& args) : resource_(resource), args_(args) {}

    FormattedPattern run(const Pattern& pattern) && {
        // Formatting fills `errors_`, so it has to be finished before they are moved out.
        std::string text = format(pattern);
        return {std::move(text), std::move(errors_)};
    }

private:
    std::string format(const Pattern& pattern) {
        std::string text;
        for (const PatternElement& element : pattern.elements)
            text += visit_element([this](const auto& node) { return evaluate(node); }, element).text;
        return text;
    }

    Value value_of(const InlineExpr& expr) {
        return std::visit([this](const auto& node) { return evaluate(node); }, expr);
    }

    Value evaluate(const Text& text) { return {text.text}; }
    Value evaluate(const StringLiteral& literal) { return {decode_fluent_escapes(literal.text)}; }
    // Keeps the literal as written: 1.0 shows as "1.0" but selects as the number 1.
    Value evaluate(const NumberLiteral& literal) { return {literal.text, parse_number<double>(literal.text)}; }

    // Fluent has neither.
    Value evaluate(const Match&) { return {}; }
    Value evaluate(const Markup&) { return {}; }

    Value evaluate(const Variable& variable) {
        // A term's parameters are optional: without one, its select takes the default.
        if (term_args_) {
            const InlineExpr* literal = find_named(*term_args_, variable.name);
            // A missing argument is no error: `{$case}` comes out as text without a number, which
            // the select then finds no variant for.
            return literal ? value_of(*literal) : Value{"{$" + variable.name + '}'};
        }
        // Searched from the back, so the last of several arguments with the same name wins.
        const auto arg =
            std::ranges::find(args_.rbegin(), args_.rend(), variable.name, &MessageArgs::value_type::first);
        if (arg == args_.rend())
            return error("unknown variable: $" + variable.name);
        const auto* number = std::get_if<double>(&arg->second.value);
        return number ? number_value(*number) : Value{std::get<std::string>(arg->second.value)};
    }

    Value evaluate(const FunctionCall& call) {
        if (call.name != "NUMBER")
            return error("unknown function: " + call.name + "()");
        if (call.args.empty())
            return error("NUMBER() needs an argument");
        // Only the first argument counts, and options are not read. A text that spells a number,
        // such as "5", becomes one and can then select by plural category; a value that is a
        // number already keeps its spelling.
        Value value = value_of(call.args.front());
        const auto spelled = value.number ? std::nullopt : parse_number<double>(value.text);
        return spelled ? number_value(*spelled) : value;
    }

    Value evaluate(const MessageRef& ref) {
        const Pattern* pattern = resource_.find_pattern(ref);
        // A message referred to from inside a term still sees that term's arguments.
        return pattern ? follow(*pattern, term_args_) : error("unknown message: " + ref.id);
    }

    Value evaluate(const TermRef& ref) {
        const Pattern* pattern = resource_.find_pattern(ref);
        // Even an empty argument list gives a pointer that is not null, so the caller's own
        // arguments stay hidden from the term.
        return pattern ? follow(*pattern, &ref.args) : error("unknown term: -" + ref.id);
    }

    Value evaluate(const Select& select) {
        const Value selector = value_of(select.selector);
        // The first match in written order wins: for 1 in English, both [1] and [one] match, and
        // whichever stands first is taken.
        auto chosen = std::ranges::find_if(select.variants, [&](const auto& v) { return matches(v.key, selector); });
        if (chosen == select.variants.end())
            chosen = std::ranges::find_if(select.variants, &SelectVariant::is_default);
        return chosen != select.variants.end() ? Value{format(chosen->value)} : error("no default variant");
    }

    bool matches(const VariantKey& key, const Value& selector) const {
        // Without the first test, a text selector and a key that fails to parse would both be
        // empty and count as equal.
        if (key.is_number())
            return selector.number && selector.number == parse_number<double>(key.text);
        return key.text == (selector.number ? plural_category(resource_.locale, *selector.number) : selector.text);
    }

    Value follow(const Pattern& pattern, const NamedExprs* term_args) {
        // The count never goes down, so it limits the references of the whole run, not their
        // depth. The 101st gives the one error; later ones give nothing, which keeps a cycle from
        // flooding the list.
        if (++references_ > kMaxReferences)
            return references_ == kMaxReferences + 1 ? error("cyclic or too many references") : Value{};
        // Swapped for this pattern only and put back below, so that what follows the reference in
        // the outer pattern sees its own arguments again.
        const NamedExprs* outer_args = std::exchange(term_args_, term_args);
        Value value{format(pattern)};
        term_args_ = outer_args;
        return value;
    }

    Value error(std::string problem) {
        errors_.push_back(std::move(problem));
        return {};
    }

    const LocaleResource& resource_;
    const MessageArgs& args_;
    /// The arguments of the term being formatted, which the syntax allows to be literals only; null outside terms.
    const NamedExprs* term_args_ = nullptr;
    int references_ = 0;
    std::vector<std::string> errors_;
};

} // namespace

FormattedPattern format_fluent_pattern(const Pattern& pattern, const LocaleResource& resource,
                                       const MessageArgs& args) {
    return Formatter(resource, args).run(pattern);
}

} // namespace tarvelin
