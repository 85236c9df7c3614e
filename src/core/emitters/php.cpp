#include "core/model/formats/php.h"
#include "base/text.h"
#include "core/emitters/comments.h"
#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/key_tree.h"
#include "core/emitters/laravel_plurals.h"
#include "core/emitters/members.h"
#include "core/emitters/namespaces.h"
#include "core/emitters/plural_forms.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

std::string format_laravel_pattern(PatternView pattern, const EntryContext& entry) {
    return render_named_pattern(pattern, entry);
}

/// Whether the text shows the parameter ":count", which tells a reader that its "|" parts the forms of a plural.
bool names_count(std::string_view text) {
    for (std::size_t at = text.find(":count"); at != std::string_view::npos; at = text.find(":count", at + 1)) {
        const std::size_t end = at + 6;
        if (end == text.size() || (!is_ascii_alnum(static_cast<unsigned char>(text[end])) && text[end] != '_'))
            return true;
    }
    return false;
}

/// A Laravel plural string: a form for each of the forms that Laravel's plural index counts in the language, then
/// each exact number as an interval, "{0} none", then the counts of a category that the index puts among another's, as
/// intervals, "[3,10] few". Laravel looks for a matching interval first and otherwise counts the segments by the index,
/// which the intervals at the end do not shift.
std::string format_laravel_plural(const SplitPattern& plural, const EntryContext& entry) {
    std::vector<const SelectVariant*> shown;
    const auto form = [&](const SelectVariant* variant) {
        const bool again = std::ranges::find(shown, variant) != shown.end();
        shown.push_back(variant);
        return format_laravel_pattern(plural.with(variant), again ? entry.muted() : entry);
    };
    const LaravelPlurals& layout = laravel_plurals(entry.locale());
    std::vector<const SelectVariant*> forms;
    std::vector<std::string> segments;
    for (const std::string_view category : layout.forms) {
        forms.push_back(category_variant(plural.select, category));
        segments.push_back(form(forms.back()));
    }
    const std::vector<Branch> numbers = plural_branches(plural.select, entry.locale()).numbers;
    for (const Branch& number : numbers)
        segments.push_back(fmt::format("{{{}}} {}", number.key, form(number.variant)));
    const std::string locale = laravel_locale(entry.locale());
    bool intervals = false;
    for (const LaravelPlurals::Interval& interval : layout.intervals) {
        const SelectVariant* variant = category_variant(plural.select, interval.category);
        // Counts that their form shows rightly, as where the two categories share a variant, need no interval.
        bool needed = false;
        for (std::uint64_t n = interval.from; n <= interval.to && !needed; ++n)
            needed = forms[laravel_plural_index(locale, n)] != variant;
        if (!needed)
            continue;
        const std::string range = interval.from == interval.to ? fmt::format("{{{}}}", interval.from)
                                                               : fmt::format("[{},{}]", interval.from, interval.to);
        segments.push_back(fmt::format("{} {}", range, form(variant)));
        intervals = true;
    }
    warn_dropped_variants(plural.select, shown, entry);
    // A reader takes the "|" for the parts of a plural only where a part has an interval or the text names ":count":
    // two forms with neither get the interval of the count 1, which every two-form index puts in the first. Without a
    // blank, as Laravel leaves the rest of a segment as it is when the index chooses it.
    if (numbers.empty() && !intervals && segments.size() == 2 && std::ranges::none_of(segments, names_count))
        return fmt::format("{{1}}{}|{}", segments[0], segments[1]);
    return join(segments, "|");
}

std::string render_laravel_value(const EntryContext& entry) {
    const auto split = split_at_first_select(entry.pattern());
    if (!split)
        return format_laravel_pattern(entry.pattern(), entry);
    if (is_plural(split->select))
        return format_laravel_plural(*split, entry);
    return format_laravel_pattern(
        reduce_first_select(entry, "non-plural selector on '{key}' flattened to default variant for {label}"), entry);
}

std::string escape_php_single_quoted(std::string_view text) {
    static constexpr CharEscape kEscapes[] = {{'\'', "\\'"}, {'\\', "\\\\"}};
    return escape_chars(text, kEscapes);
}

/// Appends a group of the key tree as the elements of a PHP array, four spaces a level.
void write_php_array(std::string& out, const KeyNode& group, std::size_t depth,
                     const EntryValues<std::string>& values) {
    const std::string indent(4 * depth, ' ');
    for (const auto& [name, node] : group.children) {
        const std::string key = indent + "'" + escape_php_single_quoted(name) + "' => ";
        if (!node->entry) {
            out += key + "[\n";
            write_php_array(out, *node, depth + 1, values);
            out += indent + "],\n";
            continue;
        }
        // "?>" would end the PHP code even inside a line comment.
        append_line_comment(out, indent + "//", replace_all(node->entry->trimmed_comment(), "?>", "? >"));
        out += key + "'" + escape_php_single_quoted(values[*node->entry]) + "',\n";
    }
}

} // namespace

TargetCompileResult emit_php_array(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        const EntryValues<std::string> values(locale, render_laravel_value);
        const auto add_group = [&](std::string_view group, const KeyNode& tree) {
            std::string text = "<?php\n\n// " + output.header() + "\n\nreturn [\n";
            write_php_array(text, tree, 1, values);
            locale.add_file(fmt::format("{}/{}.php", laravel_locale(locale.locale()), group), text + "];\n");
        };
        if (!target.namespaces) {
            add_group(kLaravelGroup, build_key_tree(locale, KeyNesting::KeepEmptySegments));
            return;
        }
        // Each source file is a group, whose keys the import named "auth.failed" as `__('auth.failed')` asks.
        for (const auto& [group, entries] : entries_by_source_file(locale, catalog.source_locale, kLaravelGroup))
            add_group(group, build_key_tree(EntryContexts(entries), KeyNesting::KeepEmptySegments, group));
    });
}

TargetCompileResult emit_laravel_json(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        EntryMembers<std::string> values;
        for (const EntryContext& entry : locale.entries()) {
            warn_comment_omitted(entry);
            values.insert(entry.file_key(), render_laravel_value(entry), entry);
        }
        JsonObject root = start_json_file(output);
        for (const auto& [key, member] : values)
            root[key] = member.value;
        locale.add_file(laravel_locale(locale.locale()) + ".json", json_file_text(std::move(root)));
    });
}

} // namespace tarvelin
