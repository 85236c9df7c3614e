/*
 * Turns XML text into a pugixml tree or an error, and steps through such a tree by its child,
 * sibling and parent links. The inner text is gathered through that same walk, node by node.
 */
#include "base/xml_reader.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarvelin {

Result<pugi::xml_document> parse_xml(std::string_view text) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(),
                             pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (parsed)
        return document;
    const auto line = std::ranges::count(text.substr(0, parsed.offset), '\n') + 1;
    return fail(TarvelinError::xml(fmt::format("{} at line {}", parsed.description(), line)));
}

void walk_xml(pugi::xml_node root, const std::function<bool(pugi::xml_node)>& visit) {
    for (pugi::xml_node node = root.first_child(); node;) {
        if (visit(node) && node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs from a last child until a node with a next sibling is found. Reaching `root` ends
        // the walk, so the siblings of `root` itself are never visited.
        while (node != root && !node.next_sibling())
            node = node.parent();
        node = node == root ? pugi::xml_node() : node.next_sibling();
    }
}

std::string xml_inner_text(pugi::xml_node element) {
    std::string text;
    walk_xml(element, [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
        return true;
    });
    return text;
}

} // namespace tarvelin
