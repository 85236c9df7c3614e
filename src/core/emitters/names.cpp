/*
 * Turns message keys into names that a target format can use. The character filters clean a key,
 * and a set of names already taken adds a numbered suffix when two results clash. The table
 * normalizes and claims the names of all keys once, in its constructor; writers then look a name
 * up by the entry's key index, so that index must follow the order of the output's keys.
 */
#include "core/emitters/names.h"

#include "base/text.h"
#include "base/utf8.h"

#include <algorithm>

namespace tarvelin {

std::string sanitize_identifier_key(std::string_view text, std::string_view also_allowed, char replacement) {
    std::string name;
    name.reserve(text.size());
    append_identifier_key(name, text, also_allowed, replacement);
    return name;
}

void append_identifier_key(std::string& out, std::string_view text, std::string_view also_allowed, char replacement) {
    const auto allowed = [&](char c) { return is_ascii_alnum(c) || contains(also_allowed, c); };
    // A run of allowed characters at a time: most keys are one, and a character at a time was most of the cost.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && allowed(text[end]))
            ++end;
        out.append(text.substr(at, end - at));
        // A replacement is written at a character's first byte and none at its UTF-8 continuation
        // bytes, so "añb" becomes "a_b".
        if (end < text.size() && !is_utf8_continuation(text[end]))
            out += replacement;
        at = end + 1;
    }
}

std::string to_identifier(std::string_view key, std::string_view also_allowed) {
    if (key.empty())
        return "_unnamed";
    std::string name = sanitize_identifier_key(key, also_allowed);
    // "1st" keeps its digit and becomes "_1st", while ".a" with "." allowed becomes "_a".
    if (is_ascii_digit(name.front()))
        name.insert(0, "_");
    else if (!is_ascii_alpha(name.front()))
        name.front() = '_';
    return name;
}

bool is_c_identifier(std::string_view text) {
    return !text.empty() && !is_ascii_digit(text.front()) &&
           std::ranges::all_of(text, [](char c) { return is_ascii_alnum(c) || c == '_'; });
}

std::string UsedIdentifiers::deduplicate_identifier(std::string name) {
    const auto claim = [this](const std::string& candidate) {
        // A new name starts at suffix 2; one already there keeps its counter. With case ignored
        // only the map's key is lowered: after "Save", "save" comes back as "save_2".
        return next_suffix_.try_emplace(comparison_ == Case::Ignored ? ascii_lower(candidate) : candidate, 2);
    };
    const auto [used, is_free] = claim(name);
    if (is_free)
        return name;
    // A reference, unlike the iterator, survives the rehashing that further claims may cause.
    std::size_t& suffix = used->second;
    while (true) {
        // The counter stays advanced between calls, so a third "a" tries "a_3" at once. The
        // candidate is claimed as well, so a later key "a_2" gets "a_2_2".
        std::string candidate = fmt::format("{}_{}", name, suffix++);
        if (claim(candidate).second)
            return candidate;
    }
}

// `noun_` is a view, so the text behind `rules.noun` must outlive the table.
NameTable::NameTable(const TargetOutput& output, const NamingRules& rules) : noun_(rules.noun) {
    UsedIdentifiers used(rules.comparison);
    const EntryContexts keys = output.keys();
    names_.resize(keys.size());
    std::vector<bool> kept(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const EntryContext first = keys[i];
        kept[i] = rules.is_name && first.target().keys.contains(first.key()) && rules.is_name(first.file_key());
        names_[i].wanted = kept[i] ? first.file_key() : rules.normalize(first.file_key());
    }
    // The names kept are the app's, which a new key that normalizes to one of them must not take first.
    for (const bool claims_kept : {true, false})
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (kept[i] != claims_kept)
                continue;
            const std::string& wanted = names_[i].wanted;
            const bool reserved = rules.is_reserved && rules.is_reserved(wanted);
            // `wanted` stays without the "_", so `name_and_warn` treats a reserved name as
            // renamed.
            names_[i].given = used.deduplicate_identifier(reserved ? wanted + "_" : wanted);
        }
}

std::shared_ptr<const NameTable> NameTable::kept_or_made(const TargetOutput& output, const NamingRules& rules,
                                                         const TargetCompileResult* before) {
    // Neither `output` nor `rules` is compared with what `before` was built from: the caller must
    // know that both would give the same names.
    if (before && before->names)
        return before->names;
    return std::make_shared<const NameTable>(output, rules);
}

const std::string& NameTable::name_and_warn(const EntryContext& context) const {
    const auto& [wanted, given] = names_[context.entry().key_index];
    if (given != wanted)
        context.warn(WarningCode::DuplicateRustIdentifier, "{0}", describe_rename(context.key(), noun_, wanted, given));
    return given;
}

std::string describe_rename(std::string_view key, std::string_view noun, std::string_view wanted,
                            std::string_view given) {
    return fmt::format("key '{}' normalized to duplicate {} '{}'; renamed to '{}'", key, noun, wanted, given);
}

} // namespace tarvelin
