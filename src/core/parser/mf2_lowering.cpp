/*
 * Turns a parsed MessageFormat 2 message into a pattern of the model, replacing uses of declared
 * variables by the expressions they were declared as. Declarations are lowered first and stored by
 * name; then the body becomes a run of elements, a `Select` for one selector or a `Match` for
 * several. Inlined copies are paid from one budget for the whole message, and once it is overrun
 * the message gives no pattern. `lower_mf2_select` takes a shorter way for plain selections and
 * has to keep giving the same result as `Lowering`.
 */
#include "core/parser/mf2_lowering.h"

#include "base/ordered_map.h"
#include "base/overloaded.h"
#include "base/text.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace tarvelin {
namespace {

// Declarations that each use the previous one twice double the result with every line, so inlining has a budget.
constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kInlinedBytesPerSourceByte = 1024;
constexpr std::size_t kMaxInlinedBytes = 16 << 20;

/// What one copy of an expression costs.
struct Weight {
    std::size_t bytes = 0;
    std::size_t depth = 0;
};

// Adds up the size of each node and of the strings it holds, children included. A leaf has depth 1
// and a call is one deeper than its deepest child, so `$n :number` weighs two nodes plus its
// names, at depth 2.
Weight weigh(const InlineExpr& expr) {
    Weight weight{sizeof(InlineExpr), 1};
    const auto add_child = [&weight](const InlineExpr& child, std::size_t name_size) {
        const Weight inner = weigh(child);
        weight = {weight.bytes + name_size + inner.bytes, std::max(weight.depth, inner.depth + 1)};
    };
    if (const auto* call = std::get_if<FunctionCall>(&expr)) {
        weight.bytes += call->name.size() + call->written_name.size();
        for (const InlineExpr& argument : call->args)
            add_child(argument, 0);
        for (const NamedExpr& option : call->options)
            add_child(option.value, option.name.size());
    } else if (const auto* variable = std::get_if<Variable>(&expr)) {
        weight.bytes += variable->name.size();
    } else if (const auto* string = std::get_if<StringLiteral>(&expr)) {
        weight.bytes += string->text.size();
    } else if (const auto* number = std::get_if<NumberLiteral>(&expr)) {
        weight.bytes += number->text.size();
    }
    return weight;
}

// Takes at most one minus and then digits alone: `-5` and `007` pass, while an empty text, `-`,
// `+5` and `1.5` do not.
bool is_integer(std::string_view text) {
    const std::string_view digits = strip_prefix(text, "-").value_or(text);
    return !digits.empty() && std::ranges::all_of(digits, is_ascii_digit);
}

/// None is the catch-all.
template <class Key>
VariantKey lower_variant_key(std::optional<Key>& key) {
    // A written key `other` gives the same identifier, so a `SelectVariant` also carries a flag
    // that marks the catch-all.
    if (!key)
        return VariantKey::identifier("other");
    std::string text(std::move(*key));
    return is_integer(text) ? VariantKey::number(std::move(text)) : VariantKey::identifier(std::move(text));
}

MarkupKind lower_markup_kind(mf2::MarkupKind kind) {
    if (kind == mf2::MarkupKind::Open)
        return MarkupKind::Open;
    return kind == mf2::MarkupKind::Close ? MarkupKind::Close : MarkupKind::Standalone;
}

/// An expression that a declaration gives its variable.
struct Declared {
    InlineExpr value;
    Weight weight;
};

/// The bytes that inlining may add to a message whose source is that long.
std::size_t inlining_budget(std::size_t source_size) {
    // 100 bytes of source allow 102,400 more; from 16,384 bytes on the fixed limit of 16 MiB
    // holds.
    return std::min(source_size * kInlinedBytesPerSourceByte, kMaxInlinedBytes);
}

/// What a use of the variable `name` lowers to: the expression it was declared as, if it was, inlined while the budget
/// lasts; once it is spent, `over_budget` is set.
InlineExpr inline_variable(const Declared* declared, std::string name, std::size_t& budget, bool& over_budget) {
    // An expression of depth 31 is the deepest that is copied, as its use may sit inside one more
    // call. No declared value therefore grows beyond depth 32, which also bounds the recursion in
    // `weigh`.
    if (declared && (declared->weight.bytes > budget || declared->weight.depth >= kMaxDepth))
        over_budget = true;
    // Once the budget is overrun even small declarations stay bare variables, which stops the
    // growth; `Lowering::lower` then discards the result.
    if (!declared || over_budget)
        return Variable{std::move(name)};
    // Not above the budget, as checked, so the unsigned difference cannot wrap.
    budget -= declared->weight.bytes;
    return declared->value;
}

// The declared options go with the declared function: after `.input {$n :number
// minimumFractionDigits=2}`, `{$n :integer}` gives one call with `$n` as its argument and no
// options. An operand of another kind becomes the argument itself; without an operand the call has
// none.
InlineExpr lower_function_call(std::optional<InlineExpr> operand, std::string_view function, NamedExprs options) {
    FunctionCall call{canonical_function_name(function), {}, std::move(options), mf2_written_name(function)};
    // An annotation on a declared variable replaces the declared function.
    if (auto* declared = operand ? std::get_if<FunctionCall>(&*operand) : nullptr)
        call.args = std::move(declared->args);
    else if (operand)
        call.args.push_back(std::move(*operand));
    return call;
}

/// The declarations of a message by name. Most messages have one or two, which a short list finds as fast as a map
/// and without allocating; a map holds those beyond it.
class Declarations {
public:
    // A name already held is overwritten where it stands, so it is never in both the list and the
    // map, and later uses see the newest declaration.
    void insert_or_assign(std::string name, Declared declared) {
        if (Declared* known = find(name))
            *known = std::move(declared);
        else if (listed_size_ < listed_.size())
            listed_[listed_size_++] = {std::move(name), std::move(declared)};
        else
            mapped_.insert_or_assign(std::move(name), std::move(declared));
    }

