#include "gui/views/glossary/glossary_wizard_state.h"

#include "base/text.h"
#include "core/storage/projects/projects.h"

namespace tarvelin {

GlossaryWizardState::GlossaryWizardState(StoreOpener open_store) : open_store_(std::move(open_store)) {}

void GlossaryWizardState::open_for_project(std::optional<Path> project_root, std::optional<Path> workspace_root,
                                           GlossaryScope scope, std::string source_locale) {
    project_root_ = std::move(project_root);
    workspace_root_ = std::move(workspace_root);
    source_locale_ = std::move(source_locale);
    kind_ = GlossaryKind::Protected;
    scope_ = scope == GlossaryScope::Workspace && !workspace_root_ ? GlossaryScope::Project : scope;
    error_.reset();
}

void GlossaryWizardState::set_scope(GlossaryScope scope) {
    if (scope != GlossaryScope::Workspace || workspace_root_)
        scope_ = scope;
}

std::optional<std::string> GlossaryWizardState::create(std::string_view name, std::string_view description) {
    if (!project_root_)
        return std::nullopt;
    const std::string_view trimmed_name = trim(name);
    if (trimmed_name.empty()) {
        error_ = "Please enter a glossary name";
        return std::nullopt;
    }
    const std::string_view trimmed_description = trim(description);
    Result<TranslationStore> store = open_store_();
    if (!store) {
        error_ = "Could not open translation database";
        return std::nullopt;
    }
    Result<GlossaryRecord> created =
        create_in(*store, std::string(trimmed_name),
                  trimmed_description.empty() ? std::nullopt : std::optional<std::string>(trimmed_description));
    if (!created) {
        error_ = created.error().text();
        return std::nullopt;
    }
    error_.reset();
    return created->id;
}

Result<GlossaryRecord> GlossaryWizardState::create_in(TranslationStore& store, std::string name,
                                                      std::optional<std::string> description) {
    NewGlossary glossary{.name = std::move(name),
                         .kind = kind_,
                         .source_locale = source_locale_,
                         .description = std::move(description),
                         .is_global = scope_ == GlossaryScope::Global};
    if (scope_ == GlossaryScope::Workspace)
        glossary.workspace_root = workspace_root_;
    if (scope_ == GlossaryScope::Project) {
        // A project glossary that no project is attached to would be seen by none.
        TRY_ASSIGN(const std::optional<ProjectRecord> project, get_project_by_root(store, *project_root_));
        if (!project)
            return fail(TarvelinError::storage("project_id is required for project scope"));
        glossary.project_id = project->id;
    }
    return create_glossary(store, glossary);
}

} // namespace tarvelin
