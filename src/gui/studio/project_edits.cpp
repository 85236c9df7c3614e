/*
 * Takes a requested change to a project from check to follow-up: the key is resolved to an open
 * project, its configuration is read from disk again, the change is made, and the project then
 * reloads while tree, watchers, sync and compile follow. Configuration drafts, the files of new
 * languages and locale deletions go through one background writer, `config_writes_`; single source
 * files, message removal and target removal are handled within the call. Requests that use the
 * writer wait for it first, so that each is judged against the file the write before left.
 * Completions look the project up by key once more, since it may have been closed while the write
 * ran.
 */
#include "gui/studio/project_edits.h"

#include "base/log.h"
#include "base/text.h"
#include "core/compile/seeding.h"
#include "core/model/locales.h"
#include "core/parser/delete.h"
#include "gui/i18n/i18n.h"
#include "gui/model/project_files.h"
#include "gui/model/target_removal.h"
#include "gui/studio/compile_scheduler.h"
#include "gui/studio/do_not_translate.h"

#include <ranges>

namespace tarvelin {

using std::chrono::milliseconds;

std::string format_language_notification_label(std::string_view locale) {
    // The tag printed is the one in the table of supported locales, not the caller's spelling. A
    // locale the table lacks is still named, by the text passed in.
    if (const SupportedLocale* known = find_supported_locale(locale))
        return fmt::format("{} ({})", known->english_name, known->tag);
    return std::string(locale);
}

// The collaborators are kept as references, so each of them must outlive this object and the
// completions of its background writes.
ProjectEdits::ProjectEdits(StudioState& state, SourceDocument& document, Navigator& navigator,
                           CompileScheduler& compiles, ProjectLifecycle& lifecycle, const ProjectHolds& holds,
                           Notifier& notifier)
    : state_(state),
      document_(document),
      navigator_(navigator),
      compiles_(compiles),
      lifecycle_(lifecycle),
      holds_(holds),
      notifier_(notifier) {}

// The gate in front of most changes here. The project pointer belongs to the state and is good for
// the current call; completions that run later must look the key up again. The draft is a separate
// copy, so editing it changes nothing until it is written.
Result<ProjectEdits::Editable> ProjectEdits::editable(const ProjectKey& key) {
    LoadedProject* project = state_.project(key);
    if (!project || project->missing)
        return fail(TarvelinError::message("project not found"));
    // An AI turn is not checked here: callers that must stay clear of one ask
    // `is_project_ai_running` themselves.
    if (holds_.is_held_by_batch(key))
        return fail(TarvelinError::message("the project's files are being rewritten; try again in a moment"));
    // What the window remembers may be older than the file: a configuration broken meanwhile must not be replaced.
    Result<TarvelinConfigDraft> on_disk = TarvelinConfigDraft::load(project->config_path);
    if (!on_disk)
        return fail(on_disk.error());
    // A file that parses is not enough. Callers go on to use the project's remembered
    // configuration, sources and boundary, so a project whose last load failed is refused even if
    // its file has been repaired since.
    if (project->load_error)
        return fail(TarvelinError::message(*project->load_error));
    return Editable{project, std::move(*on_disk)};
}

// Records the failure on the project, where the status shows it, rather than raising a
// notification. The draft form's own note of an unsaved edit is kept separately by
// `config_written`.
void ProjectEdits::config_not_written(LoadedProject& project, std::string_view what, const TarvelinError& error) {
    log_error("{} error={} file={}", what, error.full_text(), display_path(project.config_path));
    project.last_error = error.full_text();
    // No build follows a failed write, as `after_change`, which would set `Building`, is not
    // reached on this path.
    project.phase = LoadedProject::Phase::Settled;
    state_.notify_status_changed();
}

// The draft is serialized on the calling thread, so the worker gets finished text and never
// touches the project. `before` may be empty; `written` may not, because it is called without a
// check, and on a serialization failure it is called before this returns.
void ProjectEdits::rewrite_config(LoadedProject& project, const TarvelinConfigDraft& draft,
                                  std::function<bool()> before, std::function<void(bool written)> written) {
    const Result<std::string> text = draft.to_toml_string();
    if (!text) {
        config_not_written(project, "failed to serialize tarvelin.toml", text.error());
        return written(false);
    }
    // Recorded before the write is handed over, so that the change is already known as the
    // window's own by the time it can be seen on disk.
    document_.record_own_write(project.config_path, *text);
    // Set by the write: whether what came before it let the configuration be written.
    auto reached = std::make_shared<bool>(false);
    config_writes_.write(
        [before = std::move(before), path = project.config_path, text = *text, reached]() -> Result<> {
            // Being held back by `before` is not an error: the write reports success with
            // `reached` still false, so the completion answers `written(false)` without marking
            // the project as failed.
            if (before && !before())
                return {};
            *reached = true;
            return save_file(path, text);
        },
        [this, key = project.key, reached, written = std::move(written)](const Result<>& saved) {
            // Shadows the outer parameter on purpose of safety in time: the reference passed in
            // may no longer be valid when this runs, so the project is found again by key and may
            // be null.
            LoadedProject* project = state_.project(key);
            if (!saved) {
                if (project)
                    config_not_written(*project, "failed to save tarvelin.toml", saved.error());
                return written(false);
            }
            if (!*reached)
                return written(false);
            if (project) {
                emit config_rewritten(project->config_path);
                after_change(key);
            }
            // Told last, so that what the callback starts sees the reloaded project. A project
            // closed meanwhile still counts as written, because its file was.
            written(true);
        });
}

// The reload comes first, since the lifecycle's follow-up works from the project's new state. The
// delay is passed on to that follow-up; zero is the default.
void ProjectEdits::after_change(const ProjectKey& key, milliseconds delay) {
    if (LoadedProject* project = state_.project(key)) {
        // A failed reload is recorded on the project itself.
        (void)project->reload();
        // A configuration that did not load gives nothing to build, so the phase is left as it
        // was.
        if (project->config_loaded)
            project->phase = LoadedProject::Phase::Building;
    }
    // Reached even when the project is gone or its reload failed, because its files on disk have
    // changed all the same.
    lifecycle_.after_project_files_changed({key}, delay);
}

void ProjectEdits::show_after_change(const ProjectKey& key, const std::optional<Path>& path) {
    const LoadedProject* active = state_.workspace.active_project();
    // A change to a project that is not the active one, or made while a workspace is active,
    // leaves the editor as it is.
    if (!active || active->key != key || state_.workspace.active_workspace())
        return;
    // Without a path, the document is announced as changed only if the editor no longer matches
    // it, so an editor that is still right is not disturbed.
    if (path)
        navigator_.load_file_into_editor(*path);
    else if (!navigator_.editor_matches_active_document())
        state_.notify_active_document_changed();
}

std::string ProjectEdits::display_name(const ProjectKey& key) const {
    const LoadedProject* project = state_.workspace.find(key);
    if (!project)
        return {};
    // A name of nothing but blanks counts as none. The folder name is next: a root of `/work/shop`
    // gives `shop`. A root without a last part, such as `/`, is shown whole.
    if (!trim(project->draft.project.name).empty())
        return project->draft.project.name;
    if (!project->root.filename().empty())
        return display_path(project->root.filename());
    return display_path(project->root);
}

// Filled by the worker and read on the UI thread after the write has ended. `created` starts as a
// success with no files, so `ran` is what tells a seeding that was not tried from one that went
// well.
struct ProjectEdits::SeedingDone {
    Result<std::vector<Path>> created = std::vector<Path>{};
    // Filled through a pointer by the seeding. For a single added language, one entry is enough to
    // keep the configuration from being written.
    std::vector<Refusal> refused;
    /// Whether it was made, which it is not for a configuration that does not load.
    bool ran = false;
};

struct ProjectEdits::NewLanguage {
    /// As the draft spells it.
    std::string locale;
    // The parsed form, used for seeding and messages; the signal that announces the language
    // carries `locale`, the draft's spelling.
    LanguageId id;
    SeedingDone seeding{};
};

// Sorts the outcome in three: files created is silent, an error without refusals is shown as a
// notification, and an error with refusals becomes a question about folders.
ProjectEdits::Seeding ProjectEdits::seeding_told(const ProjectKey& key, const Path& root, const LanguageId& locale,
                                                 const SeedingDone& done) {
    if (done.created)
        return Seeding::Seeded;
    const TarvelinError& error = done.created.error();
    log_warning("failed to seed target locale files from source error={} locale={}", error.text(), locale.tag());
    if (done.refused.empty()) {
        notifier_.notify(kit::Tone::Danger, t("notification-seed-failed-title"),
                         tf("notification-seed-failed-body",
                            {{"language", format_language_notification_label(locale.tag())}, {"error", error.text()}}));
        return Seeding::Failed;
    }
    // Nothing was written: the user is asked about the folders the new files would go to.
    std::vector<OutsideFolder> folders;
    // Each folder is asked about once, and not again after an answer. With refusals for A, A and
    // B, where B was answered before, the question names A alone. If nothing is left to ask, no
    // signal goes out, yet the result is still `Refused`.
    for (const Refusal& refusal : done.refused) {
        if (refusal.folder_to_allow && std::ranges::find(folders, *refusal.folder_to_allow) == folders.end() &&
            !state_.settings.answered_outside(root, *refusal.folder_to_allow))
            folders.push_back(*refusal.folder_to_allow);
    }
    if (!folders.empty())
        emit compiles_.outside_folders_met(key, std::move(folders));
    return Seeding::Refused;
}

// Checks and edits the draft on the calling thread, then lets `rewrite_config` run the seeding and
// the write in the background. `done` may be empty, and is called within this call when the
// request is refused.
void ProjectEdits::add_target_locale_inner(const ProjectKey& key, const LanguageId& locale, bool notify,
                                           std::function<void(const AddedLanguage&)> done) {
    // Serves the early refusals only. It refers to locals of this call, so the queued completion
    // below takes `done` for itself instead.
    const auto told = [&](AddedLanguage added) {
        if (done)
            done(added);
    };
    // Judged against the configuration as the write before leaves it.
    finish_config_writes();
    Result<Editable> found = editable(key);
    if (!found || holds_.is_project_ai_running(found->project->config_path))
        return told({});
    LoadedProject& project = *found->project;
    TarvelinConfigDraft& draft = found->draft;
    const auto same = [&](const std::string& listed) { return same_locale(listed, locale); };
    // The source language counts as present too. With source `en` and locales `de` and `fr`,
    // asking for `de` or `en` changes nothing, while `it` goes on. Languages are compared by
    // `same_locale`, not as plain text.
    if (std::ranges::any_of(draft.project.locales, same) ||
        (draft.project.source_locale && same(*draft.project.source_locale)))
        return told({});
    draft.project.locales.push_back(locale.tag());
    // The language's files first, each judged before any is written: where the project may not write them, neither
    // they nor the configuration are, and the user is asked; adding the language again after an answer then works.
    auto seeding = std::make_shared<SeedingDone>();
    // Stays empty when the draft does not make a valid configuration. The language is then still
    // written to the file, and reported as added but not seeded.
    std::function<bool()> seed;
    if (Result<TarvelinConfig> config = draft.try_into_config()) {
        seed = [seeding, boundary = project.boundary(), config = std::move(*config), locale] {
            seeding->created = seed_target_locale_from_source(boundary, config, locale, &seeding->refused);
            seeding->ran = true;
            // Only a refusal holds the configuration back. A seeding that fails for another reason
            // leaves this list empty, so the language is added without its files and the failure
            // is told separately.
            return seeding->refused.empty();
        };
    }
    rewrite_config(project, draft, std::move(seed),
                   [this, key, locale, notify, seeding, root = project.root, done = std::move(done)](bool written) {
                       // Told before `written` is looked at: a refusal is what makes `written`
                       // false, and its question about folders would be lost if the early return
                       // came first.
                       const Seeding seeded =
                           seeding->ran ? seeding_told(key, root, locale, *seeding) : Seeding::Failed;
                       if (!written) {
                           if (done)
                               done({});
                           return;
                       }
                       const AddedLanguage added{.added = true, .seeded = seeded == Seeding::Seeded};
                       // `notify` governs the signal as well as the notification. A workspace
                       // passes false, since it sends one of each for all its members at the end.
                       if (notify && state_.project(key)) {
                           notifier_.notify(kit::Tone::Success, t("notification-language-added-title"),
                                            tf("notification-language-added-body",
                                               {{"language", format_language_notification_label(locale.tag())},
                                                {"project", display_name(key)}}));
                           if (added.seeded)
                               emit language_added(key, locale.tag());
                       }
                       if (done)
                           done(added);
                   });
}

/// A language being added to the members of a workspace, one after the other.
struct ProjectEdits::WorkspaceAddition {
    WorkspaceKey workspace;
    // Copied at the start, so that the closing notification does not depend on the workspace still
    // being open.
    std::string name;
    LanguageId locale;
    /// The members as the workspace listed them when it was asked.
    std::vector<ProjectKey> current;
    /// Those yet to be asked, the next last.
    std::vector<ProjectKey> pending;
    std::vector<ProjectKey> added;
    // A subset of `added`, as a member is reported seeded only when its configuration was written
    // too.
    std::vector<ProjectKey> seeded;
};

// The addition is shared because it has to live on from one member's completion to the next, long
// after this call has returned.
void ProjectEdits::add_language_to_workspace(const WorkspaceKey& key, const std::vector<ProjectKey>& members,
                                             const LanguageId& locale) {
    const LoadedWorkspace* workspace = state_.workspace.find(key);
    if (!workspace)
        return;
    auto addition = std::make_shared<WorkspaceAddition>(
        WorkspaceAddition{.workspace = key, .name = workspace->name, .locale = locale, .current = workspace->members});
    // Stored in reverse so that taking from the back yields the given order: A, B, C is kept as C,
    // B, A and A is taken first.
    addition->pending.assign(members.rbegin(), members.rend());
    add_to_next_member(std::move(addition));
}

// Starts at most one member's write and returns; that write's completion calls this again. The
// code below the loop is therefore reached once, when no member is left.
void ProjectEdits::add_to_next_member(std::shared_ptr<WorkspaceAddition> addition) {
    while (!addition->pending.empty()) {
        const ProjectKey member = addition->pending.back();
        // Removed before the member is asked, because a refused member completes within the call
        // and enters this method again; left in place, it would be asked forever.
        addition->pending.pop_back();
        const LoadedProject* project = state_.project(member);
        // Only members still in the workspace: the modal's list is a snapshot.
        if (!project || !project->config_loaded ||
            std::ranges::find(addition->current, member) == addition->current.end())
            continue;
        // One after the other: of the writes asked for while one is under way, only the last is made.
        return add_target_locale_inner(member, addition->locale, false,
                                       [this, addition, member](const AddedLanguage& added) {
                                           if (added.added)
                                               addition->added.push_back(member);
                                           if (added.seeded)
                                               addition->seeded.push_back(member);
                                           add_to_next_member(addition);
                                       });
    }
    // If no member took the language, nothing is said. With three members, one having it already
    // and one failing to seed, the notification goes out for two additions and the signal below
    // names the one that was seeded.
    if (!addition->added.empty()) {
        notifier_.notify(kit::Tone::Secondary, t("notification-language-added-title"),
                         tf("notification-language-added-body",
                            {{"language", format_language_notification_label(addition->locale.tag())},
                             {"project", addition->name}}));
    }
    if (!addition->seeded.empty())
        emit workspace_language_added(addition->workspace, addition->locale.tag(), std::move(addition->seeded));
}

// Ends early in three ways: dropped with an empty answer, answered as outdated, or kept as an
// unsaved edit with its reason. Otherwise the whole draft replaces the file, even if it is not yet
// a valid configuration, as long as it can be serialized.
void ProjectEdits::submit_config_draft(const Path& config_path, const TarvelinConfigDraft& draft, const ReadMark* read,
                                       std::function<void(const DraftSubmission&)> done) {
    // Compared with the file as the write before leaves it.
    finish_config_writes();
    const auto told = [&](DraftSubmission submission) {
        if (done)
            done(submission);
    };
    // Looked up after the wait, since the completion of an earlier write may have reloaded the
    // project.
    const LoadedProject* open = state_.project_by_key(config_path);
    if (!open || holds_.is_project_held(open->key, open->config_path))
        return told({});
    const ProjectKey key = open->key;
    LoadedProject& project = *state_.project(key);
    // Without a mark this check is skipped. With one, a file changed on disk wins over the draft,
    // and the note of an earlier unsaved edit goes with it.
    if (read && !read->still_on_disk(open->config_path)) {
        project.unsaved_config_edit.reset();
        return told({.outdated = true});
    }
    // Kept in the form and told: the window says what did not reach the file, and asks before it goes.
    const auto unsaved = [&](std::string why) {
        // The note stays until a later draft is written or is answered as outdated.
        project.unsaved_config_edit = std::move(why);
        state_.notify_status_changed();
        told({});
    };
    // Loaded only to prove that the file parses; its contents are not merged into the draft.
    if (const Result<TarvelinConfigDraft> on_disk = TarvelinConfigDraft::load(open->config_path); !on_disk)
        return unsaved(on_disk.error().full_text());
    const Result<std::string> text = draft.to_toml_string();
    if (!text) {
        log_error("failed to serialize tarvelin.toml error={} file={}", text.error().full_text(),
                  display_path(project.config_path));
        return unsaved(text.error().full_text());
    }
    // Compared with the configuration the project last loaded, its source language included, so a
    // former source that becomes a target is not seeded as new. With `de` remembered and `de`,
    // `fr` in the draft, `fr` alone is added.
    const auto known = [&](const std::string& locale) {
        return std::ranges::any_of(project.draft.project.locales,
                                   [&](const std::string& old) { return same_locale(old, locale); }) ||
               (project.draft.project.source_locale && same_locale(*project.draft.project.source_locale, locale));
    };
    // Only the languages of a valid configuration are seeded, all of which parse, and never its source language.
    auto added = std::make_shared<std::vector<NewLanguage>>();
    // Empty for a draft that is not valid, and then `added` is empty as well. The worker relies on
    // this pairing when it dereferences `config` inside its loop.
    std::optional<TarvelinConfig> config;
    if (Result<TarvelinConfig> valid = draft.try_into_config()) {
        for (const std::string& locale : draft.project.locales) {
            const Result<LanguageId> id = parse_langid(locale);
            if (!known(locale) && id && !same_locale(locale, valid->project.source_locale))
                added->push_back({locale, *id});
        }
        config = std::move(*valid);
    }
    document_.record_own_write(project.config_path, *text);
    config_writes_.write(
        [path = project.config_path, text = *text, boundary = project.boundary(), config = std::move(config),
         added]() -> Result<> {
            // The configuration goes first here, unlike when a single language is added: a failed
            // save returns at once and no language file is created for it.
            TRY(save_file(path, text));
            // One language's failure does not stop the rest. Each result is kept in its own entry,
            // and the write as a whole still reports success.
            for (NewLanguage& language : *added) {
                language.seeding.created =
                    seed_target_locale_from_source(boundary, *config, language.id, &language.seeding.refused);
                language.seeding.ran = true;
            }
            return {};
        },
        [this, key, path = project.config_path, text = *text, added, done = std::move(done)](const Result<>& saved) {
            const DraftSubmission submission = config_written(key, path, text, *added, saved);
            if (done)
                done(submission);
        });
}

// Completions of the writes are taken during this call, so pointers and drafts obtained before it
// may be out of date afterwards. Callers here fetch theirs after it.
void ProjectEdits::finish_config_writes() {
    config_writes_.finish();
}

ProjectEdits::DraftSubmission ProjectEdits::config_written(const ProjectKey& key, const Path& path,
                                                           const std::string& text,
                                                           const std::vector<NewLanguage>& added,
                                                           const Result<>& saved) {
    LoadedProject* project = state_.project(key);
    if (!project)
        return {};
    // Kept in two places: as the form's unsaved edit, which the window asks about before it
    // closes, and as the project's error, which its status shows.
    if (!saved) {
        project->unsaved_config_edit = saved.error().full_text();
        config_not_written(*project, "failed to save tarvelin.toml", saved.error());
        return {};
    }
    emit config_rewritten(path);
    project->unsaved_config_edit.reset();
    // The last of the languages whose files were started is translated.
    std::vector<std::string> seeded_locales;
    // Every added language goes through `seeding_told`, so each failure or refusal reaches the
    // user, while the list collects the successes.
    for (const NewLanguage& language : added)
        if (seeding_told(key, project->root, language.id, language.seeding) == Seeding::Seeded)
            seeded_locales.push_back(language.locale);
    // Comes after seeding, so the reload finds the new files too. This is the one change that
    // passes a delay; the others use zero.
    after_change(key, kEditCompileDelay);
    // Looked up again after the reload, and silent if the configuration no longer loads. If `fr`
    // and `it` were both seeded, `it` is announced; if `it` failed, `fr` is.
    if (const LoadedProject* reloaded = state_.project(key);
        reloaded && reloaded->config_loaded && !seeded_locales.empty())
        emit language_added(key, seeded_locales.back());
    return {.written = text};
}

void ProjectEdits::add_output_target(const ProjectKey& key, TargetFormat format) {
    // Judged against the configuration as the write before leaves it.
    finish_config_writes();
    Result<Editable> found = editable(key);
    if (!found || holds_.is_project_ai_running(found->project->config_path))
        return;
    LoadedProject& project = *found->project;
    TarvelinConfigDraft& draft = found->draft;
    // One target per format is the limit for this request; a second one is ignored without a
    // message.
    if (std::ranges::any_of(draft.targets, [&](const TargetConfig& target) { return target.format == format; }))
        return;
    const FormatInfo& info = format_info(format);
    // The default id may be in use even though the format is not, as a target of another format
    // can carry any id. The predicate tells the generator which ids are taken.
    const std::string id = unique_target_id(info.default_id, [&](std::string_view taken) {
        return std::ranges::any_of(draft.targets, [&](const TargetConfig& target) { return target.id == taken; });
    });
    draft.targets.push_back({.id = id,
                             .format = format,
                             .output = Path(std::string(info.default_output)),
                             .plural_style = AndroidPluralStyle::Icu,
                             .include_comments = true});
    // Nothing has to be written ahead of the configuration, so `before` is empty. A failed write
    // needs no message here: `rewrite_config` has already put it on the project.
    rewrite_config(project, draft, {}, [this, key, format](bool written) {
        if (!written || !state_.project(key))
            return;
        notifier_.notify(kit::Tone::Success, t("notification-target-added-title"),
                         tf("notification-target-added-body",
                            {{"target", target_format_label(format)}, {"project", display_name(key)}}));
    });
}

std::optional<std::string> ProjectEdits::submit_new_locale_file(const ProjectKey& key, const std::string& locale,
                                                                const std::string& raw_name) {
    const Result<Editable> found = editable(key);
    if (!found)
        return found.error().text();
    const Result<Path> created = create_locale_file(*found->project, locale, raw_name);
    if (!created)
        return created.error().text();
    // The reload comes before opening, so that the project already lists the new file when the
    // navigator is asked for it.
    after_change(key);
    navigator_.open_source(key, *created);
    return std::nullopt;
}

std::optional<std::string> ProjectEdits::submit_rename_locale_file(const ProjectKey& key, const std::string& locale,
                                                                   const Path& path, const std::string& raw_name) {
    const Result<Editable> found = editable(key);
    if (!found)
        return found.error().text();
    // Asked before the rename, while the document is still known by its old path. Only a file that
    // was on show is opened again under its new name.
    const bool was_shown = document_.holds(path);
    const Result<Path> renamed = rename_locale_file(*found->project, locale, path, raw_name);
    if (!renamed)
        return renamed.error().text();
    after_change(key);
    show_after_change(key, was_shown ? std::optional(*renamed) : std::nullopt);
    return std::nullopt;
}

std::optional<std::string> ProjectEdits::confirm_delete_locale_file(const ProjectKey& key, const Path& path) {
    const Result<Editable> found = editable(key);
    if (!found)
        return found.error().text();
    const Result<std::optional<Path>> next = delete_locale_file(*found->project, path);
    if (!next)
        return next.error().text();
    after_change(key);
    // `next` is the file to show in place of the deleted one; when it is empty, the editor is
    // refreshed only if it no longer matches the active document.
    show_after_change(key, *next);
    return std::nullopt;
}

// Works in three steps: the deletion is prepared here, carried out by the worker, and applied to
// the project on the UI thread. `done` must not be empty, since every path calls it unchecked.
void ProjectEdits::confirm_delete_locale(const ProjectKey& key, const std::string& locale,
                                         const std::vector<Path>* shown,
                                         std::function<void(const std::optional<std::string>& message)> done) {
    // Judged against the configuration as the form's last edit leaves it.
    finish_config_writes();
    const Result<Editable> found = editable(key);
    if (!found)
        return done(found.error().text());
    Result<LocaleDeletionWork> ready = ready_locale_deletion(*found->project, locale, shown);
    if (!ready)
        return done(ready.error().text());
    auto work = std::make_shared<const LocaleDeletionWork>(std::move(*ready));
    // Carries a message about files that could not be deleted, apart from an error that fails the
    // whole step. The worker sets it and the completion reads it afterwards.
    auto not_deleted = std::make_shared<std::optional<std::string>>();
    config_writes_.write(
        [work, not_deleted]() -> Result<> {
            TRY_ASSIGN(*not_deleted, carry_out_locale_deletion(*work));
            return {};
        },
        [this, key, work, not_deleted, done = std::move(done)](const Result<>& carried) {
            if (!carried)
                return done(carried.error().text());
            LoadedProject* project = state_.project(key);
            // With the project closed there is nothing to update, but the dialog still learns what
            // was not deleted.
            if (!project)
                return done(*not_deleted);
            const Result<DeletedLocale> deleted = finish_locale_deletion(*project, *work, *not_deleted);
            if (!deleted)
                return done(deleted.error().text());
            emit config_rewritten(project->config_path);
            after_change(key);
            show_after_change(key, deleted->shown_next);
            done(deleted->not_deleted);
        });
}

std::optional<std::string> ProjectEdits::confirm_remove_output_targets(const ProjectKey& key,
                                                                       const std::vector<std::string>& target_ids,
                                                                       const std::vector<std::string>* shown) {
    const Result<Editable> found = editable(key);
    if (!found)
        return found.error().text();
    const Result<RemovedTargets> removed = remove_output_targets(*found->project, target_ids, shown);
    if (!removed)
        return removed.error().text();
    emit config_rewritten(found->project->config_path);
    // Done before the reload and the display below, so that the project no longer points at an
    // output that has just been removed.
    if (removed->active_output_removed)
        found->project->set_active_project_summary();
    after_change(key);
    show_after_change(key, std::nullopt);
    return std::nullopt;
}

void ProjectEdits::add_message_to_protected_glossary(const ProjectKey& key, const std::string& message_key,
                                                     const std::string& preview) {
    const LoadedProject* project = state_.project(key);
    if (!project || !project->config_loaded || project->missing)
        return;
    // Handles of finished tasks are swept out on each request, which keeps the list from growing;
    // running ones must stay, as dropping a handle discards its result.
    std::erase_if(tasks_, [](const TaskHandle& task) { return !task.running(); });
    tasks_.push_back(run_in_background(
        [boundary = project->boundary(), config = project->config, message_key, preview](std::stop_token) {
            // The namespace is spelled out because this method has the same name and would
            // otherwise hide the free function.
            return tarvelin::add_message_to_protected_glossary(default_store_opener(), boundary, config, message_key,
                                                               preview);
        },
        [this](Result<std::optional<ProtectedTermAdded>> added) {
            // An error and a term that was not added are both passed over in silence; signal and
            // notification follow a real addition.
            if (!added || !*added)
                return;
            emit protected_terms_changed();
            notifier_.notify(kit::Tone::Success, "",
                             tf("notification-glossary-term-added",
                                {{"term", (*added)->term}, {"glossary", (*added)->glossary_name}}));
        }));
}

void ProjectEdits::delete_summary_message(const ProjectKey& key, const std::string& message_key) {
    const Result<Editable> found = editable(key);
    if (!found)
        return;
    LoadedProject& project = *found->project;
    std::vector<Path> files;
    // Files of all locales are gathered, so the message goes from the translations as well as from
    // the source language.
    for (const LocaleSources& locale : project.sources)
        files.insert(files.end(), locale.files.begin(), locale.files.end());
    const ProjectBoundary boundary = project.boundary();
    const Result<std::size_t> removed = delete_message_from_project_files(
        files, message_key, project.config.project.source_format,
        [&](const Path& file) { return boundary.read_text(file); },
        [&](const Path& file, std::string_view text) { return boundary.replace(file, text, Durability::Synced); });
    if (!removed) {
        log_warning("failed to delete message from source files error={} key={}", removed.error().text(), message_key);
        notifier_.notify(kit::Tone::Danger, t("dialog-delete-message-title"), removed.error().text());
    } else if (*removed == 0) {
        // No file held the message, so nothing was rewritten and the reload and compile are
        // skipped.
        return;
    }
    // Also after a failure: the files rewritten before it are changed all the same.
    for (const Path& file : files)
        navigator_.reload_editor_if_showing(file);
    after_change(key);
}

// Covers the glossary tasks alone. Configuration writes are held by `config_writes_` and are
// waited for with `finish_config_writes` instead.
void ProjectEdits::cancel_background_work() {
    tasks_.clear();
}

} // namespace tarvelin
