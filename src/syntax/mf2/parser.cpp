/*
 * Turns MessageFormat 2 source into a Message, or recognises two plain shapes without building
 * one. parse_message picks the simple or the complex rule, parse_as runs it on a fresh Parser, and
 * a message that parses is then validated. The grammar rules share one scanner, so each starts
 * where the one before stopped, and the first false travels straight up. The split functions
 * accept a narrow ASCII subset and decline everything else without saying why, which leaves
 * parse_message to give the errors.
 */
#include "syntax/mf2/parser.h"

#include "base/byte_search.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "syntax/mf2/characters.h"
#include "syntax/mf2/scanner.h"
#include "syntax/mf2/validation.h"

#include <algorithm>
#include <utility>

namespace tarvelin::mf2 {
namespace {

/// One function per rule of the grammar, each filling its argument or returning false at the first error. No rule
/// contains itself, so input cannot deepen the stack.
class Parser {
public:
    explicit Parser(std::string_view source) : in_(source) {}

    // Meaningful only after a rule has returned false.
    Error error() const { return in_.error(); }

    // A pattern that succeeds stops at the end or at a closing brace, so anything left over must
    // be that brace: "a } b" fails at offset 2.
    bool simple_message(Message& message) {
        return pattern(message.body.emplace<Pattern>()) && (in_.at_end() || in_.fail(ErrorKind::UnescapedClosingBrace));
    }

    bool complex_message(Message& message) {
        in_.skip_space();
        // .match opens the body, so it ends the declarations. Any other word after a dot goes to
        // declaration(), which rejects unknown keywords.
        while (in_.at('.') && !in_.at(".match")) {
            if (!declaration(message.declarations.emplace_back()))
                return false;
            in_.skip_space();
        }
        // No check for trailing content is needed here, as matcher() succeeds only at the end of
        // the source.
        if (in_.at(".match"))
            return matcher(message.body.emplace<Matcher>());
        if (!in_.at("{{"))
            return in_.fail(ErrorKind::MissingBody);
        if (!quoted_pattern(message.body.emplace<Pattern>()))
            return false;
        in_.skip_space();
        return in_.at_end() || in_.fail(ErrorKind::TrailingContent);
    }

private:
    bool declaration(Declaration& result) {
        const std::size_t start = in_.offset();
        // The name test rejects longer words: in ".inputs {$x}" an "s" follows the keyword. The
        // scanner has moved by then, which is why the error uses the saved start.
        if (in_.take(".input") && !in_.at_name())
            return input_declaration(result);
        if (in_.take(".local") && !in_.at_name())
            return local_declaration(result);
        return in_.fail_at(ErrorKind::UnknownKeyword, start);
    }

    bool input_declaration(Declaration& result) {
        in_.skip_space();
        const std::size_t start = in_.offset();
        if (!declared_expression(result.value))
            return false;
        // The expression is read in full first, so a syntax error inside it is reported before a
        // missing variable. ".input {|a|}" parses, then fails here at its opening brace.
        const auto* operand = result.value.operand ? std::get_if<Variable>(&*result.value.operand) : nullptr;
        if (!operand)
            return in_.fail_at(ErrorKind::InputWithoutVariable, start);
        result.variable = *operand;
        return true;
    }

    bool local_declaration(Declaration& result) {
        result.kind = DeclarationKind::Local;
        in_.skip_space();
        // Looking for the "$" before asking for the space picks the better error: ".local x" lacks
        // a variable, while ".local$x" lacks whitespace.
        if (!in_.at('$'))
            return in_.fail(ErrorKind::LocalWithoutVariable);
        return require_space() && variable(result.variable) && equals_sign() && declared_expression(result.value);
    }

    bool declared_expression(Expression& result) {
        const std::size_t start = in_.offset();
        // "{{" has to be ruled out before the single brace is taken, or a quoted pattern would be
        // entered as an expression.
        if (in_.at("{{") || !in_.take('{'))
            return in_.fail(ErrorKind::MissingExpression);
        in_.skip_space();
        if (at_markup())
            return in_.fail_at(ErrorKind::MarkupInDeclaration, start);
        return expression(result, start);
    }

