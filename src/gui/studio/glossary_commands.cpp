/*
 * Does the glossary work that needs the open projects, the store or a file, apart from any widget.
 * The tree's listing takes a list of owners instead of the model, and a later comparison of that
 * list with the model tells whether the listing still fits what is open. Functions that use the
 * store open it for the one call. Lookups answer a failure with an empty result or a fallback,
 * while import and export hand the error back, and their results are worded into notices at the
 * end.
 */
#include "gui/studio/glossary_commands.h"

#include "gui/i18n/i18n.h"

#include "base/text.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_digest.h"
#include "core/storage/projects/projects.h"

#include <fmt/format.h>

namespace tarvelin {

// Lists are appended as they are, repeats included: open projects with en, de and en, fr give en,
// de, en, fr for the global scope. Without a project or a workspace root, nothing is added for
// that scope.
GlossaryScopeLocales glossary_scope_locales(const WorkspaceModel& model, const LoadedProject* project,
                                            const std::optional<Path>& workspace_root) {
    GlossaryScopeLocales locales;
    if (project)
        locales.project = project->config.project.locales;
    // This root and each project's root below go through the same call before the prefix test, so
    // that different spellings of one folder don't keep a project out of its workspace.
    const std::optional<Path> workspace =
        workspace_root ? std::optional<Path>(canonical_or_given(*workspace_root)) : std::nullopt;
    for (const LoadedProject& open : model.projects()) {
        const std::vector<std::string>& own = open.config.project.locales;
        if (workspace && path_starts_with(canonical_or_given(open.root), *workspace))
            locales.workspace.insert(locales.workspace.end(), own.begin(), own.end());
        locales.global.insert(locales.global.end(), own.begin(), own.end());
    }
    return locales;
}

// Owners keep the model's order, which the comparison in `same_glossary_owners` relies on.
GlossaryOwners glossary_owners(const WorkspaceModel& model) {
    GlossaryOwners owners;
    for (const LoadedWorkspace& workspace : model.workspaces())
        owners.workspaces.emplace_back(workspace.key, workspace.root);
    for (const LoadedProject& project : model.projects())
        owners.projects.emplace_back(project.key, project.root);
    return owners;
}

bool same_glossary_owners(const GlossaryOwners& owners, const WorkspaceModel& model) {
    // Keys are canonical, one spelling each, and a key's folder is the one it was opened with.
    const auto same = [](const auto& owner, const auto& open) {
        // The roots are compared as plain strings, so the same folder opened under another
        // spelling counts as a change.
        return owner.first.path().native() == open.key.path().native() && owner.second.native() == open.root.native();
    };
    // The lists must agree in length and order: a project opened, closed or moved to another place
    // in the model makes this false.
    return std::ranges::equal(owners.workspaces, model.workspaces(), same) &&
           std::ranges::equal(owners.projects, model.projects(), same);
}

// An owner gets an entry only once a glossary is found for it, so a missing key may mean no
// glossaries, an unregistered project or a query that failed.
TreeGlossaries list_tree_glossaries(const StoreOpener& open_store, const GlossaryOwners& owners) {
    TreeGlossaries listed;
    Result<TranslationStore> store = open_store();
    if (!store)
        return listed;
    // One read of them all: each query alone takes the store's read lock and gives it back, a hundred times for a
    // workspace of a hundred projects.
    (void)store->database().execute_script("BEGIN");
    // Filled completely before the projects are listed, because the flag on each project's
    // glossary is looked up here.
    StringSet workspace_roots;
    for (const auto& [key, root] : owners.workspaces) {
        workspace_roots.insert(canonicalize_project_root(root));
        if (Result<std::vector<GlossaryRecord>> glossaries = list_glossaries_for_workspace(*store, root))
            for (const GlossaryRecord& glossary : *glossaries)
                listed.of_workspace[key].push_back({glossary.id, glossary.name, true});
    }
    for (const auto& [key, root] : owners.projects) {
        // Only looks the project up: one the store doesn't know is skipped, whereas an import
        // registers it.
        Result<std::optional<ProjectRecord>> record = get_project_by_root(*store, root);
        if (!record || !*record)
            continue;
        Result<std::vector<GlossaryRecord>> glossaries = list_glossaries_for_project(*store, (*record)->id);
        if (!glossaries)
            continue;
        // The flag is true when the glossary belongs to one of the workspaces in `owners`. One
        // without a workspace, or whose workspace isn't among them, is listed with false.
        for (const GlossaryRecord& glossary : *glossaries)
            listed.of_project[key].push_back(
                {glossary.id, glossary.name,
                 glossary.workspace_root && workspace_roots.contains(*glossary.workspace_root)});
    }
    (void)store->database().execute_script("COMMIT");
    return listed;
}

ProtectedTermMatcher stored_protected_terms(const Path& root) {
    // With `IfMissing::Fail` a store that doesn't exist is an error here, and like any other error
    // it ends in an empty matcher.
    Result<TranslationStore> store = TranslationStore::open_default(TranslationStore::IfMissing::Fail);
    if (!store)
        return {};
    Result<ProtectedTermMatcher> terms = protected_term_matcher_for_project(*store, root);
    return terms ? std::move(*terms) : ProtectedTermMatcher();
}

std::string glossary_name_or_default(const StoreOpener& open_store, std::string_view glossary_id,
                                     std::string_view fallback) {
    // Three things must hold for the stored name to be used: the store opens, the query succeeds
    // and the id is found. Otherwise the caller's fallback is returned.
    if (Result<TranslationStore> store = open_store())
        if (Result<std::optional<GlossaryRecord>> glossary = get_glossary(*store, glossary_id); glossary && *glossary)
            return (*glossary)->name;
    return std::string(fallback);
}

// Keeps ASCII letters and digits and puts a dash for every other character: "Café UI" becomes
// "Caf--UI.tbx", one dash for the two bytes of é and one for the space. Different names can thus
// give the same file name, and an empty one gives ".tbx".
std::string export_file_name(std::string_view glossary_name) {
    std::string name;
    for (const char c : glossary_name) {
        const auto byte = static_cast<unsigned char>(c);
        // One dash per character: the continuation bytes of UTF-8 add none.
        if ((byte & 0xC0) != 0x80)
            name += is_ascii_alnum(byte) ? c : '-';
    }
    return fmt::format("{}.tbx", name);
}

Result<ImportedGlossary> import_glossary_for_project(const StoreOpener& open_store, const Path& file,
                                                     const Path& project_root, const ProjectConfig& project) {
    TRY_ASSIGN(TranslationStore store, open_store());
    // The import attaches the glossary by project id, so the project is synced into the store
    // first, and a failure there ends the call before the file is read.
    TRY_ASSIGN(const ProjectRecord registered, sync_project_config(store, project_root, project));
    return import_glossary_file(store, file,
                                {.project_id = registered.id, .default_source_locale = project.source_locale});
}

Result<GlossaryFormatLosses> export_glossary_to(const StoreOpener& open_store, std::string_view glossary_id,
                                                const Path& path) {
    TRY_ASSIGN(TranslationStore store, open_store());
    return export_glossary_file(store, glossary_id, path);
}

// The first sentence is always there, and each kind of loss adds its own only when it occurred: 3
// case-insensitive terms and no other loss give two sentences.
std::string export_notice(const Path& path, const GlossaryFormatLosses& losses) {
    std::vector<std::string> sentences{tf("notification-glossary-exported", {{"file", display_path(path.filename())}})};
    if (losses.case_insensitive_terms > 0)
        sentences.push_back(tf("notification-glossary-lost-case", {{"count", losses.case_insensitive_terms}}));
    if (losses.replacements > 0)
        sentences.push_back(tf("notification-glossary-lost-replacements", {{"count", losses.replacements}}));
    if (losses.kind)
        sentences.push_back(
            tf("notification-glossary-lost-kind", {{"kind", std::string(glossary_kind_name(*losses.kind))}}));
    if (losses.unwritable_chars > 0)
        sentences.push_back(tf("notification-glossary-lost-chars", {{"count", losses.unwritable_chars}}));
    return join(sentences, " ");
}

std::string import_notice(const ImportedGlossary& imported) {
    std::vector<std::string> sentences{tf("notification-glossary-imported",
                                          {{"count", imported.terms_written}, {"glossary", imported.glossary.name}})};
    // Names the repeated terms as well as counting them, so the user can find them in the file.
    if (!imported.repeated_terms.empty())
        sentences.push_back(tf("notification-glossary-repeated", {{"terms", join(imported.repeated_terms, ", ")},
                                                                  {"count", imported.repeated_terms.size()}}));
    if (imported.kind_unsaid)
        sentences.push_back(tf("notification-glossary-kind-unsaid",
                               {{"kind", std::string(glossary_kind_name(imported.glossary.kind))}}));
    if (imported.case_and_replacements_unsaid)
        sentences.push_back(t("notification-glossary-case-unsaid"));
    return join(sentences, " ");
}

} // namespace tarvelin
