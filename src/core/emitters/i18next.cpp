#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/members.h"
#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

using Members = EntryMembers<std::string>;

/// `key_one`, `key_other` and so on. i18next looks up the category of the count, then `key_other`, so the "other"
/// member is written even when only the default variant can fill it.
void add_plural(const SplitPattern& plural, const EntryContext& entry, Members& members) {
    const bool has_zero = find_variant(plural.select, "zero") != nullptr;
    for (const Branch& branch : select_branches(plural.select)) {
        std::string_view category = branch.key;
        if (branch.is_number) {
            if (category != "0" || has_zero) {
                entry.warn(WarningCode::UnsupportedExactNumericSelector,
                           "exact numeric variant '[{0}]' in '{key}' is unsupported in i18next JSON v4 plural keys",
                           category);
                continue;
            }
            category = "zero";
        }
        members.insert(fmt::format("{}_{}", entry.key(), category),
                       format_i18next_pattern(plural.with(branch.variant), branch.repeated ? entry.muted() : entry),
                       entry);
    }
}

/// `key_male`, `key_female`, and the catch-all under the key itself, which i18next shows for any other context. A
/// variant literally keyed "other" beside it is the context "other".
void add_contexts(const SplitPattern& select, const EntryContext& entry, Members& members) {
    const SelectVariant* fallback = default_variant(select.select);
    for (const SelectVariant& variant : select.select.variants) {
        members.insert(&variant == fallback ? entry.key() : entry.key() + "_" + variant.key.text,
                       format_i18next_pattern(select.with(&variant), entry), entry);
    }
}

/// The position whose keys count, if exactly one of the two does.
std::optional<std::size_t> category_position(const Match& match) {
    if (match.selectors.size() != 2 || match.variants.empty())
        return std::nullopt;
    bool counts[2] = {true, true};
    bool named[2] = {false, false};
    for (const MatchVariant& variant : match.variants) {
        if (variant.keys.size() != 2)
            return std::nullopt;
        for (std::size_t i = 0; i < 2; ++i) {
            const VariantKey& key = variant.keys[i];
            // The model holds the catch-all `*` as "other".
            const bool catch_all = key.text == "*" || (!key.is_number() && key.text == "other");
            counts[i] &= catch_all || (key.is_number() ? key.text == "0" : key.is_cldr_plural_keyword());
            named[i] |= !catch_all;
        }
    }
    const bool first = counts[0] && named[0];
    const bool second = counts[1] && named[1];
    if (first == second)
        return std::nullopt;
    return first ? 0 : 1;
}

/// `key_context_category`, for a match of a context and a count.
void add_match(const Match& match, const EntryContext& entry, Members& members) {
    const std::optional<std::size_t> position = category_position(match);
    if (!position) {
        warn_multi_selector(entry);
        const MatchVariant* fallback = default_variant(match);
        members.insert(entry.key(), fallback ? format_i18next_pattern(fallback->value, entry) : "", entry);
        return;
    }
    for (const MatchVariant& variant : match.variants) {
        const VariantKey& count = variant.keys[*position];
        const std::string_view category = count.is_number()   ? std::string_view("zero")
                                          : count.text == "*" ? std::string_view("other")
                                                              : std::string_view(count.text);
        const std::string_view context = variant.keys[1 - *position].text;
        const std::string name = context == "*" || context == "other"
                                     ? fmt::format("{}_{}", entry.key(), category)
                                     : fmt::format("{}_{}_{}", entry.key(), context, category);
        members.insert(name, format_i18next_pattern(variant.value, entry), entry);
    }
}

void add_entry(const EntryContext& entry, Members& members) {
    warn_comment_omitted(entry, "JSON");
    const auto& elements = entry.pattern().elements;
    if (elements.size() == 1) {
        if (const auto* match = std::get_if<Match>(&elements.front())) {
            add_match(*match, entry, members);
            return;
        }
    }
    const auto split = split_at_first_select(entry.pattern());
    if (!split)
        members.insert(entry.key(), format_i18next_pattern(entry.pattern(), entry), entry);
    else if (is_plural(split->select))
        add_plural(*split, entry, members);
    else
        add_contexts(*split, entry, members);
}

} // namespace

TargetCompileResult emit_i18next(const ProjectCatalog& catalog, const TargetConfig& target) {
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        Members members;
        for (const EntryContext& entry : locale.entries())
            add_entry(entry, members);
        JsonObject root = start_json_file(output);
        for (const auto& [name, member] : members)
            root[name] = member.value;
        locale.add_file(locale.tag() + "/translation.json", json_file_text(std::move(root)));
    });
}

} // namespace tarvelin
