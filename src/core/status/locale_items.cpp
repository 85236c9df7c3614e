#include "core/status/locale_items.h"

namespace tarvelin {

LocaleItems flatten_locale_items(const MessageMap& messages) {
    LocaleItems items;
    items.reserve(messages.size());
    for (const auto& [id, message] : messages) {
        if (message.value)
            items[id] = {&*message.value, &message.span};
        for (const auto& [name, pattern] : message.attributes)
            items[id + '.' + name] = {&pattern, &message.span};
    }
    return items;
}

} // namespace tarvelin