    Declared* find(std::string_view name) {
        for (std::size_t i = 0; i < listed_size_; ++i) {
            if (listed_[i].first == name)
                return &listed_[i].second;
        }
        return mapped_.empty() ? nullptr : find_value(mapped_, name);
    }

private:
    std::array<std::pair<std::string, Declared>, 4> listed_;
    std::size_t listed_size_ = 0;
    StringMap<Declared> mapped_;
};

/// Moves the texts out of the syntax tree it is given.
class Lowering {
public:
    explicit Lowering(std::size_t source_size) : budget_(inlining_budget(source_size)) {}

    std::optional<Pattern> lower(mf2::Message& message) {
        // In source order, so each sees just the ones above it; a name declared further down stays
        // a bare variable there.
        for (mf2::Declaration& declaration : message.declarations)
            declare(declaration);
        Pattern pattern;
        if (auto* matcher = std::get_if<mf2::Matcher>(&message.body))
            pattern.elements.push_back(matcher->selectors.size() == 1 ? lower_select(*matcher) : lower_match(*matcher));
        else
            pattern = lower_mf2_pattern(std::get<mf2::Pattern>(message.body));
        // Checked once at the end: a pattern in which some uses were left uninlined would not say
        // what the message says.
        return over_budget_ ? std::nullopt : std::optional(std::move(pattern));
    }

private:
    void declare(mf2::Declaration& declaration) {
        std::string& name = declaration.variable.name;
        if (declaration.kind == mf2::DeclarationKind::Local)
            return declare_as(std::move(name), lower_mf2_expression(declaration.value));
        // `.input {$n}` without a function adds nothing, and `$n` needs no replacement.
        if (mf2::Function* function = declaration.value.function ? &*declaration.value.function : nullptr)
            declare_input(std::move(name), function->name, lower_options(function->options));
    }

    void declare_input(std::string name, std::string_view function, NamedExprs options) {
        // The argument is the variable itself, not looked up: it stands for the value passed in
        // from outside.
        InlineExpr value = lower_function_call(Variable{name}, function, std::move(options));
        declare_as(std::move(name), std::move(value));
    }

    void declare_as(std::string name, InlineExpr value) {
        const Weight weight = weigh(value);
        declared_.insert_or_assign(std::move(name), Declared{std::move(value), weight});
    }

    PatternElement lower_select(mf2::Matcher& matcher) {
        Select select{resolve_variable(std::move(matcher.selectors.front().name))};
        for (mf2::Variant& variant : matcher.variants) {
            mf2::Key& key = variant.keys.front();
            // Moving a key's text out leaves the optional engaged, so `has_value` still tells a
            // written key from the catch-all.
            select.variants.push_back({lower_variant_key(key), !key.has_value(), lower_mf2_pattern(variant.pattern)});
        }
        return select;
    }

    PatternElement lower_match(mf2::Matcher& matcher) {
        Match match;
        for (mf2::Variable& selector : matcher.selectors)
            match.selectors.push_back(resolve_variable(std::move(selector.name)));
        for (mf2::Variant& variant : matcher.variants) {
            MatchVariant& lowered = match.variants.emplace_back();
            // The default has a catch-all for every selector: `* *` is one, `one *` is not. Its
            // keys are of the catch-all kind, where a `Select` uses `other`.
            lowered.is_default = std::ranges::none_of(variant.keys, &mf2::Key::has_value);
            for (mf2::Key& key : variant.keys)
                lowered.keys.push_back(key ? lower_variant_key(key) : VariantKey::catch_all());
            lowered.value = lower_mf2_pattern(variant.pattern);
        }
        return match;
    }

