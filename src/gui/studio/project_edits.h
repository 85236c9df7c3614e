#pragma once

#include "base/read_mark.h"
#include "core/model/formats.h"
#include "core/model/language_id.h"
#include "gui/studio/background.h"
#include "gui/studio/background_writes.h"
#include "gui/studio/project_lifecycle.h"
#include "gui/studio/studio_services.h"

#include <QObject>

namespace tarvelin {

/// The window's changes to projects: languages, targets and source files, from the dialogs, the tree and the action
/// modal. Every request names its project by key and resolves it only now, so that a project closed while a dialog
/// was open is never mistaken for another. Each change is followed by the tree, watchers, a sync and a compile.
class ProjectEdits : public QObject {
    Q_OBJECT

public:
    ProjectEdits(StudioState& state, SourceDocument& document, Navigator& navigator, CompileScheduler& compiles,
                 ProjectLifecycle& lifecycle, const ProjectHolds& holds, Notifier& notifier);

    /// Refuses changes to projects whose files a batch is about to rewrite.

    /// What became of a new language.
    struct AddedLanguage {
        /// It is in the project's `tarvelin.toml`. Not, with nothing changed, when the project is gone, broken,
        /// missing, held by an AI turn or has the language already, or when its files may not be written where they
        /// would go.
        bool added = false;
        /// Its files were started too, which what follows a new language waits for.
        bool seeded = false;
    };
    /// Adds a language to a project's `tarvelin.toml` and seeds its files from the source language. The files and the
    /// configuration are written and flushed in the background, after the writes before; what follows, and `done`,
    /// are taken on the UI thread once they are written, or at once when nothing is to be.
    void add_target_locale_inner(const ProjectKey& key, const LanguageId& locale, bool notify,
                                 std::function<void(const AddedLanguage&)> done = {});
    /// Adds the language to each of these members that can take it, one after the other, with one notification for
    /// the workspace once the last is written.
    void add_language_to_workspace(const WorkspaceKey& key, const std::vector<ProjectKey>& members,
                                   const LanguageId& locale);
    /// Adds a target of a format the project has none of yet, writing the configuration in the background.
    void add_output_target(const ProjectKey& key, TargetFormat format);

    /// The configuration form's edit: writes the whole draft, seeds the languages it added, and compiles soon.
    /// Dropped for a project that is not open or held by an AI turn, and refused while the file on disk does not
    /// parse, so that an outside edit is never replaced unseen; with `read`, also while the file no longer holds what
    /// the draft was made from. The file is written and flushed in the background, and what follows the write waits
    /// for it; `done` is told on the UI thread what was written, if anything, once it is known.
    struct DraftSubmission {
        std::optional<std::string> written;
        /// The file changed since the draft was read, and was left alone.
        bool outdated = false;
    };
    void submit_config_draft(const Path& config_path, const TarvelinConfigDraft& draft, const ReadMark* read = nullptr,
                             std::function<void(const DraftSubmission&)> done = {});
    /// Whether a form's draft is being written.
    bool writing_config() const { return config_writes_.writing(); }
    /// Waits for the form's draft being written and takes what became of it, as before the window asks about what
    /// closing would lose.
    void finish_config_writes();
    /// Does `then` once no configuration is being written, by the form or a language's deletion.
    void after_config_writes(std::function<void()> then) { config_writes_.when_done(std::move(then)); }

    // The dialogs' confirmations. Each returns the message the dialog shows, or none when it is done.
    std::optional<std::string> submit_new_locale_file(const ProjectKey& key, const std::string& locale,
                                                      const std::string& raw_name);
    std::optional<std::string> submit_rename_locale_file(const ProjectKey& key, const std::string& locale,
                                                         const Path& path, const std::string& raw_name);
    std::optional<std::string> confirm_delete_locale_file(const ProjectKey& key, const Path& path);
    /// `shown` is as for `delete_target_locale`. The configuration is written and the files deleted in the
    /// background, after the form's writes; `done` is then told on the UI thread what the dialog shows.
    void confirm_delete_locale(const ProjectKey& key, const std::string& locale, const std::vector<Path>* shown,
                               std::function<void(const std::optional<std::string>& message)> done);
    /// `shown` is as for `remove_output_targets`.
    std::optional<std::string> confirm_remove_output_targets(const ProjectKey& key,
                                                             const std::vector<std::string>& target_ids,
                                                             const std::vector<std::string>* shown = nullptr);

