#pragma once

#include "base/json.h"
#include "base/ordered_map.h"
#include "core/emitters/target_output.h"

#include <functional>
#include <memory>
#include <string>

namespace tarvelin {

/// A message, or a group of further nodes by name.
struct KeyNode {
    /// Null for a group.
    const EntryContext* entry = nullptr;
    OrderedMap<std::string, std::unique_ptr<KeyNode>> children{};
};

/// How dotted keys nest, and where a key goes when a shorter one (`a` beside `a.b`) is a message too.
enum class KeyNesting {
    /// Every segment is a level, an empty one too. The longer key stays whole at the root.
    KeepEmptySegments,
    /// The same, but empty segments are dropped.
    DropEmptySegments,
    /// No name may hold a dot: whichever key comes later is renamed, to `a_b` or `a_value`, with a warning.
    NextIntl,
};

/// The root group of a locale's entries nested at their dots, in entry order. Where two keys come to the same place,
/// the one that spells that place exactly wins, with a warning.
KeyNode build_key_tree(const LocaleOutput& locale, KeyNesting nesting);

/// A group as nested JSON objects, each message as the value that `leaf` gives for it.
JsonObject key_tree_to_json(const KeyNode& group, const std::function<Json(const EntryContext& entry)>& leaf);

} // namespace tarvelin
