#pragma once

#include "core/model/ir.h"

#include <string>

namespace tarvelin {

/// A message's value or one of its attributes. It points into the messages it was flattened from, and leaves
/// previews and hashes to those who need them: most items are only ever compared.
struct FlattenedSourceItem {
    const Pattern* pattern;
    /// An attribute has its message's span.
    const SpanInfo* span;
};

using LocaleItems = OrderedMap<std::string, FlattenedSourceItem>;

/// Every value under its id and every attribute under "id.name", in source order. Where two keys coincide, the later
/// item takes the earlier one's place.
LocaleItems flatten_locale_items(const MessageMap& messages);

} // namespace tarvelin