    /// Removes a message from every source file of the project. A failure midway is reported, and what was already
    /// rewritten is followed like any other change.
    void delete_summary_message(const ProjectKey& key, const std::string& message_key);

    /// Protects the message's source text in the project's protected-terms glossary, in the background.
    void add_message_to_protected_glossary(const ProjectKey& key, const std::string& message_key,
                                           const std::string& preview);

    /// Drops the results of the work under way and asks it to stop, as the window does before it goes: none
    /// reaches the window after this.
    void cancel_background_work();

signals:
    /// A protected term was added: tree and statuses follow.
    void protected_terms_changed();
    /// The window rewrote this configuration file: an editor showing it takes the new text.
    void config_rewritten(const tarvelin::Path& config_path);
    /// A language was added to one project, by itself or as the last of a configuration form's new ones.
    void language_added(tarvelin::ProjectKey project, std::string locale);
    /// A language was added to these members of a workspace, in member order.
    void workspace_language_added(tarvelin::WorkspaceKey workspace, std::string locale,
                                  std::vector<tarvelin::ProjectKey> members);

private:
    struct Editable {
        LoadedProject* project;
        /// As the file holds it now, which may be newer than what the project remembers.
        TarvelinConfigDraft draft;
    };
    /// The project, if it may be changed now: open, present, not held by a batch, and with a configuration that
    /// loads.
    Result<Editable> editable(const ProjectKey& key);
    /// Writes a changed draft over the project's `tarvelin.toml` in the background, as an own write, after `before`,
    /// which writes other files of it first and may tell that the configuration is not to be written. `written` is
    /// then told on the UI thread whether it was, once the project's reload, tree, watchers, sync and compile are
    /// under way; a failure to write becomes the project's error.
    void rewrite_config(LoadedProject& project, const TarvelinConfigDraft& draft, std::function<bool()> before,
                        std::function<void(bool written)> written);
    /// The project's `tarvelin.toml` could not be written.
    void config_not_written(LoadedProject& project, std::string_view what, const TarvelinError& error);
    /// The project's files changed: it reloads, and tree, watchers, sync and compile follow.
    void after_change(const ProjectKey& key, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    /// Shows `path` if the project is active, else what the project now shows.
    void show_after_change(const ProjectKey& key, const std::optional<Path>& path);
    std::string display_name(const ProjectKey& key) const;

    enum class Seeding {
        Seeded,
        /// Told to the user; the files written before the failure stay.
        Failed,
        /// Nothing was written, and the user is asked about the folders the files would go to.
        Refused,
    };
    /// What the start of a new language's files from the source language's wrote, or why it did not.
    struct SeedingDone;
    /// Tells the user what became of a seeding, and asks about the folders it was refused. What follows a new
    /// language, the assistant's turn, waits for `Seeded`.
    Seeding seeding_told(const ProjectKey& key, const Path& root, const LanguageId& locale, const SeedingDone& done);
    struct WorkspaceAddition;
    /// Adds the language to the next member that can take it, and to those after it once it is written.
    void add_to_next_member(std::shared_ptr<WorkspaceAddition> addition);

    /// A language a form's draft adds, and what became of its files, which are seeded once the draft is written.
    struct NewLanguage;
    /// What follows the write of a form's draft: what became of the files of the languages it `added` is told, and
    /// the project compiles.
    DraftSubmission config_written(const ProjectKey& key, const Path& path, const std::string& text,
                                   const std::vector<NewLanguage>& added, const Result<>& saved);

    StudioState& state_;
    SourceDocument& document_;
    Navigator& navigator_;
    CompileScheduler& compiles_;
    ProjectLifecycle& lifecycle_;
    const ProjectHolds& holds_;
    Notifier& notifier_;
    std::vector<TaskHandle> tasks_;
    /// The form's drafts, written one at a time, each compared with the file as the one before left it.
    BackgroundWrites config_writes_;
};

/// "German (de)" for a supported language, else the tag as given.
std::string format_language_notification_label(std::string_view locale);

} // namespace tarvelin