    bool matcher(Matcher& result) {
        result.offset = in_.offset();
        in_.take(".match");
        // The header skips the space and the body insists that there was some, so ".match $a$b"
        // fails at the second "$".
        for (in_.skip_space(); in_.at('$'); in_.skip_space()) {
            if (!require_space() || !variable(result.selectors.emplace_back()))
                return false;
        }
        if (result.selectors.empty())
            return in_.fail(ErrorKind::MissingSelector);
        // Must come before the whitespace check, or ".match $x" with nothing after it would be
        // reported as lacking a space.
        if (in_.at_end())
            return in_.fail(ErrorKind::MissingVariant);
        if (!require_space())
            return false;
        // Space between variants is optional. Each variant reads at least one key or fails, so the
        // loop always advances. Key counts are not compared with the selectors here.
        for (; !in_.at_end(); in_.skip_space()) {
            if (!variant(result.variants.emplace_back()))
                return false;
        }
        return true;
    }

    bool variant(Variant& result) {
        result.offset = in_.offset();
        for (; in_.at('*') || in_.at_literal(); in_.skip_space()) {
            // Only the second and later keys need space before them: "* *" is two keys, "**" is an
            // error.
            if (!result.keys.empty() && !require_space())
                return false;
            if (!key(result.keys.emplace_back()))
                return false;
        }
        if (result.keys.empty())
            return in_.fail(ErrorKind::MissingKey);
        if (!in_.at("{{"))
            return in_.fail(ErrorKind::MissingVariantPattern);
        return quoted_pattern(result.pattern);
    }

    bool key(Key& result) {
        // Leaves result empty, which is what marks the catch-all. A quoted |*| goes through
        // read_literal and stays an ordinary key with the value "*".
        if (in_.take('*'))
            return true;
        std::string literal;
        if (!in_.read_literal(literal))
            return false;
        // Normalizing lets keys that differ only in how their characters are composed compare
        // equal.
        result = to_nfc(literal);
        return true;
    }

    bool quoted_pattern(Pattern& result) {
        const std::size_t start = in_.offset();
        in_.take("{{");
        if (!pattern(result))
            return false;
        if (in_.take("}}"))
            return true;
        const std::size_t brace = in_.offset();
        // Stepping over a lone brace shows what follows it. "{{a}" is then at its end and counts
        // as unclosed from offset 0; "{{a} b}}" goes on, so the brace at offset 3 is blamed.
        in_.take('}');
        return in_.at_end() ? in_.fail_at(ErrorKind::UnclosedPattern, start)
                            : in_.fail_at(ErrorKind::UnescapedClosingBrace, brace);
    }

    /// Stops at the end of the source or at a closing brace.
    bool pattern(Pattern& result) {
        // Room for text, a placeholder and text again: one allocation where growing would take three.
        result.reserve(3);
        while (true) {
            std::string text;
            if (!in_.read_text(text))
                return false;
            // Empty text is left out, so "{$a}{$b}" gives two parts, not five.
            if (!text.empty())
                result.emplace_back(std::move(text));
            if (!in_.at('{'))
                return true;
            // The new part starts as an empty string, the first alternative, and placeholder()
            // replaces it with an Expression or Markup.
            if (!placeholder(result.emplace_back()))
                return false;
        }
    }

    bool placeholder(PatternPart& result) {
        const std::size_t start = in_.offset();
        in_.take('{');
        in_.skip_space();
        return at_markup() ? markup(result.emplace<Markup>(), start) : expression(result.emplace<Expression>(), start);
    }

    /// `start` is the offset of the opening brace, which has been read.
    bool expression(Expression& result, std::size_t start) {
        // Space after the brace has been skipped already, so "{ }" counts as empty as well.
        if (in_.at('}'))
            return in_.fail_at(ErrorKind::EmptyPlaceholder, start);
        if (in_.at('@'))
            return in_.fail(ErrorKind::AttributeWithoutOperand);
        if (at_operand()) {
            if (!operand(result.operand.emplace()))
                return false;
            in_.skip_space();
            // "{$x:number}" fails here; the function must be spaced from its operand.
            if (in_.at(':') && !require_space())
                return false;
        }
        if (in_.take(':')) {
            Function& function = result.function.emplace();
            if (!in_.read_identifier(function.name) || !options(function.options))
                return false;
        }
        // With neither operand nor function, as in "{!}", nothing has been read and
        // closing_brace() rejects the character. That keeps an Expression from ever succeeding
        // with both members empty.
        return attributes() && closing_brace(start);
    }

