/*
 * Nests entries by their dotted keys and prints the tree as JSON. Each entry's key is cut down by
 * its group and split, then either placed whole at the root or walked down level by level,
 * creating groups on the way. Except for next-intl, all keys are collected before the first
 * insertion, so a longer key gives way to a shorter message whichever comes first; for next-intl,
 * the tree built so far decides, and order matters.
 */
#include "core/emitters/key_tree.h"

#include "base/text.h"
#include "core/emitters/json_file.h"

#include <span>
#include <unordered_set>
#include <utility>

namespace tarvelin {
namespace {

using Segments = std::span<const std::string_view>;

/// Writers walk the tree recursively; what a key has beyond this many levels stays in its last name.
constexpr std::size_t kMaxDepth = 64;

class TreeBuilder {
public:
    TreeBuilder(const EntryContexts& entries, KeyNesting nesting, std::string_view group)
        : nesting_(nesting), group_(group) {
        // Next-intl collisions are settled against the tree itself, so `keys_` stays empty and is
        // not asked.
        if (nesting == KeyNesting::NextIntl)
            return;
        keys_.reserve(entries.size());
        for (const EntryContext& entry : entries)
            keys_.insert(key_of(entry));
    }

    void insert(const EntryContext& entry) {
        const std::string_view key = key_of(entry);
        const std::vector<std::string_view> segments = split(key);
        // With messages `a` and `a.b`, the second is placed at the root under the name "a.b",
        // since `a` cannot be both text and object.
        if (nesting_ != KeyNesting::NextIntl && (segments.size() < 2 || has_message_prefix(segments)))
            place(root_, {}, std::string(key), entry);
        else if (!segments.empty())
            insert_nested(segments, entry);
    }

    KeyNode take_root() { return std::move(root_); }

private:
    /// The entry's key in the file, below the group.
    std::string_view key_of(const EntryContext& entry) const {
        std::string_view key = entry.file_key();
        // At least one character must follow the dot, so the key never becomes empty: in group
        // `errors`, `errors.title` becomes `title`, while `errors.` and `errorsTitle` stay whole.
        if (!group_.empty() && key.size() > group_.size() + 1 && key.starts_with(group_) && key[group_.size()] == '.')
            key.remove_prefix(group_.size() + 1);
        return key;
    }

    std::vector<std::string_view> split(std::string_view key) const {
        std::vector<std::string_view> segments;
        while (true) {
            // Once 63 segments are held the search for dots stops, and the remainder becomes the
            // 64th, dots included.
            const std::size_t dot = segments.size() + 1 < kMaxDepth ? key.find('.') : std::string_view::npos;
            // `a..b` gives `a`, an empty name and `b` when empty segments are kept, else `a` and
            // `b`.
            if (const std::string_view segment = key.substr(0, dot);
                !segment.empty() || nesting_ == KeyNesting::KeepEmptySegments)
                segments.push_back(segment);
            if (dot == std::string_view::npos)
                return segments;
            key.remove_prefix(dot + 1);
        }
    }

    bool has_message_prefix(Segments segments) const {
        std::string prefix;
        // The last segment is left out, since the full key would find itself. For `a.b.c` the
        // prefixes tried are `a` and `a.b`.
        for (const std::string_view segment : segments.first(segments.size() - 1)) {
            if (keys_.contains(prefix.append(segment)))
                return true;
            prefix += '.';
        }
        return false;
    }

    void insert_nested(Segments segments, const EntryContext& entry) {
        KeyNode* group = &root_;
        std::size_t depth = 0;
        for (; depth + 1 < segments.size(); ++depth) {
            KeyNode& next = child(*group, std::string(segments[depth]));
            // A message cannot hold children, so the walk stops above it and the remaining
            // segments are joined into one name.
            if (next.entry)
                break;
            group = &next;
        }

        const Segments rest = segments.subspan(depth);
        // For next-intl, `a.b` coming after a message `a` stops at depth 0 and is named `a_b`; `a`
        // coming after `a.b` finds a group there and becomes `a_value`.
        std::string name = join(rest, nesting_ == KeyNesting::NextIntl ? "_" : ".");
        if (nesting_ == KeyNesting::NextIntl) {
            name = name_for_next_intl(*group, std::move(name), rest, entry);
        } else if (holds_group(*group, name)) {
            // A message placed over a group would hide the group's children when the tree is
            // printed, so the whole key goes to the root.
            place(root_, {}, std::string(key_of(entry)), entry);
            return;
        }
        place(*group, segments.first(depth), name, entry);
    }

