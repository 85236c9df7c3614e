/*
 * Prints a key tree as nested YAML by recursion: a group writes its key and goes one level deeper,
 * while an entry writes its comment and then its text or its map of plural forms.
 */
#include "core/emitters/yaml_file.h"

#include "core/emitters/quoted_text.h"

namespace tarvelin {

void write_yaml_tree(std::string& out, const KeyNode& group, std::size_t depth, CommentLines style,
                     const EntryValues<YamlValue>& values) {
    const std::string indent(2 * depth, ' ');
    for (const auto& [name, node] : group.children) {
        const std::string key = indent + yaml_key(name);
        if (!node->entry) {
            out += key + ":\n";
            write_yaml_tree(out, *node, depth + 1, style, values);
            continue;
        }
        append_line_comment(out, indent + "#", without_control_chars(node->entry->trimmed_comment()), style);
        const YamlValue& message = values[*node->entry];
        if (message.forms.empty()) {
            out += key + ": " + yaml_double_quoted(message.text) + "\n";
            continue;
        }
        // The forms sit one level below their key: at depth 1 the key is indented by two spaces
        // and its forms by four.
        out += key + ":\n";
        for (const auto& [form, text] : message.forms)
            out += indent + "  " + yaml_key(form) + ": " + yaml_double_quoted(text) + "\n";
    }
}

} // namespace tarvelin
