/*
 * Turns one entry's pattern into the text after Fluent's "=", and text into Fluent identifiers. A
 * pattern is first flattened into pieces, text or finished placeables; text from a foreign source
 * is then protected, and the pieces are laid out with indented lines. Each branch of a select goes
 * through the same steps again, so nested selects are printed by recursion. The origin's flags
 * decide how selects, literals and options are written, while warnings about what is renamed or
 * lost go to the entry's context.
 */
#include "core/emitters/fluent_printer.h"

#include "base/text.h"
#include "core/emitters/names.h"
#include "core/emitters/selects.h"
#include "core/emitters/variables.h"

#include <algorithm>

namespace tarvelin {
namespace {

/// Whether Fluent shows a number literal in a placeable as it is written: without a leading zero before another
/// digit, which it drops.
bool shows_as_written(std::string_view text) {
    // The sign is set aside so that "-01" is judged like "01". Both fail the test, while "0" and
    // "0.5" pass, since no digit follows their zero directly.
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    return !(digits.size() > 1 && digits[0] == '0' && is_ascii_digit(static_cast<unsigned char>(digits[1])));
}

// A variant's key is written with its bracket after four characters, so continuation lines at
// eight stand clearly inside the variant.
constexpr std::size_t kVariantBodyIndent = 8;
constexpr std::string_view kBlanks = " \t\r\n";
/// At the start of a line these would open a variant or an attribute.
constexpr std::string_view kLineOpeners = "[*.";

/// Literal text, or a finished placeable.
struct Piece {
    // Only text may be protected and indented. A placeable can hold a whole select whose lines are
    // laid out already, and treating it as text would quote its braces.
    bool is_text;
    std::string content;
};

std::string quote(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            literal.append(1, '\\').append(1, c);
        else if (static_cast<unsigned char>(c) < 0x20)
            literal += fmt::format("\\u{:04X}", static_cast<int>(c));
        else
            literal += c;
    }
    return literal + '"';
}

// Empty text gives nothing rather than an empty literal, so callers can pass a span without first
// testing whether it holds anything.
std::string as_placeable(std::string_view text) {
    return text.empty() ? std::string() : "{" + quote(text) + "}";
}

/// Text with all that Fluent would strip or take for syntax turned into string literals.
std::string protect_text(std::string_view text, bool opens_pattern, bool closes_pattern) {
    // Blanks are cut off only at the outer ends of the whole pattern, as those beside a placeable
    // survive in Fluent. For three blanks that both open and close the pattern, begin is 3.
    const std::size_t begin = opens_pattern ? std::min(text.find_first_not_of(kBlanks), text.size()) : 0;
    // When nothing but blanks is found, the search result plus one wraps to 0. The maximum with
    // begin then keeps the span from running backwards, and the blanks are not written twice.
    const std::size_t end = closes_pattern ? std::max(text.find_last_not_of(kBlanks) + 1, begin) : text.size();

    std::string out = as_placeable(text.substr(0, begin));
    // Plain text is copied in spans up to the next character that may need protecting.
    const std::string_view body = text.substr(begin, end - begin);
    for (std::size_t i = 0; i < body.size();) {
        // Braces and carriage returns become literals, but a line feed stays a real line break for
        // the layout to indent.
        const std::size_t special = std::min(body.find_first_of("{}\r\n", i), body.size());
        out.append(body.substr(i, special - i));
        if (special == body.size())
            break;
        i = special + 1;
        if (body[special] != '\n') {
            out += as_placeable(body.substr(special, 1));
            continue;
        }
        out += '\n';
        // Quoting the first character of the line is enough: in "a\n  b" the first blank becomes a
        // placeable, so the second no longer leads the line and is not stripped as indent. The
        // increment steps past the quoted character, which would otherwise be written again.
        if (i < body.size() && (body[i] == ' ' || contains(kLineOpeners, body[i])))
            out += as_placeable(body.substr(i++, 1));
    }
    return out + as_placeable(text.substr(end));
}

/// Fluent strips the indent that all lines of a value share, not counting a first line that follows the "=". Blanks
/// that lead a line therefore survive only if the value starts on a line of its own.
bool needs_own_lines(const std::vector<Piece>& pieces) {
    // The pieces must not be empty, nor may a text piece be; the layout returns early for no
    // pieces, and the collecting step adds no empty text.
    const Piece& first = pieces.front();
    // On a line of its own such a character would be read as syntax, whereas right after the "="
    // it is plain text. This rule therefore comes before the one about blanks.
    if (first.is_text && contains(kLineOpeners, first.content.front()))
        return false;
    return (first.is_text && first.content.starts_with(' ')) || std::ranges::any_of(pieces, [](const Piece& piece) {
               return piece.is_text && contains(piece.content, "\n ");
           });
}

std::string lay_out(const std::vector<Piece>& pieces, std::size_t indent) {
    // An entry with nothing after its "=" has no value in Fluent, so an empty pattern is written
    // as an empty string literal.
    if (pieces.empty())
        return " {\"\"}";
    std::string out = needs_own_lines(pieces) ? "\n" + std::string(indent, ' ') : " ";
    for (const auto& [is_text, content] : pieces) {
        if (!is_text) {
            out += content;
            continue;
        }
        // Every line that a newline starts is indented, but an empty one.
        std::size_t line = 0;
        // With an indent of 4, "a\n\nb" becomes "a", an empty line, then "b" after four blanks. A
        // line feed that ends the piece is followed by the indent too, because the next piece goes
        // on that line.
        for (std::size_t newline = content.find('\n'); newline != std::string::npos;
             newline = content.find('\n', line)) {
            out.append(content, line, newline + 1 - line);
            line = newline + 1;
            if (line == content.size() || content[line] != '\n')
                out.append(indent, ' ');
        }
        out.append(content, line);
    }
    return out;
}

// Keeps a reference to the context, which must outlive the printer. It has no state that changes,
// so a nested call to print cannot disturb the one around it.
class PatternPrinter {
public:
    PatternPrinter(const EntryContext& context, FluentOrigin origin) : context_(context), origin_(origin) {}

