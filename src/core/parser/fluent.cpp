/*
 * Lowers the Fluent syntax tree to the model's patterns, and checks a locale for ids defined
 * twice. `parse_ftl` is handed one entry at a time: definitions go through the mutually recursive
 * lowering functions into the parsed file, and junk becomes a diagnostic. `validate_locale_bundle`
 * works later on the merged resource, and parses its source texts again only when a cheap count of
 * lines cannot rule out a repeated id. Lowering empties the tree it reads, so each node can be
 * lowered only once.
 */
#include "core/parser/fluent.h"

#include "base/overloaded.h"
#include "base/text.h"
#include "core/parser/line_index.h"
#include "syntax/fluent/parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvelin {
namespace {

// The lowering functions move the texts out of the syntax tree.

InlineExpr lower_inline_expression(ftl::Expression& expression);
// Declared ahead because a pattern holds placeables, whose variants hold patterns in turn.
Pattern lower_pattern(ftl::Pattern& elements);

NamedExprs lower_named_args(ftl::CallArguments& arguments) {
    NamedExprs lowered;
    for (ftl::NamedArgument& argument : arguments.named)
        lowered.push_back({std::move(argument.name), lower_inline_expression(argument.value)});
    return lowered;
}

FunctionCall lower_call(ftl::FunctionReference& function) {
    FunctionCall call{std::move(function.name), {}, lower_named_args(function.arguments)};
    for (ftl::Expression& argument : function.arguments.positional)
        call.args.push_back(lower_inline_expression(argument));
    return call;
}

// Lowers an expression to a form without variants, as needed for arguments and selectors. Literals
// keep their raw spelling, so no escape is decoded and no number converted here. Nested placeables
// are unwrapped to whatever they hold.
InlineExpr lower_inline_expression(ftl::Expression& expression) {
    const Overloaded lower{
        [](ftl::StringLiteral& literal) -> InlineExpr { return StringLiteral{std::move(literal.raw)}; },
        [](ftl::NumberLiteral& literal) -> InlineExpr { return NumberLiteral{std::move(literal.raw)}; },
        [](ftl::VariableReference& variable) -> InlineExpr { return Variable{std::move(variable.name)}; },
        [](ftl::FunctionReference& function) -> InlineExpr { return lower_call(function); },
        [](ftl::MessageReference& message) -> InlineExpr {
            return MessageRef{std::move(message.id), std::move(message.attribute)};
        },
        [](ftl::TermReference& term) -> InlineExpr {
            return TermRef{std::move(term.id), std::move(term.attribute),
                           term.arguments ? lower_named_args(*term.arguments) : NamedExprs()};
        },
        [](ftl::NestedPlaceable& placeable) { return lower_inline_expression(*placeable.inner); },
        // The model has no place for variants inside an argument list.
        [](ftl::SelectExpression& select) { return lower_inline_expression(*select.selector); }};
    return std::visit(lower, expression.node);
}

// Extra braces are peeled off before the test for a select. Otherwise `{ { $n -> ... } }` would
// reach `lower_inline_expression`, which keeps only the selector `$n` and loses the variants.
PatternElement lower_placeable(ftl::Expression& expression) {
    if (auto* nested = std::get_if<ftl::NestedPlaceable>(&expression.node))
        return lower_placeable(*nested->inner);
    auto* select = std::get_if<ftl::SelectExpression>(&expression.node);
    if (!select)
        return to_element(lower_inline_expression(expression));

    Select lowered{lower_inline_expression(*select->selector)};
    for (ftl::Variant& variant : select->variants) {
        // `[1]` becomes a number key and `[one]` an identifier; the key stays text either way.
        const auto kind = variant.key_is_number ? VariantKey::Kind::Number : VariantKey::Kind::Identifier;
        lowered.variants.push_back({{kind, std::move(variant.key)}, variant.is_default, lower_pattern(variant.value)});
    }
    return lowered;
}

Pattern lower_pattern(ftl::Pattern& elements) {
    Pattern pattern;
    pattern.elements.reserve(elements.size());
    for (ftl::PatternElement& element : elements) {
        if (auto* text = std::get_if<std::string>(&element))
            pattern.elements.emplace_back(Text{std::move(*text)});
        else
            pattern.elements.push_back(lower_placeable(std::get<ftl::Expression>(element)));
    }
    return pattern;
}

/// Fills a `MessageEntry` or a `TermEntry` that has its id and span.
template <class Entry>
void lower_definition(ftl::Definition& definition, Entry& entry) {
    entry.comment = std::move(definition.comment);
    // A message may consist of attributes alone. Its value is then left unset, which differs from
    // an empty pattern.
    if (!definition.value.empty())
        entry.value = lower_pattern(definition.value);
    // When an attribute is repeated within a definition, the last one wins.
    for (ftl::Attribute& attribute : definition.attributes)
        entry.attributes.insert_or_assign(std::move(attribute.name), lower_pattern(attribute.value));
}

/// The id of the message that a piece of junk begins to define, as in "broken = {": none for anything else.
std::optional<std::string> junk_message_id(std::string_view junk) {
    if (junk.empty() || !is_ascii_alpha(junk.front()))
        return std::nullopt;
    // For "broken = {" the name ends at 6, the next character that is not a space is the `=` at 7,
    // and the result is "broken". Junk that starts with `-`, as a term does, has already been
    // turned away.
    std::size_t end = 1;
    while (end < junk.size() && (is_ascii_alnum(junk[end]) || junk[end] == '-' || junk[end] == '_'))
        ++end;
    const std::size_t equals = junk.find_first_not_of(' ', end);
    if (equals == std::string_view::npos || junk[equals] != '=')
        return std::nullopt;
    return std::string(junk.substr(0, end));
}

/// The lines that could start a definition: more than the definitions only when some do not parse.
std::size_t count_definition_starts(std::string_view text) {
    std::size_t starts = 0;
    for (std::size_t line = 0; line < text.size();) {
        // Only the first character of a line counts, so indented continuations, comments and
        // closing braces are passed over. "a = 1", "# note", "-b = 2" gives 2.
        starts += text[line] == '-' || is_ascii_alpha(text[line]) ? 1 : 0;
        const std::size_t end = text.find('\n', line);
        if (end == std::string_view::npos)
            break;
        line = end + 1;
    }
    return starts;
}

/// False when every line that could start a definition is accounted for by an id of its own. This is the usual case,
/// and spares parsing the files again.
bool may_repeat_an_id(const LocaleResource& resource) {
    std::size_t starts = 0;
    for (const SourceFile& source : resource.sources)
        starts += count_definition_starts(source.text);
    // Two definitions of one id fill one map slot, so 2 starts stand against 1 entry. Junk upsets
    // the count as well, which costs a second parse but reports nothing by itself. A message and a
    // term with the same id sit in separate maps and leave the sums equal, hence the second test.
    return starts != resource.messages.size() + resource.terms.size() ||
           std::ranges::any_of(resource.terms,
                               [&](const auto& term) { return resource.messages.contains(term.first); });
}

CompilerDiagnostic overriding_error(const ftl::Definition& definition, const LanguageId& locale,
                                    const std::filesystem::path& path) {
    // Doubled braces print as single ones, so a term `x` ends the message with `Overriding { kind:
    // Term, id: "x" }`.
    std::string message =
        fmt::format("Fluent duplicate entry '{0}' in locale '{1}': Overriding {{ kind: {2}, id: \"{0}\" }}",
                    definition.id, locale.tag(), definition.is_term ? "Term" : "Message");
    return CompilerDiagnostic::error(WarningCode::BundleValidation, std::move(message))
        .with_locale(locale.tag())
        .with_message_id(definition.id)
        .with_span({.file = path.string()});
}

} // namespace

