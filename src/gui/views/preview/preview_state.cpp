/*
 * Holds the values typed for one message and renders its text per language on demand. open() sizes
 * a cache with one empty slot per language, line() fills a slot when it is asked for, and a change
 * of the values empties the slots while keeping their number.
 */
#include "gui/views/preview/preview_state.h"

#include "base/text.h"
#include "gui/i18n/i18n.h"

namespace tarvelin {

void PreviewState::open(MessagePreviewSnapshot snapshot) {
    variables_expanded_ = false;
    values_ = snapshot.default_values();
    lines_.assign(snapshot.locales.size(), std::nullopt);
    // Moved last, since the defaults and the number of languages are read from it above.
    snapshot_ = std::move(snapshot);
}

bool PreviewState::set_value(const std::string& name, std::string value) {
    if (const auto found = values_.find(name); found != values_.end() && found->second == value)
        return false;
    values_[name] = std::move(value);
    lines_.assign(lines_.size(), std::nullopt);
    return true;
}

bool PreviewState::reset_defaults() {
    if (!snapshot_)
        return false;
    values_ = snapshot_->default_values();
    lines_.assign(lines_.size(), std::nullopt);
    return true;
}

const PreviewLine& PreviewState::line(std::size_t locale) const {
    // at() throws for an index past the languages, and before open() for every index, so snapshot_
    // is dereferenced below only once it is set.
    std::optional<PreviewLine>& line = lines_.at(locale);
    if (line)
        return *line;
    const PreviewLocaleEntry& entry = snapshot_->locales[locale];
    std::optional<std::string> rendered;
    if (entry.state != PreviewLocaleState::Missing && entry.resource)
        rendered = render_message_key(*entry.resource, snapshot_->key, values_);
    if (!rendered)
        line = PreviewLine{t("preview-modal-missing-text"), true};
    else if (is_blank(*rendered))
        line = PreviewLine{t("preview-modal-empty-text"), true};
    else
        line = PreviewLine{std::move(*rendered), false};
    return *line;
}

} // namespace tarvelin