    std::string print(const Pattern& pattern, std::size_t indent) const {
        std::vector<Piece> pieces;
        collect(pattern, pieces);
        for (Piece& piece : pieces) {
            // The addresses tell which piece is first or last, so the loop must go by reference.
            // Only those pieces have outer blanks to protect.
            if (piece.is_text && origin_.foreign_source)
                piece.content = protect_text(piece.content, &piece == &pieces.front(), &piece == &pieces.back());
        }
        return lay_out(pieces, indent);
    }

private:
    void collect(const Pattern& pattern, std::vector<Piece>& pieces) const {
        for (const PatternElement& element : pattern.elements) {
            if (const auto* text = std::get_if<Text>(&element)) {
                // Neighbouring texts are joined before they are protected, so that a line feed at
                // the end of one and a "[" at the start of the next are seen together.
                if (!pieces.empty() && pieces.back().is_text)
                    pieces.back().content += text->text;
                else if (!text->text.empty())
                    pieces.push_back({true, text->text});
            } else if (const auto* select = element.get_if<Select>()) {
                pieces.push_back({false, serialize_select(*select)});
            } else if (const auto* match = element.get_if<Match>();
                       match && origin_.locale_plurals && !match->variants.empty()) {
                // Selects within selects show what the match shows.
                collect(nest_match(*match), pieces);
            } else if (const auto* match = element.get_if<Match>()) {
                // Without nesting, only the default variant's elements are spliced in at this
                // place. A match that has no default adds nothing but the warning.
                context_.warn(WarningCode::UnsupportedMultiSelector,
                              "multi-selector '.match' in '{key}' cannot be represented as a flat Fluent selector; "
                              "emitting fallback variant");
                if (const MatchVariant* fallback = default_variant(*match))
                    collect(fallback->value, pieces);
            } else if (const auto* markup = element.get_if<Markup>()) {
                context_.warn(WarningCode::UnsupportedMarkup,
                              "inline MF2 markup '{{#{0}}}' in '{key}' is omitted in Fluent output", markup->name);
            } else if (const auto* number = std::get_if<NumberLiteral>(&element);
                       number && !shows_as_written(number->text)) {
                // Fluent shows a number literal as the number it is: `{ 01 }` shows "1".
                pieces.push_back({false, "{ " + quote(number->text) + " }"});
            } else if (const auto expr = to_inline_expr(element)) {
                pieces.push_back({false, "{ " + serialize_inline(*expr) + " }"});
            }
        }
    }