    bool markup(Markup& result, std::size_t start) {
        if (!in_.take('#') && in_.take('/'))
            result.kind = MarkupKind::Close;
        if (!in_.read_identifier(result.name) || !options(result.options) || !attributes())
            return false;
        // Only an opening tag can become standalone. In "{/b /}" the second slash is left for
        // closing_brace(), which reports it as unexpected.
        if (result.kind == MarkupKind::Open && in_.take('/'))
            result.kind = MarkupKind::Standalone;
        return closing_brace(start);
    }

    bool options(std::vector<Option>& result) {
        // The skip after each value serves the next option's space check: "a=1 b=2" passes,
        // "a=|1|b=2" fails at "b". On success the scanner stands past any space, ready for
        // attributes or the closing brace.
        for (in_.skip_space(); in_.at_name(); in_.skip_space()) {
            Option& option = result.emplace_back();
            option.offset = in_.offset();
            if (!require_space() || !in_.read_identifier(option.name) || !equals_sign())
                return false;
            if (!at_operand())
                return in_.fail(ErrorKind::BadOptionValue);
            if (!operand(option.value))
                return false;
        }
        return true;
    }

    bool attributes() {
        for (; in_.at('@'); in_.skip_space()) {
            // Receives names and values alike, only to have their syntax checked.
            std::string ignored;
            if (!require_space() || !in_.take('@') || !in_.read_identifier(ignored))
                return false;
            in_.skip_space();
            // An attribute may stand without a value, as in "@a @b=1".
            if (!in_.take('='))
                continue;
            in_.skip_space();
            if (!in_.at_literal())
                return in_.fail(ErrorKind::BadAttributeValue);
            if (!in_.read_literal(ignored))
                return false;
        }
        return true;
    }

    // Whatever is not a variable is read as a literal, so callers check at_operand() first.
    bool operand(Operand& result) {
        return in_.at('$') ? variable(result.emplace<Variable>()) : in_.read_literal(result.emplace<Literal>().value);
    }

    // Expects to stand at the "$", which the offset includes and the name does not.
    bool variable(Variable& result) {
        result.offset = in_.offset();
        in_.take('$');
        return in_.read_name(result.name);
    }

    bool equals_sign() {
        in_.skip_space();
        if (!in_.take('='))
            return in_.fail(ErrorKind::MissingEquals);
        in_.skip_space();
        return true;
    }

    bool closing_brace(std::size_t start) {
        // At the end of the source the opening brace is blamed, since there is no character left
        // to point at.
        if (in_.at_end())
            return in_.fail_at(ErrorKind::UnclosedPlaceholder, start);
        return in_.take('}') || in_.fail(ErrorKind::UnexpectedCharacter);
    }

    bool require_space() { return in_.after_space() || in_.fail(ErrorKind::MissingWhitespace); }
    bool at_markup() const { return in_.at('#') || in_.at('/'); }
    bool at_operand() const { return in_.at('$') || in_.at_literal(); }

