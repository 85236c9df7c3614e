#include "core/emitters/literal_syntax.h"

#include "base/text.h"
#include "core/emitters/selects.h"
#include "core/emitters/variables.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace tarvelin {
namespace {

/// Whether the app hands the message arguments, so that a consumer that interpolates only then reads its syntax.
bool takes_arguments(const EntryContext& context) {
    return !ordered_arguments(context.entry()).empty();
}

/// go-i18n runs a text holding "{{" as a Go template. A "{" before another, or before the "{{" of a placeholder that
/// may follow the text, is printed by an action of its own.
std::string escape_go_template(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && (i + 1 == text.size() || text[i + 1] == '{'))
            out += R"({{"{"}})";
        else
            out += text[i];
    }
    return out;
}

/// vue-i18n reads braces as placeholders, "@" as a link, "|" between plural forms and "%" before a brace as the old
/// named form; each goes inside a literal placeholder. A "%" that ends the text may meet a placeholder's brace.
std::string escape_vue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool is_modulo = c == '%' && (i + 1 == text.size() || text[i + 1] == '{');
        if (c == '|' || c == '{' || c == '}' || c == '@' || is_modulo)
            out.append("{'").append(1, c).append("'}");
        else
            out += c;
    }
    return out;
}

/// Ruby's I18n reads "%{name}", "%<name>s" and "%%" in a text it interpolates, where "%%" gives one "%".
std::string escape_ruby(std::string_view text) {
    return replace_all(text, "%", "%%");
}

/// The installer reads "[name]" as a property; "[\c]" is the character c.
std::string escape_wix(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {{'[', R"([\[])"}, {']', R"([\]])"}};
    return escape_chars(text, kEscapes);
}

/// angular-translate interpolates with AngularJS, which takes "\{\{" and "\}\}" as the marks themselves.
std::string escape_angular(std::string_view text) {
    return replace_all(replace_all(text, "{{", R"(\{\{)"), "}}", R"(\}\})");
}

/// .NET's composite formatting, which reads the XAML value's "{0}", takes doubled braces as braces; so does the
/// studio's reader of a table, where no program fills in the placeholders and people read the text.
std::string double_braces(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {{'{', "{{"}, {'}', "}}"}};
    return escape_chars(text, kEscapes);
}

/// chrome.i18n gives "$$" as "$", and reads "$NAME$" and "$1" otherwise.
std::string escape_chrome(std::string_view text) {
    return replace_all(text, "$", "$$");
}

/// Finds syntax in one literal text; an empty result when there is none.
using SyntaxFinder = std::function<std::string_view(std::string_view text)>;

struct UnescapableSyntax {
    /// What the consumer does with the syntax, for the warning.
    std::string_view effect;
    SyntaxFinder find;
};

std::string_view find_i18next_syntax(std::string_view text) {
    const std::size_t open = text.find("{{");
    if (open != text.npos && text.find("}}", open + 2) != text.npos)
        return "{{";
    const std::size_t nesting = text.find("$t(");
    return nesting != text.npos && text.find(')', nesting + 3) != text.npos ? "$t(" : "";
}

/// Qt's `arg()` replaces "%1" to "%99" and `tr()` "%n", also with "L" after the "%".
std::string_view find_qt_syntax(std::string_view text) {
    for (std::size_t i = text.find('%'); i != text.npos && i + 1 < text.size(); i = text.find('%', i + 1)) {
        const std::size_t next = text[i + 1] == 'L' ? i + 2 : i + 1;
        if (next < text.size() && (is_ascii_digit(text[next]) || text[next] == 'n'))
            return text.substr(i, next + 1 - i);
    }
    return "";
}

/// Compose's `stringResource(id, args)` replaces "%1$s" and "%1$d", and has no escape for them.
std::string_view find_compose_syntax(std::string_view text) {
    for (std::size_t i = text.find('%'); i != text.npos; i = text.find('%', i + 1)) {
        std::size_t end = i + 1;
        while (end < text.size() && is_ascii_digit(text[end]))
            ++end;
        if (end > i + 1 && end + 1 < text.size() && text[end] == '$' && (text[end + 1] == 's' || text[end + 1] == 'd'))
            return text.substr(i, end + 2 - i);
    }
    return "";
}

