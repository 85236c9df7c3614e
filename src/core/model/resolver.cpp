/*
 * Builds the pattern a target gets: references to messages and terms are replaced by the content
 * they name, markup is dropped where the target cannot hold it, and Fluent escapes are decoded for
 * other formats. One recursive walk appends to an output pattern and shares its path of open
 * references and its size budget across all nested patterns. A reference that is cyclic, missing
 * or over the limits becomes literal text, with a warning. Two read-only finders answer beforehand
 * whether the walk could change or report anything, and whether a pattern has references; the
 * first has to be kept in step with the walk.
 */
#include "core/model/resolver.h"

#include "core/model/fluent_escapes.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvelin {
namespace {

// Forty messages that each use the one before twice would fill the memory, and a long chain the stack.
constexpr std::size_t kMaxDepth = 100;
// Pieces without text reach this after 32,768 visits of 32 each, so messages that double at each
// step are stopped after about fifteen steps.
constexpr std::size_t kMaxInlinedSize = 1 << 20;
/// What anything visited counts beside its text, so that references to empty messages are not free.
constexpr std::size_t kVisitSize = 32;

// Asked by both the walk and `ChangeFinder`, so that they agree on which targets lose markup.
bool keeps_markup(const ResolveContext& context) {
    return context.target_format == TargetFormat::Mf2 || context.target_format == TargetFormat::NextIntl;
}

bool is_fluent_target(const ResolveContext& context) {
    return context.target_format == TargetFormat::Fluent;
}

// A Fluent target takes the literals with their escapes as the source wrote them, so only other
// targets get them decoded.
bool decodes_escapes(const ResolveContext& context) {
    return context.resource.format == SourceFormat::Fluent && !is_fluent_target(context);
}

std::string qualified(const std::string& id, const std::optional<std::string>& attribute) {
    return attribute ? id + '.' + *attribute : id;
}

/// One resolution: the references on the current path and how much they have brought in.
class Resolver {
public:
    // The path starts with the entry itself, so a reference back to it is already a cycle.
    explicit Resolver(const ResolveContext& context)
        : context_(context), path_{fmt::format("msg:{}", context.message_id)} {}

    // Also called for each variant of a choice, which needs a pattern of its own; path, depth and
    // size carry on from the enclosing walk.
    Pattern resolve(const Pattern& pattern) {
        Pattern resolved;
        resolve_into(pattern, resolved);
        return resolved;
    }

private:
    /// The pattern being walked: each reports isolates and markup at most once.
    struct Level {
        Pattern& out;
        // An inlined reference gets a new level although it writes to the same output, so markup
        // stripped from it is reported separately.
        bool markup_reported = false;
    };

    void resolve_into(const Pattern& pattern, Pattern& out) {
        Level level{out};
        // Variants of a choice add to the depth just as references do.
        ++depth_;
        // References, choices, text and markup have overloads of their own; variables, literals
        // and calls convert to `InlineExpr` and go to the overload that takes one.
        for (const PatternElement& element : pattern.elements)
            visit_element([&](const auto& kind) { add(kind, level); }, element);
        --depth_;
    }

    // Isolates and other invisible controls are text like any other: a writer that cannot hold one says so.
    void add(const Text& text, Level& level) {
        count(text.text);
        // Joining matters here: "Hi " followed by a reference to a message "Bob" becomes the
        // single text "Hi Bob".
        append_text(level.out, text.text);
    }

    void add(const MessageRef& ref, Level& level) {
        const std::string name = qualified(ref.id, ref.attribute);
        std::string key = "msg:" + name;
        const Pattern* target = context_.resource.find_pattern(ref);
        // Counted before any check, so a reference that fails uses up budget as well.
        count(key);
        if (is_on_path(key)) {
            context_.warn(WarningCode::CyclicReference, fmt::format("cyclic message reference to '{}'", key));
        } else if (!target) {
            context_.warn(WarningCode::UnresolvedMessageReference,
                          fmt::format("unresolved message reference '{}' in locale '{}'", name, context_.locale));
        } else if (inline_reference(std::move(key), *target, level.out)) {
            return;
        }
        // Reached after a cycle, a missing target or a limit. The output shows the id alone: a
        // reference to the attribute "title" of "greeting" leaves "{greeting}".
        append_text(level.out, '{' + ref.id + '}');
    }

