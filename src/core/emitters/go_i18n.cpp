#include "core/config/toml_writer.h"
#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/members.h"
#include "core/emitters/writers.h"

#include <array>
#include <optional>

namespace tarvelin {
namespace {

constexpr std::array<std::string_view, 6> kCategories = {"zero", "one", "two", "few", "many", "other"};

/// One message as go-i18n reads it: a description and a text per plural category, in the file's field order.
struct GoI18nMessage {
    std::string description;
    std::array<std::optional<std::string>, kCategories.size()> forms{};

    std::optional<std::string>& form(std::string_view category) {
        return forms[std::ranges::find(kCategories, category) - kCategories.begin()];
    }
    std::optional<std::string>& other() { return forms.back(); }
};

GoI18nMessage build_go_i18n_message(const EntryContext& entry) {
    GoI18nMessage message{.description = std::string(entry.trimmed_comment())};
    const auto split = split_at_first_select(entry.pattern());
    if (!split) {
        message.other() = render_named_pattern(entry.pattern(), entry);
        return message;
    }
    if (!is_plural(split->select)) {
        message.other() = render_named_pattern(
            reduce_first_select(entry, "non-plural select expression in '{key}' is not natively supported by {label}; "
                                       "emitting default variant"),
            entry);
        return message;
    }
    // go-i18n's "zero" is the category, which is not the number 0 in most languages and more than it in some. Every
    // category of the language is written, since go-i18n fails a count whose form is missing.
    for (const Branch& branch : category_branches(
             split->select, entry, "exact numeric selector '[{0}]' in '{key}' is not natively supported by {label}"))
        message.form(branch.key) =
            render_named_pattern(split->with(branch.variant), branch.repeated ? entry.muted() : entry);
    return message;
}

JsonObject to_json(const GoI18nMessage& message) {
    JsonObject object;
    if (!message.description.empty())
        object["description"] = message.description;
    for (std::size_t i = 0; i < kCategories.size(); ++i) {
        if (message.forms[i])
            object[kCategories[i]] = *message.forms[i];
    }
    return object;
}

std::string to_toml(const EntryMembers<GoI18nMessage>& messages) {
    TomlWriter toml;
    for (const auto& [key, member] : messages) {
        toml.table(key);
        if (!member.value.description.empty())
            toml.string("description", member.value.description);
        for (std::size_t i = 0; i < kCategories.size(); ++i) {
            if (member.value.forms[i])
                toml.string(kCategories[i], *member.value.forms[i]);
        }
    }
    return std::move(toml).finish();
}

} // namespace

TargetCompileResult emit_go_i18n(const ProjectCatalog& catalog, const TargetConfig& target) {
    const bool as_toml = target.format == TargetFormat::GoI18nToml;
    TargetOutput output(catalog, target);
    return output.write_locales([&](LocaleOutput& locale) {
        EntryMembers<GoI18nMessage> messages;
        for (const EntryContext& entry : locale.entries())
            messages.insert(entry.key(), build_go_i18n_message(entry), entry);
        if (as_toml) {
            locale.add_file("active." + locale.tag() + ".toml", "# " + output.header() + "\n\n" + to_toml(messages));
            return;
        }
        JsonObject root = start_json_file(output);
        for (const auto& [key, member] : messages)
            root[key] = to_json(member.value);
        locale.add_file("active." + locale.tag() + ".json", json_file_text(std::move(root)));
    });
}

} // namespace tarvelin
