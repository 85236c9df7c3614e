#pragma once

#include "base/boxed.h"
#include "base/small_vector.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tarvelin {

// The order of the alternatives and enumerators in this file is a stored format: see entry_codec.h.

struct InlineExpr;
struct NamedExpr;
struct PatternElement;
struct SelectVariant;
struct MatchVariant;

/// Named options or arguments in source order. Add to it with `set_named`, which keeps the names unique.
using NamedExprs = std::vector<NamedExpr>;

/// Literal message text.
struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
};

/// A reference to a variable, named without its sigil.
struct Variable {
    std::string name;
    bool operator==(const Variable&) const = default;
};

/// A quoted literal. One read from Fluent keeps its escapes: see `decode_fluent_escapes`.
struct StringLiteral {
    std::string text;
    bool operator==(const StringLiteral&) const = default;
};

/// A number, exactly as the source spells it.
struct NumberLiteral {
    std::string text;
    bool operator==(const NumberLiteral&) const = default;
};

/// A formatting function. MessageFormat 2 names are held as `canonical_function_name` gives them.
struct FunctionCall {
    std::string name;
    std::vector<InlineExpr> args;
    NamedExprs options;
    /// The name as a MessageFormat 2 source wrote it, without its colon, where `name` does not give it back: "integer"
    /// for "NUMBER". Empty otherwise. It names the call to the user; what the call does is `name`'s alone, which is
    /// why `same_meaning` leaves it out.
    std::string written_name{};
    bool operator==(const FunctionCall&) const = default;
};

/// A reference to another message of the locale, or to one of its attributes.
struct MessageRef {
    std::string id;
    std::optional<std::string> attribute{};
    bool operator==(const MessageRef&) const = default;
};

/// A reference to a Fluent term, named without its "-".
struct TermRef {
    std::string id;
    std::optional<std::string> attribute{};
    NamedExprs args;
    bool operator==(const TermRef&) const = default;
};

/// An expression in a placeholder, a selector, an argument or an option value.
struct InlineExpr : std::variant<Variable, StringLiteral, NumberLiteral, FunctionCall, MessageRef, TermRef> {
    using variant::variant;

    /// The variable this expression is about: its own name, or the first found in a call's positional arguments.
    std::optional<std::string_view> primary_var_name() const;
};

struct NamedExpr {
    std::string name;
    InlineExpr value;
    bool operator==(const NamedExpr&) const = default;
};

/// The key of a variant. MessageFormat 2's catch-all `*` is the identifier "other" on a variant marked default; among
/// the keys of a variant of several selectors, which is marked only when every key is `*`, it is a catch-all key
/// whose text is "other", so that `one *` and `one other` stay apart.
struct VariantKey {
    enum class Kind { Identifier, Number, CatchAll };

    Kind kind = Kind::Identifier;
    std::string text;

    static VariantKey identifier(std::string text) { return {Kind::Identifier, std::move(text)}; }
    static VariantKey number(std::string text) { return {Kind::Number, std::move(text)}; }
    static VariantKey catch_all() { return {Kind::CatchAll, "other"}; }

    bool is_number() const { return kind == Kind::Number; }
    bool is_catch_all() const { return kind == Kind::CatchAll; }
    /// Whether the text is zero, one, two, few, many or other.
    bool is_cldr_plural_keyword() const;
    bool operator==(const VariantKey&) const = default;
};

/// A choice between variants by one selector.
struct Select {
    InlineExpr selector;
    std::vector<SelectVariant> variants;
    bool operator==(const Select&) const = default;
};

/// A choice between variants by several selectors.
struct Match {
    std::vector<InlineExpr> selectors;
    std::vector<MatchVariant> variants;
    bool operator==(const Match&) const = default;
};

enum class MarkupKind { Open, Standalone, Close };

/// A MessageFormat 2 markup tag.
struct Markup {
    std::string name;
    MarkupKind kind = MarkupKind::Open;
    NamedExprs options;
    bool operator==(const Markup&) const = default;
};

namespace detail {

template <class T>
T& unboxed(T& kind) {
    return kind;
}
template <class T>
const T& unboxed(const T& kind) {
    return kind;
}
template <class T>
T& unboxed(Boxed<T>& kind) {
    return *kind;
}
template <class T>
const T& unboxed(const Boxed<T>& kind) {
    return *kind;
}

} // namespace detail

