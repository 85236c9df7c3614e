#pragma once

#include "core/model/formats.h"
#include "gui/ai/tool_arguments.h"
#include "gui/ai/tool_runner.h"
#include "gui/ai/tool_target.h"
#include "llm/chat.h"

#include <span>
#include <string_view>
#include <vector>

namespace tarvelin {

/// What a tool's success asks of the window.
enum class ToolEffect {
    None,
    FileWritten, ///< A file, the configuration or a glossary changed: reload what shows it.
    Compiled,    ///< A compile ran: show its report.
};

/// How a workspace turn offers a tool and whom a call is for.
enum class InWorkspace {
    NotOffered,     ///< Only a one-project turn offers it; a call that names a member still runs there.
    PerMember,      ///< The call names the member it acts on in `project`.
    WholeWorkspace, ///< One answer for every member; `project` is ignored.
    WholeOrMember,  ///< The whole workspace unless `project` names a member.
};

/// The label of a call's row, an en.ftl message. `argument`, when set, is a parameter of the call that the message
/// shows under the same name ("…" until it is given); an `optional` one is shown in brackets only when given.
struct ToolLabel {
    std::string_view id;
    std::string_view argument = {};
    bool optional = false;
};

class ToolForm;

/// Everything about one assistant tool. The catalogue, the dispatch, the labels and the workspace prompt's list of
/// member tools are all read from these records.
struct ToolDescriptor {
    std::string_view name;
    ToolLabel label;
    ToolOutcome (*body)(const ProjectHandle&, const ToolArguments&);
    ToolEffect effect = ToolEffect::None;
    InWorkspace in_workspace = InWorkspace::NotOffered;
    /// The answer for the whole workspace, for `WholeWorkspace` and `WholeOrMember`.
    ToolOutcome (*workspace_body)(const std::vector<NamedProjectHandle>&, const ToolArguments&) = nullptr;
    /// The description and parameters that the model reads, in a project or a workspace.
    llm::ToolDefinition (*offer)(const ToolForm&) = nullptr;
};

/// Every tool, in the order that the model is offered them.
std::span<const ToolDescriptor> tool_descriptors();
/// The tool of that exact name; none if there is no such tool.
const ToolDescriptor* find_tool(std::string_view name);

/// The tools of a one-project turn, every one of `tool_descriptors()`. The source format only picks the extension in
/// the path texts.
std::vector<llm::ToolDefinition> tool_definitions(SourceFormat format);

/// The tools of a workspace turn, each that acts on one member asking for it by name. The path texts use the
/// extensions of the members' formats.
std::vector<llm::ToolDefinition> workspace_tool_definitions(const std::vector<NamedProjectHandle>& members);

/// The tools whose workspace calls must name their member, in catalogue order.
std::vector<std::string_view> member_tool_names();

} // namespace tarvelin
