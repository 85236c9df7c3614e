#include "base/ordered_map.h"
#include "base/text.h"
#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/members.h"
#include "core/emitters/namespaces.h"
#include "core/emitters/writers.h"
#include "core/status/plural_category.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace tarvelin {
namespace {

using Members = EntryMembers<std::string>;

constexpr std::string_view kAttributeSeparator = ".";

constexpr std::string_view kExactNumberWarning =
    "exact numeric variant '[{0}]' in '{key}' is unsupported in i18next JSON v4 plural keys";

/// The forms of a plural: those of the language's categories and the others the source names, with the 0 where it
/// has no category "zero", since i18next picks by the rules of the runtime's Intl, newer than ICU's here. A language
/// that ICU has no rules for gets every category, as the runtime may have rules for it or take the default
/// language's. A "zero" is never added: i18next shows it for the count 0 in any language.
std::vector<Branch> i18next_branches(const Select& plural, const EntryContext& entry) {
    std::vector<Branch> branches = zero_and_category_branches(plural, entry, kExactNumberWarning);
    if (has_plural_rules(entry.locale()))
        return branches;
    std::vector<Branch> more;
    for (const std::string_view category : {"one", "two", "few", "many", "other"}) {
        if (std::ranges::find(branches, category, &Branch::key) == branches.end())
            more.push_back({category, false, category_variant(plural, category), true});
    }
    branches.insert(branches.end(), more.begin(), more.end());
    return branches;
}

/// `key_one`, `key_other` and so on. i18next looks up the category of the count, then `key_other`, so the "other"
/// member is written even when only the default variant can fill it.
void add_plural(const SplitPattern& plural, const EntryContext& entry, Members& members) {
    for (const Branch& branch : i18next_branches(plural.select, entry)) {
        members.insert(fmt::format("{}_{}", entry.file_key(), branch.key),
                       format_i18next_pattern(plural.with(branch.variant), branch.repeated ? entry.muted() : entry),
                       entry);
    }
}

/// `key_male`, `key_female`, and the catch-all under the key itself, which i18next shows for any other context. A
/// variant literally keyed "other" beside it is the context "other".
void add_contexts(const SplitPattern& select, const EntryContext& entry, Members& members) {
    for (const Branch& branch : select_branches(select.select)) {
        members.insert(branch.is_default ? entry.file_key() : fmt::format("{}_{}", entry.file_key(), branch.key),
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
        members.insert(entry.file_key(), fallback ? format_i18next_pattern(fallback->value, entry) : "", entry);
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
        for (const Branch& branch : i18next_branches(plural, reported)) {
            const std::string name = context ? fmt::format("{}_{}_{}", entry.file_key(), context->text, branch.key)
                                             : fmt::format("{}_{}", entry.file_key(), branch.key);
            members.insert(name, format_i18next_pattern(branch.variant->value, reported), entry);
        }
    }
}

void add_entry(const EntryContext& entry, Members& members) {
    warn_comment_omitted(entry, "JSON");
    const auto& elements = entry.pattern().elements;
    if (elements.size() == 1) {
        if (const auto* match = elements.front().get_if<Match>()) {
            add_match(*match, entry, members);
            return;
        }
    }
    const auto split = split_at_first_select(entry.pattern());
    if (!split)
        members.insert(entry.file_key(), format_i18next_pattern(entry.pattern(), entry), entry);
    else if (is_plural(split->select))
        add_plural(*split, entry, members);
    else
        add_contexts(*split, entry, members);
}

/// The entry's members, as `json_file_text` joins them.
std::string print_members(const EntryContext& entry) {
    Members members;
    add_entry(entry, members);
    std::string text;
    for (const auto& [name, member] : members)
        append_json_file_member(text, name, member.value);
    return text;
}

/// Whether members of two entries, or one's and the header, come to one name, where `Members` and the object decide
/// across entries. Every name is an entry's key, alone or followed by "_" and more, so only entries whose keys are one,
/// or one's key begins with the other's and "_", can meet: the names of those alone are made, their warnings muted.
bool names_meet(const EntryContexts& entries) {
    const bool may_meet =
        keys_may_repeat(entries, kAttributeSeparator) || std::ranges::any_of(entries, [](const EntryContext& entry) {
            return entry.file_key().find('_') != std::string::npos || entry.file_key() == kJsonFileHeaderName;
        });
    if (!may_meet)
        return false;

    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(entries.size());
    std::vector<bool> close(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto [known, added] = first.try_emplace(entries[i].file_key(), i);
        if (!added)
            close[i] = close[known->second] = true;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view key = entries[i].file_key();
        if (key == kJsonFileHeaderName)
            close[i] = true;
        for (std::size_t end = key.find('_'); end != std::string_view::npos; end = key.find('_', end + 1)) {
            if (const auto stem = first.find(key.substr(0, end)); stem != first.end())
                close[i] = close[stem->second] = true;
        }
    }

    std::unordered_set<std::string> names{std::string(kJsonFileHeaderName)};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!close[i])
            continue;
        const EntryContext muted = entries[i].muted();
        Members members;
        add_entry(muted, members);
        for (const auto& [name, member] : members) {
            if (!names.insert(name).second)
                return true;
        }
    }
    return false;
}

/// i18next's own namespace, of a project that writes one file a locale.
constexpr std::string_view kDefaultNamespace = "translation";

/// `<locale>/<namespace>.json` for each namespace, each source file one.
void write_namespaces(const TargetOutput& output, LocaleOutput& locale) {
    for (const auto& [name, entries] :
         entries_by_source_file(locale, output.catalog().source_locale, kDefaultNamespace)) {
        Members members;
        for (const EntryContext& entry : entries)
            add_entry(entry, members);
        JsonObject root = start_json_file(output);
        for (const auto& [member, written] : members)
            root[member] = written.value;
        locale.add_file(Path(locale.tag()) / (name + ".json"), json_file_text(std::move(root)));
    }
}

} // namespace

TargetCompileResult emit_i18next(const ProjectCatalog& catalog, const TargetConfig& target,
                                 const LocaleSelection& only) {
    TargetOutput output(catalog, target, only, kAttributeSeparator);
    return output.write_locales([&](LocaleOutput& locale) {
        if (target.namespaces) {
            write_namespaces(output, locale);
            return;
        }
        const std::string path = locale.tag() + "/translation.json";
        if (names_meet(locale.entries())) {
            Members members;
            for (const EntryContext& entry : locale.entries())
                add_entry(entry, members);
            JsonObject root = start_json_file(output);
            for (const auto& [name, member] : members)
                root[name] = member.value;
            locale.add_file(path, json_file_text(std::move(root)));
            return;
        }
        // No two entries meet, so that each entry's members are printed apart.
        const PrintedItems<std::string>& members =
            locale.print_entries([](const EntryContext& entry) { return print_members(entry); });
        add_json_file(locale, path, json_file_header(output), members);
    });
}

} // namespace tarvelin
