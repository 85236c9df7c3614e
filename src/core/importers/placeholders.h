#pragma once

#include "core/model/pattern.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The placeholder syntaxes of foreign message texts. None of the parsers fails: what they do not recognise stays
// literal text.

namespace tarvelin {

/// A placeholder name as a variable name: begins with an ASCII letter, else with "arg" (and a leading digit).
std::string sanitize_var_name(std::string_view name);

/// The elements with every run of adjacent texts joined into one.
std::vector<PatternElement> merge_text_elements(std::vector<PatternElement> elements);

/// Whether the pattern holds anything but text: a placeholder, a call or a choice.
bool has_placeholder(const Pattern& pattern);

/// `%s`, `%1$d`, `%(name)s`: unnamed arguments are arg1, arg2 …, positional ones arg and their number.
Pattern parse_printf_pattern(std::string_view text);
/// The same, and the conversion each argument is written with, by its position less one, its length modifier kept
/// ("d", "lld", "lu", "@"); empty for a position no conversion names.
Pattern parse_printf_with_conversions(std::string_view text, std::vector<std::string>& conversions);
/// The printf text with each unnumbered conversion given its position ("%@" as "%3$@"), as the formatter takes the
/// arguments in turn: the first takes `next`, which is left past the last. "%%" and numbered conversions stay.
std::string number_printf_arguments(std::string_view text, std::size_t& next);
/// Compose's resource arguments `%1$s` and `%1$d`, the only ones its `stringResource` replaces: any other "%" is text.
Pattern parse_compose_pattern(std::string_view text);
/// A number call for the numeric conversions (d i u f F g G), else a plain variable. `flags` are those written
/// before the conversion ("-8.2" of "%-8.2f"): a fixed-point conversion keeps its count of decimals as options.
PatternElement printf_spec_to_element(std::string name, char conversion, std::string_view flags = {});

/// `{name}`; "{{" and "}}" are literal braces.
Pattern parse_brace_pattern(std::string_view text);
/// The same with .NET's composite placeholders `{0:N2}` and `{1,-8}`. A number format with a precision becomes the
/// options of a number call; other formats and alignments are dropped, each with a note in `losses` (may be null).
Pattern parse_dotnet_pattern(std::string_view text, std::vector<std::string>* losses = nullptr);
/// Whether .NET's `String.Format` reads the text without an error: each brace doubled or part of a composite
/// placeholder `{0}`, `{1:N2}`. A text that is not one is shown as it stands, since no program formats it.
bool is_composite_format(std::string_view text);
/// Windows Installer's property references `[Name]`; `[\[]` and `[\]]` are literal brackets, and the other bracketed
/// forms (`[#file]`, `[%VAR]`) stay text.
Pattern parse_installer_pattern(std::string_view text);
/// The program that reads a mustache text, since each keeps its marks as text in a way of its own.
enum class MustacheDialect {
    /// i18next, which has no escape.
    Plain,
    /// Go's templates (go-i18n), where an action holding a string literal, `{{"{"}}`, prints that string.
    GoTemplate,
    /// AngularJS's interpolation (angular-translate), where `\{\{` and `\}\}` are the marks as text.
    Angular,
};

/// How an i18next placeholder that applies several formatters one after another, `{{price, number, currency}}`, is
/// read: as calls of calls, or, for sources that cannot write those, as the text it is.
enum class FormatterChains { Nested, AsText };

/// What reading an i18next text could not keep as it stands.
struct MustacheLosses {
    /// Each placeholder kept as text, as written.
    std::vector<std::string> kept_as_text;
    /// Each value's name as written, with the variable it became where a variable cannot be named so ("0", "a.b").
    std::vector<std::pair<std::string, std::string>> renamed;
};

/// `{{name}}`, `{{ .Name }}`, `{{count, number}}`. In i18next's texts a formatter, `{{size, bytes}}`,
/// `{{price, currency(USD)}}`, is a call of its name with its options, "number" and "datetime" the model's own; a
/// placeholder whose formatters cannot be written back as i18next reads them stays text. What is not kept so is added
/// to `losses` (may be null).
Pattern parse_mustache_pattern(std::string_view text, MustacheDialect dialect = MustacheDialect::Plain,
                               FormatterChains chains = FormatterChains::Nested, MustacheLosses* losses = nullptr);

/// How an ICU MessageFormat 1 text is read.
struct IcuOptions {
    /// Whether `<b>`, `</b>` and `<br/>` are markup.
    bool markup = false;
    /// Receives a note for each construct read with a loss (an offset, an ordinal, a choice); may be null.
    std::vector<std::string>* losses = nullptr;
    /// Receives the first reason ICU would refuse the text for (an argument never closed, a choice without
    /// "other"); may be null.
    std::optional<std::string>* refusal = nullptr;
    /// Whether every choice is kept with the text, for the JDK's MessageFormat, which reads no select. Elsewhere a
    /// choice is a select where one shows what it shows for every number.
    bool keep_every_choice = false;
    /// Receives why the text, which ICU reads, is kept as it is written: a choice that no select holds; may be null.
    std::optional<std::string>* kept = nullptr;
};

/// A whole ICU MessageFormat 1 text, its adjacent texts joined.
Pattern parse_icu_v1_pattern(std::string_view text, const IcuOptions& options = {});

} // namespace tarvelin