    void add(const TermRef& ref, Level& level) {
        if (!ref.args.empty() && !is_fluent_target(context_)) {
            // Only a warning: the term is still looked up and inlined below, and its arguments
            // take no part in that.
            context_.warn(WarningCode::ParameterizedTermReference,
                          fmt::format("parameterized term reference '-{}' cannot be evaluated dynamically in {}; "
                                      "using default term value",
                                      ref.id, label()));
        }
        // The prefix keeps a message and a term with the same id apart, so a message "brand" may
        // use the term "-brand" without seeming cyclic.
        std::string key = "term:" + qualified(ref.id, ref.attribute);
        const Pattern* target = context_.resource.find_pattern(ref);
        count(key);
        if (is_on_path(key)) {
            context_.warn(WarningCode::CyclicReference, fmt::format("cyclic term reference to '-{}'", ref.id));
        } else if (!target) {
            context_.warn(WarningCode::UnresolvedTermReference, fmt::format("unresolved term reference '-{}'", ref.id));
        } else if (inline_reference(std::move(key), *target, level.out)) {
            return;
        }
        append_text(level.out, "{-" + ref.id + '}');
    }

    void add(const Select& select, Level& level) {
        Select resolved{select.selector};
        // Works on the copy, as decoding changes literals in place and the source pattern must
        // stay as it is.
        adopt(resolved.selector);
        for (const SelectVariant& variant : select.variants) {
            count(variant.key.text);
            // Text in a variant never joins text outside the choice, since each variant is
            // resolved into a fresh pattern.
            resolved.variants.push_back({variant.key, variant.is_default, resolve(variant.value)});
        }
        level.out.elements.emplace_back(std::move(resolved));
    }

    void add(const Match& match, Level& level) {
        Match resolved{match.selectors};
        for (InlineExpr& selector : resolved.selectors)
            adopt(selector);
        for (const MatchVariant& variant : match.variants)
            resolved.variants.push_back({variant.keys, variant.is_default, resolve(variant.value)});
        level.out.elements.emplace_back(std::move(resolved));
    }

    void add(const Markup& markup, Level& level) {
        if (keeps_markup(context_)) {
            level.out.elements.emplace_back(markup);
        } else if (!std::exchange(level.markup_reported, true)) {
            context_.warn(WarningCode::UnsupportedMarkup,
                          fmt::format("inline MF2 markup '{{#{}}}' is not supported by {}; stripping markup tags",
                                      markup.name, label()));
        }
    }

    /// Variables, literals and function calls are copied; references among a call's arguments stay references.
    void add(InlineExpr placeholder, Level& level) {
        adopt(placeholder);
        level.out.elements.push_back(to_element(std::move(placeholder)));
    }

    /// Counts a copied expression and decodes the string literals in it.
    void adopt(InlineExpr& expr) {
        std::visit([this](auto& kind) { adopt_kind(kind); }, expr);
    }

    void adopt(NamedExprs& exprs) {
        for (NamedExpr& named : exprs) {
            count(named.name);
            adopt(named.value);
        }
    }

    void adopt_kind(Variable& variable) { count(variable.name); }
    void adopt_kind(NumberLiteral& number) { count(number.text); }
    // Not looked up: an argument cannot hold a whole pattern, so the reference stays and only its
    // id is counted.
    void adopt_kind(MessageRef& ref) { count(ref.id); }

    void adopt_kind(StringLiteral& literal) {
        count(literal.text);
        // Each literal is decoded once, on a copy taken from the source; a second pass could read
        // a backslash that the first produced as a new escape.
        if (decodes_escapes(context_))
            literal.text = decode_fluent_escapes(literal.text);
    }

    void adopt_kind(FunctionCall& call) {
        count(call.name);
        for (InlineExpr& arg : call.args)
            adopt(arg);
        adopt(call.options);
    }

    void adopt_kind(TermRef& ref) {
        count(ref.id);
        adopt(ref.args);
    }

    /// False when the entry has reached its limits.
    bool inline_reference(std::string key, const Pattern& target, Pattern& out) {
        // Checked only before a reference is entered. A plain chain of 100 references is inlined
        // and the next one refused, and the size may pass its limit within the last target let in.
        if (depth_ > kMaxDepth || inlined_size_ > kMaxInlinedSize) {
            // Reported once for the whole resolution; later refusals leave just their placeholder
            // text.
            if (!std::exchange(limit_reported_, true)) {
                context_.warn(WarningCode::CyclicReference,
                              fmt::format("reference to '{}' is nested too deeply or expands too far", key));
            }
            return false;
        }
        path_.push_back(std::move(key));
        resolve_into(target, out);
        // Removing the key lets the same entry be used again side by side: "{a} {a}" is no cycle,
        // only an entry that is still open is.
        path_.pop_back();
        return true;
    }

    /// Only what references bring in counts; the entry's own text is as long as its author made it.
    void count(std::string_view text) {
        // A path of one means the walk is in the entry itself. Inside a reference, a text of 8
        // bytes adds 40.
        if (path_.size() > 1)
            inlined_size_ += kVisitSize + text.size();
    }

    bool is_on_path(const std::string& key) const { return std::ranges::find(path_, key) != path_.end(); }
    std::string_view label() const { return display_label(context_.target_format); }

