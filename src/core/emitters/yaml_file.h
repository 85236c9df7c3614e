#pragma once

#include "core/emitters/comments.h"
#include "core/emitters/key_tree.h"

#include <string>
#include <utility>
#include <vector>

namespace tarvelin {

/// What a message is in a YAML file: one text, or a map of plural forms.
struct YamlValue {
    std::string text;
    /// Used instead of `text` when not empty.
    std::vector<std::pair<std::string, std::string>> forms{};
};

/// Appends a group of the key tree as a YAML block mapping at `depth`, two spaces a level, each message as its value.
/// A message is preceded by its comment, written in `style`, and every text is double-quoted.
void write_yaml_tree(std::string& out, const KeyNode& group, std::size_t depth, CommentLines style,
                     const EntryValues<YamlValue>& values);

} // namespace tarvelin
