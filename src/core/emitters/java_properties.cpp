#include "base/text.h"
#include "core/emitters/comments.h"
#include "core/emitters/icu_v1_printer.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

constexpr CharEscape kControlEscapes[] = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\f', "\\f"}, {'\r', "\\r"}};

std::string escape_properties_key(std::string_view key) {
    static constexpr CharEscape kEscapes[] = {{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\f', "\\f"},
                                              {'\r', "\\r"},  {' ', "\\ "},  {':', "\\:"},  {'=', "\\="}};
    return escape_chars(key, kEscapes);
}

/// Only leading blanks need a backslash; a reader strips them otherwise.
std::string escape_properties_value(std::string_view value) {
    const std::size_t blanks = std::min(value.find_first_not_of(" \t"), value.size());
    return replace_all(escape_chars(value.substr(0, blanks), kControlEscapes), " ", "\\ ") +
           escape_chars(value.substr(blanks), kControlEscapes);
}

} // namespace

TargetCompileResult emit_java_properties(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        std::string text = "# " + output.header() + "\n\n";
        for (const EntryContext& entry : locale.entries()) {
            append_line_comment(text, "#", entry.trimmed_comment());
            text += escape_properties_key(entry.key()) + " = " + escape_properties_value(format_icu_v1_pattern(entry)) +
                    "\n";
        }
        locale.add_file("messages_" + locale.underscored_tag() + ".properties", std::move(text));
    });
}

} // namespace tarvelin