    /// Fluent takes the first variant that matches and the default for a category that none names, so the exact
    /// numbers stand first and every category of the language follows, "other" as the default.
    std::string serialize_plural(const Select& plural) const {
        const PluralBranches branches = plural_branches(plural, context_.locale());
        std::string out = "{ " + serialize_inline(plural.selector) + " ->\n";
        for (const auto* group : {&branches.numbers, &branches.categories}) {
            for (const Branch& branch : *group) {
                // The last category is the default, so the order that the branches come in
                // matters. Addresses are compared, hence the loops over references.
                const bool is_default = group == &branches.categories && &branch == &branches.categories.back();
                out += fmt::format("   {}[{}]{}\n", is_default ? '*' : ' ', branch.key,
                                   print(branch.variant->value, kVariantBodyIndent));
            }
        }
        return out + "}";
    }

    /// Fluent shows the default for a value that no key names, so the default may stand under any key that no other
    /// variant has: `other`, unless a variant is keyed so for the value "other".
    std::string serialize_string_select(const Select& select) const {
        const std::vector<Branch> branches = select_branches(select);
        for (const SelectVariant& variant : select.variants) {
            // A variant that no branch points to lost its place to another, and is reported here
            // because it will not be printed.
            if (std::ranges::find(branches, &variant, &Branch::variant) == branches.end())
                warn_repeated_variant(variant.key.text, context_);
        }
        std::vector<std::string> keys;
        // The keys stay in step with the branches by index. The default's own key is not
        // converted, so it causes no rename warning and cannot block the search for a fallback
        // name.
        for (const Branch& branch : branches)
            keys.push_back(branch.is_default ? std::string() : variant_key(branch.variant->key));
        std::string fallback = "other";
        // If "other" is taken, "default" is tried, then "default-2", "default-3" and so on until
        // no variant has the name.
        for (int n = 1; std::ranges::find(keys, fallback) != keys.end(); ++n)
            fallback = n == 1 ? "default" : fmt::format("default-{}", n);

        std::string out = "{ " + serialize_inline(select.selector) + " ->\n";
        for (std::size_t i = 0; i < branches.size(); ++i) {
            const bool is_default = branches[i].is_default;
            out += fmt::format("   {}[{}]{}\n", is_default ? '*' : ' ', is_default ? fallback : keys[i],
                               print(branches[i].variant->value, kVariantBodyIndent));
        }
        return out + "}";
    }

    std::string serialize_select(const Select& select) const {
        // Plurals are completed for the locale only on request, and other foreign selects get a
        // free default key. What remains, such as selects from Fluent itself, keeps its written
        // keys below.
        if (origin_.locale_plurals && is_plural(select) && !select.variants.empty())
            return serialize_plural(select);
        if (origin_.foreign_source && !is_plural(select) && !select.variants.empty())
            return serialize_string_select(select);
        auto [variants, fallback] =
            origin_.foreign_source ? distinct_variants(select, DefaultKey::Written, context_) : all_variants(select);
        // Fluent demands a default in every select, so the last variant takes the part when none
        // is marked.
        if (!fallback && !variants.empty())
            fallback = variants.back();

        std::string out = "{ " + serialize_inline(select.selector) + " ->\n";
        for (const SelectVariant* variant : variants) {
            const std::string key = variant_key(variant->key);
            out += fmt::format("   {}[{}]{}\n", variant == fallback ? '*' : ' ', key,
                               print(variant->value, kVariantBodyIndent));
        }
        return out + "}";
    }

    // Keeps repeated keys and the written order. The result points into the select, which must
    // outlive it, and if several variants are marked as default the last one counts.
    static DistinctVariants all_variants(const Select& select) {
        DistinctVariants all;
        for (const SelectVariant& variant : select.variants) {
            all.variants.push_back(&variant);
            if (variant.is_default)
                all.fallback = &variant;
        }
        return all;
    }

    std::string variant_key(const VariantKey& key) const {
        // Fluent allows a number as a variant key, so it is kept as it is; made into an
        // identifier, "1" would turn into "m1" and no longer match the number.
        if (key.is_number() || is_decimal_number(key.text))
            return key.text;
        std::string written = to_fluent_ident(key.text);
        warn_if_variant_renamed(key.text, written, context_);
        return written;
    }

