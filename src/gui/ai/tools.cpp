/*
 * Takes one tool call from the model to a finished outcome. TargetTools holds the turn's target
 * and hands a call to execute_tool_for_target, which parses the arguments once and dispatches on
 * the kind of target. A call on a single project goes straight to execute_tool; a workspace call
 * is first answered for the whole workspace or matched to one member. Bad arguments, unknown tools
 * and exceptions derived from std::exception all end as error outcomes, so the model gets an
 * answer it can read.
 */
#include "gui/ai/tools.h"

#include "base/log.h"
#include "base/text.h"
#include "base/utf8.h"
#include "gui/ai/tool_catalog.h"
#include "gui/i18n/i18n.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace tarvelin {
namespace {

constexpr std::string_view kNoProject = "No Tarvelin project is open.";

/// The text with every spelling of the project's folder taken out of the paths it names, so that an error of the
/// file system ("I/O error at /home/…/app/locales/fr.mf2") tells the model, as every other answer does, only where
/// inside the project it happened. The folder itself becomes ".".
std::string relative_to_project(std::string text, const Path& root) {
    // A project can be opened through a symbolic link while a message names the real path, so both
    // spellings are replaced in turn.
    for (const Path& form : {root, canonical_or_given(root)}) {
        const std::string folder = display_path(tidy_path(form));
        // An empty folder would match again and again without moving on, and "/" would match the
        // separators of unrelated paths.
        if (folder.empty() || folder == "/")
            continue;
        std::string out;
        std::size_t from = 0;
        for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, from)) {
            const std::size_t end = at + folder.size();
            // The character after the match tells whether the path really is this folder. With the
            // root /home/u/app, a message ending in /home/u/app ends in "." because the end of the
            // text counts as a space, while /home/u/app-old keeps its full path.
            const char next = end < text.size() ? text[end] : ' ';
            out.append(text, from, at - from);
            if (next == '/') {
                // The slash is dropped too: /home/u/app/locales/fr.mf2 must become locales/fr.mf2,
                // since /locales/fr.mf2 would read as an absolute path.
                from = end + 1;
            } else if (is_ascii_alnum(static_cast<unsigned char>(next)) || next == '-' || next == '_' || next == '.') {
                // Another folder whose name begins with the project's.
                out += folder;
                from = end;
            } else {
                out += '.';
                from = end;
            }
        }
        out.append(text, from);
        text = std::move(out);
    }
    return text;
}

std::string bare_label(std::string_view name, const ToolArguments& arguments) {
    const ToolDescriptor* tool = find_tool(name);
    if (!tool)
        return tf("ai-chat-tool-other", {{"tool", std::string(name)}});
    const ToolLabel& label = tool->label;
    if (label.argument.empty())
        return t(label.id);
    // A required argument is part of the message itself, so it needs a placeholder while missing.
    // An optional one is added outside the message, as in "Label (fr)".
    if (!label.optional)
        return tf(label.id, {{label.argument, std::string(arguments.text(label.argument).value_or("…"))}});
    if (const std::optional<std::string_view> given = arguments.trimmed_text(label.argument))
        return fmt::format("{} ({})", t(label.id), *given);
    return t(label.id);
}

// An unknown tool name skips the whole-workspace branch and still has to name a member;
// execute_tool then reports it as unknown. A `NotOffered` tool takes the same path and runs on the
// named member.
ToolOutcome in_workspace(const std::vector<NamedProjectHandle>& members, std::string_view name,
                         const ToolArguments& arguments) {
    if (const ToolDescriptor* tool = find_tool(name)) {
        const bool whole = tool->in_workspace == InWorkspace::WholeWorkspace ||
                           (tool->in_workspace == InWorkspace::WholeOrMember && !arguments.trimmed_text("project"));
        // Called without a null check, so each descriptor marked `WholeWorkspace` or
        // `WholeOrMember` must set `workspace_body`.
        if (whole)
            return tool->workspace_body(members, arguments);
    }
    const NamedProjectHandle* member = resolve_workspace_project(members, arguments);
    // The error lists the valid names, so that the model can correct its next call.
    if (!member) {
        std::vector<std::string_view> names;
        std::ranges::transform(members, std::back_inserter(names), &NamedProjectHandle::name);
        return error_outcome(describe_tool_call(name, arguments),
                             "Missing or unknown `project` parameter. Valid workspace projects: " + join(names, ", "));
    }
    ToolOutcome outcome = execute_tool(member->handle, name, arguments);
    // The prefix is the member's own name, not what the model typed: a call for "app" that matched
    // the member "App" is shown as "[App] …".
    outcome.summary = fmt::format("[{}] {}", member->name, outcome.summary);
    return outcome;
}

ToolOutcome dispatch(const ToolTarget& target, std::string_view name, const ToolArguments& arguments) {
    // Answered before any lookup, so even an unknown tool gets this message, with the bare tool
    // name as its row label.
    if (std::holds_alternative<tool_target::NoProject>(target))
        return error_outcome(std::string(name), std::string(kNoProject));
    if (const auto* project = std::get_if<tool_target::Project>(&target))
        return execute_tool(project->handle, name, arguments);
    return in_workspace(std::get<tool_target::Workspace>(target).members, name, arguments);
}

} // namespace

