#pragma once

#include "base/json.h"
#include "gui/ai/tool_arguments.h"
#include "gui/ai/tool_runner.h"
#include "gui/ai/tool_target.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

/// A failed call: {"error": message} for the model, the message as the row's detail.
ToolOutcome error_outcome(std::string summary, std::string message);
/// A call that did its job; `result` goes to the model as compact JSON.
ToolOutcome success_outcome(const Json& result, std::string summary, std::optional<std::string> detail = {},
                            std::optional<ToolUiEffect> effect = {});

/// The label of a call's row while it runs. It depends on nothing but the call.
std::string describe_tool_call(std::string_view name, const ToolArguments& arguments);

/// The member that the `project` argument names: by name, then by name in any ASCII case, then by folder.
const NamedProjectHandle* resolve_workspace_project(const std::vector<NamedProjectHandle>& members,
                                                    const ToolArguments& arguments);

/// Runs a call against one project. Every failure is an outcome.
ToolOutcome execute_tool(const ProjectHandle& project, std::string_view name, const ToolArguments& arguments);

/// Runs a call of a turn: picks the member in a workspace, answers calls without a project. Never throws.
ToolOutcome execute_tool_for_target(const ToolTarget& target, const llm::ToolCall& call);

/// The tools of a turn on `target`.
class TargetTools final : public ToolRunner {
public:
    explicit TargetTools(ToolTarget target) : target_(std::move(target)) {}

    std::vector<llm::ToolDefinition> definitions() const override;
    std::size_t project_count() const override;
    std::string describe(const llm::ToolCall& call) const override;
    ToolOutcome execute(const llm::ToolCall& call) override;

private:
    ToolTarget target_;
};

} // namespace tarvelin
