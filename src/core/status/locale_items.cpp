/*
 * Keys a locale's values and attributes by string without copying a pattern: each item points into
 * the message map, which must outlive the flattened items and the index and stay unchanged while
 * they are in use.
 */
#include "core/status/locale_items.h"

#include <algorithm>

namespace tarvelin {

LocaleItems flatten_locale_items(const MessageMap& messages) {
    LocaleItems flattened;
    flattened.items.reserve(messages.size());
    for (const auto& [id, message] : messages) {
        if (message.value)
            flattened.items[id] = {&*message.value, &message.span};
        // The keys are views, so the joined string needs an owner that keeps it in place: a deque
        // does so as it grows, where a vector could leave earlier keys dangling.
        for (const auto& [name, pattern] : message.attributes)
            flattened.items[flattened.attribute_keys.emplace_back(id + '.' + name)] = {&pattern, &message.span};
    }
    return flattened;
}

LocaleItemIndex::LocaleItemIndex(const MessageMap& messages) : messages_(&messages) {
    // An id "a.b" could share its key with attribute b of message "a".
    const bool one_item_each = std::ranges::all_of(messages, [](const auto& entry) {
        return entry.second.attributes.empty() && entry.first.find('.') == std::string::npos;
    });
    if (!one_item_each)
        flattened_ = flatten_locale_items(messages);
}

std::optional<FlattenedSourceItem> LocaleItemIndex::find(std::string_view key) const {
    if (flattened_) {
        const FlattenedSourceItem* item = find_value(flattened_->items, key);
        return item ? std::optional(*item) : std::nullopt;
    }
    const MessageEntry* message = find_value(*messages_, key);
    return message && message->value ? std::optional(FlattenedSourceItem{&*message->value, &message->span})
                                     : std::nullopt;
}

} // namespace tarvelin
