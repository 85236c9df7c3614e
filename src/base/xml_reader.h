#pragma once

#include "base/result.h"

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace tarvelin {

/// Reads UTF-8 XML, keeping comments and white space. Nothing outside the text is ever loaded, and entities that a
/// DOCTYPE defines stay as written. The `Xml` error names the line.
Result<pugi::xml_document> parse_xml(std::string_view text);

/// Visits everything below `root` in document order, without recursion, so that no depth overflows the stack.
/// `visit` answers whether to go into the node's children.
void walk_xml(pugi::xml_node root, const std::function<bool(pugi::xml_node)>& visit);

/// All text and CDATA in and below an element, joined.
std::string xml_inner_text(pugi::xml_node element);

} // namespace tarvelin