/// Laravel replaces ":name", ":Name" and ":NAME" for each name it is given, and splits a plural's text at "|".
std::optional<UnescapableSyntax> laravel_syntax(const EntryContext& context) {
    std::vector<std::string> names;
    for (const std::string_view argument : ordered_arguments(context.entry())) {
        std::string name = ":" + std::string(argument);
        names.push_back(name);
        if (name.size() > 1)
            name[1] = ascii_upper(name[1]);
        names.push_back(std::move(name));
        names.push_back(":" + ascii_upper(argument));
    }
    const auto split = split_at_first_select(context.pattern());
    // A plural's count is passed as "count" whatever the message calls it.
    const bool is_choice = split && is_plural(split->select);
    if (is_choice)
        names.emplace_back(":count");
    return UnescapableSyntax{"Laravel replaces the placeholder or splits the plural there",
                             [names = std::move(names), is_choice](std::string_view text) -> std::string_view {
                                 if (is_choice && text.find('|') != text.npos)
                                     return "|";
                                 const auto found = std::ranges::find_if(
                                     names, [&](const std::string& name) { return text.find(name) != text.npos; });
                                 return found != names.end() ? std::string_view(*found) : std::string_view();
                             }};
}

/// The characters that every syntax of the format without an escape begins with; empty for a format that has none.
std::string_view unescapable_marks(TargetFormat format) {
    switch (format) {
    case TargetFormat::I18next: return "{$";
    case TargetFormat::QtTsId:
    case TargetFormat::QtTsContext:
    case TargetFormat::ComposeResources: return "%";
    case TargetFormat::PhpArray:
    case TargetFormat::LaravelJson: return ":|";
    default: return "";
    }
}

std::optional<UnescapableSyntax> unescapable_syntax(const EntryContext& context) {
    switch (context.target().format) {
    case TargetFormat::I18next: return UnescapableSyntax{"i18next interpolates or nests it", find_i18next_syntax};
    case TargetFormat::QtTsId:
    case TargetFormat::QtTsContext:
        if (!takes_arguments(context))
            return std::nullopt;
        return UnescapableSyntax{"Qt replaces it with an argument", find_qt_syntax};
    case TargetFormat::ComposeResources:
        if (!takes_arguments(context))
            return std::nullopt;
        return UnescapableSyntax{"Compose replaces it with an argument", find_compose_syntax};
    case TargetFormat::PhpArray:
    case TargetFormat::LaravelJson: return laravel_syntax(context);
    default: return std::nullopt;
    }
}

/// Calls `visit` with every literal text of the pattern, in every variant.
void for_each_literal(const Pattern& pattern, const std::function<void(std::string_view)>& visit) {
    for (const PatternElement& element : pattern.elements) {
        if (const std::string* text = literal_text(element)) {
            visit(*text);
        } else if (const auto* call = element.get_if<FunctionCall>()) {
            if (const std::string* literal = literal_operand(*call))
                visit(*literal);
        } else if (const auto* select = element.get_if<Select>()) {
            for (const SelectVariant& variant : select->variants)
                for_each_literal(variant.value, visit);
        } else if (const auto* match = element.get_if<Match>()) {
            for (const MatchVariant& variant : match->variants)
                for_each_literal(variant.value, visit);
        }
    }
}

} // namespace

LiteralEscaper literal_escaper(const EntryContext& context) {
    switch (context.target().format) {
    case TargetFormat::GoI18nJson:
    case TargetFormat::GoI18nToml: return escape_go_template;
    case TargetFormat::VueI18nJson:
    case TargetFormat::VueI18nYaml: return escape_vue;
    case TargetFormat::RubyI18n: return takes_arguments(context) ? escape_ruby : nullptr;
    case TargetFormat::WixWxl: return escape_wix;
    case TargetFormat::Csv:
    case TargetFormat::Tsv: return double_braces;
    case TargetFormat::AngularTranslateJson: return escape_angular;
    case TargetFormat::WpfXaml: return takes_arguments(context) ? double_braces : nullptr;
    case TargetFormat::ChromeJson: return escape_chrome;
    default: return nullptr;
    }
}

void warn_unescapable_syntax(const EntryContext& context) {
    const std::string_view marks = unescapable_marks(context.target().format);
    if (marks.empty())
        return;
    // Most texts hold none of the marks, and need no look at the message's arguments.
    std::vector<std::string_view> suspects;
    for_each_literal(context.pattern(), [&](std::string_view text) {
        if (text.find_first_of(marks) != text.npos)
            suspects.push_back(text);
    });
    if (suspects.empty())
        return;
    const std::optional<UnescapableSyntax> syntax = unescapable_syntax(context);
    if (!syntax)
        return;
    for (const std::string_view text : suspects) {
        if (const std::string_view found = syntax->find(text); !found.empty()) {
            context.warn(WarningCode::LiteralSyntax,
                         "literal text '{0}' in '{key}' is syntax in {label} and has no escape there; {1}", found,
                         syntax->effect);
            return;
        }
    }
}

} // namespace tarvelin