    std::string serialize_inline(const InlineExpr& expr) const {
        if (const auto* variable = std::get_if<Variable>(&expr)) {
            const std::string name = to_fluent_ident(variable->name);
            warn_if_variable_renamed(variable->name, name, context_);
            return "$" + name;
        }
        // Text that still has its escapes is only put back between quotes. Quoting it again would
        // double each backslash and show the escape itself to the reader.
        if (const auto* string = std::get_if<StringLiteral>(&expr))
            return origin_.escaped_literals ? '"' + string->text + '"' : quote(string->text);
        if (const auto* call = std::get_if<FunctionCall>(&expr))
            return serialize_call(*call);
        if (const auto* message = std::get_if<MessageRef>(&expr))
            return message->id + attribute_suffix(message->attribute);
        if (const auto* term = std::get_if<TermRef>(&expr)) {
            // The name with "()" serves only to name the term in a warning about a dropped
            // argument. The list is left out when there are no arguments, so a plain reference has
            // no empty parentheses.
            const std::string arguments = serialize_arguments(term->id + "()", {}, term->args);
            return "-" + term->id + attribute_suffix(term->attribute) + (term->args.empty() ? "" : arguments);
        }
        // The last kind is taken without a test, so a new kind of expression needs a branch above,
        // or this throws.
        return std::get<NumberLiteral>(expr).text;
    }

    static std::string attribute_suffix(const std::optional<std::string>& attribute) {
        return attribute ? "." + *attribute : "";
    }

    std::string serialize_call(const FunctionCall& call) const {
        // A bare string conversion has no counterpart to call and is replaced by its argument;
        // with options it is written as a call like the rest.
        if (call.name == "string" && call.args.size() == 1 && call.options.empty())
            return serialize_inline(call.args.front());
        // Fluent function names are upper case, so "number" is written as "NUMBER".
        return ascii_upper(to_fluent_ident(call.name)) +
               serialize_arguments(context_.written_function(call), call.args, call.options);
    }

    std::string serialize_arguments(std::string_view callee, const std::vector<InlineExpr>& positional,
                                    const NamedExprs& named) const {
        std::string list;
        const auto add = [&](const std::string& argument) { list += (list.empty() ? "" : ", ") + argument; };
        // Positional arguments go first, as Fluent does not accept them after named ones.
        for (const InlineExpr& argument : positional)
            add(serialize_inline(argument));
        for (const auto& [name, value] : named) {
            // Fluent takes only literals as named arguments. A foreign option such as a variable
            // is therefore dropped with a warning, and the others in the list are kept.
            if (literal_text(value) || !origin_.foreign_source) {
                add(to_fluent_ident(name) + ": " + serialize_inline(value));
            } else {
                context_.warn(WarningCode::LossyFunctionCall,
                              "non-literal option '{0}' in '{1}' for '{key}' dropped in Fluent", name, callee);
            }
        }
        return "(" + list + ")";
    }

    const EntryContext& context_;
    FluentOrigin origin_;
};

} // namespace

std::string serialize_pattern(const EntryContext& context, FluentOrigin origin, std::size_t indent) {
    return PatternPrinter(context, origin).print(context.pattern(), indent);
}

bool is_valid_fluent_ident(std::string_view text) {
    // The test for empty text must come first, since front() needs a character. Digits, "-" and
    // "_" are allowed only after the first letter.
    return !text.empty() && is_ascii_alpha(text.front()) &&
           std::ranges::all_of(text, [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

std::string to_fluent_ident(std::string_view text) {
    // Returned early because the steps below read the first character.
    if (text.empty())
        return "msg";
    std::string ident = sanitize_identifier_key(text, "-_", '-');
    if (is_ascii_alpha(ident.front()))
        return ident;
    // A leading digit is kept, so "9lives" becomes "m9lives"; any other non-letter turns into "_"
    // before the "m" is added, so "-x" becomes "m_x".
    if (!is_ascii_digit(ident.front()))
        ident.front() = '_';
    return "m" + ident;
}

} // namespace tarvelin
