/*
 * Writes a `strings.xml` for each locale, in the folder that Android's resource qualifiers ask
 * for, with the same elements serving Android and Compose. One table of names is shared by the
 * locales, so that a key has one name in all their files. Each entry is printed on its own as an
 * indented fragment by an `EntryWriter`, which picks between a single `string` and a `plurals`
 * element. The fragments then go between a head that opens `resources` and a tail that closes it.
 */
#include "base/text.h"
#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/names.h"
#include "core/emitters/printf_arguments.h"
#include "core/emitters/writers.h"
#include "core/emitters/xml_file.h"

#include <algorithm>

namespace tarvelin {
namespace {

/// Each resource becomes a field of a generated Java class.
bool is_java_keyword(std::string_view name) {
    // Must stay sorted, since the lookup is a binary search: a word out of order could be missed,
    // and a key of that name would pass as a usable field name.
    static constexpr std::string_view kKeywords[] = {
        "abstract", "assert",    "boolean",   "break",  "byte",     "case",  "catch",      "char",         "class",
        "const",    "continue",  "default",   "do",     "double",   "else",  "enum",       "extends",      "false",
        "final",    "finally",   "float",     "for",    "goto",     "if",    "implements", "import",       "instanceof",
        "int",      "interface", "long",      "native", "new",      "null",  "package",    "private",      "protected",
        "public",   "return",    "short",     "static", "strictfp", "super", "switch",     "synchronized", "this",
        "throw",    "throws",    "transient", "true",   "try",      "void",  "volatile",   "while",
    };
    return std::ranges::binary_search(kKeywords, name);
}

// Android names are checked against the Java keywords as well; the Compose rules below give no
// such check.
constexpr NamingRules kAndroidNames{"Android resource identifier",
                                    [](std::string_view key) { return sanitize_identifier_key(key); }, is_java_keyword};
constexpr NamingRules kComposeNames{"Compose resource identifier",
                                    [](std::string_view key) { return to_identifier(key); }};

// Maps a locale to its folder: "pt-BR" gives "values-pt-rBR", "es-419" gives "values-b+es+419",
// "zh-Hant-TW" gives "values-b+zh+Hant+TW". The source locale takes plain "values", which Android
// falls back to when no other folder matches.
std::string android_values_dir(const LanguageId& locale, const ProjectCatalog& catalog) {
    if (locale == catalog.source_locale)
        return "values";
    // Variants are normally left out of the folder. They are needed only when another locale
    // agrees in language, script and region, as "ca-ES" does with "ca-ES-valencia": both would
    // otherwise write to "values-ca-rES". The source locale cannot collide, because it has
    // "values" to itself.
    const bool needs_variants =
        !locale.variants().empty() && std::ranges::any_of(catalog.locales, [&](const LocaleResource& resource) {
            const LanguageId& other = resource.locale;
            return other != locale && other != catalog.source_locale && other.language() == locale.language() &&
                   other.script() == locale.script() && other.region() == locale.region();
        });
    if (needs_variants)
        return "values-b+" + replace_all(locale.tag(), "-", "+");

    const std::string& region = locale.region();
    // The short form has no room for a script or a numeric region.
    if (locale.script().empty() && region.size() <= 2)
        return "values-" + locale.language() + (region.empty() ? "" : "-r" + region);
    std::string folder = "values-b+" + locale.language();
    // An empty subtag adds nothing, not even its "+", so a script without a region gives
    // "values-b+sr+Latn".
    for (const std::string& subtag : {locale.script(), region})
        folder += subtag.empty() ? "" : "+" + subtag;
    return folder;
}

// Returns finished XML text, which must be written raw: escaping it again would turn "&amp;amp;"
// up in the app. The backslash before a leading "?" or "@" is added outside `escape_chars`, which
// would double it. So "@home's" becomes "\@home\'s", while an "@" further in stays as it is. A
// carriage return is a character reference because an XML parser reads a literal one as a line
// feed.
std::string escape_android_text(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {{'\t', "\\t"},  {'\n', "\\n"}, {'\r', "&#13;"},
                                              {'"', "\\\""},  {'\'', "\\'"}, {'\\', "\\\\"},
                                              {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
    // These would open a reference to another resource.
    return (text.starts_with('?') || text.starts_with('@') ? "\\" : "") + escape_chars(text, kEscapes);
}

constexpr std::string_view kIndent = "    ";

/// Writes one entry. Compose reads the same elements as Android, but takes quotes and "%" for what they are.
class EntryWriter {
public:
    EntryWriter(XmlWriter& xml, const EntryContext& entry, const NameTable& names)
        : xml_(xml), entry_(entry), names_(names), is_android_(entry.target().format == TargetFormat::AndroidXml) {}

    // The ICU style is looked at only for Android; Compose takes the second path whatever the
    // target's plural style says. An ICU pattern is one string that the app formats itself, so it
    // is passed on as not formatted for printf.
    void write() {
        write_comment();
        const std::string& name = names_.name_and_warn(entry_);
        if (is_android_ && entry_.target().plural_style == AndroidPluralStyle::Icu)
            write_string_element(name, format_icu_v1_pattern(entry_), false);
        else
            emit_android_legacy_entry(name);
    }

private:
    void write_comment() {
        if (is_android_ ? entry_.comment().has_value() : !entry_.trimmed_comment().empty())
            xml_.comment(xml_comment_text(is_android_ ? *entry_.comment() : entry_.trimmed_comment(), entry_));
    }

    // A pattern that splits at a plural becomes `plurals` with one `item` per category; any other
    // becomes one `string`, with a remaining select reduced to its default variant. The arguments
    // are worked out once for the whole entry, so that positions agree between all items.
    void emit_android_legacy_entry(const std::string& name) {
        const PrintfArguments arguments(entry_, PrintfArguments::Plurals::Kept);
        const auto plural = split_at_plural(entry_.pattern());
        if (!plural) {
            const PatternView pattern = reduce_first_select(
                entry_, "non-plural selector in '{key}' is unsupported in Android <plurals> XML (use plural_style = "
                        "\"icu\"); falling back to default variant");
            write_string_element(name, format_android_printf(pattern, arguments), arguments.is_formatted());
            return;
        }

        xml_.start("plurals", {{"name", name}});
        for (const Branch& branch :
             category_branches(plural->select, entry_,
                               "exact numeric variant '[{0}]' in '{key}' is unsupported in Android <plurals> XML "
                               "(consider plural_style = \"icu\")")) {
            // Raw, because `element_text` has already escaped the text.
            xml_.raw_element("item", element_text(format_android_printf(plural->with(branch.variant), arguments)),
                             {{"quantity", branch.key}});
        }
        xml_.end();
    }

    // Gives each placeholder an explicit position, so translators may reorder them: "%1$s" for
    // text, "%1$d" for an integer, "%1$.2f" for a number of two fixed decimals.
    std::string format_android_printf(PatternView pattern, const PrintfArguments& arguments) const {
        const auto render = [&](const Placeholder& placeholder) {
            const bool is_number = placeholder.call && placeholder.call->name == "NUMBER";
            if (placeholder.call && !is_number) {
                entry_.warn(WarningCode::LossyFunctionCall,
                            "{syntax} function '{0}' in '{key}' is unsupported in Android <plurals> mode; falling back "
                            "to '%s'",
                            entry_.written_function(*placeholder.call));
            }
            const std::size_t position = arguments.position(placeholder.variable);
            // Asked before the integer case, since Java's formatter throws when "%d" is given a
            // floating-point value.
            if (const auto decimals =
                    placeholder.variable ? arguments.fixed_decimals(*placeholder.variable) : std::nullopt)
                return fmt::format("%{}$.{}f", position, *decimals);
            // A variable's kind comes from the entry's arguments rather than from this call, so it
            // converts alike wherever it stands. Only a placeholder without a variable goes by its
            // own function.
            const bool is_integer = placeholder.variable ? arguments.is_number(*placeholder.variable) : is_number;
            return fmt::format("%{}${}", position, is_integer ? 'd' : 's');
        };
        return render_flat_pattern(pattern, entry_, render, is_android_ ? arguments.percent_escaper() : nullptr);
    }

    // A lone "%" needs no attribute: "50% off" is written plainly, while "50% to 60%" gets
    // `formatted="false"`.
    void write_string_element(const std::string& name, std::string_view text, bool is_formatted) {
        XmlAttributes attributes{{"name", name}};
        // The resource compiler would take them for placeholders without positions.
        if (is_android_ && !is_formatted && std::ranges::count(text, '%') > 1)
            attributes.emplace_back("formatted", "false");
        xml_.raw_element("string", element_text(text), attributes);
    }

    // Whether to quote is decided on the text before escaping, when its spaces and carriage
    // returns can still be seen. The outer quotes are added last, or they would be escaped
    // themselves and show up in the app. Tabs and line feeds need no quotes, being written as "\t"
    // and "\n".
    std::string element_text(std::string_view rendered) const {
        const std::string text = xml_safe(rendered, entry_);
        // Outside double quotes the resource compiler trims white space and collapses its runs.
        const bool quote = is_android_ && (text.starts_with(' ') || text.ends_with(' ') || contains(text, "  ") ||
                                           contains(text, '\r'));
        return quote ? '"' + escape_android_text(text) + '"' : escape_android_text(text);
    }

    XmlWriter& xml_;
    const EntryContext& entry_;
    const NameTable& names_;
    bool is_android_;
};

} // namespace

TargetCompileResult emit_android_xml(const ProjectCatalog& catalog, const TargetConfig& target,
                                     const LocaleSelection& only) {
    TargetOutput output(catalog, target, only, "_");
    // Held as a shared pointer because the table outlives this call: the result carries it, and a
    // later build can pass it back in through `only.before`.
    const std::shared_ptr<const NameTable> kept_names = NameTable::kept_or_made(
        output, target.format == TargetFormat::AndroidXml ? kAndroidNames : kComposeNames, only.before);
    const NameTable& names = *kept_names;
    TargetCompileResult result = output.write_locales([&](LocaleOutput& locale) {
        const PrintedItems<std::string>& printed = locale.print_entries([&](const EntryContext& entry) {
            XmlWriter xml = XmlWriter::fragment(kIndent, 1);
            EntryWriter(xml, entry, names).write();
            return std::move(xml).finish();
        });
        // The head has to be taken while `resources` is still open; what `finish` returns
        // afterwards is then just the end of the file.
        XmlWriter xml = start_xml_file(output, kIndent);
        xml.start("resources");
        std::string head = xml.take_written();
        locale.add_file(android_values_dir(locale.locale(), catalog) + "/strings.xml", std::move(head), printed,
                        std::move(xml).finish());
    });
    result.names = kept_names;
    return result;
}

} // namespace tarvelin
