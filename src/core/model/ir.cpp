/*
 * Looks up patterns and locales in a loaded catalog, returning null for a miss. The pointers refer
 * into the catalog's own storage, so they must not outlive it.
 */
#include "core/model/ir.h"

#include <algorithm>

namespace tarvelin {

const Pattern* LocaleResource::find_pattern(const MessageRef& ref) const {
    const MessageEntry* message = find_value(messages, ref.id);
    if (!message)
        return nullptr;
    // A missing attribute gives null and does not fall back to the message's value.
    if (ref.attribute)
        return find_value(message->attributes, *ref.attribute);
    return message->value ? &*message->value : nullptr;
}

const Pattern* LocaleResource::find_pattern(const TermRef& ref) const {
    const TermEntry* term = find_value(terms, ref.id);
    if (!term)
        return nullptr;
    return ref.attribute ? find_value(term->attributes, *ref.attribute) : &term->value;
}

const LocaleResource* ProjectCatalog::find_locale(const LanguageId& locale) const {
    const auto found = std::ranges::find(locales, locale, &LocaleResource::locale);
    return found == locales.end() ? nullptr : &*found;
}

} // namespace tarvelin
