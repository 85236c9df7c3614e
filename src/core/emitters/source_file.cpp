/*
 * Writes one locale back out as source text, in MessageFormat 2 or Fluent syntax. Both paths build
 * a target configuration of their own, because resolving entries and printing patterns work
 * against a target. The MessageFormat 2 path resolves the entries, then appends each one's
 * comment, key and body to a single string; the Fluent path hands over to `serialize_locale_ftl`.
 * Problems go to the caller's `diagnostics`.
 */
#include "core/emitters/source_file.h"

#include "base/text.h"
#include "core/emitters/comments.h"
#include "core/emitters/mf2_printer.h"
#include "core/emitters/names.h"

namespace tarvelin {
namespace {

/// The reader drops the blanks around a body, so a simple message that is empty or has some must be quoted.
std::string quote_if_needed(std::string body) {
    // An empty body becomes `{{}}`, and " hi" becomes `{{ hi}}`.
    if (body.empty() || trim(body).size() != body.size())
        return "{{" + body + "}}";
    return body;
}

/// The reader empties a line of blanks and takes a final CR for part of the line break. An empty literal at the
/// end of such a line keeps it whole.
void append_continuation_line(std::string& out, std::string_view line) {
    // An empty line needs no guard, but one of two blanks is written as the indent, the blanks and
    // `{||}`.
    const bool fragile = !line.empty() && (trim(line).empty() || line.ends_with('\r'));
    out.append("    ").append(line).append(fragile ? "{||}\n" : "\n");
}

void append_entry(std::string& out, const EntryContext& entry) {
    // Trimming only decides whether a comment is written; its text goes out untrimmed.
    if (!entry.trimmed_comment().empty())
        append_line_comment(out, "#", *entry.comment());

    const std::string body = quote_if_needed(format_mf2_pattern(entry));
    out += sanitize_mf2_key(entry.key());
    if (!contains(body, '\n')) {
        out.append(" = ").append(body).append("\n");
        return;
    }
    out += " =\n";
    for (const std::string_view line : split(body, '\n'))
        append_continuation_line(out, line);
}

std::string serialize_locale_mf2(const LocaleResource& resource, bool include_comments,
                                 std::vector<CompilerDiagnostic>& diagnostics) {
    const TargetConfig target{
        .id = "mf2_source", .format = TargetFormat::Mf2, .output = "locales", .include_comments = include_comments};
    const std::vector<FlattenedEntry> entries = resolve_locale_entries(resource, target, ".", diagnostics);

    std::string out;
    if (include_comments) {
        for (const std::string& comment : resource.resource_comments) {
            append_line_comment(out, "###", comment, CommentLines::BareWhenBlank);
            out += '\n';
        }
    }
    for (const FlattenedEntry& entry : entries) {
        // Compares addresses, so the blank line goes between entries and not before the first.
        if (&entry != &entries.front())
            out += '\n';
        append_entry(out, {entry, target, resource, &diagnostics});
    }
    return out;
}

} // namespace

std::string serialize_locale_source(const LocaleResource& resource, SourceFormat format, bool include_comments,
                                    std::vector<CompilerDiagnostic>& diagnostics, const FluentIds* ids) {
    if (format == SourceFormat::Mf2)
        return serialize_locale_mf2(resource, include_comments, diagnostics);

    const TargetConfig target{.id = "fluent_source",
                              .format = TargetFormat::Fluent,
                              .output = "locales",
                              .include_comments = include_comments};
    if (ids)
        return serialize_locale_ftl(resource, target, ids, diagnostics);
    // Without the caller's ids, renames are settled from this resource alone and may differ from
    // those in other locales' files.
    const LocaleResource* const only[] = {&resource};
    const FluentIds own_ids(only);
    return serialize_locale_ftl(resource, target, &own_ids, diagnostics);
}

std::string sanitize_mf2_key(std::string_view key) {
    // `back()` and `front()` below need a name that is not empty.
    if (key.empty())
        return "key";
    std::string name = sanitize_identifier_key(key, "-._");
    if (name.back() == '.')
        name.back() = '_';
    // The first character must be an ASCII letter: "1st" becomes "k_1st", and "_x" becomes "k__x".
    return is_ascii_alpha(name.front()) ? name : "k_" + name;
}

} // namespace tarvelin
