/*
 * Turns a catalog into text by walking it from the top: the source locale and format, each locale
 * with its files, sources, entries and duplicates, then the diagnostics. Patterns and expressions
 * are written by functions that call each other, so nesting of any depth comes out in brackets.
 * Containers are written in the order they iterate, so a different order gives a different text.
 * Enums appear as their numbers, except a diagnostic's severity and code, which go by name.
 */
#include "support/projects/catalog_text.h"

#include "base/overloaded.h"

#include <fmt/format.h>

namespace tarvelin::test {
namespace {

// An absent value is a bare -, while strings are quoted and escaped, so absent, empty and "-" stay
// three different texts. The escaping also keeps a string with line breaks on one line.
template <class Value>
std::string optional_text(const std::optional<Value>& value) {
    if (!value)
        return "-";
    // Chosen at compile time because the quoting format is for strings and would not compile for a
    // number such as a line.
    if constexpr (std::is_same_v<Value, std::string>)
        return fmt::format("{:?}", *value);
    else
        return fmt::format("{}", *value);
}

// Declared ahead because the two are mutually recursive: a pattern holds expressions, and the
// variants of a select or match hold patterns.
std::string pattern_text(const Pattern& pattern);
std::string expression_text(const InlineExpr& expression);

// Puts a space before each pair, so an empty list adds nothing and two options read " a=#1 b='x'".
std::string named_text(const NamedExprs& named) {
    std::string text;
    for (const NamedExpr& expression : named)
        text += fmt::format(" {}={}", expression.name, expression_text(expression.value));
    return text;
}

// The kind comes along as a number, so two keys with the same text but of different kinds differ.
std::string key_text(const VariantKey& key) {
    return fmt::format("{}:{:?}", static_cast<int>(key.kind), key.text);
}

// One lambda for each kind of node, each with its own mark: for 5, a text gives "5", a string
// literal '5' and a number literal #5. A node type that no lambda accepts fails to compile, so a
// new one cannot be left out silently.
const Overloaded kExpressionText{
    [](const Text& text) { return fmt::format("{:?}", text.text); },
    [](const Variable& variable) { return "$" + variable.name; },
    [](const StringLiteral& literal) { return fmt::format("'{}'", literal.text); },
    [](const NumberLiteral& literal) { return "#" + literal.text; },
    [](const FunctionCall& call) {
        // The semicolon is written even without options and parts the positional arguments from
        // the named ones: NUMBER($n ; min=#2).
        std::string text = call.name + "(";
        for (const InlineExpr& argument : call.args)
            text += expression_text(argument) + " ";
        return text + ";" + named_text(call.options) + ")";
    },
    [](const MessageRef& ref) { return fmt::format("msg({} {})", ref.id, optional_text(ref.attribute)); },
    [](const TermRef& ref) {
        // A term brand without an attribute, given case as 'gen', reads term(brand -; case='gen').
        return fmt::format("term({} {};{})", ref.id, optional_text(ref.attribute), named_text(ref.args));
    },
    [](const Select& select) {
        std::string text = "select(" + expression_text(select.selector) + ")[";
        for (const SelectVariant& variant : select.variants)
            text += fmt::format(" {}{}=>{}", variant.is_default ? "*" : "", key_text(variant.key),
                                pattern_text(variant.value));
        return text + " ]";
    },
    [](const Match& match) {
        // Unlike a select, a match may have several selectors, and each variant then has a list of
        // keys. Every key is followed by a comma, and the default variant is starred before its
        // keys.
        std::string text = "match(";
        for (const InlineExpr& selector : match.selectors)
            text += expression_text(selector) + " ";
        text += ")[";
        for (const MatchVariant& variant : match.variants) {
            text += variant.is_default ? " *" : " ";
            for (const VariantKey& key : variant.keys)
                text += key_text(key) + ",";
            text += "=>" + pattern_text(variant.value);
        }
        return text + " ]";
    },
    [](const Markup& markup) {
        return fmt::format("<{} {}{}>", static_cast<int>(markup.kind), markup.name, named_text(markup.options));
    },
};

std::string expression_text(const InlineExpr& expression) {
    // The cast hands std::visit the variant itself by reference, without copying the expression.
    return std::visit([](const auto& node) -> std::string { return kExpressionText(node); },
                      static_cast<const InlineExpr::variant&>(expression));
}

// Each element is followed by a space, so the split into elements shows: one text gives {"ab" },
// two adjacent ones give {"a" "b" }, and an empty pattern gives {}.
std::string pattern_text(const Pattern& pattern) {
    std::string text = "{";
    for (const PatternElement& element : pattern.elements) {
        text += visit_element([](const auto& node) -> std::string { return kExpressionText(node); }, element);
        text += " ";
    }
    return text + "}";
}

// Missing parts become dashes, so an entry with no known place reads -:-:-.
std::string span_text(const SpanInfo& span) {
    return fmt::format("{}:{}:{}", span.file ? *span.file : "-", optional_text(span.line), optional_text(span.column));
}

// Serves both messages and terms. Only a message may lack a value, written as -, which differs
// from the {} of an empty pattern; a term's value is used without a test.
template <class Entry>
std::string entry_text(const Entry& entry) {
    std::string text = fmt::format("    {} at {} comment {}\n      value ", entry.id, span_text(entry.span),
                                   optional_text(entry.comment));
    if constexpr (std::is_same_v<Entry, MessageEntry>)
        text += entry.value ? pattern_text(*entry.value) : "-";
    else
        text += pattern_text(entry.value);
    for (const auto& [name, value] : entry.attributes)
        text += fmt::format("\n      .{} {}", name, pattern_text(value));
    return text + "\n";
}

// A diagnostic without a target format shows -1 there. The message is escaped, so one of several
// lines still takes a single line.
std::string diagnostic_text(const CompilerDiagnostic& diagnostic) {
    return fmt::format(
        "  {} {} target {} {} locale {} message {} at {}:{}:{} {:?}\n", severity_name(diagnostic.severity),
        code_name(diagnostic.code), optional_text(diagnostic.target_id),
        diagnostic.target_format ? static_cast<int>(*diagnostic.target_format) : -1, optional_text(diagnostic.locale),
        optional_text(diagnostic.message_id.to_optional()), optional_text(diagnostic.file.to_optional()),
        optional_text(diagnostic.line), optional_text(diagnostic.column), diagnostic.message);
}

// Messages and terms are written with the key they are stored under and again with the entry's own
// id, so a mismatch between the two shows.
std::string locale_text(const LocaleResource& resource) {
    std::string text = fmt::format("locale {} format {} unparsed {}\n", resource.locale.tag(),
                                   static_cast<int>(resource.format), resource.unparsed);
    for (const Path& file : resource.files)
        text += fmt::format("  file {}\n", file.native());
    for (const SourceFile& source : resource.sources)
        text += fmt::format("  source {} {:?}\n", source.path.native(), source.text);
    for (const auto& [id, message] : resource.messages)
        text += fmt::format("  message {}\n", id) + entry_text(message);
    for (const auto& [id, term] : resource.terms)
        text += fmt::format("  term {}\n", id) + entry_text(term);
    for (const std::string& comment : resource.resource_comments)
        text += fmt::format("  resource comment {:?}\n", comment);
    // Both places are written, so two duplicates of one key differ by where they were found.
    for (const DuplicateKeyOccurrence& duplicate : resource.duplicates)
        text += fmt::format("  duplicate {} {} first {} again {}\n", duplicate.locale, duplicate.key,
                            span_text(duplicate.first), span_text(duplicate.duplicate));
    return text;
}

} // namespace

std::string catalog_text(const ProjectCatalog& catalog) {
    std::string text =
        fmt::format("source {} format {}\n", catalog.source_locale.tag(), static_cast<int>(catalog.source_format));
    for (const LocaleResource& resource : catalog.locales)
        text += locale_text(resource);
    // The heading is written even when no diagnostics follow, which keeps them apart from the last
    // locale's lines.
    return text + "diagnostics\n" + diagnostics_text(catalog.diagnostics);
}

// Usable alone for diagnostics that belong to no catalog; an empty span gives an empty string.
std::string diagnostics_text(std::span<const CompilerDiagnostic> diagnostics) {
    std::string text;
    for (const CompilerDiagnostic& diagnostic : diagnostics)
        text += diagnostic_text(diagnostic);
    return text;
}

} // namespace tarvelin::test