/// One piece of a pattern: text, an expression standing as a placeholder, a choice or markup. Nearly every element is
/// text or a variable: the other kinds, up to four times their size, are boxed, and an element is as small as a text.
/// Read any kind as itself with `holds`, `get_if`, `get` and `visit_element`, boxed or not.
struct PatternElement : std::variant<Text, Variable, StringLiteral, NumberLiteral, Boxed<FunctionCall>,
                                     Boxed<MessageRef>, Boxed<TermRef>, Boxed<Select>, Boxed<Match>, Boxed<Markup>> {
    using variant::variant;

    template <class Kind>
    bool holds() const noexcept {
        return std::holds_alternative<Held<Kind>>(*this);
    }
    template <class Kind>
    const Kind* get_if() const noexcept {
        const auto* held = std::get_if<Held<Kind>>(this);
        return held ? &detail::unboxed(*held) : nullptr;
    }
    template <class Kind>
    Kind* get_if() noexcept {
        auto* held = std::get_if<Held<Kind>>(this);
        return held ? &detail::unboxed(*held) : nullptr;
    }
    template <class Kind>
    const Kind& get() const {
        return detail::unboxed(std::get<Held<Kind>>(*this));
    }
    template <class Kind>
    Kind& get() {
        return detail::unboxed(std::get<Held<Kind>>(*this));
    }

private:
    /// The alternative that holds a `Kind`: itself or its box.
    template <class Kind>
    using Held = std::conditional_t<std::is_same_v<Kind, Text> || std::is_same_v<Kind, Variable> ||
                                        std::is_same_v<Kind, StringLiteral> || std::is_same_v<Kind, NumberLiteral>,
                                    Kind, Boxed<Kind>>;
};

/// `std::visit` on an element, whose visitor sees each kind as itself, never its box.
template <class Visitor, class Element>
requires std::is_same_v<std::remove_cvref_t<Element>, PatternElement>
decltype(auto) visit_element(Visitor&& visitor, Element&& element) {
    return std::visit(
        [&visitor](auto& kind) -> decltype(auto) { return visitor(detail::unboxed(kind)); },
        static_cast<std::conditional_t<std::is_const_v<std::remove_reference_t<Element>>,
                                       const PatternElement::variant&, PatternElement::variant&>>(element));
}

/// A message body. Most hold one element, which needs no block of its own.
struct Pattern {
    SmallVector<PatternElement, 1> elements;
    bool operator==(const Pattern&) const = default;
};

struct SelectVariant {
    VariantKey key;
    bool is_default = false;
    Pattern value;
    bool operator==(const SelectVariant&) const = default;
};

struct MatchVariant {
    /// One key per selector.
    std::vector<VariantKey> keys;
    /// Set when every key is the catch-all.
    bool is_default = false;
    Pattern value;
    bool operator==(const MatchVariant&) const = default;
};

/// The placeholder that shows `expr`.
PatternElement to_element(InlineExpr expr);

/// The expression of a placeholder; none for text, choices and markup.
std::optional<InlineExpr> to_inline_expr(const PatternElement& element);

/// The first variable among the call's positional arguments, nested calls included.
std::optional<std::string_view> primary_var_name(const FunctionCall& call);

/// Appends `name`, or replaces its value in place when it is already there.
void set_named(NamedExprs& exprs, std::string name, InlineExpr value);

/// The value of `name`, or null.
const InlineExpr* find_named(const NamedExprs& exprs, std::string_view name);

/// Appends text to the pattern, joining it to a text that already ends it.
void append_text(Pattern& pattern, std::string_view text);

/// Whether two expressions do the same: as `==`, but for the names their calls were written with.
bool same_meaning(const InlineExpr& one, const InlineExpr& other);
bool same_meaning(const FunctionCall& one, const FunctionCall& other);

/// A MessageFormat 2 function that the model holds under another name. The first of each name is the one that
/// `written_mf2_function` gives back for a call that keeps no name of its own.
struct Mf2FunctionAlias {
    std::string_view written;
    std::string_view name;
};

/// Every MessageFormat 2 function that the model holds under another name.
std::span<const Mf2FunctionAlias> mf2_function_aliases();

/// The model's name for a MessageFormat 2 function: "NUMBER", "DATETIME", or the name without its colon.
std::string canonical_function_name(std::string_view name);

/// What a call to the MessageFormat 2 function `name` keeps as its `written_name`.
std::string mf2_written_name(std::string_view name);

/// A call as MessageFormat 2 writes it: ":integer" as written, ":number" for a NUMBER that no source wrote.
std::string written_mf2_function(const FunctionCall& call);

} // namespace tarvelin
