#pragma once

#include "gui/views/glossary/glossary_view_state.h"

namespace tarvelin {

/// What the new-glossary wizard tells the window.
struct GlossaryWizardEvent {
    enum class Kind { Close, Created };
    Kind kind = Kind::Close;
    Path project_root{};
    std::string glossary_id{};

    bool operator==(const GlossaryWizardEvent&) const = default;
};

/// The new-glossary wizard without its widgets: for which project, which kind and scope, and the last failure.
class GlossaryWizardState {
public:
    explicit GlossaryWizardState(StoreOpener open_store = default_store_opener());

    /// Starts afresh for a project. Workspace scope falls back to project scope outside a workspace.
    void open_for_project(std::optional<Path> project_root, std::optional<Path> workspace_root, GlossaryScope scope,
                          std::string source_locale);
    void set_kind(GlossaryKind kind) { kind_ = kind; }
    void set_scope(GlossaryScope scope);

    /// Creates the glossary and returns its id, or records why not. Without a project it does nothing.
    std::optional<std::string> create(std::string_view name, std::string_view description);

    const std::optional<Path>& project_root() const { return project_root_; }
    const std::optional<Path>& workspace_root() const { return workspace_root_; }
    const std::string& source_locale() const { return source_locale_; }
    GlossaryKind kind() const { return kind_; }
    GlossaryScope scope() const { return scope_; }
    const std::optional<std::string>& error() const { return error_; }

private:
    Result<GlossaryRecord> create_in(TranslationStore& store, std::string name, std::optional<std::string> description);

    StoreOpener open_store_;
    std::optional<Path> project_root_;
    std::optional<Path> workspace_root_;
    std::string source_locale_ = "en";
    GlossaryKind kind_ = GlossaryKind::Protected;
    GlossaryScope scope_ = GlossaryScope::Project;
    std::optional<std::string> error_;
};

} // namespace tarvelin
