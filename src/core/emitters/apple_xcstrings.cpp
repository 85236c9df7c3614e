#include "base/json.h"
#include "base/json_string.h"
#include "base/parallel.h"
#include "core/emitters/apple_text.h"
#include "core/emitters/writers.h"

namespace tarvelin {
namespace {

/// The entries of one key in the locales that have it, in catalog order.
struct KeyColumn {
    struct Cell {
        const LocaleOutput* locale;
        const EntryContext* entry;
        Json* localization;
    };
    std::vector<Cell> cells;
};

/// Braces would copy the value; this moves it.
JsonObject object_of(std::string_view key, Json value) {
    JsonObject object;
    object.emplace(key, std::move(value));
    return object;
}

Json string_unit(std::string_view text) {
    return object_of("stringUnit", JsonObject{{"state", "translated"}, {"value", text}});
}

Json localization_of(const EntryContext& entry) {
    const AppleRenderer renderer(entry, PrintfArguments::Plurals::Kept);
    const auto plural = split_at_plural(entry.pattern());
    if (!plural) {
        return string_unit(renderer.format_apple_flat_pattern(reduce_first_select(
            entry, "non-plural selector in '{key}' is unsupported by {label}; using default variant")));
    }
    JsonObject forms;
    for (const auto& [category, text] : renderer.collect_apple_plurals(*plural))
        forms.emplace(category, string_unit(text));
    return object_of("variations", object_of("plural", std::move(forms)));
}

/// One member of "strings", from its indent to its closing brace.
std::string print_member(const KeyColumn& column) {
    JsonObject record;
    JsonObject localizations;
    for (const auto& [locale, entry, localization] : column.cells) {
        if (const auto comment = entry->comment())
            record.emplace("comment", *comment);
        localizations.emplace(locale->tag(), std::move(*localization));
    }
    record.emplace("extractionState", "manual");
    record.emplace("localizations", std::move(localizations));

    std::string member = "    ";
    append_json_string(member, column.cells.front().entry->key());
    return member + ": " + to_pretty_json(Json(std::move(record)), 2);
}

/// The catalog around its members. They are printed side by side, since this one file holds every locale.
std::string print_catalog(const TargetOutput& output, const std::vector<std::string>& members) {
    std::string text = fmt::format("{{\n  \"$comment\": \"{}\",\n  \"sourceLanguage\": \"{}\",\n  \"strings\": {{",
                                   output.header(), output.catalog().source_locale.tag());
    for (const std::string& member : members)
        text.append(&member == &members.front() ? "\n" : ",\n").append(member);
    text.append(members.empty() ? "" : "\n  ").append("},\n  \"version\": \"1.0\"\n}\n");
    return text;
}

} // namespace

TargetCompileResult emit_apple_xcstrings(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    std::vector<std::vector<Json>> localizations(output.locales().size());
    output.for_each_locale([&](LocaleOutput& locale) {
        for (const EntryContext& entry : locale.entries())
            localizations[locale.index()].push_back(localization_of(entry));
    });

    std::vector<KeyColumn> columns(output.keys().size());
    std::vector<const KeyColumn*> in_order_met;
    for (const LocaleOutput& locale : output.locales()) {
        Json* localization = localizations[locale.index()].data();
        for (const EntryContext& entry : locale.entries()) {
            KeyColumn& column = columns[entry.entry().key_index];
            if (column.cells.empty())
                in_order_met.push_back(&column);
            column.cells.push_back({&locale, &entry, localization++});
        }
    }

    const auto members = parallel_map(in_order_met, [](const KeyColumn* column) { return print_member(*column); });
    output.add_file("Localizable.xcstrings", print_catalog(output, members));
    return output.finish();
}

} // namespace tarvelin