    Pattern lower_mf2_pattern(mf2::Pattern& parts) {
        const Overloaded lower_part{
            [](std::string& text) -> PatternElement { return Text{std::move(text)}; },
            [this](mf2::Expression& expression) { return to_element(lower_mf2_expression(expression)); },
            [this](mf2::Markup& markup) -> PatternElement {
                return Markup{std::move(markup.name), lower_markup_kind(markup.kind), lower_options(markup.options)};
            }};
        Pattern pattern;
        pattern.elements.reserve(parts.size());
        for (mf2::PatternPart& part : parts)
            pattern.elements.push_back(std::visit(lower_part, part));
        return pattern;
    }

    InlineExpr lower_mf2_expression(mf2::Expression& expression) {
        std::optional<InlineExpr> operand;
        if (expression.operand)
            operand = lower_operand(*expression.operand);
        // MessageFormat 2 has no expression with neither operand nor function, which the
        // dereference relies on.
        if (!expression.function)
            return std::move(*operand);
        mf2::Function& function = *expression.function;
        return lower_function_call(std::move(operand), function.name, lower_options(function.options));
    }

    NamedExprs lower_options(std::vector<mf2::Option>& options) {
        NamedExprs lowered;
        for (mf2::Option& option : options)
            set_named(lowered, std::move(option.name), lower_operand(option.value));
        return lowered;
    }

    InlineExpr lower_operand(mf2::Operand& operand) {
        if (auto* variable = std::get_if<mf2::Variable>(&operand))
            return resolve_variable(std::move(variable->name));
        std::string& text = std::get<mf2::Literal>(operand).value;
        // `{5}` gives a number and `{1.5}` a string; either keeps its text as written.
        if (is_integer(text))
            return NumberLiteral{std::move(text)};
        return StringLiteral{std::move(text)};
    }

    InlineExpr resolve_variable(std::string name) {
        const Declared* declared = declared_.find(name);
        return inline_variable(declared, std::move(name), budget_, over_budget_);
    }

    Declarations declared_;
    std::size_t budget_;
    bool over_budget_ = false;
};

} // namespace

std::optional<Pattern> lower_mf2_message(mf2::Message message, std::size_t source_size) {
    return Lowering(source_size).lower(message);
}

bool lower_mf2_select(const mf2::PlainSelect& plain, std::size_t source_size, Pattern& into) {
    // Its one declaration is what the selector and each placeholder of its variable stand for: lowered as the parser's
    // tree would be, without the table of declarations that a message of any shape needs. Every use of it weighs the
    // same, so the budget is known before anything is built, and the choice is built once, in the box that `into`
    // takes.
    InlineExpr declared = lower_function_call(Variable{std::string(plain.variable)}, plain.function, {});
    const Weight weight = weigh(declared);
    // One for the selector and one for each placeholder of the variable: with `{$n}` in two
    // variants that makes three. Comparing the product with the budget gives the same answer as
    // taking off each use in turn.
    const std::size_t uses = 1 + static_cast<std::size_t>(std::ranges::count_if(plain.parts, [&](const auto& part) {
                                 return part.is_variable && part.text == plain.variable;
                             }));
    // Decided before `into` is touched, which leaves it unchanged on failure.
    if (weight.depth >= kMaxDepth || weight.bytes * uses > inlining_budget(source_size))
        return false;

    Boxed<Select> select;
    select->variants.reserve(plain.variants.size());
    for (const mf2::PlainSelect::Variant& variant : plain.variants) {
        // A copy, as `plain` is constant and `lower_variant_key` takes a key it may move from.
        std::optional<std::string_view> key = variant.key;
        SelectVariant& lowered = select->variants.emplace_back(SelectVariant{lower_variant_key(key), !key});
        const std::span<const mf2::PlainPart> parts = plain.parts_of(variant);
        lowered.value.elements.reserve(parts.size());
        for (const mf2::PlainPart& part : parts) {
            if (!part.is_variable)
                lowered.value.elements.emplace_back(Text{std::string(part.text)});
            else if (part.text == plain.variable)
                lowered.value.elements.emplace_back(Boxed<FunctionCall>(std::get<FunctionCall>(declared)));
            else
                lowered.value.elements.emplace_back(Variable{std::string(part.text)});
        }
    }
    // Moved last, since the placeholders above are copied from `declared`.
    select->selector = std::move(declared);
    into.elements.clear();
    into.elements.emplace_back(std::move(select));
    return true;
}

} // namespace tarvelin
