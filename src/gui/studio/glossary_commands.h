#pragma once

#include "core/storage/glossaries/glossary_transfer.h"
#include "gui/model/project_tree.h"
#include "gui/model/workspace_model.h"
#include "gui/views/glossary/glossary_view_state.h"

#include <optional>
#include <string>
#include <string_view>

// The store work behind the window's glossary commands, without the window: what it offers the glossary view, and
// the import, export and deletion it runs.

namespace tarvelin {

/// The locales each scope offers for a glossary shown for `project` (none without one) and the workspace at
/// `workspace_root`: the project's, those of the open projects inside the workspace, and those of every open
/// project. Repeats stay; the view removes them.
GlossaryScopeLocales glossary_scope_locales(const WorkspaceModel& model, const LoadedProject* project,
                                            const std::optional<Path>& workspace_root);

/// The open workspaces and projects, by key and folder, whose glossaries the sidebar lists: a copy of the model's, for
/// listing them off the UI thread.
struct GlossaryOwners {
    std::vector<std::pair<WorkspaceKey, Path>> workspaces;
    std::vector<std::pair<ProjectKey, Path>> projects;
};
GlossaryOwners glossary_owners(const WorkspaceModel& model);
/// Whether `glossary_owners(model)` would give `owners`, told without copying the model's keys and folders.
bool same_glossary_owners(const GlossaryOwners& owners, const WorkspaceModel& model);

/// The glossaries the sidebar lists: those each project sees, marking the ones scoped to the folder of an open
/// workspace, which the workspace lists. A project the store does not know lists none. For any thread.
TreeGlossaries list_tree_glossaries(const StoreOpener& open_store, const GlossaryOwners& owners);

/// The protected terms of the project at `root` as the store keeps them; none without a store. For compiles, on
/// their own thread; it never creates the store.
ProtectedTermMatcher stored_protected_terms(const Path& root);

/// The glossary's name, or `fallback` when the store cannot tell it.
std::string glossary_name_or_default(const StoreOpener& open_store, std::string_view glossary_id,
                                     std::string_view fallback = "Glossary");

/// "Brand-Names--EU-.tbx" for "Brand Names (EU)": only ASCII letters and digits stay.
std::string export_file_name(std::string_view glossary_name);

/// Imports a glossary file for a project, registering the project first so that the glossary is attached to it and
/// seen. Runs off the UI thread.
Result<ImportedGlossary> import_glossary_for_project(const StoreOpener& open_store, const Path& file,
                                                     const Path& project_root, const ProjectConfig& project);

/// Writes the glossary to `path` in the format of its extension, TBX for any other, and gives what the file could not
/// carry. Runs off the UI thread.
Result<GlossaryFormatLosses> export_glossary_to(const StoreOpener& open_store, std::string_view glossary_id,
                                                const Path& path);

/// The notice after an export: the file, and what it could not carry, each in a sentence.
std::string export_notice(const Path& path, const GlossaryFormatLosses& losses);
/// The notice after an import: how many terms were stored, those the file repeated, and what it could not say.
std::string import_notice(const ImportedGlossary& imported);

} // namespace tarvelin