    Scanner in_;
};

/// Whether the first character that is not whitespace is a direction mark.
bool starts_with_bidi_mark(std::string_view source) {
    for (const char32_t c : CodePoints(source)) {
        if (!is_space(c))
            return is_bidi_mark(c);
    }
    return false;
}

// Failure gives no message and exactly one error. Success gives the message along with whatever
// validate() found, so a result can hold both. Validation has to run before the message is moved
// out.
ParseResult parse_as(bool (Parser::*rule)(Message&), std::string_view source) {
    Parser parser(source);
    Message message;
    if (!(parser.*rule)(message))
        return {std::nullopt, {parser.error()}};
    std::vector<Error> errors = validate(message);
    return {std::move(message), std::move(errors)};
}

/// The offset of the first byte from `from` on that ends text: a brace, a backslash or a NUL; else the size.
std::size_t find_text_end(std::string_view source, std::size_t from) {
    return find_first_byte<'{', '}', '\\', '\0'>(source, from);
}

// Narrower than is_name_start(): "+" and non-ASCII letters are left to the parser. ASCII is
// already in NFC, so names accepted here need no normalizing.
constexpr bool is_ascii_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool is_ascii_name_char(char c) {
    return is_ascii_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/// Reads text and `{$name}` placeholders from `at` on, handing each part to `add`, up to the end of the source or a
/// closing brace, and gives where it stopped. None when anything else comes first, or when `add` refuses a part.
template <class Add>
std::optional<std::size_t> read_plain_parts(std::string_view source, std::size_t at, Add add) {
    while (true) {
        const std::size_t end = find_text_end(source, at);
        if (end > at && !add(PlainPart{source.substr(at, end - at), false}))
            return std::nullopt;
        if (end == source.size() || source[end] == '}')
            return end;
        std::size_t name_end = end + 2;
        // The comparison comes first because a brace in last place puts name_end past the size;
        // the index is then never reached. A backslash, a NUL or any other kind of placeholder is
        // turned away by the same comparison.
        if (source.substr(end, 2) != "{$" || name_end == source.size() || !is_ascii_name_start(source[name_end]))
            return std::nullopt;
        while (name_end < source.size() && is_ascii_name_char(source[name_end]))
            ++name_end;
        // The brace must touch the name, so "{$n }" and "{$n :number}" are declined, valid though
        // they may be.
        if (name_end == source.size() || source[name_end] != '}' ||
            !add(PlainPart{source.substr(end + 2, name_end - end - 2), true}))
            return std::nullopt;
        at = name_end + 1;
    }
}

/// Follows the grammar through the shape of a plain selection only: any step that meets something else returns
/// false, and the parser is left to read the source.
class PlainSelectReader {
public:
    PlainSelectReader(std::string_view source, PlainSelect& select) : source_(source), select_(select) {}

    // Callable only on a temporary, as the position is never rewound. Clearing first lets a caller
    // reuse one PlainSelect; after false it may be left half filled.
    bool read() && {
        select_.variants.clear();
        select_.parts.clear();
        if (!take_after_space(".input") || !take_after_space("{") || !take_after_space("$"))
            return false;
        select_.variable = name();
        // The annotation must be spaced from the variable; options or a namespace would follow the name.
        if (select_.variable.empty() || !skip_space() || !take(":"))
            return false;
        select_.function = name();
        // The selector has to be the declared variable. name() takes the whole name, so "$nx" does
        // not pass for "$n".
        if (select_.function.empty() || !take_after_space("}") || !take_after_space(".match") || !skip_space() ||
            !take("$") || name() != select_.variable)
            return false;
        // A second selector, or a variant that touches the selector, is for the parser.
        if (!skip_space())
            return false;
        for (; at_ < source_.size(); skip_space()) {
            if (select_.variants.size() == kMaxPlainVariants || !variant())
                return false;
        }
        // A selection without variants is refused here too, because no catch-all can be found in
        // an empty list.
        return is_valid();
    }

private:
    bool variant() {
        PlainSelect::Variant& variant = select_.variants.emplace_back();
        if (!take("*")) {
            // Keys may start with a digit, which name() would refuse, so "1" is accepted. Quoted
            // keys are not, and a second key fails at the "{{" below.
            const std::string_view key = name_chars();
            if (key.empty())
                return false;
            variant.key = key;
        }
        skip_space();
        if (!take("{{"))
            return false;
        // All variants share one list of parts and each keeps a half-open range of indexes, which
        // stay valid when the list grows. With "one {{1 item}} * {{{$n} items}}" the ranges are 0
        // to 1 and 1 to 3.
        variant.parts_begin = select_.parts.size();
        const auto end = read_plain_parts(source_, at_, [this](PlainPart part) {
            select_.parts.push_back(part);
            return true;
        });
        variant.parts_end = select_.parts.size();
        if (!end)
            return false;
        at_ = *end;
        // Reading may also have stopped at the end of the source or at a single brace; both fail
        // here.
        return take("}}");
    }

    /// What the data model asks: a catch-all, and no two variants with the same key.
    bool is_valid() const {
        const auto& variants = select_.variants;
        for (auto variant = variants.begin(); variant != variants.end(); ++variant) {
            // Compares with earlier variants only. Two empty keys are equal, so a second catch-all
            // is refused as well. The cost is quadratic, but kMaxPlainVariants bounds it.
            if (std::find_if(variants.begin(), variant,
                             [&](const auto& earlier) { return earlier.key == variant->key; }) != variant)
                return false;
        }
        return std::ranges::any_of(variants, [](const auto& variant) { return !variant.key; });
    }

    /// Whether there was any whitespace.
    bool skip_space() {
        const std::size_t start = at_;
        while (at_ < source_.size() &&
               (source_[at_] == ' ' || source_[at_] == '\t' || source_[at_] == '\n' || source_[at_] == '\r'))
            ++at_;
        return at_ > start;
    }

    bool take(std::string_view token) {
        if (source_.substr(at_, token.size()) != token)
            return false;
        at_ += token.size();
        return true;
    }

    bool take_after_space(std::string_view token) {
        skip_space();
        return take(token);
    }

    /// Empty when no name starts here.
    std::string_view name() {
        return at_ < source_.size() && is_ascii_name_start(source_[at_]) ? name_chars() : std::string_view();
    }

    std::string_view name_chars() {
        const std::size_t start = at_;
        while (at_ < source_.size() && is_ascii_name_char(source_[at_]))
            ++at_;
        return source_.substr(start, at_ - start);
    }

    std::string_view source_;
    PlainSelect& select_;
    // Never exceeds the size of the source, which substr() in take() relies on to not throw.
    std::size_t at_ = 0;
};

} // namespace

// Gives the number of parts written. None also covers a span that is too small, and some parts may
// have been overwritten by then. A start of "{{" needs no test of its own, as read_plain_parts()
// declines it.
std::optional<std::size_t> split_plain_message(std::string_view source, std::span<PlainPart> parts) {
    // Whitespace, a direction mark or a dot at the start could begin a complex message.
    if (const char32_t first = source.empty() ? U'x' : first_char(source).code;
        first == '.' || is_space(first) || is_bidi_mark(first))
        return std::nullopt;
    std::size_t count = 0;
    const std::optional<std::size_t> end = read_plain_parts(source, 0, [&](PlainPart part) {
        if (count == parts.size())
            return false;
        parts[count++] = part;
        return true;
    });
    // A closing brace in a simple message is an error.
    if (end != source.size())
        return std::nullopt;
    // Zero for an empty source, which is a success and differs from none.
    return count;
}

bool split_plain_select(std::string_view source, PlainSelect& select) {
    return PlainSelectReader(source, select).read();
}

ParseResult parse_message(std::string_view source) {
    // Checked over the whole source before any rule runs, so a NUL is reported ahead of every
    // other error, wherever it stands.
    if (const std::size_t nul = source.find('\0'); nul != std::string_view::npos)
        return {std::nullopt, {{ErrorKind::NulCharacter, nul}}};

    // This scanner only peeks past leading space. The simple rule gets the source from its first
    // byte, because there that space is part of the text.
    Scanner start(source);
    start.skip_space();
    if (!start.at('.') && !start.at("{{"))
        return parse_as(&Parser::simple_message, source);

    // Once a dot or "{{" comes first, the message is complex even if it then fails: ".5" is an
    // error, not text.
    ParseResult complex = parse_as(&Parser::complex_message, source);
    // A direction mark is optional space before a keyword, but it may also be the first character of plain text.
    if (!complex.message && starts_with_bidi_mark(source)) {
        // For a direction mark followed by ".5" the complex rule fails and the text is accepted.
        // If the simple rule fails too, the error of the complex rule is the one returned.
        if (ParseResult simple = parse_as(&Parser::simple_message, source); simple.message)
            return simple;
    }
    return complex;
}

} // namespace tarvelin::mf2
