#pragma once

#include "base/error.h"
#include "core/storage/glossaries/glossary_records.h"
#include "llm/chat.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvelin {

struct BuildReport;
struct TarvelinConfig;

namespace tool_effect {

struct Compiled {
    std::filesystem::path config_path;
    std::shared_ptr<const TarvelinConfig> config;
    std::shared_ptr<const BuildReport> report;
    /// The targets the compile did not write because they would write outside the project.
    std::vector<TarvelinError> refused_targets{};
};

struct FileWritten {
    std::filesystem::path config_path;
    std::optional<std::filesystem::path> file;
};

/// A write that reaches every project, which the user confirms as they do a folder outside the project: making a
/// glossary global, or changing the terms of a global one. Nothing of it is written before they agree.
struct GlobalGlossaryAsked {
    std::filesystem::path config_path;
    std::string glossary_id;
    std::string glossary_name;
    bool make_global = false;
    std::vector<GlossaryTermUpsert> upserts{};
    std::vector<std::string> deletions{};
};

} // namespace tool_effect

/// What a tool did to a project, for the window to catch up with.
using ToolUiEffect = std::variant<tool_effect::Compiled, tool_effect::FileWritten, tool_effect::GlobalGlossaryAsked>;

/// How one tool call ended.
struct ToolOutcome {
    std::string result;  ///< Compact JSON for the model.
    std::string summary; ///< The label of the call's row in the chat.
    std::optional<std::string> detail;
    bool ok = true;
    std::optional<ToolUiEffect> ui_effect;
};

/// The tools of one turn, bound to the projects that they act on.
class ToolRunner {
public:
    virtual ~ToolRunner() = default;

    /// What the model is offered; nothing when no project is open.
    virtual std::vector<llm::ToolDefinition> definitions() const = 0;
    /// How many projects the turn covers.
    virtual std::size_t project_count() const = 0;
    /// The label of a call's row while it runs.
    virtual std::string describe(const llm::ToolCall& call) const = 0;
    /// Runs a call to its end. Any failure, an unknown tool included, is an outcome for the model to read.
    virtual ToolOutcome execute(const llm::ToolCall& call) = 0;
};

} // namespace tarvelin
