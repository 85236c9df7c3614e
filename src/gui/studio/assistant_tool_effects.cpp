/*
 * Applies in the window what a turn's tools did and brings projects and editor back in step with
 * the disk. File writes are only noted in written_projects_ and written_files_, and flush_reloads
 * reads them again together. A change to a global glossary waits for the user's consent, is made
 * on the pool and then joins the same queue. Once the turn has returned, after_turn drops the
 * queue and reads the turn's projects again instead.
 */
#include "gui/studio/assistant_controller.h"

#include "base/files.h"
#include "base/overloaded.h"
#include "base/shown_text.h"
#include "base/text.h"
#include "core/storage/glossaries/glossaries.h"
#include "core/storage/glossaries/glossary_terms.h"
#include "core/storage/schema/store.h"
#include "gui/ai/tool_bodies.h"
#include "gui/i18n/i18n.h"
#include "gui/kit/dialog.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/navigator.h"
#include "gui/studio/source_document.h"

#include <algorithm>

namespace tarvelin {

using std::chrono::milliseconds;

namespace {

bool contains_path(const std::vector<Path>& paths, const Path& path) {
    return std::ranges::any_of(paths, [&](const Path& held) { return same_path(held, path); });
}

/// Whether the editor's text is no longer what the file holds.
bool differs_on_disk(const EditorFile& file) {
    return !file_holds(file.path, file.text);
}

} // namespace

void AssistantController::apply_effect(const ToolUiEffect& effect) {
    std::visit(Overloaded{[&](const tool_effect::Compiled& compiled) {
                              // Queued writes are read first, so that no reload still pending from
                              // them follows the compile's result. The project is looked up only
                              // after that, in the state the reloads left.
                              flush_reloads();
                              const LoadedProject* project = state_.project_by_key(compiled.config_path);
                              if (!project || !compiled.config)
                                  return;
                              wiring_->compiles.apply_newest_result(
                                  ProjectKey(project->key),
                                  CompileOutcome{*compiled.config, compiled.report, compiled.refused_targets});
                          },
                          [&](const tool_effect::FileWritten& written) {
                              // One entry for each project: three writes to the same project
                              // before a flush lead to one reload of it.
                              if (!contains_path(written_projects_, written.config_path))
                                  written_projects_.push_back(written.config_path);
                              if (written.file)
                                  written_files_.push_back(*written.file);
                              // Starting a running QTimer begins its interval again, so a burst of
                              // writes keeps pushing the reload back.
                              reload_timer_.start();
                          },
                          [&](const tool_effect::GlobalGlossaryAsked& asked) { ask_global_glossary(asked); }},
               effect);
}

void AssistantController::ask_global_glossary(const tool_effect::GlobalGlossaryAsked& asked) {
    const std::string name = shown_text(asked.glossary_name);
    std::vector<std::string> terms;
    for (const GlossaryTermUpsert& term : asked.upserts)
        terms.push_back(shown_text(term.term));
    for (const std::string& term : asked.deletions)
        terms.push_back(shown_text(term));
    // The change of scope comes first, then terms to write, then terms to delete. A request that
    // only upserts two terms gives count 2 and both names joined by a comma.
    const std::string message = asked.make_global ? tf("dialog-assistant-global-glossary-make", {{"name", name}})
                                : !asked.upserts.empty()
                                    ? tf("dialog-assistant-global-glossary-write",
                                         {{"name", name}, {"count", terms.size()}, {"terms", join(terms, ", ")}})
                                    : tf("dialog-assistant-global-glossary-delete",
                                         {{"name", name}, {"count", terms.size()}, {"terms", join(terms, ", ")}});
    // Nothing is written before the user confirms. The answer comes after this method has
    // returned, so the callback keeps its own copy of `asked`.
    kit::Dialog::show(wiring_->dialog_owner,
                      {.name = "assistant-global-glossary",
                       .title = t("dialog-assistant-global-glossary-title"),
                       .message = message,
                       .written_out = true,
                       .cancel = {.label = t("dialog-assistant-global-glossary-refuse"), .role = "refuse"},
                       .confirm = {.label = t("dialog-assistant-global-glossary-allow")},
                       .on_confirm = [this, asked](kit::Dialog& dialog) {
                           dialog.dismiss();
                           write_global_glossary(asked);
                       }});
}

void AssistantController::write_global_glossary(const tool_effect::GlobalGlossaryAsked& asked) {
    // Only handles whose result was delivered are erased. Dropping a running one would discard its
    // result and ask it to stop, so several writes may stand here side by side.
    std::erase_if(glossary_writes_, [](const TaskHandle& task) { return !task.running(); });
    glossary_writes_.push_back(run_in_background(
        [asked](std::stop_token) -> Result<> {
            // The store is opened on the pool thread, and the work captures only its copy of the
            // request, nothing of the window. The steps run in order, and the first to fail ends
            // the work with its error.
            TRY_ASSIGN(TranslationStore store, TranslationStore::open_default());
            if (asked.make_global)
                TRY(set_glossary_scope(store, asked.glossary_id, GlossaryScope::Global, std::nullopt, std::nullopt));
            if (!asked.upserts.empty())
                TRY(upsert_glossary_terms(store, asked.glossary_id, asked.upserts, std::string(kAssistantAuthor)));
            if (!asked.deletions.empty())
                TRY(delete_glossary_terms(store, asked.glossary_id, asked.deletions, std::string(kAssistantAuthor)));
            return {};
        },
        [this, config_path = asked.config_path](Result<> written) {
            // A failure is told, but the project is queued for reload all the same, since steps
            // before the failing one may have taken effect.
            if (!written)
                kit::Dialog::show(wiring_->dialog_owner, {.name = "assistant-global-glossary-failed",
                                                          .title = t("dialog-assistant-global-glossary-title"),
                                                          .message = written.error().text()});
            // The project reloads, and its tree lists the glossary as it now is.
            if (!contains_path(written_projects_, config_path))
                written_projects_.push_back(config_path);
            reload_timer_.start();
        }));
}

void AssistantController::flush_reloads() {
    // Callers may flush before the timer fires; stopping it here keeps it from firing again for
    // the same writes.
    reload_timer_.stop();
    // A file is noted only after its project, so without projects there are no files to read
    // either.
    if (written_projects_.empty())
        return;
    // The list is emptied before the loop, so a write noted meanwhile goes into a fresh list, not
    // the one being walked.
    for (const Path& path : std::exchange(written_projects_, {})) {
        if (LoadedProject* project = state_.project_by_key(path)) {
            (void)project->reload();
        }
    }
    for (const Path& file : std::exchange(written_files_, {}))
        wiring_->navigator.reload_editor_if_showing(file);
    state_.notify_projects_changed();
}

void AssistantController::after_turn(const TurnCleanup& cleanup) {
    // What the writes changed is read again below, with the rest of the turn's projects.
    reload_timer_.stop();
    written_projects_.clear();
    written_files_.clear();
    // Told before the notifications below, so that whoever reacts to them already asks the updated
    // holds.
    holds_.turn_returned(cleanup.reload);
    // A tool may have written more files than it named: every project of the turn is read again, and so is the
    // editor's file if the disk no longer holds what it shows, before a keystroke could save over it.
    for (const Path& path : cleanup.reload) {
        if (LoadedProject* project = state_.project_by_key(path)) {
            (void)project->reload();
        }
    }
    // The comparison follows the project reloads, and an editor whose text still matches the file
    // is left untouched.
    if (const std::optional<EditorFile>& file = wiring_->document.editor_file(); file && differs_on_disk(*file))
        wiring_->navigator.reload_editor_if_showing(Path(file->path));
    state_.notify_projects_changed();
    wiring_->holds_changed();
    // Compiles come last, to start from the projects as just reloaded. Each is looked up again
    // after the notifications, and one that is gone or whose config did not load is skipped.
    for (const Path& path : cleanup.compile) {
        const LoadedProject* project = state_.project_by_key(path);
        if (project && project->config_loaded)
            wiring_->compiles.schedule_compile(ProjectKey(project->key), milliseconds(0));
    }
}

} // namespace tarvelin
