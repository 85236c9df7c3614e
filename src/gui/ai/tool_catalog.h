#pragma once

#include "core/model/formats.h"
#include "gui/ai/tool_target.h"
#include "llm/chat.h"

#include <vector>

namespace tarvelin {

/// The 19 tools of a one-project turn. The source format only picks the extension in the path texts.
std::vector<llm::ToolDefinition> tool_definitions(SourceFormat format);

/// The 8 tools of a workspace turn, each that acts on one member asking for it by name.
std::vector<llm::ToolDefinition> workspace_tool_definitions(const std::vector<NamedProjectHandle>& members);

} // namespace tarvelin