ParsedSourceFile parse_ftl(std::string_view text, const std::filesystem::path& path, std::string_view locale) {
    LineIndex lines(text);
    // Looked up once here; every span then copies a pointer instead of taking the lock on the kept
    // names again.
    const FileName file(path.native());
    const auto span_at = [&](std::size_t offset) {
        const LineColumn position = lines.byte_offset_to_line_col(offset);
        return SpanInfo{file, position.line, position.column};
    };

    ParsedSourceFile parsed;
    const Overloaded add_entry{
        [&](ftl::Definition& definition) {
            if (!definition.is_term)
                return lower_definition(definition,
                                        parsed.add_message(std::move(definition.id), span_at(definition.offset)));
            TermEntry& term = parsed.terms[definition.id];
            // Assigning a fresh entry clears what an earlier term of the same id left behind.
            // Without it, an old comment, value or attribute could survive in a later definition
            // that lacks one. The id is copied, not moved, because it serves as both map key and
            // field.
            term = TermEntry{.id = definition.id, .span = span_at(definition.offset)};
            lower_definition(definition, term);
        },
        [&](ftl::Comment& comment) {
            // Comments of the other levels that arrive here on their own are dropped.
            if (comment.level == ftl::CommentLevel::Resource)
                parsed.resource_comments.push_back(std::move(comment.text));
        },
        [&](ftl::Junk& junk) {
            CompilerDiagnostic error =
                CompilerDiagnostic::error(WarningCode::SyntaxError, "Fluent syntax error: " + junk.error)
                    .with_locale(locale)
                    .with_span(span_at(junk.error_offset));
            // The broken entry is not in the model, but naming its id lets the error be tied to
            // the message.
            if (std::optional<std::string> id = junk_message_id(junk.text))
                error = std::move(error).with_message_id(std::move(*id));
            parsed.diagnostics.push_back(std::move(error));
        }};

    // Terms and lines that fail to parse are counted too, so this can reserve more than the
    // messages need.
    parsed.messages.reserve(count_definition_starts(text));
    ftl::for_each_entry(text, [&add_entry](ftl::Entry& entry) { std::visit(add_entry, entry); });
    return parsed;
}

std::vector<CompilerDiagnostic> validate_locale_bundle(const LanguageId& locale, const LocaleResource& resource) {
    if (!may_repeat_an_id(resource))
        return {};

    // Holds the message keys already listed as duplicates, so that they are not reported twice.
    StringSet reported;
    for (const DuplicateKeyOccurrence& duplicate : resource.duplicates)
        reported.insert(duplicate.key);

    // One set for messages and terms and for all the files, since they share a namespace. The
    // first definition in source order passes, and each later one is a candidate for an error: an
    // id defined three times gives two.
    StringSet ids;
    std::vector<CompilerDiagnostic> diagnostics;
    for (const SourceFile& source : resource.sources) {
        for (const ftl::Entry& entry : ftl::parse_resource(source.text)) {
            const auto* definition = std::get_if<ftl::Definition>(&entry);
            if (!definition || ids.insert(definition->id).second)
                continue;
            // The list of duplicates is consulted for messages only, so a repeated term is
            // reported even if a message of the same id is listed there.
            if (definition->is_term || !reported.contains(definition->id))
                diagnostics.push_back(overriding_error(*definition, locale, source.path));
        }
    }
    return diagnostics;
}

} // namespace tarvelin
