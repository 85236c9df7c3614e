#pragma once

#include "core/model/ir.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

/// A message's value or one of its attributes. It points into the messages it was flattened from, and leaves
/// previews and hashes to those who need them: most items are only ever compared.
struct FlattenedSourceItem {
    const Pattern* pattern;
    /// An attribute has its message's span.
    const SpanInfo* span;
};

/// The items of a locale by key. A value's key is its message's id where the messages hold it, and only an attribute's
/// is held here: a copy of every id was most of a large locale's items, made for the source and each locale a status
/// computes.
struct LocaleItems {
    OrderedMap<std::string_view, FlattenedSourceItem> items;
    std::deque<std::string> attribute_keys;
};

/// Every value under its id and every attribute under "id.name", in source order. Where two keys coincide, the later
/// item takes the earlier one's place.
LocaleItems flatten_locale_items(const MessageMap& messages);

/// The items of `flatten_locale_items`, to look up by key: found among the messages themselves where each message is
/// at most one item, under its id, as where none has attributes or a dot in its id, most projects; else among the
/// items flattened. A status computed again after an edit flattened the source and the locale edited, some 10 MB each
/// at 300,000 keys.
class LocaleItemIndex {
public:
    explicit LocaleItemIndex(const MessageMap& messages);

    std::optional<FlattenedSourceItem> find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key).has_value(); }

    /// `visit(key, item)` of each item, in order.
    template <class Visit>
    void for_each(const Visit& visit) const {
        if (flattened_) {
            for (const auto& [key, item] : flattened_->items)
                visit(key, item);
            return;
        }
        for (const auto& [id, message] : *messages_) {
            if (message.value)
                visit(std::string_view(id), FlattenedSourceItem{&*message.value, &message.span});
        }
    }

private:
    const MessageMap* messages_;
    std::optional<LocaleItems> flattened_;
};

} // namespace tarvelin
