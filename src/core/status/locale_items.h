#pragma once

#include "core/model/ir.h"

#include <deque>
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

} // namespace tarvelin