ToolOutcome error_outcome(std::string summary, std::string message) {
    JsonObject result;
    // The message is copied here because it is moved into `detail` below. execute_tool relies on
    // this exact JSON form to recognise plain errors.
    result.emplace("error", message);
    return {.result = to_compact_json(result),
            .summary = std::move(summary),
            .detail = std::move(message),
            .ok = false,
            .ui_effect = std::nullopt};
}

ToolOutcome success_outcome(const Json& result, std::string summary, std::optional<std::string> detail,
                            std::optional<ToolUiEffect> effect) {
    return {.result = to_compact_json(result),
            .summary = std::move(summary),
            .detail = std::move(detail),
            .ok = true,
            .ui_effect = std::move(effect)};
}

std::string describe_tool_call(std::string_view name, const ToolArguments& arguments) {
    std::string label = bare_label(name, arguments);
    if (const std::optional<std::string_view> project = arguments.trimmed_text("project"))
        return fmt::format("[{}] {}", *project, label);
    return label;
}

const NamedProjectHandle* resolve_workspace_project(const std::vector<NamedProjectHandle>& members,
                                                    const ToolArguments& arguments) {
    const std::optional<std::string_view> wanted = arguments.trimmed_text("project");
    if (!wanted)
        return nullptr;
    // Returns the first match in member order, so of two members that match equally the earlier
    // one wins. The pointer refers into `members` and lasts only as long as that vector is
    // unchanged.
    const auto first = [&](auto matches) -> const NamedProjectHandle* {
        const auto found = std::ranges::find_if(members, matches);
        return found == members.end() ? nullptr : &*found;
    };
    // The exact pass has to come first: with members "App" and "app", a search that ignored case
    // from the start could never reach the second.
    if (const auto* member = first([&](const NamedProjectHandle& m) { return m.name == *wanted; }))
        return member;
    if (const auto* member =
            first([&](const NamedProjectHandle& m) { return equals_ignoring_ascii_case(m.name, *wanted); }))
        return member;
    return first([&](const NamedProjectHandle& m) {
        // A folder name on disk can be any bytes on some platforms, so one that is not UTF-8 is
        // left out of the comparison.
        const std::string folder = m.handle.root.filename().string();
        return is_valid_utf8(folder) && equals_ignoring_ascii_case(folder, *wanted);
    });
}

ToolOutcome execute_tool(const ProjectHandle& project, std::string_view name, const ToolArguments& arguments) {
    const ToolDescriptor* tool = find_tool(name);
    if (!tool)
        return error_outcome(tf("ai-chat-tool-unknown", {{"tool", std::string(name)}}),
                             fmt::format("Unknown tool '{}'", name));
    // The body's outcome is recognised as a plain error by rebuilding the JSON from its detail and
    // comparing. If they are equal, both texts are made again with paths relative to the project,
    // and the new outcome carries no `ui_effect`. If they differ, the outcome passes through
    // untouched.
    ToolOutcome outcome = tool->body(project, arguments);
    // An error's message, as `error_outcome` made it; a failed compile carries its report instead.
    if (!outcome.ok && outcome.detail && outcome.result == error_outcome({}, *outcome.detail).result)
        return error_outcome(std::move(outcome.summary), relative_to_project(std::move(*outcome.detail), project.root));
    return outcome;
}

ToolOutcome execute_tool_for_target(const ToolTarget& target, const llm::ToolCall& call) {
    const ToolArguments arguments(call.arguments);
    // Checked before the dispatch, so that no tool body runs on arguments that could not be read.
    if (const std::optional<std::string>& fault = arguments.fault())
        return error_outcome(describe_tool_call(call.name, arguments), fmt::format("Invalid arguments: {}", *fault));
    try {
        return dispatch(target, call.name, arguments);
    } catch (const std::exception& error) {
        // A tool that throws has a fault of its own; the turn and the model carry on.
        log_error("tool {} failed: {}", call.name, error.what());
        return error_outcome(describe_tool_call(call.name, arguments), fmt::format("Tool failed: {}", error.what()));
    }
}

std::vector<llm::ToolDefinition> TargetTools::definitions() const {
    if (const auto* project = std::get_if<tool_target::Project>(&target_))
        return tool_definitions(project->handle.source_format);
    if (const auto* workspace = std::get_if<tool_target::Workspace>(&target_))
        return workspace_tool_definitions(workspace->members);
    return {};
}

std::size_t TargetTools::project_count() const {
    // A workspace counts as at least one project even without members; zero is kept for a turn
    // with no project open.
    if (const auto* workspace = std::get_if<tool_target::Workspace>(&target_))
        return std::max<std::size_t>(1, workspace->members.size());
    return std::holds_alternative<tool_target::Project>(target_) ? 1 : 0;
}

// Works from the call alone, so a `project` argument appears as the model wrote it until the
// outcome's summary takes over.
std::string TargetTools::describe(const llm::ToolCall& call) const {
    return describe_tool_call(call.name, ToolArguments(call.arguments));
}

ToolOutcome TargetTools::execute(const llm::ToolCall& call) {
    return execute_tool_for_target(target_, call);
}

} // namespace tarvelin
