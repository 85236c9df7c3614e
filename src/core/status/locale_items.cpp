#include "core/status/locale_items.h"

namespace tarvelin {

LocaleItems flatten_locale_items(const MessageMap& messages) {
    LocaleItems flattened;
    flattened.items.reserve(messages.size());
    for (const auto& [id, message] : messages) {
        if (message.value)
            flattened.items[id] = {&*message.value, &message.span};
        for (const auto& [name, pattern] : message.attributes)
            flattened.items[flattened.attribute_keys.emplace_back(id + '.' + name)] = {&pattern, &message.span};
    }
    return flattened;
}

} // namespace tarvelin
