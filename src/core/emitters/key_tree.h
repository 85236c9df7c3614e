#pragma once

#include "base/ordered_map.h"
#include "core/emitters/target_output.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A message, or a group of further nodes by name.
struct KeyNode {
    /// None for a group.
    std::optional<EntryContext> entry{};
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

/// The same of some of a locale's entries, whose keys lie below `group` where one is given: a key that begins with
/// the group's name and a dot is placed without them, as the app asks for it in the group's own file.
KeyNode build_key_tree(const EntryContexts& entries, KeyNesting nesting, std::string_view group = {});

/// A value for each of a locale's entries, made in entry order so that their warnings come in that order, and then
/// looked up by entry wherever the tree places it.
template <class Value>
class EntryValues {
public:
    template <class Make>
    EntryValues(const LocaleOutput& locale, const Make& make) : entries_(locale.entries()) {
        values_.reserve(entries_.size());
        for (const EntryContext& entry : entries_)
            values_.push_back(make(entry));
    }

    const Value& operator[](const EntryContext& entry) const { return values_[entries_.index_of(entry)]; }

private:
    EntryContexts entries_;
    std::vector<Value> values_;
};

/// The text of a JSON file of nested objects: the generated-file header, then the tree with each message as the
/// text that `text` gives for it.
std::string nested_json_file(const TargetOutput& output, const KeyNode& tree,
                             const std::function<std::string_view(const EntryContext& entry)>& text);

} // namespace tarvelin