    const ResolveContext& context_;
    // Keys of the entry and of the references now open, outermost first.
    std::vector<std::string> path_;
    std::size_t depth_ = 0;
    // Never reduced when a reference ends, which is what bounds many short references side by
    // side.
    std::size_t inlined_size_ = 0;
    bool limit_reported_ = false;
};

/// Looks for anything that resolution would change or report. It may err towards finding something.
struct ChangeFinder {
    bool operator()(const Pattern& pattern) const {
        // Neighbouring texts count as a change because the walk would join them.
        const auto are_texts = [](const PatternElement& a, const PatternElement& b) {
            return std::holds_alternative<Text>(a) && std::holds_alternative<Text>(b);
        };
        return std::ranges::adjacent_find(pattern.elements, are_texts) != pattern.elements.end() ||
               any(pattern.elements);
    }

    bool operator()(const PatternElement& element) const { return visit_element(*this, element); }
    bool operator()(const InlineExpr& expr) const { return std::visit(*this, expr); }
    bool operator()(const NamedExpr& named) const { return (*this)(named.value); }
    // Goes through the overload for patterns, so neighbouring texts inside a variant are found
    // too.
    bool operator()(const SelectVariant& variant) const { return (*this)(variant.value); }
    bool operator()(const MatchVariant& variant) const { return (*this)(variant.value); }

    bool operator()(const Text&) const { return false; }
    bool operator()(const Variable&) const { return false; }
    bool operator()(const NumberLiteral&) const { return false; }
    bool operator()(const FunctionCall& call) const { return any(call.args) || any(call.options); }
    // Also true for a reference among a call's arguments, which the walk merely copies: one of the
    // cases where this finds too much.
    bool operator()(const MessageRef&) const { return true; }
    bool operator()(const TermRef&) const { return true; }
    bool operator()(const Select& select) const { return (*this)(select.selector) || any(select.variants); }
    bool operator()(const Match& match) const { return any(match.selectors) || any(match.variants); }
    bool operator()(const Markup&) const { return !keeps_markup(context); }

    bool operator()(const StringLiteral& literal) const {
        // Without a backslash there is no escape to decode, so the literal would come out
        // unchanged.
        return decodes_escapes(context) && literal.text.find('\\') != std::string::npos;
    }

    template <typename Items>
    bool any(const Items& items) const {
        return std::ranges::any_of(items, *this);
    }

    const ResolveContext& context;
};

/// Looks for a reference to a message or term, whose text resolving takes from elsewhere in the locale.
struct ReferenceFinder {
    bool operator()(const Pattern& pattern) const { return any(pattern.elements); }
    bool operator()(const PatternElement& element) const { return visit_element(*this, element); }
    bool operator()(const InlineExpr& expr) const { return std::visit(*this, expr); }
    bool operator()(const NamedExpr& named) const { return (*this)(named.value); }
    bool operator()(const SelectVariant& variant) const { return (*this)(variant.value); }
    bool operator()(const MatchVariant& variant) const { return (*this)(variant.value); }
    bool operator()(const FunctionCall& call) const { return any(call.args) || any(call.options); }
    bool operator()(const Select& select) const { return (*this)(select.selector) || any(select.variants); }
    bool operator()(const Match& match) const { return any(match.selectors) || any(match.variants); }
    // Options are searched here, unlike in `ChangeFinder`, since they can hold references even
    // though the walk does not resolve them.
    bool operator()(const Markup& markup) const { return any(markup.options); }
    bool operator()(const MessageRef&) const { return true; }
    bool operator()(const TermRef&) const { return true; }
    // Takes the kinds without an overload above: text, variables and literals. A new kind that
    // holds expressions needs its own overload, or its references go unnoticed without a compile
    // error.
    bool operator()(const auto&) const { return false; }

    template <typename Items>
    bool any(const Items& items) const {
        return std::ranges::any_of(items, *this);
    }
};

} // namespace

// The place comes from the context, so a problem inside an inlined message is reported against the
// entry being resolved.
void ResolveContext::warn(WarningCode code, std::string message) const {
    diagnostics.push_back(CompilerDiagnostic::warning(code, std::move(message))
                              .with_target(target_id, target_format)
                              .with_locale(locale)
                              .with_message_id(message_id)
                              .with_span(span));
}

// A new `Resolver` per call gives each pattern its own path, size budget and limit warning.
Pattern resolve_pattern_for_target(const Pattern& pattern, const ResolveContext& context) {
    return Resolver(context).resolve(pattern);
}

// When false, resolving would give an equal pattern and no warning, so the caller can use the
// pattern as it is.
bool needs_resolution(const Pattern& pattern, const ResolveContext& context) {
    return ChangeFinder{context}(pattern);
}

// No lookup is made, so a reference whose target does not exist counts too.
bool refers_to_entries(const Pattern& pattern) {
    return ReferenceFinder{}(pattern);
}

} // namespace tarvelin
