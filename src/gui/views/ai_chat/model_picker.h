#pragma once

#include "gui/ai/keystore.h"
#include "gui/ai/model_catalog.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// One row of the model picker.
struct ModelOption {
    std::string provider;
    /// For a placeholder, the message shown in its place.
    std::string model;
    /// Empty for a placeholder.
    std::string spec;
    /// Stands for a provider that listed nothing.
    bool placeholder = false;

    /// "OpenAI · gpt-4o", or a placeholder's message.
    std::string title() const;
    /// Whether the model, provider or spec holds the query, in any case.
    bool matches(std::string_view query) const;

    bool operator==(const ModelOption&) const = default;
};

struct ModelGroup {
    std::string title;
    std::vector<ModelOption> rows;
};

/// A group that the search shows, with the rows of it that it shows.
struct ModelMatch {
    std::size_t group;
    std::vector<std::size_t> rows;

    bool operator==(const ModelMatch&) const = default;
};

/// The model picker of one window and the model its turns use.
class ModelPickerState {
public:
    /// Where a key variable's key comes from now.
    using KeySourceOf = std::function<KeySource(std::string_view variable)>;

    /// `saved_model` is the one the settings name.
    explicit ModelPickerState(std::optional<std::string> saved_model);

    const std::vector<ModelGroup>& groups() const { return groups_; }
    const std::optional<std::string>& selected_model() const { return selected_; }
    /// The listed row of the selected model; none while nothing listed is selected.
    const ModelOption* selected_option() const;
    bool has_models() const { return has_models_; }
    bool loading() const { return loading_; }

    void start_loading() { loading_ = true; }

    /// Shows a catalogue and selects the saved model if it is listed, else the first one. Returns what the settings
    /// should now name when that changed. While the saved model's provider cannot list, another is used meanwhile
    /// but the settings keep naming it, and it wins again once it is listed.
    std::optional<std::optional<std::string>> apply(const std::vector<ProviderModels>& catalog,
                                                    const KeySourceOf& key_source);

    /// The user's choice, also for the settings; false for a placeholder, which changes nothing.
    bool pick(std::string_view spec);

    /// The groups whose rows or title hold the query: a group whose title holds it shows whole, unless some of its
    /// rows hold it themselves.
    std::vector<ModelMatch> matching(std::string_view query) const;

private:
    std::vector<ModelGroup> groups_;
    std::optional<std::string> selected_;
    /// What the settings name.
    std::optional<std::string> saved_;
    bool has_models_ = false;
    bool loading_ = false;
};

} // namespace tarvelin
