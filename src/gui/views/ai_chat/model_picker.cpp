/*
 * Keeps the model picker's groups, the selected model and the one the settings name in step with
 * each catalogue that arrives. A catalogue is turned into titled groups of rows, where a provider
 * with an error or no models gets one placeholder row, and then the selection is settled against
 * the specs listed. The selected and the saved model may differ only while the saved one cannot be
 * listed; a user's pick sets both. Searches return indices into the current groups, so they hold
 * only until the next catalogue is applied.
 */
#include "gui/views/ai_chat/model_picker.h"

#include "base/text.h"
#include "base/unicode.h"
#include "gui/i18n/i18n.h"
#include "llm/kind.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {
namespace {

// The query is trimmed as well as lowered, so a query of blanks alone counts as empty and matches
// everything.
std::string normalized(std::string_view query) {
    return to_lower(trim(query));
}

// A provider with a key variable gets a suffix: where its key comes from, or the variable's own
// name when there is no key, which tells the user what to set.
std::string group_title(const ProviderModels& entry, const ModelPickerState::KeySourceOf& key_source) {
    if (!entry.provider.env_var)
        return entry.provider.label;
    switch (key_source(*entry.provider.env_var)) {
    case KeySource::Keyring: return fmt::format("{} ({})", entry.provider.label, t("settings-ai-source-keyring"));
    case KeySource::Environment: return fmt::format("{} ({})", entry.provider.label, t("settings-ai-source-env"));
    case KeySource::None: break;
    }
    return fmt::format("{} ({})", entry.provider.label, *entry.provider.env_var);
}

// Never returns an empty list, so each group has a row to show. An error wins over the models: an
// entry with both shows the error alone.
std::vector<ModelOption> group_rows(const ProviderModels& entry) {
    if (entry.error)
        return {{entry.provider.label, tf("ai-chat-models-error", {{"error", *entry.error}}), "", true}};
    if (entry.models.empty())
        return {{entry.provider.label, t("ai-chat-models-empty"), "", true}};
    std::vector<ModelOption> rows;
    for (const ModelChoice& choice : entry.models)
        rows.push_back({choice.provider_label, choice.model, choice.spec, false});
    return rows;
}

/// Whether the catalogue entry serves the model that `spec` names, by its kind or by a sibling with its key.
bool serves(const ProviderModels& entry, std::string_view spec) {
    const std::optional<llm::ModelId> model = llm::parse_model_spec(spec);
    if (!model)
        return false;
    if (model->kind == entry.provider.kind)
        return true;
    // The emptiness test keeps a kind without a key variable from matching here; such a kind can
    // match only by itself above.
    const std::string_view variable = llm::kind_info(model->kind).key_variable;
    return entry.provider.env_var && !variable.empty() && *entry.provider.env_var == variable;
}

} // namespace

std::string ModelOption::title() const {
    return placeholder ? model : fmt::format("{} · {}", provider, model);
}

bool ModelOption::matches(std::string_view query) const {
    const std::string wanted = normalized(query);
    return wanted.empty() || contains(to_lower(model), wanted) || contains(to_lower(provider), wanted) ||
           contains(to_lower(spec), wanted);
}

ModelPickerState::ModelPickerState(std::optional<std::string> saved_model)
    : selected_(saved_model), saved_(std::move(saved_model)) {}

std::optional<std::optional<std::string>> ModelPickerState::apply(const std::vector<ProviderModels>& catalog,
                                                                  const KeySourceOf& key_source) {
    // Ends the loading state that `start_loading` began. The old groups go with it, and so does
    // any pointer that `selected_option` returned.
    loading_ = false;
    groups_.clear();
    std::vector<std::string> specs;
    for (const ProviderModels& entry : catalog) {
        ModelGroup group{group_title(entry, key_source), group_rows(entry)};
        // Placeholders are left out of `specs`, so the fallback below cannot select an error
        // message and a catalogue of placeholders alone leaves `has_models_` false.
        for (const ModelOption& row : group.rows) {
            if (!row.placeholder)
                specs.push_back(row.spec);
        }
        groups_.push_back(std::move(group));
    }
    has_models_ = !specs.empty();

    const auto listed = [&](const std::optional<std::string>& spec) {
        return spec && std::ranges::find(specs, *spec) != specs.end();
    };
    // The order matters: the saved model wins, then a current selection that is still listed
    // stays, and only then the first model is taken. If "a" is saved but only "b" and "c" are
    // listed, a selected "c" stays, while a selected "a" gives way to "b".
    if (listed(saved_))
        selected_ = saved_;
    else if (!listed(selected_))
        selected_ = specs.empty() ? std::nullopt : std::optional(specs.front());

    // One offline start must not forget the user's model: its provider only failed to answer this time.
    const bool saved_unreachable = saved_ && std::ranges::any_of(catalog, [&](const ProviderModels& entry) {
                                       return entry.error && serves(entry, *saved_);
                                   });
    // The outer optional tells whether the settings must change, the inner one what to write. If
    // nothing is listed and no failed provider serves the saved model, the result is a set outer
    // optional holding none, which clears the setting.
    if (saved_unreachable || selected_ == saved_)
        return std::nullopt;
    saved_ = selected_;
    return saved_;
}

// Finds nothing before the first catalogue, although the constructor has already selected the
// saved model. The pointer leads into `groups_` and must not be kept across `apply`.
const ModelOption* ModelPickerState::selected_option() const {
    if (!selected_)
        return nullptr;
    for (const ModelGroup& group : groups_) {
        const auto found = std::ranges::find_if(
            group.rows, [&](const ModelOption& row) { return !row.placeholder && row.spec == *selected_; });
        if (found != group.rows.end())
            return &*found;
    }
    return nullptr;
}

// Takes the spec without looking it up in the groups. One that the next catalogue does not list
// loses its selection there.
bool ModelPickerState::pick(std::string_view spec) {
    if (spec.empty())
        return false;
    selected_ = std::string(spec);
    saved_ = selected_;
    return true;
}

std::vector<ModelMatch> ModelPickerState::matching(std::string_view query) const {
    const std::string wanted = normalized(query);
    std::vector<ModelMatch> matches;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const ModelGroup& group = groups_[g];
        std::vector<std::size_t> all(group.rows.size());
        for (std::size_t r = 0; r < all.size(); ++r)
            all[r] = r;
        if (wanted.empty()) {
            matches.push_back({g, std::move(all)});
            continue;
        }
        std::vector<std::size_t> rows;
        std::ranges::copy_if(all, std::back_inserter(rows),
                             [&](std::size_t r) { return group.rows[r].matches(wanted); });
        // Matching rows narrow the group before its title is considered. With three rows and a
        // title that holds the query, a hit in row 1 gives {1}, and no hit in any row gives {0, 1,
        // 2}.
        if (!rows.empty())
            matches.push_back({g, std::move(rows)});
        else if (contains(to_lower(group.title), wanted))
            matches.push_back({g, std::move(all)});
    }
    return matches;
}

} // namespace tarvelin
