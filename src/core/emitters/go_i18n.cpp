#include "base/text.h"
#include "core/config/toml_writer.h"
#include "core/emitters/flat.h"
#include "core/emitters/json_file.h"
#include "core/emitters/members.h"
#include "core/emitters/writers.h"
#include "core/status/plural_category.h"

#include <algorithm>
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

/// Languages that CLDR gave plural rules after go-i18n's copy of them was made: go-i18n refuses their files, as it
/// does those of a language without rules at all.
constexpr std::string_view kLanguagesWithoutRules = "bal doi hnj lij tpi vec ";
/// Languages whose tag go-i18n's language package does not know, so that it files their messages under none.
constexpr std::string_view kUnknownTags = "tok ";

bool listed(std::string_view languages, std::string_view language) {
    const std::vector<std::string_view> words = split(languages, ' ');
    return std::ranges::find(words, language) != words.end();
}

/// Says what go-i18n does with a locale that it cannot serve, since the app finds out only as each lookup fails.
void warn_unserved_locale(LocaleOutput& locale, std::string_view file) {
    const std::string& language = locale.locale().language();
    if (listed(kUnknownTags, language))
        locale.warn(WarningCode::UnservedLocale,
                    fmt::format("go-i18n does not know the language tag '{}': it loads {} under no language, and "
                                "every message of the locale is not found",
                                locale.tag(), file));
    else if (listed(kLanguagesWithoutRules, language) || !has_plural_rules(locale.locale()))
        locale.warn(WarningCode::UnservedLocale,
                    fmt::format("go-i18n has no plural rule for '{}' and refuses {} (\"no plural rule registered\"): "
                                "every message of the locale fails to load",
                                locale.locale().language(), file));
}

/// Whether go-i18n's older rules give the language a category that ICU's do not: Hebrew's "many", of 20, 30, 40…
bool has_older_many(const LanguageId& locale) {
    return locale.language() == "he" || locale.language() == "iw";
}

/// Categories of ICU's rules that CLDR gave languages after go-i18n's copy of them was made, which it never asks for:
/// the "many" of the millions, Maltese's "two".
constexpr std::pair<std::string_view, std::string_view> kNewerCategories[] = {{"many", "ca es fr it pt "},
                                                                              {"two", "mt "}};

/// Whether go-i18n's rules ask for the form of the category in the locale: those of ICU's rules that its older ones
/// have too, and none beyond them but Hebrew's "many".
bool go_i18n_asks(const LanguageId& locale, const Branch& branch) {
    if (branch.key == "many" && has_older_many(locale))
        return true;
    return !branch.beyond_rules && std::ranges::none_of(kNewerCategories, [&](const auto& newer) {
        return newer.first == branch.key && listed(newer.second, locale.language());
    });
}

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
    // category of the language is written, since go-i18n fails a count whose form is missing; one beyond ICU's rules
    // only where go-i18n's own ask for it.
    std::vector<const SelectVariant*> asked;
    for (const Branch& branch : category_branches(
             split->select, entry, "exact numeric selector '[{0}]' in '{key}' is not natively supported by {label}")) {
        if (go_i18n_asks(entry.locale(), branch))
            asked.push_back(branch.variant);
        if (!branch.beyond_rules || go_i18n_asks(entry.locale(), branch))
            message.form(branch.key) =
                render_named_pattern(split->with(branch.variant), branch.repeated ? entry.muted() : entry);
    }
    // go-i18n asks the form of its own rules, which CLDR gives "other" now, unless the source still has one.
    if (has_older_many(entry.locale()) && !message.form("many")) {
        const SelectVariant* many = category_variant(split->select, "many");
        if (many == default_variant(split->select))
            many = category_variant(split->select, "other");
        message.form("many") = render_named_pattern(split->with(many), entry.muted());
    }
    warn_dropped_variants(split->select, asked, entry);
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
            messages.insert(entry.file_key(), build_go_i18n_message(entry), entry);
        const std::string file = locale_file_name(target, locale, catalog.source_locale,
                                                  "active." + locale.tag() + (as_toml ? ".toml" : ".json"));
        warn_unserved_locale(locale, file);
        if (as_toml) {
            locale.add_file(file, "# " + output.header() + "\n\n" + to_toml(messages));
            return;
        }
        JsonObject root = start_json_file(output);
        for (const auto& [key, member] : messages)
            root[key] = to_json(member.value);
        locale.add_file(file, json_file_text(std::move(root)));
    });
}

} // namespace tarvelin
