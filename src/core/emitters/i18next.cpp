#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/members.h"
#include "core/emitters/writers.h"

#include <algorithm>

namespace tarvelin {
namespace {

using Members = EntryMembers<std::string>;

constexpr std::string_view kExactNumberWarning =
    "exact numeric variant '[{0}]' in '{key}' is unsupported in i18next JSON v4 plural keys";

/// `key_one`, `key_other` and so on. i18next looks up the category of the count, then `key_other`, so the "other"
/// member is written even when only the default variant can fill it.
void add_plural(const SplitPattern& plural, const EntryContext& entry, Members& members) {
    for (const Branch& branch : zero_and_category_branches(plural.select, entry, kExactNumberWarning)) {
        members.insert(fmt::format("{}_{}", entry.key(), branch.key),
                       format_i18next_pattern(plural.with(branch.variant), branch.repeated ? entry.muted() : entry),
                       entry);
    }
}

/// `key_male`, `key_female`, and the catch-all under the key itself, which i18next shows for any other context. A
/// variant literally keyed "other" beside it is the context "other".
void add_contexts(const SplitPattern& select, const EntryContext& entry, Members& members) {
    for (const Branch& branch : select_branches(select.select)) {
        members.insert(branch.is_default ? entry.key() : fmt::format("{}_{}", entry.key(), branch.key),
                       format_i18next_pattern(select.with(branch.variant), entry), entry);
    }
}

/// `key_context_category` for each context and `key_category` for any other, every category of the language.
void add_match(const Match& match, const EntryContext& entry, Members& members) {
    // i18next pairs a count with one context.
    std::optional<std::size_t> position = counting_selector(match);
    if (match.selectors.size() != 2 || (position && counts_in(match, 1 - *position)))
        position.reset();
    if (!position) {
        warn_multi_selector(entry);
        const MatchVariant* fallback = default_variant(match);
        members.insert(entry.key(), fallback ? format_i18next_pattern(fallback->value, entry) : "", entry);
        return;
    }
    // Each context in source order, then any other.
    std::vector<const VariantKey*> contexts;
    for (const MatchVariant& variant : match.variants) {
        const VariantKey& key = variant.keys[1 - *position];
        if (!key.is_catch_all() &&
            std::ranges::none_of(contexts, [&](const VariantKey* known) { return *known == key; }))
            contexts.push_back(&key);
    }
    contexts.push_back(nullptr);
    for (const VariantKey* context : contexts) {
        const Select plural = select_of_match(match, *position, {&context, 1});
        // Every context holds the same exact numbers, so the last, any other context, reports them.
        const EntryContext& reported = context ? entry.muted() : entry;
        for (const Branch& branch : zero_and_category_branches(plural, reported, kExactNumberWarning)) {
            const std::string name = context ? fmt::format("{}_{}_{}", entry.key(), context->text, branch.key)
                                             : fmt::format("{}_{}", entry.key(), branch.key);
            members.insert(name, format_i18next_pattern(branch.variant->value, reported), entry);
        }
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

TargetCompileResult emit_i18next(const ProjectCatalog& catalog, const TargetConfig& target,
                                 const LocaleSelection& only) {
    TargetOutput output(catalog, target, only);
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