    static std::string name_for_next_intl(const KeyNode& group, std::string name, Segments rest,
                                          const EntryContext& entry) {
        // Taken before the loop, which changes the name until no group holds it. A name held by a
        // message is not avoided here; `place` settles that.
        const bool hits_group = holds_group(group, name);
        while (holds_group(group, name))
            name += "_value";
        if (rest.size() > 1) {
            entry.warn(WarningCode::FlattenedAttribute,
                       "key '{key}' collides with leaf message '{0}' in next-intl; flattened without dots as '{1}'",
                       rest.front(), name);
        } else if (hits_group) {
            entry.warn(WarningCode::FlattenedAttribute,
                       "key '{key}' collides with a next-intl namespace object; emitted as '{0}'", name);
        }
        return name;
    }

    // The newcomer takes the place first, and is swapped back out if the earlier entry's key
    // spells the place exactly. With empty segments dropped, `a.b` and `a..b` both reach `b` under
    // `a`, and `a.b` stays in either order. If neither spells it, the later one stays.
    void place(KeyNode& group, Segments path, const std::string& name, const EntryContext& entry) const {
        KeyNode& node = child(group, name);
        std::optional<EntryContext> dropped = std::exchange(node.entry, entry);
        if (!dropped)
            return;
        const std::string place_name = path.empty() ? name : join(path, ".") + "." + name;
        if (key_of(*dropped) == place_name)
            std::swap(node.entry, dropped);
        warn_key_collision(*dropped, node.entry->key(), dropped->key(), place_name);
    }

    // Nodes are held by pointer, so a reference to one stays valid while its parent's map grows.
    static KeyNode& child(KeyNode& group, const std::string& name) {
        std::unique_ptr<KeyNode>& node = group.children[name];
        if (!node)
            node = std::make_unique<KeyNode>();
        return *node;
    }

    // Looks without creating a node, unlike `child`.
    static bool holds_group(const KeyNode& group, const std::string& name) {
        const auto found = group.children.find(name);
        return found != group.children.end() && !found->second->entry;
    }

    KeyNesting nesting_;
    std::string_view group_;
    // Views of the entries' keys, which must outlive the builder.
    std::unordered_set<std::string_view> keys_;
    KeyNode root_;
};

} // namespace

KeyNode build_key_tree(const LocaleOutput& locale, KeyNesting nesting) {
    return build_key_tree(locale.entries(), nesting);
}

KeyNode build_key_tree(const EntryContexts& entries, KeyNesting nesting, std::string_view group) {
    TreeBuilder builder(entries, nesting, group);
    for (const EntryContext& entry : entries)
        builder.insert(entry);
    return builder.take_root();
}

std::string nested_json_file(const TargetOutput& output, const KeyNode& tree,
                             const std::function<std::string_view(const EntryContext& entry)>& text) {
    // An entry takes precedence over children. The recursion goes no deeper than `kMaxDepth`
    // allows.
    const std::function<JsonObject(const KeyNode&)> to_json = [&](const KeyNode& group) {
        JsonObject object;
        for (const auto& [name, node] : group.children)
            object[name] = node->entry ? Json(text(*node->entry)) : Json(to_json(*node));
        return object;
    };
    JsonObject root = start_json_file(output);
    // A message keyed "$comment" takes the header's place.
    for (auto& [name, value] : to_json(tree))
        root[name] = std::move(value);
    return json_file_text(std::move(root));
}

} // namespace tarvelin
