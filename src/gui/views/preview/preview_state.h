#pragma once

#include "core/status/preview.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

/// What a language card shows: the message rendered with the current values, or a placeholder in its stead.
struct PreviewLine {
    std::string text;
    bool placeholder = false;
    bool operator==(const PreviewLine&) const = default;
};

/// The message preview without its widgets: the snapshot, the values typed so far and the texts they give.
class PreviewState {
public:
    /// Starts over with the defaults, the variables collapsed.
    void open(MessagePreviewSnapshot snapshot);
    /// Whether the value changed; the texts are then rendered again.
    bool set_value(const std::string& name, std::string value);
    /// Whether there was a snapshot to reset.
    bool reset_defaults();
    void toggle_variables() { variables_expanded_ = !variables_expanded_; }

    const std::optional<MessagePreviewSnapshot>& snapshot() const { return snapshot_; }
    const PreviewValues& values() const { return values_; }
    bool variables_expanded() const { return variables_expanded_; }
    std::size_t locale_count() const { return snapshot_ ? snapshot_->locales.size() : 0; }

    /// The text of one language, rendered once per change of the values.
    const PreviewLine& line(std::size_t locale) const;

private:
    std::optional<MessagePreviewSnapshot> snapshot_;
    PreviewValues values_;
    bool variables_expanded_ = false;
    mutable std::vector<std::optional<PreviewLine>> lines_;
};

} // namespace tarvelin
